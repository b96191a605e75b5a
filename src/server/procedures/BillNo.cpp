// bs_getbillno: the next voucher number of a company, bill type and day.
//
// A number is the upper-cased bill type, the server's local date as yyyymmdd and a sequence
// of at least four digits: "R3202612120001". The counter row of pub_billno (company, type,
// day) is raised inside the call's write transaction, so sessions that draw numbers at the
// same time are serialised by the database and never get the same one. A number already
// present in the voucher table of that kind (typed by hand, or imported) is skipped.

#include "server/procedures/ProcSupport.h"

#include <QDate>
#include <QRegularExpression>

namespace arap::server::procedures {

namespace {

using namespace support;

const QString kProc = QStringLiteral("bs_getbillno");

// The voucher table whose recpcode column holds numbers of a bill type; empty when the
// type has no table of its own (the counter alone then keeps its numbers apart).
QString voucherTable(const QString& type)
{
    static const QHash<QString, QString> tables = {
        {QStringLiteral("R3"), QStringLiteral("pr_ar_ar")},
        {QStringLiteral("R5"), QStringLiteral("pr_ar_gathering")},
        {QStringLiteral("R4"), QStringLiteral("pr_ap_ap")},
        {QStringLiteral("R6"), QStringLiteral("pr_ap_gathering")},
        {QStringLiteral("HL"), QStringLiteral("ic_consign")},
        {QStringLiteral("HK"), QStringLiteral("ic_lqd")},
        {QStringLiteral("H4"), QStringLiteral("ic_recp")},
    };
    return tables.value(type);
}

ProcOutcome getBillNo(DbConnection& db, const QVector<ProcArg>& args)
{
    expectArgs(kProc, args, 10, 1,
               QStringLiteral("标志, 单据类型, 公司, 操作员, '', 计算机名, 备用1..4"));
    // "r6" and "R6" are one series: the type is kept upper-cased in the counter and the number.
    const QString type = text(args, 1).toUpper();
    const QString corp = text(args, 2);
    static const QRegularExpression typeForm(QStringLiteral("^[A-Z0-9]{1,8}$"));
    if (!typeForm.match(type).hasMatch())
        throw DbError(QStringLiteral("过程 %1：单据类型“%2”无效（应为 1 到 8 个字母或数字）")
                          .arg(kProc, text(args, 1)));
    if (corp.isEmpty())
        throw DbError(QStringLiteral("过程 %1：公司主键不能为空").arg(kProc));

    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString prefix = type + today.toString(QStringLiteral("yyyyMMdd"));
    const QString table = voucherTable(type);

    WriteScope scope(db);
    runDialect(db,
               QStringLiteral("insert into pub_billno (pk_corp, billtype, billdate, lastno) select %1, %2, %3, 0 "
                              "where not exists (select 1 from pub_billno where pk_corp = %1 and billtype = %2 "
                              "and billdate = %3)"),
               {corp, type, day});
    const ResultSet counter = runDialect(db,
                                         QStringLiteral("select isnull(lastno, 0) from pub_billno "
                                                        "where pk_corp = %1 and billtype = %2 and billdate = %3"),
                                         {corp, type, day});
    const QVariant stored = counter.rows.isEmpty() ? QVariant() : counter.rows[0].value(0);
    // A counter someone set beyond every number counts as used up (no wrap-around, no cast of a
    // huge real).
    const double asReal = stored.toDouble();
    const qint64 last = asReal >= 1e9 ? 99999999 : asReal > 0 ? stored.toLongLong() : 0;
    qint64 seq = qMax<qint64>(last, 0) + 1;
    QString number;
    for (;; ++seq) {
        if (seq > 99999999)
            throw DbError(QStringLiteral("过程 %1：公司 %2 的 %3 单据在 %4 的单据号已用完")
                              .arg(kProc, corp, type, day));
        number = prefix + QString::number(seq).rightJustified(4, QLatin1Char('0'));
        if (table.isEmpty())
            break;
        const ResultSet used = runDialect(
            db, QStringLiteral("select top 1 1 from ") + table + QStringLiteral(" where pk_corp = %1 and recpcode = %2"),
            {corp, number});
        if (used.rows.isEmpty())
            break;
    }
    runDialect(db,
               QStringLiteral("update pub_billno set lastno = %1 where pk_corp = %2 and billtype = %3 and billdate = %4"),
               {seq, corp, type, day});
    scope.commit();
    return message(number);
}

}  // namespace

void registerBillNoProcedures(ProcRegistry& r)
{
    r.insert(QStringLiteral("bs_getbillno"), getBillNo);
}

}  // namespace arap::server::procedures
