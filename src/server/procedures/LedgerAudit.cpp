// The audit procedures of the receivable and payable ledgers:
//   bs_pr_r3_check  receivable (pr_ar_ar)       bs_pr_r5_check  receipt (pr_ar_gathering)
//   bs_pr_r4_check  payable (pr_ap_ap)          bs_pr_r6_check  payment (pr_ap_gathering)
// Each takes (voucher key, auditor's name, audit date "yyyy-mm-dd", audit date-time) and
// an output text: empty when the voucher is audited, otherwise the reason it was refused.
//
// An audit stamps status 2, the auditor and the audit date on the voucher and writes the
// voucher's own row of the detail ledger (pr_ar_ardetail / pr_ap_apdetail):
//   - a receivable's or payable's row: its company, partner, number, date, amount, type
//     code and discount; balamny is what audited receipts (payments) have settled of it so
//     far, which is 0 on every ordinary path (the voucher cannot be un-audited while a
//     settlement refers to it). The windows raise that balance when they audit a receipt
//     or payment and lower it at un-audit; the procedures never touch it afterwards.
//   - a receipt's or payment's row: type code "R5" / "R6", its amount in mny, balamny and
//     discount 0.
// A row left behind for the same voucher key is replaced, so one audited voucher always
// has exactly one row of its own.

#include "server/procedures/ProcSupport.h"

namespace arap::server::procedures {

namespace {

using namespace support;

struct LedgerAudit {
    QString proc;          // procedure name, for error texts
    QString voucherTable;  // the voucher table
    QString keyColumn;     // its key column
    QString typeExpr;      // type code of the detail row (over the voucher row "v")
    QString detailTable;   // the detail ledger
    QString balamnyExpr;   // settled balance of the detail row
    QString discountExpr;  // discount of the detail row
};

ProcOutcome audit(const LedgerAudit& a, DbConnection& db, const QVector<ProcArg>& args)
{
    expectArgs(a.proc, args, 4, 1, QStringLiteral("单据主键, 审核人, 审核日期, 审核时间"));
    const QString key = text(args, 0);
    const QString auditor = text(args, 1);
    const QString date = dateArg(a.proc, args, 2);
    dateTimeArg(a.proc, args, 3);

    const ResultSet found = runDialect(
        db, QStringLiteral("select status from ") + a.voucherTable + QStringLiteral(" where ") + a.keyColumn + QStringLiteral(" = %1"),
        {key});
    if (key.isEmpty() || found.rows.isEmpty())
        return message(QStringLiteral("单据不存在！"));
    if (statusOf(found.rows[0][0]) == 2)
        return message(QStringLiteral("单据已审核，不能重复审核！"));

    WriteScope scope(db);
    runDialect(db,
               QStringLiteral("update ") + a.voucherTable + QStringLiteral(" set status = 2, auditor = %1, auditordate = %2 where ") +
                   a.keyColumn + QStringLiteral(" = %3"),
               {auditor, date, key});
    runDialect(db, QStringLiteral("delete from ") + a.detailTable + QStringLiteral(" where pk_recp = %1"), {key});
    runDialect(db,
               QStringLiteral("insert into ") + a.detailTable +
                   QStringLiteral(" (pk_corp, pk_recp, recptypecode, recpcode, pk_vc, recpdate, mny, balamny, discount, "
                                  "auditor, auditordate) select v.pk_corp, v.") +
                   a.keyColumn + QStringLiteral(", ") + a.typeExpr +
                   QStringLiteral(", v.recpcode, v.pk_vc, v.recpdate, round(isnull(v.mny, 0), 4), ") + a.balamnyExpr +
                   QStringLiteral(", ") + a.discountExpr + QStringLiteral(", %1, %2 from ") + a.voucherTable +
                   QStringLiteral(" v where v.") + a.keyColumn + QStringLiteral(" = %3"),
               {auditor, date, key});
    scope.commit();
    return message(QString());
}

// Settled balance of a receivable or payable "v": its settlements by audited receipts or payments.
QString auditedSettlements(const QString& settlementTable, const QString& settledKey,
                           const QString& documentTable)
{
    return QStringLiteral("(select round(isnull(sum(s.mny), 0), 4) from ") + settlementTable +
           QStringLiteral(" s join ") + documentTable + QStringLiteral(" g on g.pk_gathering = s.pk_gathering where s.") +
           settledKey + QStringLiteral(" = v.pk_ar_ar and g.status = 2)");
}

const QString kOwnDiscount = QStringLiteral("round(isnull(v.discount, 0), 4)");

const LedgerAudit kReceivable{
    QStringLiteral("bs_pr_r3_check"), QStringLiteral("pr_ar_ar"), QStringLiteral("pk_ar_ar"),
    QStringLiteral("isnull(nullif(ltrim(rtrim(v.recptypecode)), ''), 'R3')"), QStringLiteral("pr_ar_ardetail"),
    auditedSettlements(QStringLiteral("pr_gather_ar"), QStringLiteral("pk_ar_ar"), QStringLiteral("pr_ar_gathering")),
    kOwnDiscount};

const LedgerAudit kReceipt{
    QStringLiteral("bs_pr_r5_check"), QStringLiteral("pr_ar_gathering"), QStringLiteral("pk_gathering"),
    QStringLiteral("'R5'"), QStringLiteral("pr_ar_ardetail"), QStringLiteral("0"), QStringLiteral("0")};

const LedgerAudit kPayable{
    QStringLiteral("bs_pr_r4_check"), QStringLiteral("pr_ap_ap"), QStringLiteral("pk_ar_ar"),
    QStringLiteral("isnull(nullif(ltrim(rtrim(v.recptypecode)), ''), 'R4')"), QStringLiteral("pr_ap_apdetail"),
    auditedSettlements(QStringLiteral("pr_gather_ap"), QStringLiteral("pk_ap_ap"), QStringLiteral("pr_ap_gathering")),
    kOwnDiscount};

const LedgerAudit kPayment{
    QStringLiteral("bs_pr_r6_check"), QStringLiteral("pr_ap_gathering"), QStringLiteral("pk_gathering"),
    QStringLiteral("'R6'"), QStringLiteral("pr_ap_apdetail"), QStringLiteral("0"), QStringLiteral("0")};

}  // namespace

void registerLedgerAuditProcedures(ProcRegistry& r)
{
    for (const LedgerAudit* a : {&kReceivable, &kReceipt, &kPayable, &kPayment})
        r.insert(a->proc, [a](DbConnection& db, const QVector<ProcArg>& args) { return audit(*a, db, args); });
}

}  // namespace arap::server::procedures
