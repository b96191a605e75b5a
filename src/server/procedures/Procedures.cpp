#include "server/procedures/Procedures.h"

#include "server/procedures/ProcSupport.h"

namespace arap::server::procedures {

namespace {

thread_local const tsql::Translator* t_translator = nullptr;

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

TranslatorScope::TranslatorScope(const tsql::Translator& tr) : m_previous(t_translator) { t_translator = &tr; }

TranslatorScope::~TranslatorScope() { t_translator = m_previous; }

const tsql::Translator* currentTranslator() { return t_translator; }

}  // namespace arap::server::procedures
