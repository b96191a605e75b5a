#pragma once
// SQL functions the dialect translation relies on, registered on every SQLite connection.

struct sqlite3;

namespace arap::server {
void registerDialectFunctions(sqlite3* db);
}
