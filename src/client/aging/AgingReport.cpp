/*
 * Defines the two sides' configurations and the arithmetic of aging and statements. SQL builders
 * produce the queries, openItems turns the aging query's rows into open vouchers, and ageByPartner
 * sums those into buckets per partner. buildStatement merges bill and settlement rows into a
 * statement with a running balance. Bucket limits are read and written per side and per user in an
 * INI file beside the host program. The functions keep no state between calls, and the windows
 * pass the query rows back in.
 */
#include "client/aging/AgingReport.h"

#include "client/aging/VoucherOpening.h"
#include "client/common/Help.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace arap::client {

// The receivable side: its tables, captions and function codes, with billWindowOn and
// paymentWindowOn opening the matching voucher windows when a statement line is double-clicked.
const AgingConfig kReceivableAging{
    .caption = QStringLiteral("应收账龄分析"),
    .statementCaption = QStringLiteral("应收对账单"),
    .objectName = QStringLiteral("frm_ysdzl"),
    .statementObjectName = QStringLiteral("frm_ysdzd"),
    .billTable = QStringLiteral("pr_ar_ar"),
    .settlementTable = QStringLiteral("pr_gather_ar"),
    .settlementBillColumn = QStringLiteral("pk_ar_ar"),
    .paymentTable = QStringLiteral("pr_ar_gathering"),
    .billName = QStringLiteral("应收单"),
    .paymentName = QStringLiteral("收款单"),
    .amountTitle = QStringLiteral("应收金额"),
    .settledTitle = QStringLiteral("已收金额"),
    .paymentAmountTitle = QStringLiteral("收款金额"),
    .openTitle = QStringLiteral("未收余额"),
    .rightsFirst = QStringLiteral("70300505"),
    .rightsSecond = QStringLiteral("M5600105"),
    .settingsGroup = QStringLiteral("ReceivableAging"),
    .helpKeyword = QStringLiteral("应收账龄分析"),
    .billWindowOn = receivableWindowOn,
    .paymentWindowOn = receiptWindowOn};

// The payable side has the same shape; only the tables, titles, codes and windows differ.
const AgingConfig kPayableAging{
    .caption = QStringLiteral("应付账龄分析"),
    .statementCaption = QStringLiteral("应付对账单"),
    .objectName = QStringLiteral("frm_yfdzl"),
    .statementObjectName = QStringLiteral("frm_yfdzd"),
    .billTable = QStringLiteral("pr_ap_ap"),
    .settlementTable = QStringLiteral("pr_gather_ap"),
    .settlementBillColumn = QStringLiteral("pk_ap_ap"),
    .paymentTable = QStringLiteral("pr_ap_gathering"),
    .billName = QStringLiteral("应付单"),
    .paymentName = QStringLiteral("付款单"),
    .amountTitle = QStringLiteral("应付金额"),
    .settledTitle = QStringLiteral("已付金额"),
    .paymentAmountTitle = QStringLiteral("付款金额"),
    .openTitle = QStringLiteral("未付余额"),
    .rightsFirst = QStringLiteral("70300510"),
    .rightsSecond = QStringLiteral("M5600110"),
    .settingsGroup = QStringLiteral("PayableAging"),
    .helpKeyword = QStringLiteral("应付账龄分析"),
    .billWindowOn = payableWindowOn,
    .paymentWindowOn = paymentWindowOn};

bool hasAgingRight(const AgingConfig& config) {
    // The product code is upper-cased before the comparison, so its case does not matter; any
    // other product uses the first code.
    const bool second = sysInfo().ProductCode.toUpper() == QLatin1String("QRDL_MKVPRS");
    return HasRight(second ? config.rightsSecond : config.rightsFirst);
}

// ---- buckets -----------------------------------------------------------------------------------

QStringList bucketTitles(const AgingLimits& l) {
    // Titles follow the limits, so limits of 10/20/45 give "1-10天", "11-20天", "21-45天" and
    // "45天以上", which matches the inclusive bounds in agingBucket.
    return {QStringLiteral("未到期"), QStringLiteral("1-%1天").arg(l.first),
            QStringLiteral("%1-%2天").arg(l.first + 1).arg(l.second),
            QStringLiteral("%1-%2天").arg(l.second + 1).arg(l.third), QStringLiteral("%1天以上").arg(l.third)};
}

// Each limit is an inclusive upper bound. With 30/60/90, -5 and 0 go to bucket 0, 30 to 1, 31 to
// 2, 90 to 3 and 91 to 4.
int agingBucket(int daysPastDue, const AgingLimits& l) {
    if (daysPastDue <= 0) return 0;
    if (daysPastDue <= l.first) return 1;
    if (daysPastDue <= l.second) return 2;
    if (daysPastDue <= l.third) return 3;
    return 4;
}

// The path is built again from hostProgramFolder on each call, so load and save always point at
// the same file.
QString agingSettingsPath() { return QDir(hostProgramFolder()).filePath(QStringLiteral("file/ClientAging.ini")); }

namespace {

// A user code as a settings key: letters, digits and a few marks kept, anything else escaped, so
// no code can reach into another group or key.
QString settingsKey(const QString& userCode) {
    QString out;
    for (const QChar c : userCode) {
        // Any other character becomes % and four hex digits: "a.b" becomes "a%002eb" and "/"
        // becomes "%002f", so a code cannot add a group level to the key.
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) out += c;
        else out += QStringLiteral("%%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // "%empty" cannot come from a real code, because % is itself always escaped and "empt" is not
    // four hex digits.
    return out.isEmpty() ? QStringLiteral("%empty") : out;
}

}  // namespace

AgingLimits loadAgingLimits(const AgingConfig& config, const QString& userCode) {
    QSettings ini(agingSettingsPath(), QSettings::IniFormat);
    const QStringList parts =
        ini.value(config.settingsGroup + QLatin1Char('/') + settingsKey(userCode)).toString().split(QLatin1Char(' '));
    // A missing key splits into a single part, so it gives the defaults just like a malformed
    // value does.
    if (parts.size() != 3) return {};
    bool ok1 = false, ok2 = false, ok3 = false;
    const AgingLimits l{parts[0].toInt(&ok1), parts[1].toInt(&ok2), parts[2].toInt(&ok3)};
    // Numbers that parse but break first < second < third, such as "60 30 90", also give the
    // 30/60/90 defaults as a whole.
    return ok1 && ok2 && ok3 && l.valid() ? l : AgingLimits{};
}

bool saveAgingLimits(const AgingConfig& config, const QString& userCode, const AgingLimits& limits) {
    // The folder is made first so the file can be written even when it does not exist yet.
    QDir().mkpath(QFileInfo(agingSettingsPath()).absolutePath());
    QSettings ini(agingSettingsPath(), QSettings::IniFormat);
    ini.setValue(config.settingsGroup + QLatin1Char('/') + settingsKey(userCode),
                 QStringLiteral("%1 %2 %3").arg(limits.first).arg(limits.second).arg(limits.third));
    // sync writes the file now, so status() reports the outcome of this write before the function
    // returns.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// ---- the aging ---------------------------------------------------------------------------------

namespace {

// Dates go into SQL as quoted yyyy-MM-dd text, the same format parseDay reads back.
QString day(const QDate& d) { return sqlQuote(d.toString(QStringLiteral("yyyy-MM-dd"))); }

// Empty or malformed text gives an invalid QDate, which callers test with isValid.
QDate parseDay(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

Money moneyOf(const ClientDataSet& ds, int rec, const char* field) {
    // The value is built from the raw currency value, so the amount never passes through a double.
    return Money::fromRaw(ds.recordCurrencyRaw(rec, QString::fromLatin1(field)));
}

}  // namespace

// The settled sub-query sums the settlement rows whose receipt or payment is dated on or before
// asOf, and isnull turns "none" into 0. Each non-empty filter key adds one quoted equality. The
// ordering keeps each partner's rows together, and ageByPartner's first-seen order follows it.
QString agingStatement(const AgingConfig& c, const QString& corpKey, const QDate& asOf, const AgingFilter& f) {
    QString sql = QStringLiteral(
                      "select a.pk_ar_ar pk,a.recpcode,a.recpdate,a.maturedate,a.pk_vc,b.vccode,b.vcname,a.mny,"
                      "isnull(a.discount,0) discount,isnull((select sum(g.mny) from %1 g join %2 r on "
                      "r.pk_gathering=g.pk_gathering where g.%3=a.pk_ar_ar and r.recpdate<=%4),0) settled "
                      "from %5 a left join bd_vendorclient b on a.pk_vc=b.pk_vc where a.pk_corp=%6 and a.status=2 "
                      "and a.recpdate<=%4")
                      .arg(c.settlementTable, c.paymentTable, c.settlementBillColumn, day(asOf), c.billTable,
                           sqlQuote(corpKey));
    if (!f.categoryKey.isEmpty()) sql += QStringLiteral(" and b.pk_vctype=") + sqlQuote(f.categoryKey);
    if (!f.deptKey.isEmpty()) sql += QStringLiteral(" and a.pk_dept=") + sqlQuote(f.deptKey);
    if (!f.employeeKey.isEmpty()) sql += QStringLiteral(" and a.pk_employee=") + sqlQuote(f.employeeKey);
    if (!f.partnerKey.isEmpty()) sql += QStringLiteral(" and a.pk_vc=") + sqlQuote(f.partnerKey);
    return sql + QStringLiteral(" order by b.vccode,a.pk_vc,a.maturedate,a.recpdate,a.recpcode");
}

QVector<OpenItem> openItems(const ClientDataSet& rows, const QDate& asOf) {
    QVector<OpenItem> items;
    // A data set that is not open yields no items.
    if (!rows.isActive()) return items;
    for (int r = 0; r < rows.recordCount(); ++r) {
        // recordAt maps the position to the record number the accessors take, so the items follow
        // the data set's order.
        const int rec = rows.recordAt(r);
        OpenItem it;
        it.key = rows.recordString(rec, QStringLiteral("pk"));
        it.number = rows.recordString(rec, QStringLiteral("recpcode"));
        it.partnerKey = rows.recordString(rec, QStringLiteral("pk_vc"));
        it.partnerCode = rows.recordString(rec, QStringLiteral("vccode"));
        it.partnerName = rows.recordString(rec, QStringLiteral("vcname"));
        it.date = parseDay(rows.recordString(rec, QStringLiteral("recpdate")));
        it.due = parseDay(rows.recordString(rec, QStringLiteral("maturedate")));
        if (!it.due.isValid()) it.due = it.date;  // no due date: due on the voucher's day
        it.amount = moneyOf(rows, rec, "mny");
        it.settled = moneyOf(rows, rec, "settled");
        it.discount = moneyOf(rows, rec, "discount");
        // A voucher due ten days before asOf gives 10, and one due on asOf gives 0. When both
        // dates are invalid the voucher counts as not yet due.
        it.daysPastDue = it.due.isValid() ? int(it.due.daysTo(asOf)) : 0;
        // A voucher with amount 100, settled 80 and discount 20 is dropped. An over-settled
        // voucher, whose open balance is negative, is kept.
        if (it.open() != Money()) items.append(it);
    }
    return items;
}

QVector<PartnerAging> ageByPartner(const QVector<OpenItem>& items, const AgingLimits& limits) {
    QVector<PartnerAging> out;
    // index maps a partner key to its slot in out, so each partner is created once and keeps its
    // first-seen position.
    QHash<QString, int> index;
    for (const OpenItem& it : items) {
        auto found = index.constFind(it.partnerKey);
        int i;
        if (found == index.constEnd()) {
            i = int(out.size());
            index.insert(it.partnerKey, i);
            PartnerAging p;
            p.partnerKey = it.partnerKey;
            p.partnerCode = it.partnerCode;
            p.partnerName = it.partnerName;
            out.append(p);
        } else {
            i = *found;
        }
        PartnerAging& p = out[i];
        const Money open = it.open();
        // agingBucket returns 0 to 4, which stays within the kBucketCount buckets.
        p.buckets[size_t(agingBucket(it.daysPastDue, limits))] += open;
        // total always equals the sum of the five buckets.
        p.total += open;
    }
    return out;
}

// ---- the statement -----------------------------------------------------------------------------

QString statementBillsStatement(const AgingConfig& c, const QString& corpKey, const QString& partnerKey,
                                const QDate& to) {
    // Vouchers before `from` are fetched too, because buildStatement folds them into the opening
    // balance.
    return QStringLiteral(
               "select a.pk_ar_ar pk,a.recpdate,a.recpcode,a.mny,isnull(a.discount,0) discount,a.remarks from %1 a "
               "where a.pk_corp=%2 and a.pk_vc=%3 and a.status=2 and a.recpdate<=%4 order by a.recpdate,a.recpcode")
        .arg(c.billTable, sqlQuote(corpKey), sqlQuote(partnerKey), day(to));
}

QString statementSettlementsStatement(const AgingConfig& c, const QString& corpKey, const QString& partnerKey,
                                      const QDate& to) {
    // Both the bill and the receipt or payment must be dated on or before `to`. billcode lets the
    // memo name the bill that was settled.
    return QStringLiteral(
               "select r.pk_gathering pk,r.recpdate,r.recpcode,g.mny,a.recpcode billcode from %1 g join %2 r on "
               "r.pk_gathering=g.pk_gathering join %3 a on a.pk_ar_ar=g.%4 where a.pk_corp=%5 and a.pk_vc=%6 "
               "and a.status=2 and a.recpdate<=%7 and r.recpdate<=%7 order by r.recpdate,r.recpcode,a.recpcode")
        .arg(c.settlementTable, c.paymentTable, c.billTable, c.settlementBillColumn, sqlQuote(corpKey),
             sqlQuote(partnerKey), day(to));
}

PartnerStatement buildStatement(const AgingConfig& c, const ClientDataSet& bills, const ClientDataSet& settlements,
                                const QDate& from, const QDate& to) {
    QVector<StatementLine> all;
    if (bills.isActive()) {
        for (int r = 0; r < bills.recordCount(); ++r) {
            const int rec = bills.recordAt(r);
            StatementLine l;
            l.kind = StatementLine::Bill;
            l.date = parseDay(bills.recordString(rec, QStringLiteral("recpdate")));
            l.key = bills.recordString(rec, QStringLiteral("pk"));
            l.number = bills.recordString(rec, QStringLiteral("recpcode"));
            l.memo = bills.recordString(rec, QStringLiteral("remarks"));
            l.debit = moneyOf(bills, rec, "mny");
            all.append(l);
            const Money discount = moneyOf(bills, rec, "discount");
            // A discount becomes its own credit line with the bill's date, key and number, so the
            // running balance shows it separately from the bill.
            if (discount != Money()) {
                StatementLine d = l;
                d.kind = StatementLine::Discount;
                d.memo = QStringLiteral("折扣");
                d.debit = Money();
                d.credit = discount;
                all.append(d);
            }
        }
    }
    if (settlements.isActive()) {
        for (int r = 0; r < settlements.recordCount(); ++r) {
            const int rec = settlements.recordAt(r);
            StatementLine l;
            l.kind = StatementLine::Settlement;
            l.date = parseDay(settlements.recordString(rec, QStringLiteral("recpdate")));
            l.key = settlements.recordString(rec, QStringLiteral("pk"));
            l.number = settlements.recordString(rec, QStringLiteral("recpcode"));
            l.memo = QStringLiteral("核销%1 %2").arg(c.billName, settlements.recordString(rec, QStringLiteral("billcode")));
            l.credit = moneyOf(settlements, rec, "mny");
            all.append(l);
        }
    }
    // Sorting by date, then by kind (Bill 0, Discount 1, Settlement 2), then by number puts a bill
    // before its own discount. stable_sort keeps the query order for lines that tie on all three.
    std::stable_sort(all.begin(), all.end(), [](const StatementLine& a, const StatementLine& b) {
        if (a.date != b.date) return a.date < b.date;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.number < b.number;
    });
    PartnerStatement s;
    for (const StatementLine& l : all) {
        // Lines dated before `from` only change the opening balance: a bill of 100 and a
        // settlement of 30 before `from` give an opening of 70. A line with an invalid date never
        // counts toward the opening.
        if (l.date.isValid() && l.date < from) {
            s.opening += l.debit - l.credit;
            continue;
        }
        // An invalid `to` keeps every line after `from`.
        if (to.isValid() && l.date > to) continue;
        s.lines.append(l);
    }
    Money balance = s.opening;
    // Each balance is the opening plus every debit minus every credit up to that line: with an
    // opening of 70, a bill of 50 and then a settlement of 20 give 120 and then 100.
    for (StatementLine& l : s.lines) {
        balance += l.debit - l.credit;
        l.balance = balance;
        s.debitTotal += l.debit;
        s.creditTotal += l.credit;
    }
    // The closing equals opening + debitTotal - creditTotal, which is the last line's balance, or
    // the opening when the period has no lines.
    s.closing = balance;
    return s;
}

}  // namespace arap::client
