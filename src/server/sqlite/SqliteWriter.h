#pragma once
// How translated statements are spelled for SQLite: names, parameters, row limits, temporary
// tables, the NOCASE collation and the functions SqlFunctions.cpp registers.

#include "server/tsql/Writer.h"

namespace arap::server {

const tsql::DialectWriter& sqliteWriter();

// The rows of the writer's function table (one per tsql::Fn).
int sqliteFunctionCount();

}  // namespace arap::server
