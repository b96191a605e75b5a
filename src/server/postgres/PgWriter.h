#pragma once
// How translated statements are spelled for PostgreSQL.

#include "server/tsql/Writer.h"

namespace arap::server::tsql {

// The writer for the PostgreSQL backend (texts are citext; the tsql_* functions come with the schema).
const DialectWriter& postgresWriter();

}  // namespace arap::server::tsql
