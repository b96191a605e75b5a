#pragma once
// Aging of open receivables and payables, and the statement of one partner: the statements sent
// to the server, and the arithmetic on their rows, kept apart from the windows so both can be
// tested on their own.
//
// What is open on a day D: an audited voucher dated on or before D, less the settlements whose
// receipt or payment is dated on or before D, less its discount (a discount has no date of its
// own; it counts from the voucher's date). Every amount is a Money; nothing passes through a
// double.
//
//   AgingLimits limits;                                  // 30 / 60 / 90
//   OpenSQL(rows, agingStatement(kReceivableAging, corp, asOf, filter));
//   QVector<OpenItem> items = openItems(rows, asOf);    // the vouchers still open on asOf
//   QVector<PartnerAging> partners = ageByPartner(items, limits);
//   // partners[0].buckets[0] is what the first partner owes that is not yet due, ...

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class QWidget;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class TVoucherForm;

// What tells the receivable side of the aging window and the statement from the payable side.
struct AgingConfig {
    QString caption;             // the aging window's title ("应收账龄分析")
    QString statementCaption;    // the statement window's title ("应收对账单")
    QString objectName;          // the aging window's objectName ("frm_ysdzl")
    QString statementObjectName; // the statement window's objectName ("frm_ysdzd")
    QString billTable;           // "pr_ar_ar"
    QString settlementTable;     // "pr_gather_ar"
    QString settlementBillColumn;  // its column of the bill's key ("pk_ar_ar")
    QString paymentTable;        // the receipts or payments ("pr_ar_gathering")
    QString billName;            // "应收单"
    QString paymentName;         // "收款单"
    QString amountTitle;         // "应收金额"
    QString settledTitle;        // "已收金额"
    QString paymentAmountTitle;  // "收款金额"
    QString openTitle;           // "未收余额"
    QString rightsFirst;         // the bill window's function code, first product family ("70300505")
    QString rightsSecond;        // the same for the QRDL_MKVPRS family ("M5600105")
    QString settingsGroup;       // the group of the remembered bucket limits ("ReceivableAging")
    QString helpKeyword;         // the help index keyword ("应收账龄分析")
    // The bill window and the receipt/payment window of this side, not yet shown, that show the
    // voucher with the key (dated on the day given) when they are shown.
    TVoucherForm* (*billWindowOn)(QWidget* parent, const QString& key, const QDate& date);
    TVoucherForm* (*paymentWindowOn)(QWidget* parent, const QString& key, const QDate& date);
};

extern const AgingConfig kReceivableAging;
extern const AgingConfig kPayableAging;

// Whether the user holds the view right of the side's bill window (its function code).
bool hasAgingRight(const AgingConfig& config);

// The upper limits, in days past due, of the first three overdue buckets; the fourth bucket holds
// everything older. Valid when 0 < first < second < third.
struct AgingLimits {
    int first = 30;
    int second = 60;
    int third = 90;
    bool valid() const { return first > 0 && first < second && second < third; }
    bool operator==(const AgingLimits&) const = default;
};

inline constexpr int kBucketCount = 5;  // not yet due, three overdue buckets, the rest

// The captions of the five buckets: "未到期", "1-30天", "31-60天", "61-90天", "90天以上".
QStringList bucketTitles(const AgingLimits& limits);
// The bucket of a voucher that is `daysPastDue` days past its due date (0 or less: not yet due).
int agingBucket(int daysPastDue, const AgingLimits& limits);

// The limits the user chose last time for this side (the defaults when none or not valid), kept
// per user code in "file/ClientAging.ini" under the host program's folder.
AgingLimits loadAgingLimits(const AgingConfig& config, const QString& userCode);
// Remembers the limits; false when the file cannot be written.
bool saveAgingLimits(const AgingConfig& config, const QString& userCode, const AgingLimits& limits);
// The settings file of the aging windows.
QString agingSettingsPath();

// Which open vouchers the aging looks at: keys of a partner category, department, employee and
// partner; an empty key does not filter.
struct AgingFilter {
    QString categoryKey;  // bd_vctype.pk_vctype of the partner
    QString deptKey;
    QString employeeKey;
    QString partnerKey;
};

// The audited vouchers of the company dated on or before asOf, with the amount settled on or
// before asOf, one row per voucher: pk, recpcode, recpdate, maturedate, pk_vc, vccode, vcname,
// mny, discount, settled.
QString agingStatement(const AgingConfig& config, const QString& corpKey, const QDate& asOf,
                       const AgingFilter& filter);

// One voucher still open on the as-of day.
struct OpenItem {
    QString key;
    QString number;
    QString partnerKey;
    QString partnerCode;
    QString partnerName;
    QDate date;
    QDate due;  // the voucher date when the voucher has no due date
    Money amount;
    Money settled;
    Money discount;
    int daysPastDue = 0;
    Money open() const { return amount - settled - discount; }
};

// The vouchers of agingStatement's rows whose open balance is not zero, in the rows' order.
QVector<OpenItem> openItems(const ClientDataSet& rows, const QDate& asOf);

// What one partner owes, by bucket.
struct PartnerAging {
    QString partnerKey;
    QString partnerCode;
    QString partnerName;
    std::array<Money, kBucketCount> buckets{};
    Money total;
};

// The open vouchers summed per partner (in the order partners first appear) and bucket.
QVector<PartnerAging> ageByPartner(const QVector<OpenItem>& items, const AgingLimits& limits);

// ---- the partner statement ---------------------------------------------------------------------

// The partner's audited vouchers dated on or before `to`: pk, recpdate, recpcode, mny, discount,
// remarks.
QString statementBillsStatement(const AgingConfig& config, const QString& corpKey, const QString& partnerKey,
                                const QDate& to);
// The settlements of those vouchers by receipts or payments dated on or before `to`: pk (of the
// receipt or payment), recpdate, recpcode, mny, billcode.
QString statementSettlementsStatement(const AgingConfig& config, const QString& corpKey,
                                      const QString& partnerKey, const QDate& to);

// One line of a statement.
struct StatementLine {
    enum Kind { Bill = 0, Discount = 1, Settlement = 2 };
    Kind kind = Bill;
    QDate date;
    QString key;     // the voucher the line comes from (a bill, or a receipt/payment)
    QString number;  // its number
    QString memo;
    Money debit;     // what the partner owes more (a bill)
    Money credit;    // what the partner owes less (a settlement, a discount)
    Money balance;   // the running balance after the line
};

// A statement: the balance before the period, the lines inside it and the balance at its end.
struct PartnerStatement {
    Money opening;
    Money closing;
    Money debitTotal;
    Money creditTotal;
    QVector<StatementLine> lines;
};

// Builds the statement of [from, to] from the rows of the two statements above: lines before
// `from` make the opening balance; the lines inside the period come by date, a day's bills before
// its discounts before its settlements, then by number.
PartnerStatement buildStatement(const AgingConfig& config, const ClientDataSet& bills,
                                const ClientDataSet& settlements, const QDate& from, const QDate& to);

}  // namespace arap::client
