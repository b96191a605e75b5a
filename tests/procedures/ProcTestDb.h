#pragma once
// A fresh company database in a temporary folder (or, with ARAP_TEST_PG set, a fresh PostgreSQL
// database), and calls of server procedures on it the way a session makes them (inside a write
// transaction).

#include "server/postgres/PgBackend.h"
#include "server/postgres/PgWriter.h"
#include "server/procedures/Procedures.h"
#include "server/sqlite/SqliteBackend.h"
#include "server/sqlite/SqliteWriter.h"
#include "server/tsql/Translator.h"
#include "support/PgTestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace arap::testing {

class ProcTestDb {
    std::unique_ptr<PgTestDatabase> m_pg;  // declared first: dropped after the connections

public:
    ProcTestDb()
    {
        if (pgTestMode()) {
            m_pg = std::make_unique<PgTestDatabase>(false);
        } else {
            m_path = m_dir.filePath(QStringLiteral("company.db"));
            server::SqliteDatabase::create(m_path, false);
        }
        db = connect();
    }

    // A second session on the same database.
    std::unique_ptr<server::DbConnection> connect() const
    {
        if (m_pg)
            return server::PgDatabase::connect(m_pg->connInfo());
        return server::SqliteDatabase::connect(m_path);
    }

    void exec(const QString& sql, const QVariantList& params = {}) { db->execute(sql, params); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db->scalar(sql, params); }
    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }

    std::unique_ptr<server::DbConnection> db;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The writer of the backend the tests run against.
inline const server::tsql::DialectWriter& backendWriter()
{
    return pgTestMode() ? server::tsql::postgresWriter() : server::sqliteWriter();
}

// The translator procedures use for SQL kept as data, as a session's executor provides it.
inline const server::tsql::Translator& testTranslator()
{
    static const server::tsql::Translator tr({}, backendWriter());
    return tr;
}

// Calls a procedure with input arguments followed by `outputs` output arguments.
inline server::procedures::ProcOutcome callProc(server::DbConnection& db, const QString& name,
                                                const QVariantList& inputs, int outputs = 0)
{
    server::procedures::TranslatorScope scope(testTranslator());
    const server::procedures::ProcFn* fn = server::procedures::find(name);
    if (!fn)
        throw server::DbError(QStringLiteral("no procedure %1").arg(name));
    QVector<server::procedures::ProcArg> args;
    for (const QVariant& v : inputs)
        args.append({v, false});
    for (int i = 0; i < outputs; ++i)
        args.append({QVariant(), true});
    return (*fn)(db, args);
}

// Calls a procedure that answers with one output text, in a transaction of its own
// (begin, call, commit; rollback when it throws), as the client's audit and bill-number
// batches run. Answers the output text.
inline QString callInTransaction(server::DbConnection& db, const QString& name, const QVariantList& inputs)
{
    db.begin();
    try {
        const server::procedures::ProcOutcome out = callProc(db, name, inputs, 1);
        db.commit();
        return out.outputs.value(0).toString();
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Whether running f throws a DbError whose text contains every one of `parts`.
template <typename F>
bool throwsDbError(F&& f, const QStringList& parts = {}, QString* text = nullptr)
{
    try {
        f();
    } catch (const server::DbError& e) {
        if (text)
            *text = e.text();
        for (const QString& p : parts)
            if (!e.text().contains(p))
                return false;
        return true;
    }
    return false;
}

}  // namespace arap::testing
