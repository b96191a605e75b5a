#pragma once
// SQLite backend: the company database in one file (WAL mode), one connection per session.

#include "server/backend/Backend.h"

#include <QString>
#include <memory>

namespace arap::server {

struct SqliteOptions {
    int busyTimeoutMs = 15000;  // how long a writer waits for another session's transaction
};

class SqliteDatabase {
public:
    // Creates a new database file with the full schema and reference definitions
    // (and the demo companies when demo is true). Throws DbError; leaves no file behind on failure.
    static void create(const QString& path, bool demo);
    // Opens a connection to an existing database file; registers the dialect's SQL functions.
    static std::unique_ptr<DbConnection> connect(const QString& path, const SqliteOptions& opts = {});
    // Runs a script of several statements (schema resources); throws DbError naming the failing one.
    static void runScript(DbConnection& db, const QString& script);
};

}  // namespace arap::server
