// The shared services of the voucher windows: formats and rounding through the login context,
// function rights, the operation log, the message boxes, voucher numbers, closed periods, the
// chain flag, system parameters, unit conversion and data-exchange requests.

#include "client/common/SysParams.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/Money.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {
// Marks data rows that leave the superuser variable or the table row unset, kept distinct from the
// empty and blank values that other rows test on purpose.
const QString kUnset = QStringLiteral("<unset>");

// The rows of a statement, read straight from the database file.
QVector<QVariantList> rowsOf(const TestServer& srv, const QString& sql) {
    // Executes the statement on the server's database directly, bypassing the client connection.
    // Each PacketRow is copied into a QVariantList so that checks can index columns by position.
    auto db = srv.direct();
    server::ResultSetSink sink;
    db->execute(sql, {}, &sink);
    QVector<QVariantList> rows;
    for (const PacketRow& r : sink.rs.rows) rows.append(QVariantList(r.begin(), r.end()));
    return rows;
}

// The data-exchange files the server wrote for a target, as JSON objects.
QVector<QJsonObject> dataFiles(const TestServer& srv) {
    QVector<QJsonObject> files;
    // Collects every .json file under dataFileDir, including its subdirectories. A file that
    // cannot be opened is skipped, and content that does not parse becomes an empty object.
    QDirIterator it(srv.dataFileDir(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) files.append(QJsonDocument::fromJson(f.readAll()).object());
    }
    return files;
}
}  // namespace

// The shared services against a live server and the scripted UI.
class TestUniFunction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void decimalFormat_data();
    void decimalFormat();
    void roundByMode_data();
    void roundByMode();
    void moneyInWords_data();
    void moneyInWords();
    void textConversions();

    void hasRight_data();
    void hasRight();

    void operateLogWritesTheRow();
    void operateLogStatementText();
    void operateLogSwallowsFailures();

    void messageBoxes_data();
    void messageBoxes();

    void billNoBatchText();
    void nextBillNoFromTheServer();

    void closedPeriod_data();
    void closedPeriod();
    void chainFlag_data();
    void chainFlag();
    void readSysInit();
    void unitConversion();

    void dataFileRequestRules_data();
    void dataFileRequestRules();
    void dataFilesSentToTheServer();
    void aRefusedDataFileRequestNeverRaises();
    void hostColors();

private:
    // One server serves the whole test case, while the data module and scripted UI are rebuilt for
    // every test function.
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    std::unique_ptr<ScriptedUi> sui;
    // Together with superuserWasSet this keeps both the presence and the value of
    // ARAP_SUPERUSER_CODE, so cleanupTestCase can tell an absent variable from an empty one.
    QByteArray savedSuperuser;
    bool superuserWasSet = false;
};

void TestUniFunction::initTestCase() {
    // The existence flag has to be read separately, because qgetenv returns an empty array both
    // for an unset variable and for an empty one.
    superuserWasSet = qEnvironmentVariableIsSet("ARAP_SUPERUSER_CODE");
    savedSuperuser = qgetenv("ARAP_SUPERUSER_CODE");
    srv = std::make_unique<TestServer>();
}

void TestUniFunction::init() {
    // The variable is unset before every test so that hasRight rows marked kUnset see the default
    // superuser rule, whatever an earlier row set.
    qunsetenv("ARAP_SUPERUSER_CODE");
    LoginContext& lc = loginContext();
    // Assigning a fresh LoginContext drops anything earlier tests changed, such as decimals, right
    // lists, the sync target or the chain flag, before the fixed company, account, user and
    // machine are set.
    lc = LoginContext();
    lc.info.CorpKey = QStringLiteral("0001");
    lc.info.AccountId = QStringLiteral("A01");
    lc.info.UserCode = QStringLiteral("U1");
    lc.info.UserName = QStringLiteral("张三");
    lc.info.MachineName = QStringLiteral("FRONTDESK");
    // Every test starts with rounding mode 0, which roundByMode treats as half up.
    SetRoundingMode(0);
    // Each test gets its own data module pointed at the shared server and marked connected, so the
    // shared services reach that server.
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    // A fresh ScriptedUi per test makes the recorded boxes, beeps and queued answers start empty.
    sui = std::make_unique<ScriptedUi>();
}

void TestUniFunction::cleanup() {
    sui.reset();
    dm.reset();
}

void TestUniFunction::cleanupTestCase() {
    // The server is stopped first, and then ARAP_SUPERUSER_CODE is put back exactly as found:
    // restored when it existed, otherwise removed.
    srv.reset();
    if (superuserWasSet) qputenv("ARAP_SUPERUSER_CODE", savedSuperuser);
    else qunsetenv("ARAP_SUPERUSER_CODE");
}

// ---- Number formats, rounding and amounts in words ----

void TestUniFunction::decimalFormat_data() {
    // kind selects the setting: 0 uses QtyDecimals, 1 uses PriceDecimals and 2 uses MoneyDecimals.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("price");
    QTest::addColumn<int>("money");
    QTest::addColumn<QString>("expected");
    const QString before = QStringLiteral("before");
    QTest::newRow("amounts after an entry point") << 2 << 0 << 0 << 2 << "0.00";
    // With zero decimals the format has no point at all: "0", not "0.".
    QTest::newRow("quantities at load") << 0 << 0 << 0 << 2 << "0";
    QTest::newRow("prices at load") << 1 << 0 << 0 << 2 << "0";
    QTest::newRow("quantities with three") << 0 << 3 << 0 << 2 << "0.000";
    QTest::newRow("prices with five") << 1 << 0 << 5 << 2 << "0.00000";
    // An unknown kind or a setting out of range, here 6 money decimals, leaves the caller's text
    // untouched.
    QTest::newRow("unknown kind") << 7 << 0 << 0 << 2 << before;
    QTest::newRow("setting out of range") << 2 << 0 << 0 << 6 << before;
}

void TestUniFunction::decimalFormat() {
    QFETCH(int, kind);
    QFETCH(int, qty);
    QFETCH(int, price);
    QFETCH(int, money);
    QFETCH(QString, expected);
    loginContext().QtyDecimals = qty;
    loginContext().PriceDecimals = price;
    loginContext().MoneyDecimals = money;
    // The text is preset to "before" so that rows can detect when DecimalFormat leaves it
    // unchanged.
    QString format = QStringLiteral("before");
    DecimalFormat(kind, format);
    QCOMPARE(format, expected);
}

void TestUniFunction::roundByMode_data() {
    QTest::addColumn<int>("moneyDecimals");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");  // RoundText with the mode's rule and MoneyDecimals

    QTest::newRow("half up") << 2 << 0 << 2.345 << "2.35";
    QTest::newRow("below half") << 2 << 0 << 2.344 << "2.34";
    QTest::newRow("whole") << 2 << 0 << 2.0 << "2.00";
    // 2.3449 rounds to 2.35, not 2.34: the value is first rounded to three decimals, giving 2.345,
    // and that result is rounded half up.
    QTest::newRow("pre-rounded to three") << 2 << 0 << 2.3449 << "2.35";
    QTest::newRow("1.245") << 2 << 0 << 1.245 << "1.25";
    // The same two steps turn 1.2449 into 1.245 and then 1.25.
    QTest::newRow("1.2449") << 2 << 0 << 1.2449 << "1.25";
    // Mode 1 always rounds up, so 2.341 becomes 2.35. Mode 2 cuts off, so 2.349 becomes 2.34.
    QTest::newRow("round up") << 2 << 1 << 2.341 << "2.35";
    QTest::newRow("cut off") << 2 << 2 << 2.349 << "2.34";
    QTest::newRow("unknown mode is half up") << 2 << 9 << 2.345 << "2.35";
    // MoneyDecimals 0 rounds to a whole number: 2.5 gives 3 and 2.45 gives 2.
    QTest::newRow("no decimals") << 0 << 0 << 2.5 << "3";
    QTest::newRow("no decimals, below half") << 0 << 0 << 2.45 << "2";
    QTest::newRow("one decimal") << 1 << 0 << 2.35 << "2.4";
}

void TestUniFunction::roundByMode() {
    QFETCH(int, moneyDecimals);
    QFETCH(int, mode);
    QFETCH(double, x);
    QFETCH(QString, text);
    loginContext().MoneyDecimals = moneyDecimals;
    SetRoundingMode(mode);
    // Maps the mode to the rule name RoundText takes. Any mode other than 1 or 2, including 9,
    // gets the half-up name, matching the unknown-mode row.
    const QString rule = mode == 1 ? QStringLiteral("进1法") : mode == 2 ? QStringLiteral("舍去法") : QStringLiteral("四舍五入法");
    QCOMPARE(RoundText(moneyDecimals, rule, x), text);
    // RoundByMode reads the mode and MoneyDecimals from the login context rather than from
    // arguments, so it must agree with the explicit RoundText call.
    QCOMPARE(RoundByMode(x), text.toDouble());
}

void TestUniFunction::moneyInWords_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("words");
    QTest::newRow("10.50") << 10.50 << "壹拾元零伍角整";
    QTest::newRow("100.00") << 100.00 << "壹佰元整";
    QTest::newRow("1005.00") << 1005.00 << "壹仟零伍元整";
    QTest::newRow("100000.00") << 100000.00 << "壹拾万元整";
    QTest::newRow("10001.00") << 10001.00 << "壹万零壹元整";
    // An amount with no whole part starts directly with the fen digit.
    QTest::newRow("0.05") << 0.05 << "零伍分";
    // Zero yields only the closing unit text with no digits.
    QTest::newRow("0") << 0.0 << "元整";
    QTest::newRow("-3.00") << -3.00 << "负叁元整";
}

void TestUniFunction::moneyInWords() {
    QFETCH(double, x);
    QFETCH(QString, words);
    // The preset "old" shows that MoneyInWords replaces the output text instead of appending to
    // it.
    QString text = QStringLiteral("old");
    MoneyInWords(x, text);
    QCOMPARE(text, words);
}

void TestUniFunction::textConversions() {
    // Empty text and a lone minus convert to 0, blanks around are trimmed, and a comma as decimal
    // point throws ConversionError instead of giving a partial number.
    QCOMPARE(TextToNumber(QString()), 0.0);
    QCOMPARE(TextToNumber(QStringLiteral("-")), 0.0);
    QCOMPARE(TextToNumber(QStringLiteral(" 12.5 ")), 12.5);
    QVERIFY_THROWS_EXCEPTION(ConversionError, TextToNumber(QStringLiteral("12,5")));

    QString flag;
    YesNoFlag(true, flag);
    QCOMPARE(flag, QStringLiteral("Y"));
    YesNoFlag(false, flag);
    QCOMPARE(flag, QStringLiteral("N"));

    // QuoteText wraps the value in single quotes and keeps leading zeros, because the value stays
    // text.
    QCOMPARE(QuoteText(QStringLiteral("0001")), QStringLiteral("'0001'"));
}

// ---- Function rights ----

void TestUniFunction::hasRight_data() {
    QTest::addColumn<QString>("rightList");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("superuser");  // ARAP_SUPERUSER_CODE, or kUnset
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("held");

    // The list of granted codes uses & as separator. A code matches only when it has & before it
    // and & or the end of the list after it.
    const QString list = QStringLiteral("&A1&B2&");
    QTest::newRow("first code") << list << "U1" << kUnset << "A1" << true;
    QTest::newRow("second code") << list << "U1" << kUnset << "B2" << true;
    // Fragments of a granted code or text spanning a separator never match, because matching is
    // done on whole delimited codes.
    QTest::newRow("part of a code") << list << "U1" << kUnset << "A" << false;
    QTest::newRow("end of a code") << list << "U1" << kUnset << "1" << false;
    QTest::newRow("spanning the separator") << list << "U1" << kUnset << "1&B" << false;
    QTest::newRow("spanning into the next code") << list << "U1" << kUnset << "A1&B" << false;
    QTest::newRow("codes are case-sensitive") << list << "U1" << kUnset << "a1" << false;
    QTest::newRow("code not granted") << list << "U1" << kUnset << "C3" << false;
    QTest::newRow("last code without a closing &") << "&A1&B2" << "U1" << kUnset << "B2" << true;
    // Without a leading &, the first code lacks its left delimiter and is not found; a missing
    // closing & on the last code is accepted.
    QTest::newRow("first code without a leading &") << "A1&B2&" << "U1" << kUnset << "A1" << false;
    QTest::newRow("empty list") << "" << "U1" << kUnset << "A1" << false;
    // Only a list that is exactly WQMH in capitals grants every code. Surrounding separators or
    // lower case make it an ordinary code.
    QTest::newRow("WQMH grants everything") << "WQMH" << "U1" << kUnset << "70300515A" << true;
    QTest::newRow("WQMH& is not special") << "WQMH&" << "U1" << kUnset << "70300515A" << false;
    QTest::newRow("&WQMH& is not special") << "&WQMH&" << "U1" << kUnset << "70300515A" << false;
    QTest::newRow("wqmh is not special") << "wqmh" << "U1" << kUnset << "70300515A" << false;
    // With the variable unset, a fixed default superuser code is compared with the user code,
    // ignoring case. A longer code does not match.
    QTest::newRow("superuser upper case") << "" << "KORVAL" << kUnset << "X" << true;
    QTest::newRow("superuser lower case") << "" << "korval" << kUnset << "X" << true;
    QTest::newRow("superuser mixed case") << "" << "KorVal" << kUnset << "X" << true;
    QTest::newRow("longer code is not the superuser") << "" << "KORVAL1" << kUnset << "X" << false;
    // A set variable replaces the default code. It is trimmed and compared ignoring case, and a
    // blank value means there is no superuser at all.
    QTest::newRow("setting replaces the default") << "" << "korval" << "ADMIN9" << "X" << false;
    QTest::newRow("setting's code") << "" << "admin9" << "ADMIN9" << "X" << true;
    QTest::newRow("setting in lower case") << "" << "ADMIN9" << "admin9" << "X" << true;
    QTest::newRow("setting with blanks around") << "" << "ADMIN9" << " admin9 " << "X" << true;
    QTest::newRow("blank setting: no superuser") << "" << "korval" << "  " << "X" << false;
    QTest::newRow("blank setting, empty operator") << "" << "" << "" << "X" << false;
    // The variable only decides who the superuser is; ordinary codes in the list are still
    // granted.
    QTest::newRow("setting does not take granted codes") << list << "U1" << "ADMIN9" << "A1" << true;
}

void TestUniFunction::hasRight() {
    QFETCH(QString, rightList);
    QFETCH(QString, userCode);
    QFETCH(QString, superuser);
    QFETCH(QString, code);
    QFETCH(bool, held);
    // The variable is written only for rows that name a value, relying on init having unset it
    // before each row.
    if (superuser != kUnset) qputenv("ARAP_SUPERUSER_CODE", superuser.toUtf8());
    sysInfo().RightList = rightList;
    sysInfo().UserCode = userCode;
    QCOMPARE(HasRight(code), held);
}

// ---- Operation log ----

void TestUniFunction::operateLogWritesTheRow() {
    // Clearing the log first leaves exactly one row to check.
    ExecSQL(QStringLiteral("delete from sys_operatelog"));
    sysInfo().UserCode = QStringLiteral("O'Neil");
    // The user code and the memo both contain single quotes, and the memo carries statement text.
    // Reading them back unchanged shows that each value stayed within its literal.
    WriteOperateLog(QStringLiteral("审核"), QStringLiteral("R3202401010001'; drop table x --"), QStringLiteral("应收单"));
    // A successful write shows no message box.
    QVERIFY(sui->boxes.isEmpty());

    const auto rows = rowsOf(*srv, QStringLiteral("select pk_corp, accountid, operatedate, operator, operatetype, "
                                                  "operatemoduleid, operatemodulename, operatememo, usemachine "
                                                  "from sys_operatelog"));
    QCOMPARE(rows.size(), 1);
    const QVariantList& r = rows.first();
    QCOMPARE(r.at(0).toString(), QStringLiteral("0001"));
    QCOMPARE(r.at(1).toString(), QStringLiteral("A01"));
    // The write time is not fixed, so only its stored yyyy-MM-dd HH:mm:ss form is checked.
    const QDateTime at = QDateTime::fromString(r.at(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(at.isValid(), qPrintable(r.at(2).toString()));
    QCOMPARE(r.at(3).toString(), QStringLiteral("O'Neil"));
    QCOMPARE(r.at(4).toString(), QStringLiteral("审核"));
    // The module id is a fixed constant, not derived from the voucher type passed in.
    QCOMPARE(r.at(5).toString(), QStringLiteral("BUSINESS_TAV"));
    QCOMPARE(r.at(6).toString(), QStringLiteral("应收单"));
    QCOMPARE(r.at(7).toString(), QStringLiteral("R3202401010001'; drop table x --"));
    QCOMPARE(r.at(8).toString(), QStringLiteral("FRONTDESK"));
}

// With a fixed time the statement text is deterministic. Single quotes are doubled, as in it''s
// and No''1, and the lines are joined with \r.
void TestUniFunction::operateLogStatementText() {
    sysInfo().AccountId = QStringLiteral("it's");
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    QCOMPARE(OperateLogStatement(at, QStringLiteral("删除"), QStringLiteral("No'1"), QStringLiteral("付款单")),
             QStringLiteral("Insert Into sys_operatelog(pk_corp,accountid,operatedate,operator,operatetype,\r"
                            "operatemoduleid,operatemodulename,operatememo,usemachine)\r"
                            "Values('0001','it''s','2024-03-05 07:08:09','U1','删除','BUSINESS_TAV','付款单','No''1',"
                            "'FRONTDESK')"));
}

// Three failure cases: a refused statement, an unreachable server, and no data module. In each,
// the log write returns without raising, showing a box or beeping.
void TestUniFunction::operateLogSwallowsFailures() {
    // The server refuses the statement: the log table is gone.
    {
        TestServer own;
        own.direct()->execute(QStringLiteral("drop table sys_operatelog"));
        TDMMain local;  // becomes the data module in force
        local.SC_Client->Host = own.address();
        local.SC_Client->setConnected(true);
        WriteOperateLog(QStringLiteral("审核"), QStringLiteral("R3"), QStringLiteral("应收单"));
        // Even though the failure is swallowed, the server's error text is kept in
        // LastServerError.
        QVERIFY(!loginContext().LastServerError.isEmpty());
    }
    // The server is gone.
    {
        TestServer own;
        TDMMain local;
        local.SC_Client->Host = own.address();
        local.SC_Client->setConnected(true);
        // The server stops after the connection is set up, so the write fails while being sent.
        own.stop();
        WriteOperateLog(QStringLiteral("审核"), QStringLiteral("R3"), QStringLiteral("应收单"));
    }
    // No data module at all.
    dm.reset();
    WriteOperateLog(QStringLiteral("审核"), QStringLiteral("R3"), QStringLiteral("应收单"));
    QVERIFY(sui->boxes.isEmpty());
    QCOMPARE(sui->beeps, 0);
}

// ---- Message boxes ----

void TestUniFunction::messageBoxes_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("caption");  // the caller's caption, where it passes one
    QTest::addColumn<int>("answer");       // 0: the driver's default
    QTest::addColumn<QString>("shownCaption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("result");  // -1: no result

    // AskYesNo and AskQuestion both show Yes and No. AskYesNo returns a bool, which is mapped to 1
    // or 0, while AskQuestion returns the button code itself.
    const int yesNo = MbYes | MbNo;
    QTest::newRow("AskYesNo yes") << "AskYesNo" << "确认" << int(MbYes) << "确认" << int(MsgIcon::Question) << yesNo << 1;
    QTest::newRow("AskYesNo no") << "AskYesNo" << "确认" << int(MbNo) << "确认" << int(MsgIcon::Question) << yesNo << 0;
    QTest::newRow("ShowInfo with caption") << "ShowInfo" << "保存" << 0 << "保存" << int(MsgIcon::Information) << int(MbOk) << -1;
    // An empty caller caption falls back to the function's default caption.
    QTest::newRow("ShowInfo empty caption") << "ShowInfo" << "" << 0 << "提示" << int(MsgIcon::Information) << int(MbOk) << -1;
    QTest::newRow("ShowNotice") << "ShowNotice" << "" << 0 << "提示" << int(MsgIcon::Information) << int(MbOk) << -1;
    QTest::newRow("ShowError") << "ShowError" << "" << 0 << "错误" << int(MsgIcon::Error) << int(MbOk) << -1;
    QTest::newRow("ShowWarning") << "ShowWarning" << "" << 0 << "警告" << int(MsgIcon::Warning) << int(MbOk) << -1;
    QTest::newRow("AskQuestion yes") << "AskQuestion" << "" << int(MbYes) << "询问" << int(MsgIcon::Question) << yesNo << int(MbYes);
    QTest::newRow("AskQuestion no") << "AskQuestion" << "" << int(MbNo) << "询问" << int(MsgIcon::Question) << yesNo << int(MbNo);
}

void TestUniFunction::messageBoxes() {
    QFETCH(QString, function);
    QFETCH(QString, caption);
    QFETCH(int, answer);
    QFETCH(QString, shownCaption);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, result);
    const QString text = QStringLiteral("消息正文");
    // Queues the answer the next box returns; rows with 0 leave the scripted default.
    if (answer) sui->answer(answer);
    int got = -1;
    if (function == QLatin1String("AskYesNo")) got = AskYesNo(text, caption) ? 1 : 0;
    else if (function == QLatin1String("ShowInfo")) ShowInfo(text, caption);
    else if (function == QLatin1String("ShowNotice")) ShowNotice(text);
    else if (function == QLatin1String("ShowError")) ShowError(text);
    else if (function == QLatin1String("ShowWarning")) ShowWarning(text);
    else if (function == QLatin1String("AskQuestion")) got = AskQuestion(text);
    // Each call must show exactly one box, with the caller's text unchanged.
    QCOMPARE(sui->boxes.size(), 1);
    const ScriptedUi::Box& b = sui->boxes.first();
    QCOMPARE(b.text, text);
    QCOMPARE(b.caption, shownCaption);
    QCOMPARE(int(b.icon), icon);
    QCOMPARE(b.buttons, buttons);
    QCOMPARE(got, result);
}

// ---- Voucher numbers ----

void TestUniFunction::billNoBatchText() {
    // ComputerName is the machine host name, trimmed and in upper case, and it is placed in the
    // statement as the machine argument.
    const QString host = ComputerName();
    QCOMPARE(host, QSysInfo::machineHostName().trimmed().toUpper());
    // The arguments are the flag, the voucher type, the company, the user, an empty literal, the
    // host and the four extra values. Blank values still take an empty literal, so the positions
    // never shift.
    QCOMPARE(BillNoBatch(QStringLiteral("R3"), QStringLiteral("Y"), QString(), QString(), QString(), QString()),
             QStringLiteral("declare @tmp varchar(200) exec bs_getbillno 'Y', 'R3', '0001', 'U1', '', '") + host +
                 QStringLiteral("', '', '', '', '', @tmp output  select @tmp"));
    // Every value stands in its own literal, whatever it holds.
    sysInfo().UserCode = QStringLiteral("O'Neil");
    // The voucher type keeps its case, and the quote in c' is doubled, giving 'c'''.
    QCOMPARE(BillNoBatch(QStringLiteral("r6"), QStringLiteral("Y"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("c'"), QStringLiteral("d")),
             QStringLiteral("declare @tmp varchar(200) exec bs_getbillno 'Y', 'r6', '0001', 'O''Neil', '', '") + host +
                 QStringLiteral("', 'a', 'b', 'c''', 'd', @tmp output  select @tmp"));
}

// Two calls in a row must return different numbers, each non-empty and without surrounding blanks.
void TestUniFunction::nextBillNoFromTheServer() {
    QString first, second;
    NextBillNo(QStringLiteral("R3"), QStringLiteral("Y"), QString(), QString(), QString(), QString(), first);
    NextBillNo(QStringLiteral("R3"), QStringLiteral("Y"), QString(), QString(), QString(), QString(), second);
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(first, first.trimmed());

    // A refused request gives no number.
    sysInfo().CorpKey.clear();
    QString number = QStringLiteral("unchanged");
    QVERIFY_THROWS_EXCEPTION(AppError, NextBillNo(QStringLiteral("R3"), QStringLiteral("Y"), QString(), QString(),
                                                  QString(), QString(), number));
    QCOMPARE(number, QStringLiteral("unchanged"));
}

// ---- Closed periods and the chain flag ----

void TestUniFunction::closedPeriod_data() {
    QTest::addColumn<QStringList>("closings");  // "corp endrq"
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<bool>("closed");

    // Each entry is split on | into the company and the end date of one closing.
    const QStringList march{QStringLiteral("0001|2024-01-31 00:00:00"), QStringLiteral("0001|2024-03-31 00:00:00")};
    const QTime midnight(0, 0);
    QTest::newRow("no closing") << QStringList() << QDateTime(QDate(1990, 1, 1), midnight) << false;
    QTest::newRow("the closing date") << march << QDateTime(QDate(2024, 3, 31), midnight) << true;
    QTest::newRow("the day after") << march << QDateTime(QDate(2024, 4, 1), midnight) << false;
    // A date counts as closed when it falls on or before any closing end date of the login
    // company, 0001.
    QTest::newRow("long before") << march << QDateTime(QDate(2023, 6, 1), midnight) << true;
    QTest::newRow("between two closings") << march << QDateTime(QDate(2024, 2, 15), midnight) << true;
    // Time of day is ignored: 15:30 on the closing date is still closed, and one second past
    // midnight on the next day is open.
    QTest::newRow("the closing date, afternoon") << march << QDateTime(QDate(2024, 3, 31), QTime(15, 30)) << true;
    QTest::newRow("the day after, just past midnight") << march << QDateTime(QDate(2024, 4, 1), QTime(0, 0, 1)) << false;
    // Closings of another company are ignored, even when they lie after the date.
    QTest::newRow("another company's closing")
        << QStringList{QStringLiteral("0002|2024-05-31 00:00:00")} << QDateTime(QDate(2024, 4, 15), midnight) << false;
    // An end date stored without a time gives the same answer as one stored at midnight.
    QTest::newRow("closing stored as a bare date")
        << QStringList{QStringLiteral("0001|2024-03-31")} << QDateTime(QDate(2024, 3, 31), midnight) << true;
}

void TestUniFunction::closedPeriod() {
    QFETCH(QStringList, closings);
    QFETCH(QDateTime, date);
    QFETCH(bool, closed);
    ExecSQL(QStringLiteral("delete from ic_yj"));
    int n = 0;
    for (const QString& c : closings) {
        const QStringList parts = c.split(QLatin1Char('|'));
        // Rows get keys YJ1, YJ2 and so on from a counter that restarts for each data row.
        ExecSQL(QStringLiteral("insert into ic_yj (pk_yj, pk_corp, endrq) values ('YJ%1', '%2', '%3')")
                    .arg(++n)
                    .arg(parts.at(0), parts.at(1)));
    }
    QCOMPARE(IsInClosedPeriod(date), closed);
    // The QDateTime and QDate overloads must agree for every row.
    QCOMPARE(IsInClosedPeriod(date.date()), closed);
}

void TestUniFunction::chainFlag_data() {
    QTest::addColumn<QString>("row");  // the value inserted; kUnset: no row
    QTest::addColumn<bool>("chain");
    QTest::newRow("no row") << kUnset << false;
    // Y and T in either case mean a chain company; N, SQL null, 1 and a missing row all mean not.
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("y") << "y" << true;
    QTest::newRow("T") << "T" << true;
    QTest::newRow("t") << "t" << true;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("1") << "1" << false;
}

void TestUniFunction::chainFlag() {
    QFETCH(QString, row);
    QFETCH(bool, chain);
    ExecSQL(QStringLiteral("delete from bd_ischain"));
    if (row != kUnset) {
        // The text null is inserted unquoted, so the column holds SQL NULL rather than the four
        // letters.
        const QString value = row == QLatin1String("null") ? row : QLatin1Char('\'') + row + QLatin1Char('\'');
        ExecSQL(QStringLiteral("insert into bd_ischain (id, ischaincorp) values (1, %1)").arg(value));
    }
    // The flag is preset to the opposite of the expected answer, which proves that ReadChainFlag
    // also stores its result in the login context.
    loginContext().IsChainCorp = !chain;
    QCOMPARE(ReadChainFlag(), chain);
    QCOMPARE(loginContext().IsChainCorp, chain);
}

void TestUniFunction::readSysInit() {
    ExecSQL(QStringLiteral("delete from pub_sysinit"));
    ExecSQL(QStringLiteral("insert into pub_sysinit (pk_corp, initcode, initvalue) values "
                           "('0001', 'ARAP_AUTOCHECK', 'Y'), ('0002', 'ARAP_Showts', 'N')"));
    QString value = QStringLiteral("old");
    TSCM_SysParams::ReadSysInit(QStringLiteral("ARAP_AUTOCHECK"), value, QString());
    QCOMPARE(value, QStringLiteral("Y"));
    TSCM_SysParams::ReadSysInit(QStringLiteral("ARAP_Showts"), value, QStringLiteral("dflt"));  // another company's
    QCOMPARE(value, QStringLiteral("dflt"));
    // A code containing quotes and an always-true comparison matches no row, so the value becomes
    // the empty default instead of Y from some other row.
    TSCM_SysParams::ReadSysInit(QStringLiteral("NO_SUCH' or '1'='1"), value, QString());
    QCOMPARE(value, QString());
}

void TestUniFunction::unitConversion() {
    ExecSQL(QStringLiteral("delete from bd_unitchange"));
    // Rates are per company: the 0001 rate of 24 applies, and the 0002 rate of 12 is ignored.
    ExecSQL(QStringLiteral("insert into bd_unitchange (pk_corp, unitcode, unitcode2, rate) values "
                           "('0001', 'BOX', 'BTL', 24), ('0002', 'BOX', 'BTL', 12)"));
    // Only the item row this test uses is replaced; other rows in bd_item stay.
    ExecSQL(QStringLiteral("delete from bd_item where pk_item='IT1'"));
    ExecSQL(QStringLiteral("insert into bd_item (pk_item, pk_corp, itemcode, itemname, unitcode) "
                           "values ('IT1', '0001', '001', '啤酒', 'BTL')"));
    QCOMPARE(ConvertQuantity(QStringLiteral("BOX"), QStringLiteral("BTL"), 2), 48.0);
    // The reverse direction divides by the rate: 6 / 24 = 0.25. Fractions and negatives scale the
    // same way.
    QCOMPARE(ConvertQuantity(QStringLiteral("BTL"), QStringLiteral("BOX"), 6), 0.25);
    QCOMPARE(ConvertQuantity(QStringLiteral("BOX"), QStringLiteral("BTL"), 0.5), 12.0);
    QCOMPARE(ConvertQuantity(QStringLiteral("BOX"), QStringLiteral("BTL"), -1), -24.0);
    // IT1's base unit is BTL, so 1.5 BOX gives 1.5 × 24 = 36. A quantity already in the base unit,
    // such as 7 BTL, is returned unchanged.
    QCOMPARE(ToItemBaseUnit(QStringLiteral("IT1"), QStringLiteral("BOX"), 1.5), 36.0);
    QCOMPARE(ToItemBaseUnit(QStringLiteral("IT1"), QStringLiteral("BTL"), 7), 7.0);
    // A pair with no conversion row raises AppError instead of returning a guessed quantity.
    QVERIFY_THROWS_EXCEPTION(AppError, ConvertQuantity(QStringLiteral("BOX"), QStringLiteral("KG"), 1));
}

// ---- Data-exchange requests ----

void TestUniFunction::dataFileRequestRules_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("localDept");
    QTest::addColumn<bool>("localEmp");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("mode");

    // An ordinary table keeps the flag Y and mode 1 passed by the caller.
    QTest::newRow("ordinary table") << "ic_recp" << false << false << "Y" << "1";
    // bd_cons and bd_constype always get flag N, whatever the local settings.
    QTest::newRow("bd_cons") << "bd_cons" << true << true << "N" << "1";
    QTest::newRow("bd_constype") << "bd_constype" << true << true << "N" << "1";
    // Department tables get flag N when departments are not kept per company, and the flag passed
    // in when they are. Employee tables follow LocalEmp in the same way.
    QTest::newRow("bd_dept, kept by the head office") << "bd_dept" << false << true << "N" << "1";
    QTest::newRow("bd_depttype, kept by the head office") << "bd_depttype" << false << true << "N" << "1";
    QTest::newRow("bd_dept, kept per company") << "bd_dept" << true << false << "Y" << "1";
    QTest::newRow("bd_employee, kept by the head office") << "bd_employee" << true << false << "N" << "1";
    QTest::newRow("bd_employeetype, kept by the head office") << "bd_employeetype" << true << false << "N" << "1";
    QTest::newRow("bd_employee, kept per company") << "bd_employee" << false << true << "Y" << "1";
    // These tables force mode 2, overriding the mode passed in, and keep the flag.
    for (const char* t : {"ia_stockcapital", "ia_abc", "pm_itemsaleprice", "pm_itemspp", "pm_itemsppdate",
                          "pm_itemsppnum", "bd_whsrescons"})
        QTest::newRow(t) << t << false << false << "Y" << "2";
}

void TestUniFunction::dataFileRequestRules() {
    QFETCH(QString, table);
    QFETCH(bool, localDept);
    QFETCH(bool, localEmp);
    QFETCH(QString, flag);
    QFETCH(QString, mode);
    sysInfo().SyncTarget = QStringLiteral("HQ");
    sysInfo().LocalDept = localDept;
    sysInfo().LocalEmp = localEmp;
    // Target comes from SyncTarget, company from the argument, and machine from the login context;
    // the condition text is passed through unchanged.
    const DataFileRequest r = DataFileRequestFor(table, QStringLiteral(" where 1=1"), QStringLiteral("Y"),
                                                 QStringLiteral("1"), QStringLiteral("0009"));
    QCOMPARE(r.flag, flag);
    QCOMPARE(r.mode, mode);
    QCOMPARE(r.table, table);
    QCOMPARE(r.condition, QStringLiteral(" where 1=1"));
    QCOMPARE(r.target, QStringLiteral("HQ"));
    QCOMPARE(r.company, QStringLiteral("0009"));
    QCOMPARE(r.machine, QStringLiteral("FRONTDESK"));
}

void TestUniFunction::aRefusedDataFileRequestNeverRaises() {
    // It is asked after a save has committed: a refusal is traced and answered, never raised.
    QTemporaryDir logDir;
    // ARAP_LOG_DIR points the trace file into a temporary directory so the trace line can be read
    // back.
    qputenv("ARAP_LOG_DIR", logDir.path().toUtf8());
    sysInfo().SyncTarget = QStringLiteral("../../etc");  // a target the server refuses
    // answered starts as true, so only a returned false passes the check below.
    bool answered = true;
    try {
        answered = RequestDataFile(QStringLiteral("bd_dept"), QString(), QStringLiteral("Y"), QStringLiteral("0"));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QVERIFY(!answered);
    QFile trace(traceFilePath());
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // The trace must name the MakeDataFile request and its table.
    QVERIFY(QString::fromUtf8(trace.readAll()).contains(QStringLiteral("MakeDataFile bd_dept")));
    qunsetenv("ARAP_LOG_DIR");
    sysInfo().SyncTarget = QStringLiteral("HQ");
    // The environment is restored first. With an accepted target the call returns true, and with
    // no target it also returns true, having requested nothing.
    QVERIFY(RequestDataFile(QStringLiteral("bd_dept"), QString(), QStringLiteral("Y"), QStringLiteral("0")));
    sysInfo().SyncTarget.clear();
    QVERIFY(RequestDataFile(QStringLiteral("bd_dept"), QString(), QStringLiteral("Y"), QStringLiteral("0")));
}

void TestUniFunction::dataFilesSentToTheServer() {
    // Removing earlier files makes the counts below reflect only this test's requests.
    QDir(srv->dataFileDir()).removeRecursively();
    ExecSQL(QStringLiteral("delete from bd_dept"));
    ExecSQL(QStringLiteral("insert into bd_dept (pk_dept, pk_corp, deptcode, deptname) values ('D1', '0001', '01', '前厅')"));

    // Without a target nothing is requested, whatever the table.
    sysInfo().SyncTarget.clear();
    // Without a sync target no file is written, even for a table that does not exist.
    RequestDataFile(QStringLiteral("bd_dept"), QStringLiteral(" where pk_dept='D1'"), QStringLiteral("Y"), QStringLiteral("0"));
    RequestDataFile(QStringLiteral("no_such_table"), QString(), QStringLiteral("Y"), QStringLiteral("0"));
    QVERIFY(dataFiles(*srv).isEmpty());

    sysInfo().SyncTarget = QStringLiteral("HQ");
    sysInfo().LocalDept = false;
    // LocalDept false overrides the requested flag Y with N. Mode 0 passes through, and the file
    // holds the one row the condition selects.
    RequestDataFile(QStringLiteral("bd_dept"), QStringLiteral(" where pk_dept='D1'"), QStringLiteral("Y"), QStringLiteral("0"));
    auto files = dataFiles(*srv);
    QCOMPARE(files.size(), 1);
    QJsonObject f = files.first();
    QCOMPARE(f.value(QStringLiteral("table")).toString(), QStringLiteral("bd_dept"));
    QCOMPARE(f.value(QStringLiteral("condition")).toString(), QStringLiteral(" where pk_dept='D1'"));
    QCOMPARE(f.value(QStringLiteral("target")).toString(), QStringLiteral("HQ"));
    QCOMPARE(f.value(QStringLiteral("company")).toString(), QStringLiteral("0001"));
    QCOMPARE(f.value(QStringLiteral("machine")).toString(), QStringLiteral("FRONTDESK"));
    QCOMPARE(f.value(QStringLiteral("flag")).toString(), QStringLiteral("N"));
    QCOMPARE(f.value(QStringLiteral("mode")).toString(), QStringLiteral("0"));
    QCOMPARE(f.value(QStringLiteral("rows")).toArray().size(), 1);

    QDir(srv->dataFileDir()).removeRecursively();
    sysInfo().LocalDept = true;
    // RequestDataFileFor names company 0002, which the file carries in place of the login company.
    // With LocalDept true, bd_dept keeps flag Y.
    RequestDataFileFor(QStringLiteral("bd_dept"), QString(), QStringLiteral("Y"), QStringLiteral("1"), QStringLiteral("0002"));
    RequestDataFile(QStringLiteral("bd_cons"), QString(), QStringLiteral("Y"), QStringLiteral("1"));
    files = dataFiles(*srv);
    QCOMPARE(files.size(), 2);
    // The files are keyed by table because the directory walk does not fix their order.
    QMap<QString, QJsonObject> byTable;
    for (const QJsonObject& o : files) byTable.insert(o.value(QStringLiteral("table")).toString(), o);
    QCOMPARE(byTable.value(QStringLiteral("bd_dept")).value(QStringLiteral("flag")).toString(), QStringLiteral("Y"));
    QCOMPARE(byTable.value(QStringLiteral("bd_dept")).value(QStringLiteral("company")).toString(), QStringLiteral("0002"));
    QCOMPARE(byTable.value(QStringLiteral("bd_cons")).value(QStringLiteral("flag")).toString(), QStringLiteral("N"));
    QCOMPARE(byTable.value(QStringLiteral("bd_cons")).value(QStringLiteral("mode")).toString(), QStringLiteral("1"));
}

void TestUniFunction::hostColors() {
    // A host colour holds blue, green and red from high byte to low, so 0x000000FF is pure red and
    // 0x00FF8000 gives red 0, green 128 and blue 255.
    QCOMPARE(HostColor(0x000000FF), QColor(255, 0, 0));
    QCOMPARE(HostColor(0x00FF8000), QColor(0, 128, 255));
    QCOMPARE(HostColor(0x00E7E7E7), QColor(231, 231, 231));
    // System colours: the window background of the host's platform is the palette's base colour.
    QCOMPARE(HostColor(qint32(0x80000005u)), QGuiApplication::palette().color(QPalette::Base));
    // Any value with the high byte set is read as a system colour; both 0x80 and 0xFF high bytes
    // with index 5 give the palette's Base colour.
    QCOMPARE(HostColor(qint32(0xFF000005u)), QGuiApplication::palette().color(QPalette::Base));
}

QTEST_MAIN(TestUniFunction)
#include "tst_uni_function.moc"
