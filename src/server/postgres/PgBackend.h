#pragma once
// PostgreSQL backend: the company database on a database server, reached through libpq; one
// server connection per session. Several arap-server processes may share one database.

#include "server/backend/Backend.h"

#include <QString>
#include <memory>

namespace arap::server {

struct PgOptions {
    int statementTimeoutMs = 0;  // a statement running longer is stopped with an error (0: no limit)
    int lockTimeoutMs = 15000;   // how long a statement waits for a row another session holds
};

// What a copy of a company database moved: tables and rows.
struct PgCopyReport {
    int tables = 0;
    qint64 rows = 0;
    QString text() const;
};

class PgDatabase {
public:
    // True when `conninfo` (a postgresql:// URI or a key=value string) names a PostgreSQL database.
    static bool isConnInfo(const QString& text);
    // True when the database holds the company schema.
    static bool hasSchema(const QString& conninfo);
    // Creates the company schema (tables, reference definitions and, when demo is true, the demo
    // companies) in an empty database, in one transaction. Throws DbError.
    static void create(const QString& conninfo, bool demo);
    // Copies a company database file of the SQLite backend into an empty database, whole or not at
    // all. Throws DbError (the PostgreSQL database is then left as it was).
    static PgCopyReport migrateFrom(const QString& sqlitePath, const QString& conninfo);
    // Opens a session's connection; the database must hold the company schema.
    static std::unique_ptr<DbConnection> connect(const QString& conninfo, const PgOptions& opts = {});
};

}  // namespace arap::server
