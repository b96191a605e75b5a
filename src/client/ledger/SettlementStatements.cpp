/*
 * Builds the SQL text for a settlement voucher, its settlement rows, the bill and detail ledgers,
 * and the audit procedure, by concatenation or a single QString::arg call. Table, column,
 * procedure and condition names from SettlementConfig go in as they stand. Every text value goes
 * through q(), and amounts go in as Money literals. Nothing is run here and no state is kept, so
 * the callers choose the order of the statements and the transaction they share.
 */
#include "client/ledger/SettlementStatements.h"

#include "core/SqlText.h"

namespace arap::client {

namespace {

QString q(const QString& text) { return sqlQuote(text); }

// An invalid QDate gives an empty text, which is then quoted as ''.
QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The leading space lets it follow a table name directly.
QString whereVoucher(const QString& key) { return QStringLiteral(" where pk_gathering=") + q(key); }

}  // namespace

QString settlementInsertStatement(const SettlementConfig& c, const SettlementVoucher& v) {
    // The fifteen columns and the fifteen values line up by position. Only the amount goes in
    // unquoted, and the status is always the text '0'.
    return QStringLiteral("insert into ") + c.voucherTable +
           QStringLiteral(" (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
                          "pk_payment,factrecpcode,operator,operatordate,status,remarks) values(") +
           QStringList{q(v.key),          q(v.corp),          q(v.number),    q(c.voucherTypeCode),
                       q(v.partner),      q(v.dept),          q(v.employee),  q(dateText(v.date)),
                       v.amount.toSqlLiteral(), q(v.payment), q(v.factNumber), q(v.maker),
                       q(dateText(v.madeOn)), q(QStringLiteral("0")), q(v.remarks)}
               .join(QLatin1Char(',')) +
           QLatin1Char(')');
}

QString settlementUpdateStatement(const SettlementConfig& c, const SettlementVoucher& v) {
    // One arg() call: a "%1" typed into a text is not taken for a place holder.
    return QStringLiteral("update %8 set recpcode=%1,pk_dept=%2,pk_employee=%3,pk_payment=%4,FACTRECPCODE=%5,"
                          "remarks=%6 where pk_gathering=%7")
        .arg(q(v.number), q(v.dept), q(v.employee), q(v.payment), q(v.factNumber), q(v.remarks), q(v.key),
             c.voucherTable);
}

QString settlementDeleteStatement(const SettlementConfig& c, const QString& key) {
    return QStringLiteral("delete ") + c.voucherTable + whereVoucher(key);
}

QString settlementAuditedQuery(const SettlementConfig& c, const QString& key) {
    return QStringLiteral("select 1 from ") + c.voucherTable + whereVoucher(key) + QStringLiteral(" and status=2");
}

QString settlementStatusQuery(const SettlementConfig& c, const QString& key) {
    // A null status reads as 0, so the caller's check for 2 treats it as not audited.
    return QStringLiteral("select isnull(status,0) from ") + c.voucherTable + whereVoucher(key);
}

QString settlementNumberQuery(const SettlementConfig& c, const QString& corp, const QString& number) {
    return QStringLiteral("Select 1 from ") + c.voucherTable + QStringLiteral(" where pk_corp=") + q(corp) +
           QStringLiteral(" and recpcode=") + q(number);
}

QString settlementLinesQuery(const SettlementConfig& c, const QString& key) {
    // The settled key column and the settlement table both come from the configuration, unquoted.
    return QStringLiteral("select %1,mny from %2").arg(c.settleKey, c.settleTable) + whereVoucher(key);
}

QString settlementLinesDeleteStatement(const SettlementConfig& c, const QString& key) {
    return QStringLiteral("delete ") + c.settleTable + whereVoucher(key);
}

QString settledBillStatement(const SettlementConfig& c, const QString& billKey, const Money& amount) {
    // %1 is used four times: it is added to the two running columns and set as the value of the
    // two single-voucher columns.
    return QStringLiteral("update %3 set balamny=isnull(balamny,0)+(%1),gatheringmny=isnull(gatheringmny,0)+(%1),"
                          "balamnyone=%1,gatheringmnyone=%1 where pk_ar_ar=%2")
        .arg(amount.toSqlLiteral(), q(billKey), c.ledgerTable);
}

QString unsettledBillStatement(const SettlementConfig& c, const QString& billKey, const Money& amount) {
    // This is the reverse of settledBillStatement: after both have run with the same amount,
    // balamny and gatheringmny are back where they were, and the single-voucher columns are left
    // at 0.
    return QStringLiteral("update %3 set balamny=isnull(balamny,0)-(%1),gatheringmny=isnull(gatheringmny,0)-(%1),"
                          "balamnyone=0,gatheringmnyone=0 where pk_ar_ar=%2")
        .arg(amount.toSqlLiteral(), q(billKey), c.ledgerTable);
}

QString openBalancesQuery(const SettlementConfig& c, const QStringList& billKeys) {
    QStringList keys;
    // Each key is quoted and the keys are joined with commas into the in (...) list.
    for (const QString& k : billKeys) keys << q(k);
    return QStringLiteral("select pk_ar_ar,isnull(status,0) status,isnull(mny,0) mny,isnull(balamny,0) balamny,"
                          "isnull(discount,0) discount from ") +
           c.ledgerTable + QStringLiteral(" where pk_ar_ar in (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString receiptSettlementStatement(const QString& voucherKey, const QDate& voucherDate, const SettlementLine& l) {
    // The receipt's settlement table is named here, not taken from the configuration. The id comes
    // from newid() on the server.
    return QStringLiteral("insert into pr_gather_ar (bizcode,recpdate,pk_gathering,pk_ar_ar,mny,id) "
                          "values(%1,%2,%3,%4,%5,newid())")
        .arg(q(l.extra), q(dateText(voucherDate)), q(voucherKey), q(l.key), l.amount.toSqlLiteral());
}

QString paymentSettlementStatement(const QString& voucherKey, const SettlementLine& l) {
    // A payment's settlement row has no business code and no date.
    return QStringLiteral("insert into pr_gather_ap (pk_gathering,pk_ap_ap,mny,id) values(%1,%2,%3,newid())")
        .arg(q(voucherKey), q(l.key), l.amount.toSqlLiteral());
}

QString settlementAuditStatement(const QString& procedure, const QString& key, const QString& auditor,
                                 const QDateTime& now) {
    // @tmp is the procedure's output parameter. The closing select returns it as a one-column row,
    // which is how the caller reads the procedure's answer. Its arguments, in order, are the
    // voucher key, the auditor, the date, and the date with time, all from now.
    return QStringLiteral("declare @tmp varchar(200) exec ") + procedure + QLatin1Char(' ') + q(key) +
           QStringLiteral(", ") + q(auditor) + QStringLiteral(", ") + q(now.toString(QStringLiteral("yyyy-MM-dd"))) +
           QStringLiteral(", ") + q(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) +
           QStringLiteral(", @tmp output  select @tmp");
}

QString detailSettledStatement(const SettlementConfig& c, const QString& billKey, const Money& amount) {
    // The detail ledger's rows are matched by pk_recp, not by pk_ar_ar.
    return QStringLiteral("update ") + c.detailTable + QStringLiteral(" set balamny=isnull(balamny,0)+(") +
           amount.toSqlLiteral() + QStringLiteral(") where pk_recp=") + q(billKey);
}

QString detailUnsettledStatement(const SettlementConfig& c, const QString& billKey, const Money& amount) {
    return QStringLiteral("update ") + c.detailTable + QStringLiteral(" set balamny=isnull(balamny,0)-(") +
           amount.toSqlLiteral() + QStringLiteral(") where pk_recp=") + q(billKey);
}

QStringList settlementUnAuditStatements(const SettlementConfig& c, const QString& key) {
    // The status is reset before the detail rows are removed. unauditDetailCondition is appended
    // right after the quoted key, so it brings its own leading space and connective.
    return {QStringLiteral("update ") + c.voucherTable + QStringLiteral(" set Status=0,Auditor=null,auditorDate=null") +
                whereVoucher(key),
            QStringLiteral("delete from ") + c.detailTable + QStringLiteral(" where pk_recp=") + q(key) +
                c.unauditDetailCondition};
}

QStringList settlementDiscountStatements(const SettlementConfig& c, const QString& billKey, const Money& discount) {
    // The same discount literal goes to the bill (by pk_ar_ar) and to its detail rows (by
    // pk_recp).
    return {QStringLiteral("update ") + c.ledgerTable + QStringLiteral(" set discount=") + discount.toSqlLiteral() +
                QStringLiteral(" where pk_ar_ar=") + q(billKey),
            QStringLiteral("update ") + c.detailTable + QStringLiteral(" set discount=") + discount.toSqlLiteral() +
                QStringLiteral(" where pk_recp=") + q(billKey)};
}

}  // namespace arap::client
