#pragma once
// Translation of SQL Server dialect batches into statements the backend runs.

#include "server/tsql/Writer.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

namespace arap::server::tsql {

// A construct the translator cannot turn into an equivalent statement; what() names it.
class TranslateError : public std::runtime_error {
public:
    explicit TranslateError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// One argument of a procedure call as written in the batch.
struct CallArg {
    QVariant literal;   // the literal value (text or number) when var is empty
    QString var;        // "@tmp" when the argument is a variable
    bool output = false;
};

// One step of a translated batch.
struct Step {
    enum class Kind {
        Sql,       // sql + params: a statement in the backend's dialect
        Declare,   // declare var (of varType, e.g. "varchar(200)"), starting as null
        Exec,      // call proc with args; its result set (if any) is the step's answer
        SelectVars // select vars (e.g. "select @tmp"): one row of the variables' values
    };
    Kind kind = Kind::Sql;
    QString sql;            // Sql
    QVariantList params;    // Sql: values for the "?NNN" placeholders, in order
    bool returnsRows = false;  // Sql: a statement that yields a result set
    QString var, varType;   // Declare
    QString proc;           // Exec
    QVector<CallArg> args;  // Exec
    QStringList vars;       // SelectVars, in order
    QStringList columnNames;  // SelectVars: column names as written (empty text when unnamed)
    // Sql: whether the statement may change the company database (a query, and any statement
    // on a #table, change at most the session's own temporary tables).
    bool writesDatabase = false;
    // Sql: the #table the statement makes (with the declared types of its columns, as the
    // select or the declaration that made it typed them) or drops; empty for other statements.
    enum class TableChange { None, Made, Dropped };
    TableChange tableChange = TableChange::None;
    QString table;
    QVector<QPair<QString, QString>> tableColumns;  // Made: (column, declared type), typed ones only
};

struct Batch {
    QVector<Step> steps;
};

// What the company schema declares for a column name.
struct ColumnType {
    enum class Kind { Unknown, Text, Integer, Decimal, Float, DateTime };
    Kind kind = Kind::Unknown;
    int scale = 0;       // Decimal: digits after the point
    bool money = false;  // Decimal: a money column (money arithmetic keeps four decimals)
};

// The type of a declared column type text ("money", "decimal(19,4)", "varchar(40)", "int");
// Unknown for an empty or unfamiliar text.
ColumnType columnTypeOf(const QString& declared);
// A declared type text that columnTypeOf reads back as `type` (empty for Unknown).
QString declaredTextOf(const ColumnType& type);

// Answers the declared type of a column of a table; with an empty table, of a bare column name
// (Unknown when the tables that have it disagree, or none has it).
using ColumnTypeOracle = std::function<ColumnType(const QString& table, const QString& column)>;

// The columns of a table of the company schema in their order, (name, declared type); empty for a
// table the schema does not have.
using TableColumnsOracle = std::function<QVector<QPair<QString, QString>>(const QString& table)>;

// The columns of a #table a session made in an earlier batch, (name, declared type) in order;
// empty when the session has no such table or its types are not known.
using TemporaryTableOracle = std::function<QVector<QPair<QString, QString>>(const QString& table)>;

// Translates T-SQL batches to SQLite. Thread-safe; translations are cached by everything the
// compiler reads: the text shape, the kinds of number literals, aliases written into the text and
// the column types the schema answered (which do not change while a translator lives).
class Translator {
public:
    // Bytes of translations the cache keeps by default (keys, texts and templates together).
    static constexpr std::size_t kDefaultCacheBytes = 8u * 1024u * 1024u;

    // Statements are spelled by `writer`, the backend's; it outlives the translator. `tables` lists
    // the columns `*` stands for, so that a #table made by "select * into" knows their types.
    Translator(ColumnTypeOracle columnType, const DialectWriter& writer, std::size_t cacheBytes = kDefaultCacheBytes,
               TableColumnsOracle tables = {});
    ~Translator();
    // `session` answers the types of the #tables the session made in earlier batches: their
    // columns then follow the dialect's rules for those types.
    Batch translate(const QString& tsql, const TemporaryTableOracle& session = {}) const;

    // Bytes the cache holds now and the number of translations in it.
    std::size_t cachedBytes() const;
    int cachedEntries() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace arap::server::tsql
