// Status changes of purchase inbound vouchers (ic_recp): sign, un-sign, audit, reverse audit.
// Each procedure takes (recpid, user name, date "yyyy-mm-dd", date-time) and an output text:
// empty when done, otherwise the reason it was refused (nothing is changed then).
//
//   bs_ic_recp_check_arap     sign          status <= 2 -> 3, auditor / auditordate set
//   bs_ic_recp_uncheck_arap   un-sign       status 3 -> 2, auditor / auditordate cleared
//   bs_ic_recp_check_arap_1   audit         status 3 -> 4, register / accountdate set
//   bs_ic_recp_uncheck_arap_1 reverse audit status 4 -> 3, register / accountdate cleared
//
// The same rules hold for the linked voucher of a direct inbound ("H6"), which the window
// audits and reverses with the same procedures.

#include "server/procedures/ProcSupport.h"

namespace arap::server::procedures {

namespace {

using namespace support;

enum class Move { Sign, Unsign, Audit, Unaudit };

struct InboundStep {
    QString proc;
    Move move;
};

// The refusal for a voucher in `status`, or an empty text when the move is allowed.
QString refusal(Move move, int status)
{
    const bool entered = status <= 2;
    const bool signed_ = status == 3;
    const bool audited = status == 4;
    switch (move) {
    case Move::Sign:
        if (signed_)
            return QStringLiteral("单据已签字，不能重复签字！");
        if (audited)
            return QStringLiteral("单据已审核，不能签字！");
        break;
    case Move::Unsign:
        if (entered)
            return QStringLiteral("单据未签字，不能弃签！");
        if (audited)
            return QStringLiteral("单据已审核，不能弃签！");
        break;
    case Move::Audit:
        if (entered)
            return QStringLiteral("单据未签字，不能审核！");
        if (audited)
            return QStringLiteral("单据已审核，不能重复审核！");
        break;
    case Move::Unaudit:
        if (!audited)
            return QStringLiteral("单据未审核，不能反审！");
        break;
    }
    if (status > 4)
        return QStringLiteral("单据状态（%1）无效，不能操作！").arg(status);
    return QString();
}

ProcOutcome run(const InboundStep& s, DbConnection& db, const QVector<ProcArg>& args)
{
    expectArgs(s.proc, args, 4, 1, QStringLiteral("单据主键, 操作员, 日期, 时间"));
    const QString key = text(args, 0);
    const QString user = text(args, 1);
    const QString date = dateArg(s.proc, args, 2);
    dateTimeArg(s.proc, args, 3);

    const ResultSet found = runDialect(db, QStringLiteral("select status from ic_recp where recpid = %1"), {key});
    if (key.isEmpty() || found.rows.isEmpty())
        return message(QStringLiteral("单据不存在！"));
    const int status = statusOf(found.rows[0][0]);
    const QString refused = refusal(s.move, status);
    if (!refused.isEmpty())
        return message(refused);

    QString sql;
    QVariantList params;
    switch (s.move) {
    case Move::Sign:
        sql = QStringLiteral("update ic_recp set status = 3, auditor = %1, auditordate = %2 where recpid = %3");
        params = {user, date, key};
        break;
    case Move::Unsign:
        sql = QStringLiteral("update ic_recp set status = 2, auditor = null, auditordate = null where recpid = %1");
        params = {key};
        break;
    case Move::Audit:
        sql = QStringLiteral("update ic_recp set status = 4, register = %1, accountdate = %2 where recpid = %3");
        params = {user, date, key};
        break;
    case Move::Unaudit:
        sql = QStringLiteral("update ic_recp set status = 3, register = null, accountdate = null where recpid = %1");
        params = {key};
        break;
    }
    WriteScope scope(db);
    runDialect(db, sql, params);
    scope.commit();
    return message(QString());
}

const InboundStep kSteps[] = {
    {QStringLiteral("bs_ic_recp_check_arap"), Move::Sign},
    {QStringLiteral("bs_ic_recp_uncheck_arap"), Move::Unsign},
    {QStringLiteral("bs_ic_recp_check_arap_1"), Move::Audit},
    {QStringLiteral("bs_ic_recp_uncheck_arap_1"), Move::Unaudit},
};

}  // namespace

void registerInboundProcedures(ProcRegistry& r)
{
    for (const InboundStep& s : kSteps)
        r.insert(s.proc, [&s](DbConnection& db, const QVector<ProcArg>& args) { return run(s, db, args); });
}

}  // namespace arap::server::procedures
