#pragma once
// SQLite backend: the company database in one file (WAL mode), one connection per session.

#include "server/backend/Backend.h"

#include <QString>
#include <functional>
#include <memory>

namespace arap::server {

struct SqliteOptions {
    int busyTimeoutMs = 15000;  // how long a writer waits for another session's transaction
    int statementTimeoutMs = 0;  // a statement running longer is stopped with an error (0: no limit)
    // Asked now and then while a statement runs: a non-empty answer stops the statement with that
    // text as its error (the client went away, the server is stopping).
    std::function<QString()> stopReason;
};

class SqliteDatabase {
public:
    // Creates a new database file with the full schema and reference definitions
    // (and the demo companies when demo is true). Throws DbError; leaves no file behind on failure.
    static void create(const QString& path, bool demo);
    // Opens a connection to an existing database file; registers the dialect's SQL functions.
    // The connection runs only what a company database client may: ATTACH, DETACH, PRAGMA,
    // VACUUM, load_extension() and transaction statements are refused with an error naming them
    // (the server's own setup and its BEGIN/COMMIT/ROLLBACK and "arap_" savepoints excepted).
    static std::unique_ptr<DbConnection> connect(const QString& path, const SqliteOptions& opts = {});
    // Brings a database file made by an earlier version up to this one's format (indexes of text
    // columns rebuilt under the text comparison that ignores trailing blanks). Returns a warning
    // for the server's log when a step could not be done (the file is then left as it was and the
    // step is tried again at the next start); empty when the file is up to date.
    static QString upgrade(const QString& path);
    // Runs a script of several statements (schema resources); throws DbError naming the failing one.
    static void runScript(DbConnection& db, const QString& script);
};

}  // namespace arap::server
