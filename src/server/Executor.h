#pragma once
// Runs a client's SQL batch on a session's connection: translation, procedures, variables, answer rows.

#include "server/backend/Backend.h"
#include "server/tsql/Translator.h"

#include <functional>

namespace arap::server {

class BatchExecutor {
public:
    BatchExecutor(DbConnection& db, const tsql::Translator& translator) : m_db(db), m_tr(translator) {}

    // Runs every step of the batch. The rows of the last step that answers with rows go to sink
    // (when given). Outside a client transaction a batch that writes runs in a write transaction of
    // its own, so it commits whole or not at all. Throws DbError / TranslateError.
    void run(const QString& tsqlText, RowSink* sink);

    // Calls a procedure by name with literal arguments and answers its rows (GetProResult).
    void callProcedure(const QString& name, const QVariantList& args, RowSink* sink);

private:
    void runSteps(const tsql::Batch& batch, RowSink* sink);
    void inOwnTransaction(bool writes, RowSink* sink, const std::function<void(RowSink*)>& work);
    DbConnection& m_db;
    const tsql::Translator& m_tr;
};

}  // namespace arap::server
