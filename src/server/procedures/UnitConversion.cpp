// bs_ic_get_unitchanged(fromUnit, toUnit, quantity, company): the quantity expressed in
// another unit, answered as one row with one column ("quantity").
//
// bd_unitchange holds "1 unitcode = rate unitcode2" per company, each pair in one direction
// only; the opposite direction divides by the rate. The same unit answers the quantity
// unchanged; a pair with no conversion row is an error naming both units.

#include "server/procedures/ProcSupport.h"

#include <cmath>

namespace arap::server::procedures {

namespace {

using namespace support;

const QString kProc = QStringLiteral("bs_ic_get_unitchanged");

double quantityArg(const QVector<ProcArg>& args, int i)
{
    const QVariant& v = args[i].value;
    bool ok = false;
    const double q = v.isNull() ? 0.0 : v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(q))
        throw DbError(QStringLiteral("过程 %1：数量“%2”不是数字").arg(kProc, v.toString()));
    return q;
}

ResultSet oneQuantity(double q)
{
    ResultSet rs;
    rs.columns.append(PacketColumn{QStringLiteral("quantity"), FieldType::Float, 0});
    // Eight decimals keep every quantity the windows show exact and drop binary noise.
    rs.rows.append(PacketRow{std::round(q * 1e8) / 1e8});
    return rs;
}

ProcOutcome convert(DbConnection& db, const QVector<ProcArg>& args)
{
    expectArgs(kProc, args, 4, 0, QStringLiteral("原单位, 目标单位, 数量, 公司"));
    const QString from = text(args, 0);
    const QString to = text(args, 1);
    const double quantity = quantityArg(args, 2);
    const QString corp = text(args, 3);

    ProcOutcome out;
    if (from.compare(to, Qt::CaseInsensitive) == 0) {
        out.rows = oneQuantity(quantity);
        return out;
    }
    const QString rateSql = QStringLiteral(
        "select rate from bd_unitchange where pk_corp = %1 and unitcode = %2 and unitcode2 = %3");
    auto rateOf = [&](const QString& a, const QString& b) {
        const ResultSet rs = runDialect(db, rateSql, {corp, a, b});
        return rs.rows.isEmpty() || rs.rows[0].isEmpty() ? QVariant() : rs.rows[0][0];
    };
    QVariant rate = rateOf(from, to);
    if (rate.isValid() && rate.toDouble() > 0) {
        out.rows = oneQuantity(quantity * rate.toDouble());
        return out;
    }
    rate = rateOf(to, from);
    if (rate.isValid() && rate.toDouble() > 0) {
        out.rows = oneQuantity(quantity / rate.toDouble());
        return out;
    }
    throw DbError(QStringLiteral("单位“%1”与单位“%2”之间没有换算关系（公司 %3）").arg(from, to, corp));
}

}  // namespace

void registerUnitProcedures(ProcRegistry& r)
{
    r.insert(kProc, convert);
}

}  // namespace arap::server::procedures
