/*
 * Builds the SQL text that the receivable and payable bill windows send for a single bill. The
 * bill is held as a value, and a BillConfig supplies the table names and the options that change
 * each statement's shape. Every text value goes through sqlQuote and every date is written as
 * "yyyy-MM-dd". The amount goes in unquoted, so callers must pass a number literal they have
 * already checked.
 */
#include "client/ledger/BillStatements.h"

#include "core/SqlText.h"

namespace arap::client {

namespace {

// Dates use the same text form as the audit batches in the window, so a date compares the same way
// wherever it is written.
QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Every statement on the bill head picks its row by pk_ar_ar through this clause, so update,
// delete, un-audit and discount always touch the same single bill.
QString whereKey(const QString& key) { return QStringLiteral(" where pk_ar_ar=") + sqlQuote(key); }

}  // namespace

// The three value lists must stay in the same order as the column list below: before gives eight
// quoted values, then the amount, then after gives six, for fifteen columns in all. The status "0"
// is part of after, so it is quoted like the other texts.
QString billInsertStatement(const BillConfig& config, const BillVoucher& bill) {
    const QStringList before = {bill.key,     bill.corp, bill.number,   config.billType,
                                bill.partner, bill.dept, bill.employee, dateText(bill.date)};
    const QStringList after = {dateText(bill.matureDate), bill.factNumber, bill.maker, dateText(bill.madeOn),
                               QStringLiteral("0"), bill.remarks};
    QStringList values;
    // The blank bizcode value goes first so that it lines up with the "bizcode," column name that
    // is added at the front of the column list.
    if (config.insertsBizcode) values << QStringLiteral("''");
    for (const QString& s : before) values << sqlQuote(s);
    values << bill.amount;
    for (const QString& s : after) values << sqlQuote(s);
    return QStringLiteral("insert into ") + config.table + QStringLiteral(" (") +
           (config.insertsBizcode ? QStringLiteral("bizcode,") : QString()) +
           QStringLiteral("pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
                          "maturedate,factrecpcode,operator,operatordate,status,remarks) values(") +
           values.join(QLatin1Char(',')) + QLatin1Char(')');
}

// When partnerFixedOnEdit is set, pk_vc is left out of the statement, so the partner saved on
// insert can never be changed through this statement.
QString billUpdateStatement(const BillConfig& config, const BillVoucher& bill) {
    QString sql = QStringLiteral("update ") + config.table + QStringLiteral(" set ");
    if (!config.partnerFixedOnEdit) sql += QStringLiteral("pk_vc=") + sqlQuote(bill.partner) + QLatin1Char(',');
    return sql + QStringLiteral("recpcode=") + sqlQuote(bill.number) + QStringLiteral(",pk_dept=") +
           sqlQuote(bill.dept) + QStringLiteral(",pk_employee=") + sqlQuote(bill.employee) + QStringLiteral(",mny=") +
           bill.amount + QStringLiteral(",FACTRECPCODE=") + sqlQuote(bill.factNumber) + QStringLiteral(",remarks=") +
           sqlQuote(bill.remarks) + whereKey(bill.key);
}

// The bill row is found by its key alone; the detail ledger is left untouched.
QString billDeleteStatement(const BillConfig& config, const QString& key) {
    return QStringLiteral("delete ") + config.table + whereKey(key);
}

// The order matters: the bill head is reset first, then the detail-ledger rows are removed. The
// detail rows are matched on pk_recp rather than pk_ar_ar.
QStringList billUnAuditStatements(const BillConfig& config, const QString& key) {
    return {QStringLiteral("update ") + config.table +
                QStringLiteral(" set Status=0,Auditor=null,auditorDate=null,balamny=0,gatheringmny=0,"
                               "gatheringmnyone=0,balamnyone=0") +
                whereKey(key),
            QStringLiteral("delete from ") + config.detailTable + QStringLiteral(" where pk_recp=") + sqlQuote(key)};
}

// The literal is built once, so the head and its detail rows are sure to get the same discount
// text.
QStringList billDiscountStatements(const BillConfig& config, const QString& key, const Money& amount) {
    const QString literal = amount.toSqlLiteral();
    return {QStringLiteral("update ") + config.table + QStringLiteral(" set discount=") + literal + whereKey(key),
            QStringLiteral("update ") + config.detailTable + QStringLiteral(" set discount=") + literal +
                QStringLiteral(" where pk_recp=") + sqlQuote(key)};
}

}  // namespace arap::client
