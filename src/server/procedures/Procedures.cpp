#include "server/procedures/Procedures.h"

#include "server/procedures/ProcSupport.h"

namespace arap::server::procedures {

namespace {

// Built once, on first use (thread-safe static initialisation), never changed afterwards;
// so the pointers find() hands out stay valid for the life of the process.
const ProcRegistry& registry()
{
    static const ProcRegistry r = [] {
        ProcRegistry all;
        registerBillNoProcedures(all);
        registerLedgerAuditProcedures(all);
        registerUnitProcedures(all);
        registerInboundProcedures(all);
        registerListProcedures(all);
        return all;
    }();
    return r;
}

}  // namespace

const ProcFn* find(const QString& name)
{
    const ProcRegistry& r = registry();
    auto it = r.constFind(name.trimmed().toLower());
    return it == r.constEnd() ? nullptr : &it.value();
}

}  // namespace arap::server::procedures
