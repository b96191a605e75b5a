/*
 * Helpers shared by the voucher windows: thin wrappers over the core number routines that read the
 * login's decimals, rights checks, operation-log and voucher-number SQL built with sqlQuote,
 * message-box shortcuts through ui(), and lookups of closed periods, the chain flag and unit
 * conversions. They also cover data-exchange requests and decoding of host colours. Every query
 * reaches the server through dataModule(), which throws ConnectionLost when there is no data
 * module. The shared datasets CDS_Public and CDS_Temp have their content replaced by each query,
 * while unit conversions load into a dataset private to the call.
 */
#include "client/common/uni_function.h"

#include "client/common/Ui.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/ClientDataSet.h"
#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/SqlText.h"

#include <QApplication>
#include <QPalette>
#include <QSysInfo>

namespace arap::client {

namespace {

// Process-wide rounding-mode index; it starts at 0, is changed only by SetRoundingMode and is read
// by RoundByMode.
int g_roundingMode = 0;

// The text the closing-period query yields through its isnull fallback when the company has no
// closing.
const QString kNoClosing = QStringLiteral("1899-01-01 00:00:00");

// Every server call goes through here, so a missing data module raises ConnectionLost instead of a
// null dereference.
TDMMain& dataModule() {
    TDMMain* dm = DMMain();
    if (!dm) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    return *dm;
}

// Runs a query straight through the connection's OpenQuery into a dataset of the caller's.
void openQuery(ClientDataSet& ds, const QString& sql) {
    // OpenQuery writes any server error text straight into the login context.
    QString& err = loginContext().LastServerError;
    ResultSet rs = dataModule().SC_Client->OpenQuery(0, sql, err);
    // A result the dataset cannot load becomes an AppError carrying the dataset's error text.
    if (!ds.loadPacket(std::move(rs))) throw AppError(ds.errorString());
}

// May be null when no window of the application is active.
QWidget* boxParent() { return QApplication::activeWindow(); }

}  // namespace

// ---- Number formats, rounding and amounts in words ----

void DecimalFormat(int kind, QString& format) {
    const LoginContext& lc = loginContext();
    // The quantity, price and money decimals all come from the current login.
    decimalFormat(kind, lc.QtyDecimals, lc.PriceDecimals, lc.MoneyDecimals, format);
}

int RoundingMode() { return g_roundingMode; }
void SetRoundingMode(int modeIndex) { g_roundingMode = modeIndex; }

QString RoundText(int decimals, const QString& rule, double x) { return roundText(decimals, rule, x); }

// Rounds to the login's money decimals under the mode set by SetRoundingMode.
double RoundByMode(double x) { return roundByMode(x, g_roundingMode, loginContext().MoneyDecimals); }

void MoneyInWords(double x, QString& text) { text = moneyInWords(x); }

double TextToNumber(const QString& text) { return textToNumber(text); }

void YesNoFlag(bool value, QString& text) { text = yesNoFlag(value); }

QString QuoteText(const QString& text) { return quoteText(text); }

// ---- Function rights ----

QString SuperuserCode() {
    // When the variable is unset a fixed code applies; when it is set but blank the trimmed result
    // is empty, which switches the superuser match off.
    if (!qEnvironmentVariableIsSet("ARAP_SUPERUSER_CODE")) return QStringLiteral("KORVAL");
    return qEnvironmentVariable("ARAP_SUPERUSER_CODE").trimmed();
}

bool HasRight(const QString& code) {
    const SystemInfomation& si = sysInfo();
    const QString amp = QStringLiteral("&");
    // The list is '&'-separated, and the trailing '&' lets its last code match: for code "B02",
    // "…&B02" matches, but "…&B02X" does not.
    if ((si.RightList + amp).contains(amp + code + amp)) return true;
    // A right list equal to this exact value grants every right.
    if (si.RightList == QLatin1String("WQMH")) return true;
    // An empty superuser code (switched off) or an empty operator code never matches.
    const QString super = SuperuserCode().toUpper();
    return !super.isEmpty() && si.UserCode.toUpper() == super;
}

// ---- Operation log ----

QString OperateLogStatement(const QDateTime& serverTime, const QString& operateType, const QString& memo,
                            const QString& moduleName) {
    const SystemInfomation& si = sysInfo();
    // Values are given in the column order of the insert; the module id is fixed, and each value
    // goes through sqlQuote.
    const QStringList values = {
        si.CorpKey,  si.AccountId, serverTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        si.UserCode, operateType,  QStringLiteral("BUSINESS_TAV"),
        moduleName,  memo,         si.MachineName,
    };
    QStringList quoted;
    for (const QString& v : values) quoted << sqlQuote(v);
    // The three parts of the statement are joined by carriage returns.
    return QStringLiteral("Insert Into sys_operatelog(pk_corp,accountid,operatedate,operator,operatetype,") +
           QLatin1Char('\r') + QStringLiteral("operatemoduleid,operatemodulename,operatememo,usemachine)") +
           QLatin1Char('\r') + QStringLiteral("Values(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

void WriteOperateLog(const QString& operateType, const QString& memo, const QString& moduleName) {
    try {
        TSocketConnection& conn = *dataModule().SC_Client;
        // The log time is taken from the server, not from this machine.
        const QString sql = OperateLogStatement(conn.Back_SysTime(), operateType, memo, moduleName);
        // The log statement is the one statement sent with 1 as its first argument.
        conn.ExecQuery(1, sql, loginContext().LastServerError);
    } catch (...) {
        // The log never disturbs the operation it records.
    }
}

// ---- Message boxes ----

bool AskYesNo(const QString& message, const QString& caption) {
    // True only for Yes; closing the box answers No, since Cancel is not offered.
    return ui().messageBox(boxParent(), message, caption, MsgIcon::Question, MbYes | MbNo) == MbYes;
}

void ShowInfo(const QString& message, const QString& caption) {
    // An empty caption falls back to the default notice caption.
    const QString c = caption.isEmpty() ? QStringLiteral("提示") : caption;
    ui().messageBox(boxParent(), message, c, MsgIcon::Information, MbOk);
}

void ShowNotice(const QString& message) {
    ui().messageBox(boxParent(), message, QStringLiteral("提示"), MsgIcon::Information, MbOk);
}

void ShowError(const QString& message) {
    ui().messageBox(boxParent(), message, QStringLiteral("错误"), MsgIcon::Error, MbOk);
}

void ShowWarning(const QString& message) {
    ui().messageBox(boxParent(), message, QStringLiteral("警告"), MsgIcon::Warning, MbOk);
}

int AskQuestion(const QString& message) {
    const int r = ui().messageBox(boxParent(), message, QStringLiteral("询问"), MsgIcon::Question, MbYes | MbNo);
    // Any answer other than Yes, including a closed box, is reported as No.
    return r == MbYes ? MbYes : MbNo;
}

// ---- Voucher numbers ----

QString ComputerName() { return QSysInfo::machineHostName().trimmed().toUpper(); }

QString BillNoBatch(const QString& billType, const QString& flag, const QString& extra1, const QString& extra2,
                    const QString& extra3, const QString& extra4) {
    const SystemInfomation& si = sysInfo();
    // The fifth argument of the procedure is always passed as an empty string.
    const QStringList values = {flag, billType, si.CorpKey, si.UserCode, QString(), ComputerName(),
                                extra1, extra2, extra3, extra4};
    // Callers pass constants; quoting still doubles any quote, so no value can end its literal.
    QString sql = QStringLiteral("declare @tmp varchar(200) exec bs_getbillno ");
    for (const QString& v : values) sql += sqlQuote(v) + QStringLiteral(", ");
    // The result is "declare …exec bs_getbillno 'flag', 'type', …, @tmp output  select @tmp", so
    // the batch returns one row holding the number.
    sql += QStringLiteral("@tmp output ") + QStringLiteral(" select @tmp");
    return sql;
}

void NextBillNo(const QString& billType, const QString& flag, const QString& extra1, const QString& extra2,
                const QString& extra3, const QString& extra4, QString& number) {
    ClientDataSet& ds = *dataModule().CDS_Public;
    OpenSQL(ds, BillNoBatch(billType, flag, extra1, extra2, extra3, extra4));
    ds.first();
    // An empty result gives an empty number; otherwise the first column is trimmed.
    number = ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0).trimmed();
}

// ---- Closed periods and the chain flag ----

bool IsInClosedPeriod(const QDate& date) {
    ClientDataSet& ds = *dataModule().CDS_Public;
    // Asks for the latest closing end date of the login's company.
    OpenSQL(ds, QStringLiteral("select isnull(max(endrq),'1899-01-01 00:00:00') from ic_yj where pk_corp=") +
                    sqlQuote(sysInfo().CorpKey));
    ds.first();
    if (ds.isEmpty() || ds.fieldCount() == 0) return false;
    const QVariant v = ds.value(0);
    QDate closing;
    // The value can arrive as a date-time, a date or text, depending on how the dataset typed the
    // column; text is read from its first ten characters.
    if (v.metaType().id() == QMetaType::QDateTime) {
        closing = v.toDateTime().date();
    } else if (v.metaType().id() == QMetaType::QDate) {
        closing = v.toDate();
    } else {
        const QString text = ds.asString(0).trimmed();
        if (text == kNoClosing) return false;
        closing = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        // Text that is neither the no-closing value nor a yyyy-MM-dd date throws ConversionError.
        if (!closing.isValid())
            throw ConversionError(text, QStringLiteral("'%1' is not a valid date").arg(text));
    }
    if (closing == QDate(1899, 1, 1)) return false;
    // A date on the closing day itself counts as closed.
    return closing >= date;
}

bool IsInClosedPeriod(const QDateTime& dateTime) { return IsInClosedPeriod(dateTime.date()); }

bool ReadChainFlag() {
    ClientDataSet& ds = *dataModule().CDS_Temp;
    OpenSQL(ds, QStringLiteral("select isnull(ischaincorp,'N') from bd_ischain"));
    ds.first();
    // An empty result reads as empty text and gives false.
    const QString text = ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0);
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    // Only a first character of Y, y, T or t means a chain company; the answer is also stored in
    // the login context.
    const bool chain = c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t');
    loginContext().IsChainCorp = chain;
    return chain;
}

// ---- Units ----

double ConvertQuantity(const QString& fromUnit, const QString& toUnit, double quantity) {
    ClientDataSet ds;  // private to this call
    // The quantity is written in shortest fixed notation; the units and company are quoted.
    openQuery(ds, QStringLiteral("exec bs_ic_get_unitchanged ") + sqlQuote(fromUnit) + QLatin1Char(',') +
                      sqlQuote(toUnit) + QLatin1Char(',') + detail::shortestFixedText(quantity) + QLatin1Char(',') +
                      sqlQuote(sysInfo().CorpKey));
    ds.first();
    // No row, or no column, converts to 0.
    if (ds.isEmpty() || ds.fieldCount() == 0) return 0;
    return ds.asDouble(0);
}

double ToItemBaseUnit(const QString& itemKey, const QString& unitCode, double quantity) {
    QString baseUnit;
    {
        ClientDataSet ds;  // private to this call
        openQuery(ds, QStringLiteral("select unitcode from bd_item where pk_item=") + sqlQuote(itemKey));
        ds.first();
        if (!ds.isEmpty()) baseUnit = ds.asString(QStringLiteral("unitcode"));
    }
    // An unknown item leaves the base unit empty, and that empty unit is still passed to the
    // conversion.
    return ConvertQuantity(unitCode, baseUnit, quantity);
}

// ---- Data-exchange requests ----

DataFileRequest DataFileRequestFor(const QString& table, const QString& condition, const QString& flag,
                                   const QString& mode, const QString& companyKey) {
    const SystemInfomation& si = sysInfo();
    // Table names are compared after trimming and lower-casing, while the request keeps the
    // caller's original table text.
    const QString t = table.trimmed().toLower();
    auto is = [&t](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (t == QLatin1String(n)) return true;
        return false;
    };
    DataFileRequest r{table, condition, si.SyncTarget, companyKey, si.MachineName, flag, mode};
    // The flag is forced to "N" for the cons tables always, for the dept tables unless LocalDept
    // is set, and for the employee tables unless LocalEmp is set.
    if (is({"bd_cons", "bd_constype"}) || (is({"bd_dept", "bd_depttype"}) && !si.LocalDept) ||
        (is({"bd_employee", "bd_employeetype"}) && !si.LocalEmp))
        r.flag = QStringLiteral("N");
    // These tables are always requested with mode "2".
    if (is({"ia_stockcapital", "ia_abc", "pm_itemsaleprice", "pm_itemspp", "pm_itemsppdate", "pm_itemsppnum",
            "bd_whsrescons"}))
        r.mode = QStringLiteral("2");
    return r;
}

bool RequestDataFile(const QString& table, const QString& condition, const QString& flag, const QString& mode) {
    // Requests on behalf of the login's own company.
    return RequestDataFileFor(table, condition, flag, mode, sysInfo().CorpKey);
}

bool RequestDataFileFor(const QString& table, const QString& condition, const QString& flag, const QString& mode,
                        const QString& companyKey) {
    DataFileRequest r = DataFileRequestFor(table, condition, flag, mode, companyKey);
    // With no sync target nothing is sent, and the request counts as done.
    if (r.target.isEmpty()) return true;
    try {
        dataModule().SC_Client->MakeDataFile(r.table, r.condition, r.target, r.company, r.machine, r.flag, r.mode);
        return true;
    } catch (const std::exception& e) {
        // Requested after a commit: a refusal is traced and never undoes what was saved.
        const auto* app = dynamic_cast<const AppError*>(&e);
        // The error text is kept and traced, and false is returned; exceptions not derived from
        // std::exception still propagate.
        loginContext().LastServerError = app ? app->message() : QString::fromUtf8(e.what());
        TraceFailure(QStringLiteral("MakeDataFile ") + r.table + QLatin1Char(' ') + r.condition + QStringLiteral(" -> ") +
                     r.target);
        return false;
    }
}

// ---- Colours ----

QColor HostColor(qint32 value) {
    const quint32 v = quint32(value);
    const quint32 top = v >> 24;
    // A top byte of 0x80 or 0xFF marks a system colour, whose index in the low 24 bits picks a
    // role of the application palette; an index beyond the table gives Base.
    if (top == 0x80 || top == 0xFF) {
        // System colours by their index, as the host's platform numbers them.
        static const QPalette::ColorRole roles[] = {
            QPalette::Mid,        QPalette::Window,          QPalette::Highlight,     QPalette::Mid,
            QPalette::Window,     QPalette::Base,            QPalette::Shadow,        QPalette::WindowText,
            QPalette::Text,       QPalette::HighlightedText, QPalette::Mid,           QPalette::Midlight,
            QPalette::Dark,       QPalette::Highlight,       QPalette::HighlightedText, QPalette::Button,
            QPalette::Dark,       QPalette::PlaceholderText, QPalette::ButtonText,    QPalette::WindowText,
            QPalette::Light,      QPalette::Shadow,          QPalette::Midlight,      QPalette::ToolTipText,
            QPalette::ToolTipBase,
        };
        const quint32 index = v & 0xFFFFFF;
        const QPalette pal = QGuiApplication::palette();
        if (index < std::size(roles)) return pal.color(roles[index]);
        return pal.color(QPalette::Base);
    }
    // Otherwise the low byte is red, the next is green and the next is blue: 0x00336699 gives red
    // 0x99, green 0x66, blue 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

}  // namespace arap::client
