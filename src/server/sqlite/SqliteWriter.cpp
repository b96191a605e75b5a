/*
 * Spells translated statements for SQLite through the DialectWriter interface. A fixed table maps
 * each tsql::Fn to the name SQLite is called with, and a keyword set decides which names get
 * quoted. One SqliteWriter is built on the first call to sqliteWriter(), copies the table into a
 * hash, and then answers the compiler's calls for names, placeholders, row limits, temporary
 * tables, collation and the catalogue views. No state changes after construction.
 * sqliteFunctionCount reports how many rows the table has.
 */
#include "server/sqlite/SqliteWriter.h"

#include "server/tsql/NameQuoting.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace arap::server {

using tsql::DialectWriter;
using tsql::Fn;
using tsql::TableColumn;

namespace {

// The functions a translation calls and SQLite's names for them, one row per function: SQLite's
// own where it behaves as the dialect's, else the tsql_* functions of SqlFunctions.cpp.
struct FunctionName {
    Fn fn;
    const char* name;
};

// The order of the rows does not matter, because the constructor hashes each row by its Fn value.
// If a Fn were listed twice, the later row would win, since QHash::insert replaces an existing
// key.
constexpr FunctionName kFunctionNames[] = {
    {Fn::NullIf, "nullif"},
    {Fn::Abs, "abs"},
    {Fn::Upper, "upper"},
    {Fn::Lower, "lower"},
    {Fn::LTrim, "ltrim"},
    {Fn::RTrim, "rtrim"},
    {Fn::IfNull, "ifnull"},
    {Fn::Coalesce, "coalesce"},
    {Fn::Round, "tsql_round"},
    {Fn::Len, "tsql_len"},
    {Fn::Left, "tsql_left"},
    {Fn::Right, "tsql_right"},
    {Fn::Substring, "tsql_substring"},
    {Fn::CharIndex, "tsql_charindex"},
    {Fn::Replace, "tsql_replace"},
    {Fn::Now, "getdate"},
    {Fn::NewId, "newid"},
    {Fn::DatePart, "tsql_datepart"},
    {Fn::DateAdd, "tsql_dateadd"},
    {Fn::DateDiff, "tsql_datediff"},
    {Fn::Like, "tsql_like"},
    {Fn::Add, "tsql_add"},
    {Fn::ToNumber, "tsql_num"},
    {Fn::Divide, "tsql_div"},
    {Fn::DecimalRound, "tsql_dround"},
    {Fn::DecimalSum, "tsql_dsum"},
    {Fn::ToText, "tsql_str"},
    {Fn::ToInteger, "tsql_int"},
    {Fn::ToDecimal, "tsql_dec"},
    {Fn::ToFloat, "tsql_float"},
    {Fn::ToDateTime, "tsql_datetime"},
};

// SQLite's keywords: a name spelled like one is written quoted.
const QSet<QString>& sqliteKeywords() {
    // Built once, on the first call, from upper-case spellings only. How a name is compared
    // against the set is decided by tsql::quotedName, which receives the whole set.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC",
            "ATTACH", "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST",
            "CHECK", "COLLATE", "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT",
            "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE",
            "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DO", "DROP", "EACH", "ELSE", "END",
            "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS", "EXPLAIN", "FAIL", "FILTER", "FIRST",
            "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL", "GENERATED", "GLOB", "GROUP", "GROUPS", "HAVING",
            "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD",
            "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST", "LEFT", "LIKE", "LIMIT", "MATCH",
            "MATERIALIZED", "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL", "NULLS", "OF", "OFFSET",
            "ON", "OR", "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA", "PRECEDING",
            "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX", "RELEASE",
            "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT", "ROLLBACK", "ROW", "ROWS", "SAVEPOINT",
            "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO", "TRANSACTION", "TRIGGER",
            "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES", "VIEW", "VIRTUAL", "WHEN",
            "WHERE", "WINDOW", "WITH", "WITHOUT",
            // names SQLite gives a meaning of its own
            "ROWID", "OID", "_ROWID_", "MAIN", "TRUE", "FALSE"};
        QSet<QString> s;
        for (const char* w : list) s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

class SqliteWriter final : public DialectWriter {
public:
    SqliteWriter() {
        // Each row is keyed by the integer value of its Fn, so function() answers with a single
        // hash lookup.
        for (const FunctionName& f : kFunctionNames) m_functions.insert(int(f.fn), QString::fromLatin1(f.name));
    }
    QString function(Fn fn) const override {
        const auto it = m_functions.constFind(int(fn));
        // every function has a row (tst_tsql checks it); a missing one fails in SQLite, by name
        return it == m_functions.constEnd() ? QStringLiteral("missing_function_%1").arg(int(fn)) : *it;
    }
    // Each part of a dotted name comes here separately, because the compiler quotes every part on
    // its own before joining them with dots.
    QString identifier(const QString& name) const override { return tsql::quotedName(name, sqliteKeywords()); }
    // Placeholders are numbered, not positional. The number is the one-based count the compiler
    // had reached when it met the literal, so parameter(3) gives "?3" and binds the third recorded
    // value.
    QString parameter(int n) const override { return QLatin1Char('?') + QString::number(n); }
    // The limit goes after the whole select, including its ORDER BY. For example, "SELECT a FROM t
    // ORDER BY a" with rows "5" becomes "SELECT a FROM t ORDER BY a LIMIT 5".
    QString limited(const QString& select, const QString& rows) const override {
        return select + QStringLiteral(" LIMIT ") + rows;
    }
    // SQLite lets LIMIT appear only at the end of a whole compound select. A member of a UNION
    // with its own TOP is therefore wrapped as a subquery, so the limit applies to that member
    // alone.
    QString limitedMember(const QString& select, const QString& rows) const override {
        return QStringLiteral("SELECT * FROM (") + select + QStringLiteral(" LIMIT ") + rows + QLatin1Char(')');
    }
    QString concatOperator() const override { return QStringLiteral(" || "); }
    // NOCASE is the backend's own collation: ASCII letters folded, trailing blanks ignored.
    QString caseInsensitive(const QString& operand) const override { return operand + QStringLiteral(" COLLATE NOCASE"); }
    QString createTemporaryTable(const QString& name, const QString& query) const override {
        // The columns take their names and types from the query's result. Only the table name is
        // quoted here; the query text is used as given.
        return QStringLiteral("CREATE TEMP TABLE ") + identifier(name) + QStringLiteral(" AS ") + query;
    }
    // SQLite keeps the declared type as written (its affinity follows from it); text columns
    // compare as every text column of the schema does.
    QString createTemporaryTable(const QString& name, const QVector<TableColumn>& columns) const override {
        // Example: {name "amt", declared "decimal(12,2)", text false, notNull true} gives "<quoted
        // amt> decimal(12,2) NOT NULL". A text column also gets COLLATE NOCASE, so it compares
        // like the schema's text columns.
        QStringList defs;
        for (const TableColumn& c : columns) {
            QString d = identifier(c.name) + QLatin1Char(' ') + c.declared;
            if (c.text) d += QStringLiteral(" COLLATE NOCASE");
            if (c.notNull) d += QStringLiteral(" NOT NULL");
            defs << d;
        }
        return QStringLiteral("CREATE TEMP TABLE ") + identifier(name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    QString dropTemporaryTable(const QString& name, bool ifExists) const override {
        // The "temp." schema prefix means only a temporary table can match, never a permanent
        // table with the same name.
        return QStringLiteral("DROP TABLE ") + (ifExists ? QStringLiteral("IF EXISTS ") : QString()) +
               QStringLiteral("temp.") + identifier(name);
    }
    // Answered from SQLite's own catalogue; names compare without regard to case, as the
    // dialect's catalogue does.
    QString catalogueView(const QString& lowerName) const override {
        // The compiler asks only for sysobjects and syscolumns. Anything other than sysobjects is
        // answered with the column view. Tables are typed 'U' and everything else 'V'. The escaped
        // underscore makes LIKE match the literal prefix "sqlite_", so SQLite's own tables stay
        // hidden.
        if (lowerName == QLatin1String("sysobjects"))
            return QStringLiteral(
                "(SELECT name COLLATE NOCASE AS id, name COLLATE NOCASE AS name, "
                "CASE type WHEN 'table' THEN 'U' ELSE 'V' END AS xtype, "
                "CASE type WHEN 'table' THEN 'U' ELSE 'V' END AS type "
                "FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\')");
        // One row per column of each table and view. SQLite's cid starts at 0, so colid is cid +
        // 1. isnullable is the inverse of SQLite's notnull flag.
        return QStringLiteral(
            "(SELECT m.name COLLATE NOCASE AS id, p.name COLLATE NOCASE AS name, p.cid + 1 AS colid, "
            "CASE p.\"notnull\" WHEN 0 THEN 1 ELSE 0 END AS isnullable "
            "FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
            "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\')");
    }

private:
    // Filled once, in the constructor, and only read afterwards.
    QHash<int, QString> m_functions;
};

}  // namespace

// Every caller gets this same instance. Because its state never changes after construction, all
// users can share it.
const DialectWriter& sqliteWriter() {
    static const SqliteWriter writer;
    return writer;
}

// Counts the rows of the function table itself, not the entries in the hash, so a repeated Fn
// still counts twice.
int sqliteFunctionCount() {
    return int(std::size(kFunctionNames));
}

}  // namespace arap::server
