#pragma once
// Server procedures called by name from SQL batches ("exec NAME args") and GetProResult.

#include "server/backend/Backend.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace arap::server::tsql {
class Translator;
}

namespace arap::server::procedures {

// One argument of a call, in the order written. Output arguments ("@tmp output") carry the
// variable's current value (null when unset) and output = true.
struct ProcArg {
    QVariant value;
    bool output = false;
};

struct ProcOutcome {
    QVariantList outputs;             // one value per output argument, in order
    std::optional<ResultSet> rows;    // a result set, for procedures that answer with rows
};

// Runs inside the caller's transaction (or the batch's own); throws DbError on failure.
using ProcFn = std::function<ProcOutcome(DbConnection& db, const QVector<ProcArg>& args)>;

// Finds a procedure by name, without regard to letter case; nullptr when unknown.
const ProcFn* find(const QString& name);

// The translator of the session a procedure runs for, so that SQL kept as data (the type trees)
// is translated like a client's statement. The executor sets it around every call on its thread.
class TranslatorScope {
public:
    explicit TranslatorScope(const tsql::Translator& tr);
    ~TranslatorScope();
    TranslatorScope(const TranslatorScope&) = delete;
    TranslatorScope& operator=(const TranslatorScope&) = delete;

private:
    const tsql::Translator* m_previous;
};
// nullptr outside a TranslatorScope.
const tsql::Translator* currentTranslator();

}  // namespace arap::server::procedures
