#include "server/postgres/PgWriter.h"

#include "server/sqlite/SqliteWriter.h"
#include "server/tsql/NameQuoting.h"

#include <QSet>
#include <QStringList>

namespace arap::server::tsql {

namespace {

// PostgreSQL's reserved words (those that cannot name a column unquoted).
const QSet<QString>& reservedWords() {
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC", "AUTHORIZATION", "BINARY", "BOTH",
            "CASE", "CAST", "CHECK", "COLLATE", "COLLATION", "COLUMN", "CONCURRENTLY", "CONSTRAINT", "CREATE", "CROSS",
            "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP",
            "CURRENT_USER", "DEFAULT", "DEFERRABLE", "DESC", "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FETCH",
            "FOR", "FOREIGN", "FREEZE", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER",
            "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LATERAL", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME",
            "LOCALTIMESTAMP", "NATURAL", "NOT", "NOTNULL", "NULL", "OFFSET", "ON", "ONLY", "OR", "ORDER", "OUTER",
            "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SESSION_USER", "SIMILAR",
            "SOME", "SYMMETRIC", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "THEN", "TO", "TRAILING", "TRUE", "UNION", "UNIQUE",
            "USER", "USING", "VARIADIC", "VERBOSE", "WHEN", "WHERE", "WINDOW", "WITH"};
        QSet<QString> s;
        for (const char* w : list) s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

class PgWriter final : public DialectWriter {
public:
    // functions.sql defines every function under the name the SQLite backend gives it, so the two
    // backends share that one name table until PostgreSQL needs a name of its own.
    QString function(Fn fn) const override { return sqliteWriter().function(fn); }
    // Names of the schema are lower case; PostgreSQL folds unquoted names to lower case, so a
    // name is written bare whenever it can be and keeps the dialect's indifference to case.
    QString identifier(const QString& name) const override {
        // PostgreSQL has no empty name; this one comes back to the client as the empty name.
        if (name.isEmpty()) return QStringLiteral("\"?column?\"");
        // A quoted name keeps its letters' case in PostgreSQL; the schema's are lower case.
        const QString q = quotedName(name, reservedWords());
        return q.startsWith(QLatin1Char('"')) ? q.toLower() : q;
    }
    QString parameter(int n) const override { return QLatin1Char('$') + QString::number(n); }
    QString limited(const QString& select, const QString& rows) const override { return select + QStringLiteral(" LIMIT ") + rows; }
    QString limitedMember(const QString& select, const QString& rows) const override {
        return QStringLiteral("SELECT * FROM (") + select + QStringLiteral(" LIMIT ") + rows + QStringLiteral(") AS arap_member");
    }
    QString concatOperator() const override { return QStringLiteral(" || "); }
    // citext compares without regard to case; stored texts and parameters carry no trailing blanks.
    QString caseInsensitive(const QString& operand) const override {
        return QStringLiteral("CAST(rtrim(") + operand + QStringLiteral(", ' ') AS citext)");
    }
    QString createTemporaryTable(const QString& name, const QString& query) const override {
        return QStringLiteral("CREATE TEMP TABLE ") + identifier(name) + QStringLiteral(" AS ") + query;
    }
    QString createTemporaryTable(const QString& name, const QVector<TableColumn>& columns) const override {
        QStringList defs;
        for (const TableColumn& c : columns) {
            QString d = identifier(c.name) + QLatin1Char(' ') + (c.text ? QStringLiteral("citext") : pgType(c.declared));
            if (c.notNull) d += QStringLiteral(" NOT NULL");
            defs << d;
        }
        return QStringLiteral("CREATE TEMP TABLE ") + identifier(name) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    QString dropTemporaryTable(const QString& name, bool ifExists) const override {
        return QStringLiteral("DROP TABLE ") + (ifExists ? QStringLiteral("IF EXISTS ") : QString()) + QStringLiteral("pg_temp.") +
               identifier(name);
    }
    QString catalogueView(const QString& lowerName) const override {
        if (lowerName == QLatin1String("sysobjects"))
            return QStringLiteral(
                "(SELECT table_name::citext AS id, table_name::citext AS name, "
                "(CASE table_type WHEN 'BASE TABLE' THEN 'U' ELSE 'V' END)::citext AS xtype, "
                "(CASE table_type WHEN 'BASE TABLE' THEN 'U' ELSE 'V' END)::citext AS type "
                "FROM information_schema.tables WHERE table_schema = current_schema())");
        return QStringLiteral(
            "(SELECT table_name::citext AS id, column_name::citext AS name, ordinal_position AS colid, "
            "CASE is_nullable WHEN 'YES' THEN 1 ELSE 0 END AS isnullable "
            "FROM information_schema.columns WHERE table_schema = current_schema())");
    }

private:
    static QString pgType(const QString& declared) {
        const QString d = declared.toLower();
        if (d.contains(QLatin1String("money"))) return QStringLiteral("numeric(19,4)");
        if (d.startsWith(QLatin1String("decimal")) || d.startsWith(QLatin1String("numeric")))
            return QString(d).replace(QLatin1String("decimal"), QLatin1String("numeric"));
        if (d.contains(QLatin1String("float")) || d.contains(QLatin1String("real"))) return QStringLiteral("double precision");
        if (d == QLatin1String("datetime")) return QStringLiteral("citext");
        if (d.isEmpty()) return QStringLiteral("text");
        return d;
    }
};

}  // namespace

const DialectWriter& postgresWriter() {
    static const PgWriter writer;
    return writer;
}

}  // namespace arap::server::tsql
