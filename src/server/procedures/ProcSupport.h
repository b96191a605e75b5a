#pragma once
// Helpers shared by the server procedures: argument checks, the write scope every
// writing procedure runs in, and small value conversions.

#include "server/procedures/Procedures.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace arap::server::procedures {

// Name (lower case) -> procedure; each group of procedures adds its own.
using ProcRegistry = QHash<QString, ProcFn>;

void registerBillNoProcedures(ProcRegistry& r);     // bs_getbillno
void registerLedgerAuditProcedures(ProcRegistry& r); // bs_pr_r3/r5/r4/r6_check
void registerUnitProcedures(ProcRegistry& r);       // bs_ic_get_unitchanged
void registerInboundProcedures(ProcRegistry& r);    // bs_ic_recp_(un)check_arap(_1)
void registerListProcedures(ProcRegistry& r);       // "type", "base", "getbase"

namespace support {

// Checks that a call has exactly `inputs` input arguments followed by `outputs` output
// arguments; throws DbError naming the procedure and what it expects otherwise.
void expectArgs(const QString& proc, const QVector<ProcArg>& args, int inputs, int outputs,
                const QString& inputNames);

// The text of an input argument (null -> empty), trimmed.
QString text(const QVector<ProcArg>& args, int i);

// A "yyyy-mm-dd" date argument; throws DbError when it is not a valid date of that form.
QString dateArg(const QString& proc, const QVector<ProcArg>& args, int i);
// A "yyyy-mm-dd hh:mm:ss" date-time argument; throws DbError when malformed.
QString dateTimeArg(const QString& proc, const QVector<ProcArg>& args, int i);

// Every write of a procedure runs in one of these: outside a transaction it opens the
// connection's write transaction; inside the caller's transaction it sets a savepoint, so a
// procedure that fails half-way leaves nothing behind either way. Without commit() the
// destructor undoes the writes.
class WriteScope {
public:
    explicit WriteScope(DbConnection& db);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit();

private:
    DbConnection& m_db;
    bool m_ownTransaction = false;
    bool m_done = false;
};

// Runs one statement written in the dialect through the session's translator, as a client's
// statement runs; `%1`, `%2`, ... in it stand for `values`: a text written as a quoted literal
// (the translator binds it as a parameter again, so no value reaches the statement's text), a
// whole number as one, a null as null. Answers the statement's rows when it is a query.
ResultSet runDialect(DbConnection& db, const QString& tsql, const QVariantList& values = {});

// The answer of a check procedure: one output value (the refusal text, empty on success).
ProcOutcome message(const QString& text);

// Integer value of a status column (null -> 0; a value that is not a number -> 0).
int statusOf(const QVariant& v);

}  // namespace support
}  // namespace arap::server::procedures
