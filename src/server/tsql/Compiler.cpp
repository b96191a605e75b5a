/*
 * Translates a batch of the dialect's tokens into a BatchTemplate of SQLite steps. For each
 * statement, Compiler reads the tokens into nodes, types the expression trees with typeTree, and
 * then writes them through the DialectWriter. Writing turns each literal into a numbered parameter
 * and records the few tokens whose text goes into the SQL itself (TOP counts, ORDER BY positions,
 * type lengths, styles and string aliases). Query scopes of Source entries, together with
 * tmpColumns (seeded from the session's earlier #tables), give column references their types, and
 * the write pass reads only these stored types. shapeOf and inlinedKey build the keys under which
 * a template is found again for batches of the same shape, and instantiate fills a template's
 * parameters and procedure arguments from one batch's tokens.
 */
#include "server/tsql/Compiler.h"
#include "server/tsql/Ast.h"
#include "server/tsql/Writer.h"

#include <algorithm>

namespace arap::server::tsql::detail {

namespace {

// Words the dialect reserves: never a bare alias or column name, and the start of a new statement
// when met where a statement may end.
const QSet<QString>& reservedWords() {
    // Built once and holding upper-case words; reserved() upper-cases a token's text before
    // looking it up. A reserved word can never be a bare alias or column name; it has to be quoted
    // to be used as one.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
            "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED",
            "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE",
            "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE",
            "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMP",
            "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL",
            "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL",
            "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT",
            "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY",
            "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT",
            "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
            "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN",
            "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT",
            "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE",
            "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT",
            "SELECT", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS", "SYSTEM_USER",
            "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "TRIGGER",
            "TRUNCATE", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE", "UPDATETEXT", "USE", "USER",
            "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WRITETEXT",
            // not reserved by the dialect, but never an alias in the statements it sends
            "GO", "THROW", "OUTPUT", "OUT", "APPLY"};
        QSet<QString> s;
        for (const char* w : list) s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

// Words that begin a statement of the dialect (most of them are refused, by name).
bool statementWord(const QString& upper) {
    // Used in two places. run() accepts a statement that follows another without a semicolon when
    // its first word is in this set. statement() treats any word outside it as a syntax error.
    // ELSE and END are listed, so meeting them ends a statement, and statement() then refuses them
    // by name.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "SELECT", "INSERT", "UPDATE", "DELETE", "EXEC", "EXECUTE", "DECLARE", "DROP", "SET", "BEGIN",
            "COMMIT", "ROLLBACK", "SAVE", "CREATE", "ALTER", "TRUNCATE", "IF", "WHILE", "RETURN", "PRINT",
            "GOTO", "MERGE", "WITH", "USE", "GRANT", "DENY", "REVOKE", "GO", "RAISERROR", "WAITFOR", "OPEN",
            "CLOSE", "FETCH", "DEALLOCATE", "THROW", "DBCC", "KILL", "BULK", "BACKUP", "RESTORE", "BREAK",
            "CONTINUE", "RECONFIGURE", "SHUTDOWN", "CHECKPOINT", "READTEXT", "WRITETEXT", "UPDATETEXT",
            "SETUSER", "REVERT", "DUMP", "LOAD", "ELSE", "END"};
        QSet<QString> s;
        for (const char* w : list) s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(upper);
}

// Null and Unknown do not count as numeric, so the number-coercion rules below never fire on them.
bool numeric(Ty t) {
    return t == Ty::Number || t == Ty::Integer || t == Ty::Decimal;
}

// Decimals kept by arithmetic that would give more than a double can carry.
constexpr int kMaxScale = 8;

// SQLite's operator precedence, loosest first; an operand is put in parentheses when it binds
// more loosely than its place requires.
enum Prec { P_OR = 1, P_AND, P_NOT, P_EQ, P_REL, P_BIT, P_ADD, P_MUL, P_CONCAT, P_UNARY, P_COLLATE, P_PRIMARY };

// An expression as written: its SQL text, and the precedence of its outermost operator so paren()
// can decide on brackets. It also carries the type the typing pass gave it and the column facts
// that comparisons need.
struct Ex {
    Ex() = default;
    Ex(QString text, int precedence, Ty type) : sql(std::move(text)), prec(precedence), ty(type) {}

    QString sql;
    // P_PRIMARY is the default, so a plain text such as a name, placeholder or function call is
    // never bracketed.
    int prec = P_PRIMARY;
    Ty ty = Ty::Unknown;
    int scale = 0;        // Decimal: digits after the point
    bool money = false;   // Decimal: money (money arithmetic keeps four decimals)
    bool unsnapped = false;  // Decimal arithmetic not yet rounded to its scale
    bool column = false;  // a plain column reference
    bool collated = false;  // a column of a table of the schema: compares by its NOCASE collation
    QString columnName;   // its name as written, for a column reference
};

// Keeps only the type fields; precedence and column facts are dropped.
Typed typeOf(const Ex& e) {
    return Typed{e.ty, e.scale, e.money};
}

// Works on a copy and replaces only the type, scale and money flag. The text, precedence and
// column facts stay as they were.
Ex withType(Ex e, const Typed& t) {
    e.ty = t.ty;
    e.scale = t.scale;
    e.money = t.money;
    return e;
}

// Null and Unknown leave c as ColumnType's default, so a column typed only by a NULL keeps no
// declared kind.
ColumnType toColumnType(const Typed& t) {
    ColumnType c;
    switch (t.ty) {
    case Ty::Text: c.kind = ColumnType::Kind::Text; break;
    case Ty::Integer: c.kind = ColumnType::Kind::Integer; break;
    case Ty::Decimal:
        c.kind = ColumnType::Kind::Decimal;
        c.scale = t.scale;
        c.money = t.money;
        break;
    case Ty::Number: c.kind = ColumnType::Kind::Float; break;
    case Ty::DateTime: c.kind = ColumnType::Kind::DateTime; break;
    case Ty::Null:
    case Ty::Unknown: break;
    }
    return c;
}

// The scale is capped at kMaxScale, so a decimal(18,10) column is typed with 8 decimals.
Typed fromColumnType(const ColumnType& c) {
    switch (c.kind) {
    case ColumnType::Kind::Text: return {Ty::Text, 0, false};
    case ColumnType::Kind::Integer: return {Ty::Integer, 0, false};
    case ColumnType::Kind::Decimal: return {Ty::Decimal, std::min(c.scale, kMaxScale), c.money};
    case ColumnType::Kind::Float: return {Ty::Number, 0, false};
    case ColumnType::Kind::DateTime: return {Ty::DateTime, 0, false};
    case ColumnType::Kind::Unknown: break;
    }
    return {};
}

// The operand is bracketed when it binds more loosely than the place requires. For example, "a +
// b" (P_ADD) used as a factor of * (P_MUL) is written "(a + b)", while a column or a function call
// never gets brackets.
QString paren(const Ex& e, int minPrec) {
    return e.prec >= minPrec ? e.sql : QLatin1Char('(') + e.sql + QLatin1Char(')');
}

// The type of a value that is one of several (CASE branches, COALESCE arguments).
Typed merge(const QVector<Typed>& types) {
    // Null entries are skipped, and the order of the checks below decides the result. Any text
    // makes the result text, even alongside numbers. All whole numbers stay whole. A numeric mix
    // becomes float if any side is float, otherwise a decimal at the widest scale, which is money
    // only when every decimal was money. All dates stay a date. Any other mix, including an
    // Unknown, is Unknown.
    bool allNumeric = true, allInteger = true, anyText = false, any = false, allDate = true, anyFloat = false,
         allMoney = true;
    int scale = 0;
    for (const Typed& t : types) {
        if (t.ty == Ty::Null) continue;
        any = true;
        if (t.ty == Ty::Text) anyText = true;
        if (!numeric(t.ty)) allNumeric = false;
        if (t.ty != Ty::Integer) allInteger = false;
        if (t.ty != Ty::DateTime) allDate = false;
        if (t.ty == Ty::Number) anyFloat = true;
        if (t.ty == Ty::Decimal) {
            scale = std::max(scale, t.scale);
            allMoney = allMoney && t.money;
        }
    }
    if (!any) return {Ty::Null, 0, false};
    // Example: {Integer, Decimal scale 4 money, Null} skips the Null. It is not all whole and has
    // no float, so it becomes Decimal scale 4 money; the integer side does not clear allMoney.
    if (anyText) return {Ty::Text, 0, false};
    if (allInteger) return {Ty::Integer, 0, false};
    if (allNumeric) return anyFloat ? Typed{Ty::Number, 0, false} : Typed{Ty::Decimal, scale, allMoney};
    if (allDate) return {Ty::DateTime, 0, false};
    return {};
}

// The type of a number literal as written: whole, decimal with its digits after the point, or
// approximate (with an exponent).
Typed literalType(const QString& digits) {
    // Examples: "12" is Integer, "1.250" is Decimal scale 3, "1e3" is Number, and "0.123456789012"
    // is capped at scale 8. Trailing zeros count as decimals, so "1.50" has scale 2.
    if (digits.contains(u'e') || digits.contains(u'E')) return {Ty::Number, 0, false};
    const int dot = int(digits.indexOf(u'.'));
    if (dot < 0) return {Ty::Integer, 0, false};
    return {Ty::Decimal, std::min(int(digits.size()) - dot - 1, kMaxScale), false};
}

// Date parts as the date functions take them, by their canonical name.
QString datePart(const QString& word) {
    // Several dialect abbreviations map to each canonical part, for example "yy" and "yyyy" both
    // map to "year". The lookup lower-cases the word. An unknown word gives an empty string, which
    // datePartArg refuses.
    static const QHash<QString, QString> parts = {
        {"year", "year"},     {"yy", "year"},           {"yyyy", "year"},     {"quarter", "quarter"},
        {"qq", "quarter"},    {"q", "quarter"},         {"month", "month"},   {"mm", "month"},
        {"m", "month"},       {"dayofyear", "dayofyear"}, {"dy", "dayofyear"}, {"y", "dayofyear"},
        {"day", "day"},       {"dd", "day"},            {"d", "day"},         {"week", "week"},
        {"wk", "week"},       {"ww", "week"},           {"weekday", "weekday"}, {"dw", "weekday"},
        {"w", "weekday"},     {"hour", "hour"},         {"hh", "hour"},       {"minute", "minute"},
        {"mi", "minute"},     {"n", "minute"},          {"second", "second"}, {"ss", "second"},
        {"s", "second"},      {"millisecond", "millisecond"}, {"ms", "millisecond"}};
    return parts.value(word.toLower());
}

// What a function of the dialect answers, for typing.
enum class FnResult { Text, Integer, DateTime, FirstArgument, FirstNumber };

// The dialect's plain functions and what they become, one row per function: the function written
// in their place (named by the writer), a fixed first argument put before the statement's own,
// and the type of the answer. Functions with rules of
// their own (aggregates, date parts, isnull, coalesce, cast, convert) are not here.
struct FunctionRule {
    const char* name;
    int minArgs, maxArgs;
    Fn target;
    const char* leadingArg;  // null: none
    FnResult result;
};

// year(), month() and day() become the DatePart function with the part given as a fixed first
// argument. For example, year(d) is written as the writer's DatePart name called with ('year', d).
// minArgs and maxArgs are checked by parseCall.
constexpr FunctionRule kFunctionRules[] = {
    {"nullif", 2, 2, Fn::NullIf, nullptr, FnResult::FirstArgument},
    {"abs", 1, 1, Fn::Abs, nullptr, FnResult::FirstNumber},
    {"round", 2, 2, Fn::Round, nullptr, FnResult::FirstNumber},
    {"upper", 1, 1, Fn::Upper, nullptr, FnResult::Text},
    {"lower", 1, 1, Fn::Lower, nullptr, FnResult::Text},
    {"ltrim", 1, 1, Fn::LTrim, nullptr, FnResult::Text},
    {"rtrim", 1, 1, Fn::RTrim, nullptr, FnResult::Text},
    {"len", 1, 1, Fn::Len, nullptr, FnResult::Integer},
    {"left", 2, 2, Fn::Left, nullptr, FnResult::Text},
    {"right", 2, 2, Fn::Right, nullptr, FnResult::Text},
    {"substring", 3, 3, Fn::Substring, nullptr, FnResult::Text},
    {"charindex", 2, 3, Fn::CharIndex, nullptr, FnResult::Integer},
    {"replace", 3, 3, Fn::Replace, nullptr, FnResult::Text},
    {"getdate", 0, 0, Fn::Now, nullptr, FnResult::DateTime},
    {"newid", 0, 0, Fn::NewId, nullptr, FnResult::Text},
    {"year", 1, 1, Fn::DatePart, "'year'", FnResult::Integer},
    {"month", 1, 1, Fn::DatePart, "'month'", FnResult::Integer},
    {"day", 1, 1, Fn::DatePart, "'day'", FnResult::Integer},
};

const FunctionRule* functionRule(const QString& lowerName) {
    // A linear scan over the fixed table. The names are stored in lower case, so the caller must
    // pass a lower-cased name.
    for (const FunctionRule& r : kFunctionRules)
        if (lowerName == QLatin1String(r.name)) return &r;
    return nullptr;
}

// What CAST / CONVERT to a type of the dialect becomes, one row per type name: the function that
// converts (named by the writer) and how its arguments and answer are made.
enum class Conv { Text, PaddedText, Integer, Decimal, Money, Float, DateTime, Date };

struct ConversionRule {
    const char* type;
    Conv kind;
    Fn target;
};

// char and nchar are padded conversions; varchar and nvarchar are not. money and smallmoney both
// convert with four decimals. date shares ToDateTime with the datetime types and differs only by a
// flag that conversion() writes.
constexpr ConversionRule kConversionRules[] = {
    {"varchar", Conv::Text, Fn::ToText},         {"nvarchar", Conv::Text, Fn::ToText},
    {"char", Conv::PaddedText, Fn::ToText},      {"nchar", Conv::PaddedText, Fn::ToText},
    {"int", Conv::Integer, Fn::ToInteger},       {"bigint", Conv::Integer, Fn::ToInteger},
    {"smallint", Conv::Integer, Fn::ToInteger},  {"tinyint", Conv::Integer, Fn::ToInteger},
    {"decimal", Conv::Decimal, Fn::ToDecimal},   {"numeric", Conv::Decimal, Fn::ToDecimal},
    {"money", Conv::Money, Fn::ToDecimal},       {"smallmoney", Conv::Money, Fn::ToDecimal},
    {"float", Conv::Float, Fn::ToFloat},         {"real", Conv::Float, Fn::ToFloat},
    {"datetime", Conv::DateTime, Fn::ToDateTime}, {"smalldatetime", Conv::DateTime, Fn::ToDateTime},
    {"datetime2", Conv::DateTime, Fn::ToDateTime}, {"date", Conv::Date, Fn::ToDateTime},
};

const ConversionRule* conversionRule(const QString& lowerType) {
    // Expects the lower-cased type name with any "(length)" already cut off, as checkConversion
    // and conversion() pass it.
    for (const ConversionRule& r : kConversionRules)
        if (lowerType == QLatin1String(r.type)) return &r;
    return nullptr;
}

// Styles of convert() the date formatting knows.
bool knownStyle(int style) {
    // Only these style numbers are accepted for CONVERT; parseConvert refuses any other with the
    // number in the error.
    static const int styles[] = {0,   1,   2,   3,   4,   5,   8,   10,  11,  12,  20,  21,  23,
                                 100, 101, 102, 103, 104, 105, 108, 110, 111, 112, 120, 121, 126};
    return std::find(std::begin(styles), std::end(styles), style) != std::end(styles);
}

// The columns of a table a select made (a derived table, a #table) in their order, with their
// types; looked up by name without regard to letter case.
class ColumnList {
public:
    // Names compare without regard to case, and the first one wins. Appending "Amt" and then "AMT"
    // keeps a single column named "Amt" with the first type.
    void append(const QString& name, const Typed& type) {
        const QString lower = name.toLower();
        if (m_index.contains(lower)) return;  // the first of a name is the one a reference finds
        m_index.insert(lower, int(m_items.size()));
        m_items.append({name, type});
    }
    // The caller passes a lower-cased name. An unknown name gives the default Typed, which is
    // Unknown.
    Typed value(const QString& lowerName) const {
        const auto it = m_index.constFind(lowerName);
        return it == m_index.constEnd() ? Typed{} : m_items[*it].second;
    }
    bool contains(const QString& lowerName) const { return m_index.contains(lowerName); }
    const QVector<QPair<QString, Typed>>& items() const { return m_items; }
    // Both containers are emptied together, so the name index never points past the end of
    // m_items.
    void clear() {
        m_items.clear();
        m_index.clear();
    }

private:
    QVector<QPair<QString, Typed>> m_items;
    QHash<QString, int> m_index;
};

}  // namespace

// The nodes of a query; a query inside an expression hangs from its expression node.
// A table a query reads: a named table (with its alias) or a derived table with its columns.
struct Source {
    QString name;   // the alias, or the table's own name
    QString table;  // empty for a derived table
    // Used only when table is empty. The columns come from the derived table's select, and unnamed
    // items are left out.
    ColumnList columns;  // a derived table's columns
};

struct TableExprNode;

// A GROUP BY or ORDER BY item: a column position (its token, written as it stands) or an expression.
struct OrderItemNode {
    // The index of the number token when the item is a column position; -1 when the item is an
    // expression.
    int position = -1;
    NodePtr expr;
    bool desc = false;
};

// A table a query reads: a named table, a derived table or sources in parentheses.
struct SourceNode {
    enum class Kind { Table, Derived, Nested };
    Kind kind = Kind::Table;
    QString name;   // Table
    QString alias;  // Table, Derived: empty when none
    // Set for sysobjects and syscolumns. writeSource then replaces the table name with the
    // writer's catalogue view.
    bool catalogue = false;  // Table: a catalogue view of the dialect
    std::shared_ptr<QueryNode> query;      // Derived
    std::shared_ptr<TableExprNode> nested;  // Nested
};

struct JoinNode {
    QString word;  // " JOIN ", " LEFT JOIN ", " CROSS JOIN ", ...
    SourceNode right;
    NodePtr on;    // none for CROSS JOIN
};

struct TableExprNode {
    SourceNode first;
    QVector<JoinNode> joins;
};

// An item of a select list: *, t.*, or an expression with the name it answers under.
struct ItemNode {
    enum class Kind { Star, TableStar, Expr };
    Kind kind = Kind::Expr;
    QString qualifier;  // TableStar
    NodePtr expr;
    QString name;            // the alias, or a plain column's name as written; empty when unnamed
    bool aliased = false;    // the statement names it (AS, a bare alias, or name = expr)
    bool nameAlways = false; // a column of the statement's answer: named even when unnamed
};

// One SELECT of a query. types and columns are filled while the select list is read, with stars
// expanded into the columns known for their tables. An unknown table adds nothing, so a star may
// stand for fewer entries than it selects.
struct CoreNode {
    bool distinct = false;
    // The digits of TOP n exactly as lexed; empty when the select has no TOP.
    QString limit;  // TOP n
    QVector<ItemNode> items;
    bool hasFrom = false;
    QVector<TableExprNode> from;
    NodePtr where, having;
    bool grouped = false;
    QVector<OrderItemNode> group;
    QVector<Ty> types;
    QVector<QPair<QString, Typed>> columns;  // name (empty when unnamed or *) and type of each item
};

// Selects joined by UNION / EXCEPT / INTERSECT, then ORDER BY.
struct QueryNode {
    QVector<CoreNode> cores;
    QStringList ops;  // before each core after the first
    bool ordered = false;
    QVector<OrderItemNode> order;
};

namespace {

class Compiler {
public:
    // Seeds tmpColumns from the #tables left by earlier batches, retyping each column from its
    // declared text. A table with no recorded columns gets no entry here, so typeIn falls through
    // to the column-type oracle for it.
    Compiler(const QVector<Token>& tokens, const ColumnTypeOracle& oracle, const TableColumnsOracle& tables,
             const DialectWriter& writer, const TemporaryTables& earlier)
        : t(tokens), columnType(oracle), tableColumns(tables), w(writer) {
        for (auto it = earlier.begin(); it != earlier.end(); ++it) {
            if (it->isEmpty()) continue;
            ColumnList& columns = tmpColumns[it.key().toLower()];
            for (const auto& c : *it) columns.append(c.first, fromColumnType(columnTypeOf(c.second)));
        }
    }

    BatchTemplate run() {
        // A semicolon ends a statement, and so does the start of the next statement, as a batch
        // may run statements together. Any other token after a statement is a syntax error.
        while (tok().kind != TokKind::End) {
            if (acceptOp(";")) continue;
            statement();
            const Token& n = tok();
            if (n.kind == TokKind::End || n.isOp(";")) continue;
            if (n.kind == TokKind::Word && statementWord(n.text.toUpper())) continue;  // the next statement begins
            syntaxError();
        }
        // The inlined tokens are sorted and de-duplicated, so inlinedKey lists each inlined token
        // once, in token order, whatever order they were met in.
        std::sort(out.inlinedTokens.begin(), out.inlinedTokens.end());
        out.inlinedTokens.erase(std::unique(out.inlinedTokens.begin(), out.inlinedTokens.end()),
                                out.inlinedTokens.end());
        return out;
    }

private:
    const QVector<Token>& t;
    const ColumnTypeOracle& columnType;
    const TableColumnsOracle& tableColumns;
    const DialectWriter& w;
    // The index of the current token. Every reader advances it; collectSources is the only place
    // that winds it back.
    int p = 0;
    // The current nesting, counted by DepthGuard, which stops translation past 200 levels.
    int depth = 0;
    int queryDepth = 0;  // 1 in the select lists that name the statement's answer
    BatchTemplate out;
    // The step being built. startStep resets it and finishStep appends a copy of it to out.
    StepTemplate cur;
    QSet<QString> declared;  // lower-cased variable names
    // Column types of the #tables this batch made or an earlier batch of the session left, by
    // lower-cased table and column name.
    QHash<QString, ColumnList> tmpColumns;

    // One list of sources for each query level being read. Lookups run from the innermost level
    // outward, so a subquery also sees the tables of the queries around it.
    QVector<QVector<Source>> scopes;  // innermost query last
    bool collecting = false;  // reading a FROM clause ahead of its select list

    // Pushes an empty source list for one query level. The destructor pops it on every exit,
    // including when a TranslateError unwinds through the level.
    struct Scope {
        Compiler& c;
        explicit Scope(Compiler& comp) : c(comp) { c.scopes.append(QVector<Source>()); }
        ~Scope() { c.scopes.removeLast(); }
    };

    void addSource(Source s) {
        // Does nothing outside a query. A source whose name (its alias or table name) is already
        // in the level is dropped without comparing case, so the first one keeps the name. This is
        // also what stops a FROM clause read ahead by collectSources and read again for real from
        // adding each source twice.
        if (scopes.isEmpty()) return;
        for (const Source& e : scopes.last())
            if (e.name.compare(s.name, Qt::CaseInsensitive) == 0) return;
        scopes.last().append(std::move(s));
    }

    // A derived table answers from its own recorded columns. A #table answers from tmpColumns when
    // it has an entry. Any other table, including a #table with no entry, asks the oracle; with no
    // oracle the answer is Unknown.
    Typed typeIn(const Source& s, const QString& column) const {
        const QString lower = column.toLower();
        if (s.table.isEmpty()) return s.columns.value(lower);
        if (s.table.startsWith(u'#')) {
            const auto t = tmpColumns.constFind(s.table.toLower());
            if (t != tmpColumns.constEnd()) return t->value(lower);
        }
        return columnType ? fromColumnType(columnType(s.table, column)) : Typed{};
    }

    // The type of a column reference: through its table's alias when qualified, else from the
    // first table of the query (then of the enclosing ones) that declares it; failing both, from
    // what the schema declares for the name in every table.
    Typed typeOfColumn(const QStringList& parts) const {
        // With a qualifier, the first source of that name (innermost level first) decides, even
        // when it gives Unknown. Without one, the first source that knows the column decides. If
        // nothing matches, the oracle is asked with no table name. For example, "x.amt" with no
        // source named x falls to columnType("", "amt").
        const QString& column = parts.last();
        if (parts.size() >= 2) {
            const QString& qualifier = parts[parts.size() - 2];
            for (int i = int(scopes.size()) - 1; i >= 0; --i)
                for (const Source& s : scopes[i])
                    if (s.name.compare(qualifier, Qt::CaseInsensitive) == 0) return typeIn(s, column);
        } else {
            for (int i = int(scopes.size()) - 1; i >= 0; --i)
                for (const Source& s : scopes[i]) {
                    const Typed t = typeIn(s, column);
                    if (t.ty != Ty::Unknown) return t;
                }
        }
        return columnType ? fromColumnType(columnType(QString(), column)) : Typed{};
    }

    // Whether a column reference is to a #table or a derived table, whose columns carry no
    // collation of their own (a select made them).
    bool inTableOfItsOwn(const QStringList& parts) const {
        // "Own" means a derived table (no table name) or a #table. A column qualified by a name
        // that no source has is treated as a schema column.
        auto own = [](const Source& s) { return s.table.isEmpty() || s.table.startsWith(u'#'); };
        const QString& column = parts.last();
        if (parts.size() >= 2) {
            const QString& qualifier = parts[parts.size() - 2];
            for (int i = int(scopes.size()) - 1; i >= 0; --i)
                for (const Source& s : scopes[i])
                    if (s.name.compare(qualifier, Qt::CaseInsensitive) == 0) return own(s);
            return false;
        }
        for (int i = int(scopes.size()) - 1; i >= 0; --i)
            for (const Source& s : scopes[i])
                if (typeIn(s, column).ty != Ty::Unknown) return own(s);
        // a bare name no table of the query types: a #table's column of unknown type, if any
        for (const Source& s : scopes.isEmpty() ? QVector<Source>() : scopes.last())
            if (own(s)) return true;
        return false;
    }

    // Reads the FROM clause of the select whose list starts here, so that the list's columns
    // know their tables; the clause is read again, for real, after the list.
    void collectSources() {
        // Scans forward from the current token at bracket depth 0, looking for FROM. The scan
        // gives up at the end of the batch, at a top-level semicolon, at a ")" closing an
        // enclosing level, or at a word that begins another clause or statement; in those cases no
        // sources are read ahead.
        int depthHere = 0;
        int from = -1;
        for (int i = p; i < t.size(); ++i) {
            const Token& k = t[i];
            if (k.kind == TokKind::End || (depthHere == 0 && k.isOp(";"))) break;
            if (k.isOp("(")) ++depthHere;
            if (k.isOp(")")) {
                if (depthHere == 0) break;
                --depthHere;
            }
            if (depthHere != 0 || k.kind != TokKind::Word) continue;
            if (k.isWord("FROM")) {
                from = i;
                break;
            }
            static const char* const stops[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "EXEC", "EXECUTE", "DECLARE", "DROP",
                                                "SET", "UNION", "EXCEPT", "INTERSECT", "ORDER", "WHERE", "GROUP"};
            bool stop = false;
            for (const char* w : stops) stop = stop || k.isWord(w);
            if (stop) break;
        }
        if (from < 0) return;
        // The read-ahead must leave no trace except the sources it adds to the current scope. p,
        // the step being built and the batch are saved and restored, so parameters, inlined tokens
        // such as a derived table's TOP, and any changes made during it are dropped.
        const int savedP = p;
        const StepTemplate savedCur = cur;
        const BatchTemplate savedOut = out;
        const bool savedCollecting = collecting;
        collecting = true;
        p = from + 1;
        // readFrom is called here without the FROM keyword, because p is set just past it.
        try {
            readFrom();
        } catch (const TranslateError&) {
            // the clause is read again after the list and fails there, in order
        }
        p = savedP;
        cur = savedCur;
        out = savedOut;
        collecting = savedCollecting;
    }

    // ---- tokens ----
    const Token& tok(int ahead = 0) const {
        // Look-ahead beyond the last token is clamped to the last token, so peeking past the end
        // keeps answering the final token instead of reading out of range.
        const int i = std::min<int>(p + ahead, int(t.size()) - 1);
        return t[i];
    }
    bool atWord(const char* w, int ahead = 0) const { return tok(ahead).isWord(w); }
    bool atOp(const char* o, int ahead = 0) const { return tok(ahead).isOp(o); }
    bool acceptWord(const char* w) {
        if (!atWord(w)) return false;
        ++p;
        return true;
    }
    bool acceptOp(const char* o) {
        if (!atOp(o)) return false;
        ++p;
        return true;
    }
    void expectWord(const char* w) {
        if (!acceptWord(w)) syntaxError();
    }
    void expectOp(const char* o) {
        if (!acceptOp(o)) syntaxError();
    }
    static bool reserved(const Token& k) {
        return k.kind == TokKind::Word && reservedWords().contains(k.text.toUpper());
    }
    // The message shows the token as the statement wrote it. Strings are put back in quotes and
    // quoted names in brackets, for example "near '[my col]' at offset 17".
    [[noreturn]] void syntaxError() const {
        const Token& k = tok();
        if (k.kind == TokKind::End) throw TranslateError(QStringLiteral("syntax error: unexpected end of the batch"));
        QString shown = k.text;
        if (k.kind == TokKind::String) shown = QLatin1Char('\'') + k.text + QLatin1Char('\'');
        if (k.kind == TokKind::Quoted) shown = QLatin1Char('[') + k.text + QLatin1Char(']');
        throw TranslateError(QStringLiteral("syntax error near '%1' at offset %2").arg(shown).arg(k.pos));
    }
    [[noreturn]] static void unsupported(const QString& what) {
        throw TranslateError(QStringLiteral("unsupported construct: ") + what);
    }

    // Guards the recursive readers and writers. Past 200 nested levels the statement fails with an
    // error before the recursion can exhaust the stack; the destructor undoes the count on every
    // exit.
    struct DepthGuard {
        Compiler& c;
        explicit DepthGuard(Compiler& comp) : c(comp) {
            if (++c.depth > 200) throw TranslateError(QStringLiteral("statement nested too deeply"));
        }
        ~DepthGuard() { --c.depth; }
    };

    // Rounds decimal arithmetic to the scale of its type: the double then is the one nearest to the
    // exact decimal answer, so sums, differences and comparisons of amounts come out as a bookkeeper
    // reckons them.
    Ex snap(Ex e) const {
        // Example: "a + b" typed Decimal scale 2 and still unsnapped becomes the DecimalRound call
        // on (a + b, 2), with primary precedence. An expression that is already snapped is
        // returned as it is, so rounding is never applied twice.
        if (!e.unsnapped) return e;
        e.sql = fn(Fn::DecimalRound) + QLatin1Char('(') + e.sql + QStringLiteral(", ") + QString::number(e.scale) + QLatin1Char(')');
        e.prec = P_PRIMARY;
        e.unsnapped = false;
        return e;
    }

    // The writer's name of a function, for a call written with arguments.
    QString fn(Fn f) const { return w.function(f); }

    // ---- literals ----
    QString param(int tokenIndex) {
        // The placeholder number is the count of parameters recorded so far in this step, so the
        // first literal written is ?1 with the SQLite writer. Because numbering follows the order
        // of writing, every writer must emit expressions in the order the statement has them;
        // instantiate binds paramTokens in this same order.
        cur.paramTokens.append(tokenIndex);
        return w.parameter(int(cur.paramTokens.size()));
    }
    // A number written into the text: the digits as lexed (nothing else can reach the output).
    QString inlineNumber(int tokenIndex) {
        // The token's text goes into the SQL, so its index is recorded. inlinedKey then keeps
        // batches that differ in this text apart.
        out.inlinedTokens.append(tokenIndex);
        return t[tokenIndex].text;
    }
    QString inlineInteger(const char* what) {
        const Token& k = tok();
        // Only a Number token without a point or an exponent is accepted. "TOP 10" passes and "TOP
        // 1.5" or "TOP 1e2" fails with the name of the construct.
        if (k.kind != TokKind::Number || k.text.contains(u'.') || k.text.contains(u'e') || k.text.contains(u'E'))
            unsupported(QString::fromLatin1(what) + QStringLiteral(" that is not a whole number"));
        return inlineNumber(p++);
    }

    // ---- names ----
    bool aliasAble(const Token& k) const {
        // A non-reserved word or a quoted name. Strings are not included; the alias readers handle
        // them separately.
        return (k.kind == TokKind::Word && !reserved(k)) || k.kind == TokKind::Quoted;
    }
    QString namePart() {
        const Token& k = tok();
        if (!aliasAble(k)) syntaxError();
        ++p;
        return k.text;
    }
    // name { . name | .. name }: empty parts stand for an omitted database or schema name.
    QStringList dottedName() {
        // Example: "db..t" reads as ["db", "", "t"], where the empty part stands for the omitted
        // schema. The loop stops before ".*", so "t.*" leaves the star for the select-list reader.
        QStringList parts{namePart()};
        while (atOp(".") && !atOp("*", 1)) {
            ++p;
            if (atOp(".")) {
                parts << QString();
                continue;
            }
            parts << namePart();
        }
        return parts;
    }
    // The plain table name of "t", "dbo.t", "db..t", "db.dbo.t": every table lives in one database.
    static QString tableOf(const QStringList& parts) {
        // Examples: "t" and "dbo.t" give t; "db..t" and "db.dbo.t" give t; "sales.t", "db.sales.t"
        // and any name of four parts are refused. A name ending in an empty part, such as "db..",
        // fails as missing.
        const QString last = parts.last();
        if (last.isEmpty()) throw TranslateError(QStringLiteral("syntax error: a table name is missing"));
        if (parts.size() == 1) return last;
        if (parts.size() == 2) {
            if (parts[0].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) return last;
            unsupported(QStringLiteral("schema-qualified name %1").arg(parts.join(u'.')));
        }
        if (parts.size() == 3 &&
            (parts[1].isEmpty() || parts[1].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0))
            return last;
        unsupported(QStringLiteral("qualified name %1").arg(parts.join(u'.')));
    }

    // ---- statements ----
    void startStep() { cur = StepTemplate(); }
    // The step is appended as a copy, so the reset that startStep makes for the next statement
    // does not touch it.
    void finishStep() { out.steps.append(cur); }

    void statement() {
        const Token& k = tok();
        // Inside this method, w is the upper-cased first word and hides the writer member of the
        // same name.
        if (k.kind != TokKind::Word || !statementWord(k.text.toUpper())) syntaxError();
        const QString w = k.text.toUpper();
        if (w == QLatin1String("SELECT")) return selectStatement();
        if (w == QLatin1String("INSERT")) return insertStatement();
        if (w == QLatin1String("UPDATE")) return updateStatement();
        if (w == QLatin1String("DELETE")) return deleteStatement();
        if (w == QLatin1String("EXEC") || w == QLatin1String("EXECUTE")) return execStatement();
        if (w == QLatin1String("DECLARE")) return declareStatement();
        if (w == QLatin1String("DROP")) return dropStatement();
        if (w == QLatin1String("SET")) return setStatement();
        if (w == QLatin1String("CREATE")) return createStatement();
        if (w == QLatin1String("BEGIN") || w == QLatin1String("COMMIT") || w == QLatin1String("ROLLBACK") ||
            w == QLatin1String("SAVE"))
            unsupported(w + QStringLiteral(" (transactions are opened and closed by the client)"));
        unsupported(w);
    }

    bool isVarSelect() const {
        // True for "SELECT @v ..." and for "SELECT name = @v", where name may be a word, a quoted
        // name or a string. "SELECT name = col" is left to the ordinary select reader.
        if (tok(1).kind == TokKind::Var) return true;
        return (aliasAble(tok(1)) || tok(1).kind == TokKind::String) && atOp("=", 2) && tok(3).kind == TokKind::Var;
    }

    void checkDeclared(const Token& v) const {
        if (!declared.contains(v.text.toLower()))
            throw TranslateError(QStringLiteral("the variable %1 is not declared").arg(v.text));
    }

    // SELECT @a, name = @b, ...: the variables and the names their columns answer under.
    struct VarsNode {
        QStringList vars, names;
    };

    // Each item is either "@v [alias]" or "name = @v". An item that is an expression, or anything
    // left after the list other than the end of the statement, is refused as a variable in a
    // query. "@v = expr" is refused as an assignment. A column with no alias gets an empty name.
    void selectVars() {
        VarsNode vars;
        ++p;  // SELECT
        do {
            QString alias;
            if (tok().kind != TokKind::Var) {
                alias = tok().kind == TokKind::String ? stringAlias() : t[p++].text;
                ++p;  // =
            }
            const Token& v = tok();
            if (v.kind != TokKind::Var) unsupported(QStringLiteral("variable in a query"));
            ++p;
            if (atOp("=")) unsupported(QStringLiteral("assignment to a variable in SELECT"));
            checkDeclared(v);
            if (alias.isEmpty()) alias = aliasAfter();
            vars.vars << v.text;
            vars.names << alias;
        } while (acceptOp(","));
        const Token& n = tok();
        if (!(n.kind == TokKind::End || n.isOp(";") || (n.kind == TokKind::Word && statementWord(n.text.toUpper()))))
            unsupported(QStringLiteral("variable in a query"));
        writeVars(vars);
    }

    // One row of the variables' values, a step of its own.
    void writeVars(const VarsNode& v) {
        startStep();
        cur.kind = Step::Kind::SelectVars;
        cur.vars = v.vars;
        cur.columnNames = v.names;
        finishStep();
    }

    void selectStatement() {
        // A SELECT of variables makes a step of its own and does not go through the query reader.
        if (isVarSelect()) return selectVars();
        startStep();
        QString into;
        QVector<QPair<QString, Typed>> columns;
        // The types and names come from the first select of the query, so with a UNION the first
        // select names the columns of a SELECT INTO table.
        const QString q = query(&into, nullptr, &columns);
        if (!into.isEmpty()) {
            for (const auto& c : columns) {
                if (c.first.isEmpty())
                    throw TranslateError(QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                                        "statements, verify each column has a name."));
            }
            // The table is new: the columns of an earlier one of that name no longer count.
            ColumnList& made = tmpColumns[into.toLower()];
            made.clear();
            cur.tableChange = Step::TableChange::Made;
            cur.table = into;
            for (const auto& c : columns) {
                if (made.contains(c.first.toLower()))
                    throw TranslateError(QStringLiteral("Column names in each table must be unique. Column name '%1' in "
                                                        "table '%2' is specified more than once.").arg(c.first, into));
                made.append(c.first, c.second);
                // Only columns that declaredTextOf can give a declared text for are recorded in
                // tableColumns; the rest are still typed in tmpColumns.
                const QString declared = declaredTextOf(toColumnType(c.second));
                if (!declared.isEmpty()) cur.tableColumns.append({c.first, declared});
            }
            // A temporary table left over by an earlier batch of this session that failed half-way
            // would make the new one fail; the batch means a fresh table.
            StepTemplate drop;
            drop.sql = w.dropTemporaryTable(into, true);
            out.steps.append(drop);
            cur.sql = w.createTemporaryTable(into, q);
        } else {
            cur.sql = q;
            cur.returnsRows = true;
        }
        finishStep();
    }

    QString targetTable() {
        const QString name = tableOf(dottedName());
        const QString lower = name.toLower();
        // The catalogue exists only as a read-only view, so neither catalogue name is accepted as
        // a target.
        if (lower == QLatin1String("syscolumns") || lower == QLatin1String("sysobjects"))
            unsupported(QStringLiteral("writing to the catalogue"));
        return name;
    }

    // An insert, update or delete, read into a node before it is written.
    struct ChangeNode {
        enum class Kind { Insert, Update, Delete };
        enum class Rows { Values, Query, Defaults };
        Kind kind = Kind::Insert;
        QString table;
        QStringList columns;                 // Insert: the columns named, if any
        Rows rows = Rows::Values;            // Insert
        QVector<QVector<NodePtr>> values;    // Insert ... VALUES: the rows
        std::shared_ptr<QueryNode> query;    // Insert ... SELECT
        QVector<QPair<QString, NodePtr>> sets;  // Update: column = value
        NodePtr where;                       // Update, Delete
    };

    // An opening parenthesis not followed by SELECT starts the column list. The rows then come
    // from VALUES, a SELECT, or DEFAULT VALUES. DEFAULT inside a row and INSERT ... EXEC are
    // refused. A SELECT source is read with a null INTO pointer, so INTO inside it fails.
    void insertStatement() {
        startStep();
        ChangeNode c;
        ++p;  // INSERT
        acceptWord("INTO");
        c.table = targetTable();
        if (atOp("(") && !atWord("SELECT", 1)) {
            ++p;
            do {
                c.columns << namePart();
            } while (acceptOp(","));
            expectOp(")");
        }
        if (acceptWord("VALUES")) {
            do {
                expectOp("(");
                QVector<NodePtr> row;
                do {
                    if (atWord("DEFAULT")) unsupported(QStringLiteral("DEFAULT in VALUES"));
                    row << readExpr();
                } while (acceptOp(","));
                expectOp(")");
                c.values << row;
            } while (acceptOp(","));
        } else if (atWord("SELECT")) {
            c.rows = ChangeNode::Rows::Query;
            c.query = readQuery(nullptr);
        } else if (atWord("DEFAULT") && atWord("VALUES", 1)) {
            p += 2;
            c.rows = ChangeNode::Rows::Defaults;
        } else if (atWord("EXEC") || atWord("EXECUTE")) {
            unsupported(QStringLiteral("INSERT ... EXEC"));
        } else {
            syntaxError();
        }
        writeChange(c);
    }

    // A scope holding the target table lets the SET values and the WHERE clause type their columns
    // from it. A column qualified by the target's own name loses the qualifier, so "t.amt" in
    // "UPDATE t" is written as "amt". Any other qualifier is refused.
    void updateStatement() {
        startStep();
        ChangeNode c;
        c.kind = ChangeNode::Kind::Update;
        ++p;  // UPDATE
        if (atWord("TOP")) unsupported(QStringLiteral("UPDATE TOP"));
        c.table = targetTable();
        Scope scope(*this);
        addSource(Source{c.table, c.table, {}});
        expectWord("SET");
        do {
            if (tok().kind == TokKind::Var) unsupported(QStringLiteral("assignment to a variable in UPDATE"));
            QStringList parts = dottedName();
            if (parts.size() == 2 && parts[0].compare(c.table, Qt::CaseInsensitive) == 0) parts.removeFirst();
            if (parts.size() != 1) unsupported(QStringLiteral("qualified column %1 in UPDATE").arg(parts.join(u'.')));
            expectOp("=");
            c.sets.append({parts[0], readExpr()});
        } while (acceptOp(","));
        if (atWord("FROM")) unsupported(QStringLiteral("UPDATE ... FROM"));
        if (acceptWord("WHERE")) c.where = readExpr();
        writeChange(c);
    }

    // The target also becomes the scope's single source, so WHERE columns are typed from it. Both
    // "DELETE t" and "DELETE FROM t" are read. A second FROM (a join) and TOP are refused.
    void deleteStatement() {
        startStep();
        ChangeNode c;
        c.kind = ChangeNode::Kind::Delete;
        ++p;  // DELETE
        if (atWord("TOP")) unsupported(QStringLiteral("DELETE TOP"));
        acceptWord("FROM");
        c.table = targetTable();
        Scope scope(*this);
        addSource(Source{c.table, c.table, {}});
        if (atWord("FROM")) unsupported(QStringLiteral("DELETE ... FROM (a delete over a join)"));
        if (acceptWord("WHERE")) c.where = readExpr();
        writeChange(c);
    }

    // Writes an insert, update or delete as the step being made; one on a #table changes only
    // the session's own tables.
    void writeChange(const ChangeNode& c) {
        // A change to a #table touches only the session's temporary tables, so writesDatabase
        // stays false for it. The parts are written in statement order: the values left to right,
        // or the SET values, then WHERE. That keeps the placeholders numbered as the literals
        // stand.
        cur.writesDatabase = !c.table.startsWith(u'#');
        QString sql;
        switch (c.kind) {
        case ChangeNode::Kind::Insert: {
            sql = QStringLiteral("INSERT INTO ") + w.identifier(c.table);
            if (!c.columns.isEmpty()) {
                QStringList cols;
                for (const QString& col : c.columns) cols << w.identifier(col);
                sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            switch (c.rows) {
            case ChangeNode::Rows::Values: {
                QStringList rows;
                for (const QVector<NodePtr>& row : c.values) {
                    QStringList vals;
                    for (const NodePtr& v : row) vals << emit(*v).sql;
                    rows << QLatin1Char('(') + vals.join(QStringLiteral(", ")) + QLatin1Char(')');
                }
                sql += QStringLiteral(" VALUES ") + rows.join(QStringLiteral(", "));
                break;
            }
            case ChangeNode::Rows::Query: sql += QLatin1Char(' ') + writeQuery(*c.query); break;
            case ChangeNode::Rows::Defaults: sql += QStringLiteral(" DEFAULT VALUES"); break;
            }
            break;
        }
        case ChangeNode::Kind::Update: {
            QStringList sets;
            for (const auto& set : c.sets) sets << w.identifier(set.first) + QStringLiteral(" = ") + emit(*set.second).sql;
            sql = QStringLiteral("UPDATE ") + w.identifier(c.table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
            break;
        }
        case ChangeNode::Kind::Delete: sql = QStringLiteral("DELETE FROM ") + w.identifier(c.table); break;
        }
        if (c.where) sql += QStringLiteral(" WHERE ") + emit(*c.where).sql;
        cur.sql = sql;
        finishStep();
    }

    // A procedure call: the procedure and its arguments as they stand.
    struct ExecNode {
        QString proc;
        QVector<ArgTemplate> args;
    };

    // Arguments are taken as they stand: a declared @variable (optionally OUTPUT or OUT), a string
    // or number literal, a number with a sign, or NULL. Named arguments, DEFAULT and unquoted
    // words are refused. The procedure name goes through tableOf, so "dbo.proc" is accepted.
    void execStatement() {
        ExecNode e;
        ++p;  // EXEC
        if (atOp("(") || tok().kind == TokKind::String) unsupported(QStringLiteral("EXEC of a statement text"));
        if (tok().kind == TokKind::Var) unsupported(QStringLiteral("EXEC @variable"));
        e.proc = tableOf(dottedName());
        auto startsArg = [this] {
            const Token& k = tok();
            return k.kind == TokKind::String || k.kind == TokKind::Number || k.kind == TokKind::Var ||
                   ((k.isOp("-") || k.isOp("+")) && tok(1).kind == TokKind::Number) || k.isWord("NULL") ||
                   k.isWord("DEFAULT") || aliasAble(k);
        };
        if (startsArg()) {
            do {
                ArgTemplate a;
                const Token& k = tok();
                if (k.kind == TokKind::Var) {
                    if (atOp("=", 1)) unsupported(QStringLiteral("named procedure arguments"));
                    checkDeclared(k);
                    a.var = k.text;
                    ++p;
                    if (acceptWord("OUTPUT") || acceptWord("OUT")) a.output = true;
                } else if (k.kind == TokKind::String || k.kind == TokKind::Number) {
                    // Only the token's index is kept; instantiate reads its value from each
                    // batch's tokens.
                    a.token = p++;
                } else if (k.isOp("-") || k.isOp("+")) {
                    // The sign is kept as a flag and applied when the value is filled in, so "-5"
                    // and "5" share one template.
                    a.negate = k.isOp("-");
                    ++p;
                    a.token = p++;
                } else if (k.isWord("NULL")) {
                    // NULL leaves the argument with neither a variable nor a token.
                    ++p;
                } else if (k.isWord("DEFAULT")) {
                    unsupported(QStringLiteral("DEFAULT as a procedure argument"));
                } else if (k.kind == TokKind::Word || k.kind == TokKind::Quoted) {
                    unsupported(QStringLiteral("unquoted text as a procedure argument"));
                } else {
                    syntaxError();
                }
                e.args.append(a);
            } while (acceptOp(","));
        }
        writeExec(e);
    }

    // A procedure call is a step of its own; the executor binds its arguments.
    void writeExec(const ExecNode& e) {
        startStep();
        cur.kind = Step::Kind::Exec;
        cur.proc = e.proc;
        cur.args = e.args;
        finishStep();
    }

    // Examples: "decimal(12, 2)" gives the name "decimal(12,2)" with lengths "12,2", and
    // "varchar(max)" gives "varchar(max)" with lengths "max". The length digits are inlined, so
    // they become part of the template's key.
    QString typeName(QString* lengthOut = nullptr) {
        const Token& k = tok();
        if (k.kind != TokKind::Word && k.kind != TokKind::Quoted) syntaxError();
        QString name = k.text;
        ++p;
        if (acceptOp("(")) {
            QStringList args;
            do {
                if (acceptWord("MAX")) {
                    args << QStringLiteral("max");
                } else {
                    args << inlineInteger("type length");
                }
            } while (acceptOp(","));
            expectOp(")");
            if (lengthOut) *lengthOut = args.join(u',');
            name += QLatin1Char('(') + args.join(u',') + QLatin1Char(')');
        }
        return name;
    }

    // DECLARE @name type, ...: each variable with its type as written.
    struct DeclareNode {
        QVector<QPair<QString, QString>> vars;
    };

    // Every name is recorded lower-cased, so later references are checked without regard to case.
    // Declaring a name a second time fails, even when the earlier declaration was in another
    // statement of the same batch. Initial values, table variables and cursors are refused.
    void declareStatement() {
        DeclareNode d;
        ++p;  // DECLARE
        do {
            const Token& v = tok();
            if (v.kind != TokKind::Var) unsupported(QStringLiteral("DECLARE of a cursor"));
            if (declared.contains(v.text.toLower()))
                throw TranslateError(QStringLiteral("the variable %1 is declared twice").arg(v.text));
            ++p;
            acceptWord("AS");
            if (atWord("TABLE")) unsupported(QStringLiteral("table variable"));
            if (atWord("CURSOR")) unsupported(QStringLiteral("DECLARE of a cursor"));
            const QString type = typeName();
            if (atOp("=")) unsupported(QStringLiteral("DECLARE with an initial value"));
            declared.insert(v.text.toLower());
            d.vars.append({v.text, type});
        } while (acceptOp(","));
        writeDeclare(d);
    }

    // One step per variable.
    void writeDeclare(const DeclareNode& d) {
        // The variables of one DECLARE become separate steps, in the order they were written.
        for (const auto& v : d.vars) {
            startStep();
            cur.kind = Step::Kind::Declare;
            cur.var = v.first;
            cur.varType = v.second;
            finishStep();
        }
    }

    // DROP TABLE [IF EXISTS] #name, ...
    struct DropNode {
        bool ifExists = false;
        QStringList tables;
    };

    // Only #tables can be dropped. IF EXISTS is carried over to every table in the list.
    void dropStatement() {
        DropNode d;
        ++p;  // DROP
        if (!acceptWord("TABLE")) unsupported(QStringLiteral("DROP ") + tok().text.toUpper());
        if (atWord("IF") && atWord("EXISTS", 1)) {
            p += 2;
            d.ifExists = true;
        }
        do {
            const QString name = tableOf(dottedName());
            if (!name.startsWith(u'#')) unsupported(QStringLiteral("DROP TABLE of a permanent table"));
            d.tables << name;
        } while (acceptOp(","));
        writeDrop(d);
    }

    // One step per table; the table's column types are forgotten with it.
    void writeDrop(const DropNode& d) {
        // The column types are forgotten at translation time, so statements after the drop in the
        // same batch no longer type columns from that table.
        for (const QString& name : d.tables) {
            startStep();
            cur.sql = w.dropTemporaryTable(name, d.ifExists);
            cur.tableChange = Step::TableChange::Dropped;
            cur.table = name;
            tmpColumns.remove(name.toLower());
            finishStep();
        }
    }

    // CREATE TABLE #name (column type [NULL | NOT NULL], ...): a temporary table of declared types.
    struct CreateNode {
        QString table;
        QVector<TableColumn> columns;
    };

    // Each column needs a plain-word type that columnTypeOf recognises, and a name unique without
    // regard to case. The only option allowed after the type is NULL or NOT NULL. Table
    // constraints and any other option are refused by name.
    void createStatement() {
        CreateNode c;
        ++p;  // CREATE
        if (!acceptWord("TABLE")) unsupported(QStringLiteral("CREATE ") + tok().text.toUpper());
        c.table = tableOf(dottedName());
        if (!c.table.startsWith(u'#')) unsupported(QStringLiteral("CREATE TABLE of a permanent table"));
        expectOp("(");
        QSet<QString> names;  // lower-cased
        do {
            if (atWord("CONSTRAINT") || atWord("PRIMARY") || atWord("UNIQUE") || atWord("CHECK") || atWord("FOREIGN"))
                unsupported(QStringLiteral("table constraint in CREATE TABLE"));
            TableColumn col;
            col.name = namePart();
            // a type is a plain word: its text is written into the statement
            if (tok().kind != TokKind::Word) syntaxError();
            col.declared = typeName();
            const ColumnType type = columnTypeOf(col.declared);
            if (type.kind == ColumnType::Kind::Unknown)
                unsupported(QStringLiteral("column type %1 in CREATE TABLE").arg(col.declared));
            if (names.contains(col.name.toLower()))
                throw TranslateError(QStringLiteral("Column names in each table must be unique. Column name '%1' in table "
                                                    "'%2' is specified more than once.").arg(col.name, c.table));
            names.insert(col.name.toLower());
            col.text = type.kind == ColumnType::Kind::Text;
            if (acceptWord("NOT")) {
                expectWord("NULL");
                col.notNull = true;
            } else {
                acceptWord("NULL");
            }
            // Only a comma or the closing parenthesis may follow a column, so DEFAULT, IDENTITY, a
            // collation or an inline constraint all fail here.
            if (!atOp(",") && !atOp(")"))
                unsupported(QStringLiteral("column option %1 in CREATE TABLE").arg(tok().text.toUpper()));
            c.columns.append(col);
        } while (acceptOp(","));
        expectOp(")");
        writeCreate(c);
    }

    // The step makes the table; its columns keep their declared types for the statements after it.
    void writeCreate(const CreateNode& c) {
        // Replaces any earlier entry for the table name, so the declared types count from this
        // statement on.
        startStep();
        ColumnList types;
        for (const TableColumn& col : c.columns) {
            types.append(col.name, fromColumnType(columnTypeOf(col.declared)));
            cur.tableColumns.append({col.name, col.declared});
        }
        cur.sql = w.createTemporaryTable(c.table, c.columns);
        cur.tableChange = Step::TableChange::Made;
        cur.table = c.table;
        tmpColumns[c.table.toLower()] = types;
        finishStep();
    }

    // SET NOCOUNT ON | OFF: the one option the dialect's statements set.
    struct SetNode {
        QString option;  // upper-cased
        bool on = false;
    };

    // Only NOCOUNT is accepted, followed by ON or OFF. It is read and checked but produces no
    // step.
    void setStatement() {
        SetNode s;
        ++p;  // SET
        if (!atWord("NOCOUNT")) unsupported(QStringLiteral("SET ") + tok().text.toUpper());
        s.option = tok().text.toUpper();
        ++p;
        if (acceptWord("ON")) {
            s.on = true;
        } else if (!acceptWord("OFF")) {
            syntaxError();
        }
        writeSet(s);
    }

    // Row counts are not reported anyway: the option makes no step.
    void writeSet(const SetNode&) {}

    // ---- queries ----
    // A query is read into nodes first (readQuery: the select list, the sources and joins, the
    // clauses, each expression parsed and typed), then written through the writer (writeQuery),
    // which numbers the parameters in the order they stand in the statement.

    // A query read and written. TOP n becomes the writer's row limit at the end of its select.
    QString query(QString* into, QVector<Ty>* typesOut = nullptr, QVector<QPair<QString, Typed>>* columnsOut = nullptr) {
        // Reads the whole query into nodes and then writes it, so the parameters of its literals
        // are numbered only while writing, in statement order.
        const std::shared_ptr<QueryNode> q = readQuery(into);
        if (typesOut) *typesOut = q->cores.first().types;
        if (columnsOut) *columnsOut = q->cores.first().columns;
        return writeQuery(*q);
    }

    // The depth of the query being read: a query inside it is one deeper.
    struct Nesting {
        int& n;
        explicit Nesting(int& v) : n(v) { ++n; }
        ~Nesting() { --n; }
    };

    // ---- queries: reading ----
    std::shared_ptr<QueryNode> readQuery(QString* into) {
        // queryDepth is raised here while reading and again in writeQuery while writing, so a
        // statement's top-level select list is read and written at depth 1. The compound operators
        // are UNION [ALL], EXCEPT and INTERSECT. A member in parentheses is refused. ORDER BY
        // belongs to the whole compound, and OFFSET, FOR and OPTION are refused.
        DepthGuard guard(*this);
        Nesting nesting(queryDepth);
        auto q = std::make_shared<QueryNode>();
        q->cores << readCore(into);
        for (;;) {
            QString op;
            if (acceptWord("UNION")) {
                op = acceptWord("ALL") ? QStringLiteral("UNION ALL") : QStringLiteral("UNION");
            } else if (acceptWord("EXCEPT")) {
                op = QStringLiteral("EXCEPT");
            } else if (acceptWord("INTERSECT")) {
                op = QStringLiteral("INTERSECT");
            } else {
                break;
            }
            if (atOp("(")) unsupported(QStringLiteral("parenthesised query in a UNION"));
            q->ops << op;
            q->cores << readCore(nullptr);
        }
        if (atWord("ORDER") && atWord("BY", 1)) {
            p += 2;
            q->ordered = true;
            do {
                OrderItemNode item = readPositionOrExpr();
                if (acceptWord("DESC")) item.desc = true;
                else acceptWord("ASC");
                q->order << item;
            } while (acceptOp(","));
            if (atWord("OFFSET")) unsupported(QStringLiteral("ORDER BY ... OFFSET"));
        }
        if (atWord("FOR")) unsupported(QStringLiteral("FOR ") + tok(1).text.toUpper());
        if (atWord("OPTION")) unsupported(QStringLiteral("OPTION"));
        return q;
    }

    // An ORDER BY / GROUP BY item: a bare whole number is a column position and stays as written.
    OrderItemNode readPositionOrExpr() {
        // A bare whole number counts as a column position only when a comma, ";", ")", the end of
        // the batch or a reserved word (such as DESC) follows it. "ORDER BY 2 DESC" is a position;
        // "ORDER BY 2 + 1" is an expression. A position's digits are inlined into the SQL.
        OrderItemNode item;
        const Token& k = tok();
        if (k.kind == TokKind::Number && !k.text.contains(u'.') && !k.text.contains(u'e') && !k.text.contains(u'E')) {
            const Token& n = tok(1);
            const bool alone = n.kind == TokKind::End || n.isOp(",") || n.isOp(";") || n.isOp(")") ||
                               (n.kind == TokKind::Word && reserved(n));
            if (alone) {
                item.position = p;
                inlineNumber(p++);
                return item;
            }
        }
        item.expr = readExpr();
        return item;
    }

    // The order of reading is DISTINCT or ALL, TOP, a read-ahead of FROM, the select list, INTO,
    // FROM, WHERE, GROUP BY and HAVING. The scope pops when this returns, so an ORDER BY read
    // afterwards by readQuery types its columns only from the enclosing queries.
    CoreNode readCore(QString* into) {
        CoreNode c;
        Scope scope(*this);
        expectWord("SELECT");
        if (acceptWord("DISTINCT")) c.distinct = true;
        else acceptWord("ALL");
        if (acceptWord("TOP")) {
            // TOP takes a whole number with or without parentheses. PERCENT and WITH TIES are
            // refused.
            const bool parens = acceptOp("(");
            c.limit = inlineInteger("TOP");
            if (parens) expectOp(")");
            if (atWord("PERCENT")) unsupported(QStringLiteral("TOP ... PERCENT"));
            if (atWord("WITH") && atWord("TIES", 1)) unsupported(QStringLiteral("TOP ... WITH TIES"));
        }
        // Run before the select list so that its columns and stars already find their tables.
        collectSources();
        do {
            c.items << readItem(c);
        } while (acceptOp(","));
        if (acceptWord("INTO")) {
            // Only the statement's own top-level select receives an INTO pointer. INTO in a
            // subquery, a derived table or a later member of a UNION is refused, and the target
            // must be a #table.
            if (!into) unsupported(QStringLiteral("SELECT INTO inside a subquery or a union"));
            const QString name = tableOf(dottedName());
            if (!name.startsWith(u'#')) unsupported(QStringLiteral("SELECT INTO a permanent table"));
            *into = name;
        }
        if (acceptWord("FROM")) {
            c.hasFrom = true;
            c.from = readFrom();
        }
        if (acceptWord("WHERE")) c.where = readExpr();
        if (atWord("GROUP") && atWord("BY", 1)) {
            p += 2;
            if (atWord("ALL")) unsupported(QStringLiteral("GROUP BY ALL"));
            c.grouped = true;
            do {
                c.group << readPositionOrExpr();
            } while (acceptOp(","));
            if (atWord("WITH")) unsupported(QStringLiteral("GROUP BY ... WITH ") + tok(1).text.toUpper());
        }
        if (acceptWord("HAVING")) c.having = readExpr();
        return c;
    }

    // Examples: "t.*" and "a.b.*" are true. "db..t.*" is also true, because the extra dots are
    // skipped. "t.col" is false. Anything that does not begin with a word or a quoted name is
    // false.
    bool qualifiedStarAhead() const {
        int k = 0;
        for (;;) {
            const Token& n = tok(k);
            if (!(n.kind == TokKind::Word || n.kind == TokKind::Quoted)) return false;
            if (!tok(k + 1).isOp(".")) return false;
            int j = k + 2;
            while (tok(j).isOp(".")) ++j;  // db..t.*
            if (tok(j).isOp("*")) return true;
            k = j;
        }
    }

    // A string alias is written into the text: the template then serves only that alias.
    QString stringAlias() {
        // The string's text becomes the column name in the SQL, so its token is inlined to keep
        // batches with different string aliases apart.
        out.inlinedTokens.append(p);
        return t[p++].text;
    }

    // Accepts "AS name", "AS 'name'", a bare non-reserved word or a string. It returns empty when
    // none of these follows.
    QString aliasAfter() {
        if (acceptWord("AS")) {
            if (tok().kind == TokKind::String) return stringAlias();
            if (!aliasAble(tok())) syntaxError();
            return t[p++].text;
        }
        if (tok().kind == TokKind::String) return stringAlias();
        if (aliasAble(tok())) return t[p++].text;
        return QString();
    }

    // The columns `*` stands for in a table the select reads, in order, as far as they are known:
    // a table of the schema its declared columns, a derived table or a #table the columns of the
    // select that made it.
    void starColumns(const Source& s, CoreNode& c) const {
        // The columns come from the source's own list for a derived table, from tmpColumns for a
        // #table, and from the table-columns oracle for a schema table. An unknown table adds
        // nothing.
        QVector<QPair<QString, Typed>> columns;
        if (s.table.isEmpty()) {
            columns = s.columns.items();
        } else if (s.table.startsWith(u'#')) {
            const auto it = tmpColumns.constFind(s.table.toLower());
            if (it != tmpColumns.constEnd()) columns = it->items();
        } else if (tableColumns) {
            for (const auto& col : tableColumns(s.table)) columns.append({col.first, fromColumnType(columnTypeOf(col.second))});
        }
        for (const auto& col : columns) {
            c.types << col.second.ty;
            c.columns.append(col);
        }
    }

    // The forms are "*", "qualifier.*", "name = expr" and "expr [alias]". A star expands the
    // columns of every source in the current level, including those read ahead by collectSources.
    // A qualified star expands only the first source whose name matches, without regard to case.
    // Variables are refused.
    ItemNode readItem(CoreNode& c) {
        ItemNode item;
        if (acceptOp("*")) {
            item.kind = ItemNode::Kind::Star;
            if (!scopes.isEmpty())
                for (const Source& s : scopes.last()) starColumns(s, c);
            return item;
        }
        if (qualifiedStarAhead()) {
            QStringList parts{namePart()};
            while (acceptOp(".")) {
                if (atOp("*")) break;
                if (atOp(".")) {
                    parts << QString();
                    continue;
                }
                parts << namePart();
            }
            expectOp("*");
            item.kind = ItemNode::Kind::TableStar;
            // The qualifier goes through tableOf, so "dbo.t.*" is reduced to t before the lookup
            // by source name.
            item.qualifier = tableOf(parts);
            if (!scopes.isEmpty()) {
                for (const Source& s : scopes.last()) {
                    if (s.name.compare(item.qualifier, Qt::CaseInsensitive) != 0) continue;
                    starColumns(s, c);
                    break;
                }
            }
            return item;
        }
        const Token& k = tok();
        if (k.kind == TokKind::Var) {
            if (atOp("=", 1)) unsupported(QStringLiteral("assignment to a variable in SELECT"));
            unsupported(QStringLiteral("variable in a query"));
        }
        if ((aliasAble(k) || k.kind == TokKind::String) && atOp("=", 1)) {
            item.name = k.kind == TokKind::String ? stringAlias() : t[p++].text;
            item.aliased = true;
            ++p;  // =
            item.expr = readExpr();
        } else {
            item.expr = readExpr();
            item.name = aliasAfter();
            item.aliased = !item.name.isEmpty();
            // A column is named as the statement writes it ("A.PK_CORP" answers "PK_CORP"), not as
            // the table declares it; an expression without an alias has no name, as the dialect
            // answers it (SQLite would name it after its own text).
            if (!item.aliased && item.expr->kind == Node::Kind::Column) item.name = item.expr->parts.last();
            item.nameAlways = queryDepth == 1;
        }
        // Each item adds exactly one name and type. Only stars can add several entries, or none.
        c.types << item.expr->type.ty;
        c.columns.append({item.name, item.expr->type});
        return item;
    }

    QVector<TableExprNode> readFrom() {
        QVector<TableExprNode> from;
        do {
            from << readTableExpr();
        } while (acceptOp(","));
        return from;
    }

    // Joins are read left to right onto the first source. JOIN, INNER JOIN, LEFT/RIGHT/FULL
    // [OUTER] JOIN and CROSS JOIN are accepted; only CROSS JOIN takes no ON. APPLY is refused.
    TableExprNode readTableExpr() {
        DepthGuard guard(*this);
        TableExprNode s;
        s.first = readSource();
        for (;;) {
            JoinNode join;
            if (atWord("JOIN")) {
                p += 1;
                join.word = QStringLiteral(" JOIN ");
            } else if (atWord("INNER") && atWord("JOIN", 1)) {
                p += 2;
                join.word = QStringLiteral(" INNER JOIN ");
            } else if ((atWord("LEFT") || atWord("RIGHT") || atWord("FULL")) &&
                       (atWord("JOIN", 1) || (atWord("OUTER", 1) && atWord("JOIN", 2)))) {
                // The word as written is upper-cased and OUTER is dropped. "left outer join"
                // becomes " LEFT JOIN " and consumes three tokens.
                join.word = QLatin1Char(' ') + tok().text.toUpper() + QStringLiteral(" JOIN ");
                p += atWord("OUTER", 1) ? 3 : 2;
            } else if (atWord("CROSS") && atWord("JOIN", 1)) {
                p += 2;
                join.word = QStringLiteral(" CROSS JOIN ");
                join.right = readSource();
                s.joins << join;
                continue;
            } else if ((atWord("CROSS") || atWord("OUTER")) && atWord("APPLY", 1)) {
                unsupported(tok().text.toUpper() + QStringLiteral(" APPLY"));
            } else {
                break;
            }
            join.right = readSource();
            expectWord("ON");
            join.on = readExpr();
            s.joins << join;
        }
        return s;
    }

    // Accepts "WITH (NOLOCK)" or "(NOLOCK)", and READUNCOMMITTED in the same places. These hints
    // are read and left out of the SQL; any other hint is refused by name.
    void tableHints() {
        auto hintList = [this] {
            expectOp("(");
            do {
                const Token& h = tok();
                if (!(h.isWord("NOLOCK") || h.isWord("READUNCOMMITTED")))
                    unsupported(QStringLiteral("table hint ") + h.text.toUpper());
                ++p;
            } while (acceptOp(","));
            expectOp(")");
        };
        if (atWord("WITH") && atOp("(", 1)) {
            ++p;
            hintList();
        } else if (atOp("(") && tok(1).kind == TokKind::Word && !atWord("SELECT", 1)) {
            hintList();
        }
    }

    // A "(" followed by SELECT starts a derived table; any other "(" starts joined sources in
    // parentheses. A derived table without an alias adds no source, so its columns cannot be found
    // by name. After a table name, "(" is allowed only as a hint list, otherwise it is refused as
    // a table-valued function.
    SourceNode readSource() {
        SourceNode s;
        if (acceptOp("(")) {
            if (atWord("SELECT")) {
                s.kind = SourceNode::Kind::Derived;
                s.query = readQuery(nullptr);
                expectOp(")");
                if (acceptWord("AS") || aliasAble(tok())) {
                    Source derived;
                    derived.name = namePart();
                    for (const auto& c : s.query->cores.first().columns)
                        if (!c.first.isEmpty()) derived.columns.append(c.first, c.second);
                    addSource(derived);
                    s.alias = derived.name;
                    if (atOp("(")) unsupported(QStringLiteral("column names after a derived table's alias"));
                }
                return s;
            }
            s.kind = SourceNode::Kind::Nested;
            s.nested = std::make_shared<TableExprNode>(readTableExpr());
            expectOp(")");
            return s;
        }
        const QStringList parts = dottedName();
        if (atOp("(") && !(atWord("NOLOCK", 1) || atWord("READUNCOMMITTED", 1)))
            unsupported(QStringLiteral("table-valued function %1").arg(parts.join(u'.')));
        s.name = tableOf(parts);
        const QString lower = s.name.toLower();
        s.catalogue = lower == QLatin1String("syscolumns") || lower == QLatin1String("sysobjects");
        // Hints are read both before and after the alias, so both "t WITH (NOLOCK) AS x" and "t x
        // (NOLOCK)" are accepted.
        tableHints();
        if (acceptWord("AS")) {
            s.alias = namePart();
        } else if (aliasAble(tok())) {
            s.alias = namePart();
        }
        tableHints();
        // The source is known by its alias if it has one, otherwise by its table name. This is the
        // name qualified columns must use.
        addSource(Source{s.alias.isEmpty() ? s.name : s.alias, s.name, {}});
        return s;
    }

    // ---- queries: writing ----
    QString writeQuery(const QueryNode& q) {
        // For a single select, ORDER BY comes first and TOP then limits the whole result: with the
        // SQLite writer, "SELECT TOP 5 a FROM t ORDER BY a" becomes "SELECT a FROM t ORDER BY a
        // LIMIT 5". In a compound, each member's TOP limits only that member, and ORDER BY follows
        // the last member.
        DepthGuard guard(*this);
        Nesting nesting(queryDepth);
        QStringList cores;
        for (const CoreNode& c : q.cores) cores << writeCore(c);
        QString order;
        if (q.ordered) {
            QStringList items;
            for (const OrderItemNode& item : q.order)
                items << writePositionOrExpr(item) + (item.desc ? QStringLiteral(" DESC") : QString());
            order = QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
        }
        if (q.cores.size() == 1) {
            QString sql = cores.first() + order;
            if (!q.cores.first().limit.isEmpty()) sql = w.limited(sql, q.cores.first().limit);
            return sql;
        }
        auto member = [&](int i) {
            const QString& limit = q.cores[i].limit;
            return limit.isEmpty() ? cores[i] : w.limitedMember(cores[i], limit);
        };
        QString sql = member(0);
        for (int i = 1; i < q.cores.size(); ++i) sql += QLatin1Char(' ') + q.ops[i - 1] + QLatin1Char(' ') + member(i);
        return sql + order;
    }

    QString writePositionOrExpr(const OrderItemNode& item) {
        // A position is written from its token's text, which readPositionOrExpr already recorded
        // as inlined.
        return item.position >= 0 ? t[item.position].text : emit(*item.expr).sql;
    }

    // Clauses are written in the order they were read (list, FROM, WHERE, GROUP BY, HAVING), so
    // placeholders are numbered in statement order. INTO is never written here; selectStatement
    // turns it into a CREATE TEMP TABLE ... AS.
    QString writeCore(const CoreNode& c) {
        QString sql = QStringLiteral("SELECT");
        if (c.distinct) sql += QStringLiteral(" DISTINCT");
        QStringList items;
        for (const ItemNode& item : c.items) items << writeItem(item);
        sql += QLatin1Char(' ') + items.join(QStringLiteral(", "));
        if (c.hasFrom) {
            QStringList parts;
            for (const TableExprNode& s : c.from) parts << writeTableExpr(s);
            sql += QStringLiteral(" FROM ") + parts.join(QStringLiteral(", "));
        }
        if (c.where) sql += QStringLiteral(" WHERE ") + emit(*c.where).sql;
        if (c.grouped) {
            QStringList g;
            for (const OrderItemNode& item : c.group) g << writePositionOrExpr(item);
            sql += QStringLiteral(" GROUP BY ") + g.join(QStringLiteral(", "));
        }
        if (c.having) sql += QStringLiteral(" HAVING ") + emit(*c.having).sql;
        return sql;
    }

    // An alias is written when the statement gave one, or when the item is a column of the
    // statement's answer (nameAlways). For example, an unaliased "A.PK_CORP" at the top level is
    // written "A.PK_CORP AS PK_CORP", so it answers under the name as written.
    QString writeItem(const ItemNode& item) {
        switch (item.kind) {
        case ItemNode::Kind::Star: return QStringLiteral("*");
        case ItemNode::Kind::TableStar: return w.identifier(item.qualifier) + QStringLiteral(".*");
        case ItemNode::Kind::Expr: break;
        }
        const Ex e = emit(*item.expr);
        if (!item.aliased && !item.nameAlways) return e.sql;
        return e.sql + QStringLiteral(" AS ") + w.identifier(item.name);
    }

    QString writeTableExpr(const TableExprNode& s) {
        DepthGuard guard(*this);
        QString sql = writeSource(s.first);
        for (const JoinNode& join : s.joins) {
            sql += join.word + writeSource(join.right);
            if (join.on) sql += QStringLiteral(" ON ") + emit(*join.on).sql;
        }
        return sql;
    }

    // A catalogue table is replaced by the writer's view and always gets an alias. With no alias
    // written, it is aliased by its own name, so qualified references such as "sysobjects.name"
    // still resolve against the view.
    QString writeSource(const SourceNode& s) {
        switch (s.kind) {
        case SourceNode::Kind::Derived: {
            QString sql = QLatin1Char('(') + writeQuery(*s.query) + QLatin1Char(')');
            if (!s.alias.isEmpty()) sql += QStringLiteral(" AS ") + w.identifier(s.alias);
            return sql;
        }
        case SourceNode::Kind::Nested: return QLatin1Char('(') + writeTableExpr(*s.nested) + QLatin1Char(')');
        case SourceNode::Kind::Table: break;
        }
        QString sql = s.catalogue ? w.catalogueView(s.name.toLower()) : w.identifier(s.name);
        if (!s.alias.isEmpty()) sql += QStringLiteral(" AS ") + w.identifier(s.alias);
        else if (s.catalogue) sql += QStringLiteral(" AS ") + w.identifier(s.name);
        return sql;
    }

    // ---- expressions: reading ----
    // An expression is read into its tree (parse*) and typed (typeTree), then written (emit). A
    // query inside it is read into its nodes where it stands, and written where it stands, so
    // parameters are numbered in the order of the statement.
    NodePtr readExpr() {
        // Typing runs right after parsing, so every node carries its type before any writer reads
        // it.
        const NodePtr n = parseOr();
        typeTree(*n);
        return n;
    }
    Ex expr() { return emit(*readExpr()); }

    // Both helpers return a fresh node. The second one also makes the given child the node's first
    // item.
    static std::shared_ptr<Node> node(Node::Kind kind) {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        return n;
    }
    static std::shared_ptr<Node> node(Node::Kind kind, NodePtr child) {
        auto n = node(kind);
        n->items << std::move(child);
        return n;
    }

    // Items joined by the operators of one level, left to right; one item stands alone.
    template <typename Item, typename Op>
    NodePtr chain(Node::Level level, Item item, Op nextOp) {
        // A single item is returned as it is, with no chain node around it. "a + b - c" becomes
        // one Add chain with items [a, b, c] and ops ["+", "-"].
        NodePtr first = item();
        QString op = nextOp();
        if (op.isEmpty()) return first;
        auto n = node(Node::Kind::Chain, first);
        n->level = level;
        do {
            n->ops << op;
            n->items << item();
        } while (!(op = nextOp()).isEmpty());
        return n;
    }

    // Levels from loosest to tightest: OR, AND, NOT, predicates, additive, multiplicative, unary
    // and primary. Each parser reads the next tighter one for its operands.
    NodePtr parseOr() {
        DepthGuard guard(*this);
        return chain(Node::Level::Or, [this] { return parseAnd(); },
                     [this] { return acceptWord("OR") ? QStringLiteral("OR") : QString(); });
    }

    NodePtr parseAnd() {
        return chain(Node::Level::And, [this] { return parseNot(); },
                     [this] { return acceptWord("AND") ? QStringLiteral("AND") : QString(); });
    }

    // Repeated NOTs nest one node each, and each level counts against the depth guard.
    NodePtr parseNot() {
        if (acceptWord("NOT")) {
            DepthGuard guard(*this);
            return node(Node::Kind::Not, parseNot());
        }
        return parsePredicate();
    }

    // At most one predicate follows its left operand. An operator token that is not a comparison
    // (such as "," or ")") returns the operand untouched for the caller. !< and !> are accepted
    // and rewritten when written. ANY, ALL and SOME after a comparison are refused.
    NodePtr parsePredicate() {
        NodePtr l = parseAdditive();
        const Token& k = tok();
        if (k.kind == TokKind::Op) {
            static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
            for (const char* op : ops) {
                if (k.isOp(op)) {
                    ++p;
                    if (atWord("ANY") || atWord("ALL") || atWord("SOME"))
                        unsupported(tok().text.toUpper() + QStringLiteral(" (subquery comparison)"));
                    auto n = node(Node::Kind::Compare, l);
                    n->op = QString::fromLatin1(op);
                    n->items << parseAdditive();
                    return n;
                }
            }
            return l;
        }
        if (acceptWord("IS")) {
            auto n = node(Node::Kind::IsNull, l);
            n->negated = acceptWord("NOT");
            expectWord("NULL");
            return n;
        }
        bool negated = false;
        // NOT counts as part of the predicate only when IN, LIKE or BETWEEN follows it directly. A
        // NOT with nothing after it to negate ends in a syntax error.
        if (atWord("NOT") && (atWord("IN", 1) || atWord("LIKE", 1) || atWord("BETWEEN", 1))) {
            ++p;
            negated = true;
        }
        if (acceptWord("IN")) {
            expectOp("(");
            if (atWord("SELECT")) {
                auto n = node(Node::Kind::InQuery, l);
                n->negated = negated;
                n->query = readQuery(nullptr);
                expectOp(")");
                return n;
            }
            auto n = node(Node::Kind::InList, l);
            n->negated = negated;
            do {
                // List items are full expressions, so "x IN (a OR b, 2)" is accepted. A list is
                // never empty, because at least one item is read.
                n->items << parseOr();
            } while (acceptOp(","));
            expectOp(")");
            return n;
        }
        if (acceptWord("LIKE")) {
            auto n = node(Node::Kind::Like, l);
            n->negated = negated;
            n->items << parseAdditive();
            if (acceptWord("ESCAPE")) n->items << parseAdditive();
            return n;
        }
        if (acceptWord("BETWEEN")) {
            auto n = node(Node::Kind::Between, l);
            n->negated = negated;
            n->items << parseAdditive();
            // This AND belongs to BETWEEN. The bounds are read as additive expressions, so "x
            // BETWEEN 1 AND 2 AND y" is a BETWEEN followed by an AND chain.
            expectWord("AND");
            n->items << parseAdditive();
            return n;
        }
        if (negated) syntaxError();
        return l;
    }

    NodePtr parseAdditive() {
        return chain(Node::Level::Add, [this] { return parseMultiplicative(); }, [this]() -> QString {
            // & and | are read at the level of + and -, so they share one chain. How they bind in
            // SQLite is handled by brackets when writing. ^ is refused.
            if (atOp("+") || atOp("-") || atOp("&") || atOp("|")) return t[p++].text;
            if (atOp("^")) unsupported(QStringLiteral("bitwise exclusive or (^)"));
            return QString();
        });
    }

    NodePtr parseMultiplicative() {
        return chain(Node::Level::Mul, [this] { return parseUnary(); }, [this]() -> QString {
            if (atOp("*") || atOp("/") || atOp("%")) return t[p++].text;
            return QString();
        });
    }

    // A unary plus is dropped. Minus and ~ each wrap their operand in a node, and every level
    // counts against the depth guard.
    NodePtr parseUnary() {
        if (acceptOp("-")) {
            DepthGuard guard(*this);
            return node(Node::Kind::Negate, parseUnary());
        }
        if (acceptOp("+")) {
            DepthGuard guard(*this);
            return parseUnary();
        }
        if (acceptOp("~")) {
            DepthGuard guard(*this);
            return node(Node::Kind::BitNot, parseUnary());
        }
        return parsePrimary();
    }

    NodePtr parsePrimary() {
        const Token& k = tok();
        switch (k.kind) {
        case TokKind::Number:
        case TokKind::String: {
            // Only the token index is kept. The value is bound as a parameter when the node is
            // written, so templates differ only by the shape of their literals.
            auto n = node(Node::Kind::Literal);
            n->token = p++;
            return n;
        }
        case TokKind::Var:
            // unsupported never returns, so control never falls through into the next case.
            unsupported(QStringLiteral("variable %1 in a statement").arg(k.text));
        case TokKind::Op:
            if (acceptOp("(")) {
                if (atWord("SELECT")) {
                    auto n = node(Node::Kind::Subquery);
                    n->query = readQuery(nullptr);
                    expectOp(")");
                    return n;
                }
                auto n = node(Node::Kind::Paren, parseOr());
                expectOp(")");
                return n;
            }
            syntaxError();
        case TokKind::End:
            syntaxError();
        case TokKind::Word:
        case TokKind::Quoted:
            break;
        }
        if (k.kind == TokKind::Word) {
            if (acceptWord("NULL")) return node(Node::Kind::Null);
            if (atWord("CASE")) return parseCase();
            if (atWord("CAST")) return parseCast();
            if (atWord("CONVERT")) return parseConvert();
            if (acceptWord("EXISTS")) {
                expectOp("(");
                if (!atWord("SELECT")) syntaxError();
                auto n = node(Node::Kind::Exists);
                n->query = readQuery(nullptr);
                expectOp(")");
                return n;
            }
            if (acceptWord("CURRENT_TIMESTAMP")) return node(Node::Kind::Now);
            // A word followed by "(" is a function call. A reserved word without "(" cannot be a
            // column. A quoted name followed by "(" is refused as a function.
            if (atOp("(", 1)) return parseCall();
            if (reserved(k)) syntaxError();
        } else if (atOp("(", 1)) {
            unsupported(QStringLiteral("function %1").arg(k.text));
        }
        // A column: [table.]column, with database and schema prefixes dropped; typed by the
        // table it names as the query reads it here.
        QStringList parts = dottedName();
        for (const QString& part : parts)
            if (part.isEmpty() && parts.size() <= 2) syntaxError();
        if (parts.last().isEmpty()) syntaxError();
        while (parts.size() > 2) parts.removeFirst();
        if (parts.first().isEmpty()) syntaxError();
        auto n = node(Node::Kind::Column);
        // The type is taken from the scopes as they stand at this point of reading. collated is
        // true unless the column belongs to a derived table or a #table.
        n->type = typeOfColumn(parts);
        n->collated = !inTableOfItsOwn(parts);
        n->parts = std::move(parts);
        return n;
    }

    // An empty argument list "()" is accepted. Each argument is a full expression.
    QVector<NodePtr> parseArguments() {
        QVector<NodePtr> args;
        if (acceptOp(")")) return args;
        do {
            args << parseOr();
        } while (acceptOp(","));
        expectOp(")");
        return args;
    }

    QString datePartArg() {
        const Token& k = tok();
        // Only a plain word is accepted. "dd" becomes "'day'". The quoted text always comes from
        // the fixed table of canonical parts, never from the statement.
        const QString part = k.kind == TokKind::Word ? datePart(k.text) : QString();
        if (part.isEmpty()) unsupported(QStringLiteral("date part %1").arg(k.text));
        ++p;
        expectOp(",");
        return QLatin1Char('\'') + part + QLatin1Char('\'');  // one of the fixed names above
    }

    // p moves past the name and "(". Aggregates take one argument (or count(*)) with optional
    // DISTINCT or ALL, and OVER is refused. The date functions take the part first. isnull needs
    // two arguments and coalesce at least two, with no upper limit. Every other function needs a
    // row in the rule table, whose bounds are checked.
    NodePtr parseCall() {
        auto n = node(Node::Kind::Call);
        n->name = tok().text.toLower();
        n->written = tok().text;
        p += 2;  // name (
        const QString& name = n->name;
        auto count = [&](int lo, int hi) {
            if (n->items.size() < lo || n->items.size() > hi)
                throw TranslateError(QStringLiteral("wrong number of arguments to %1()").arg(n->written));
        };
        auto noOver = [this] {
            if (atWord("OVER")) unsupported(QStringLiteral("window function (OVER)"));
        };
        if (name == QLatin1String("count") || name == QLatin1String("sum") || name == QLatin1String("avg") ||
            name == QLatin1String("max") || name == QLatin1String("min")) {
            if (name == QLatin1String("count") && acceptOp("*")) {
                expectOp(")");
                n->star = true;
                noOver();
                return n;
            }
            n->distinct = acceptWord("DISTINCT");
            if (!n->distinct) acceptWord("ALL");
            n->items << parseOr();
            expectOp(")");
            noOver();
            return n;
        }
        if (name == QLatin1String("datediff") || name == QLatin1String("dateadd") || name == QLatin1String("datepart")) {
            n->part = datePartArg();
            n->items = parseArguments();
            if (name == QLatin1String("datepart")) count(1, 1);
            else count(2, 2);
            return n;
        }
        n->items = parseArguments();
        if (name == QLatin1String("isnull")) {
            count(2, 2);
        } else if (name == QLatin1String("coalesce")) {
            // Fewer than two arguments are reported through count's message; coalesce has no upper
            // limit.
            if (n->items.size() < 2) count(2, 2);
        } else if (const FunctionRule* rule = functionRule(name)) {
            count(rule->minArgs, rule->maxArgs);
        } else {
            unsupported(QStringLiteral("function %1()").arg(n->written));
        }
        return n;
    }

    // The simple form is chosen when WHEN does not follow CASE directly. "CASE x WHEN 1 THEN 'a'
    // ELSE 'b' END" gives items [x, 1, 'a', 'b'] with simple and hasElse set. At least one WHEN is
    // required.
    NodePtr parseCase() {
        DepthGuard guard(*this);
        ++p;  // CASE
        auto n = node(Node::Kind::Case);
        n->simple = !atWord("WHEN");
        if (n->simple) n->items << parseOr();
        bool any = false;
        while (acceptWord("WHEN")) {
            n->items << parseOr();
            expectWord("THEN");
            n->items << parseOr();
            any = true;
        }
        if (!any) syntaxError();
        if (acceptWord("ELSE")) {
            n->items << parseOr();
            n->hasElse = true;
        }
        expectWord("END");
        return n;
    }

    // A conversion the rule table has; any other fails naming its type.
    void checkConversion(const Node& n) const {
        // The base name is the text before any "(", trimmed and lower-cased, so "VARCHAR (10)"
        // finds the varchar rule. A style is allowed only for conversions that are not to a date
        // type.
        const QString base = n.typeName.section(u'(', 0, 0).trimmed().toLower();
        const ConversionRule* rule = conversionRule(base);
        if (!rule) unsupported(QStringLiteral("conversion to %1").arg(n.typeName));
        if ((rule->kind == Conv::DateTime || rule->kind == Conv::Date) && !n.style.isEmpty())
            unsupported(QStringLiteral("CONVERT to %1 with a style").arg(base));
    }

    // CAST(x AS type)
    NodePtr parseCast() {
        DepthGuard guard(*this);
        // Skips the CAST word; the parentheses are checked after it.
        p += 1;
        expectOp("(");
        auto n = node(Node::Kind::Convert, parseOr());
        expectWord("AS");
        n->typeName = typeName(&n->lengths);
        expectOp(")");
        checkConversion(*n);
        return n;
    }

    // CONVERT(type, x [, style])
    NodePtr parseConvert() {
        DepthGuard guard(*this);
        p += 1;
        expectOp("(");
        auto n = node(Node::Kind::Convert);
        // CONVERT names the type first and the value second. The optional style must be an inlined
        // whole number found in knownStyle.
        n->typeName = typeName(&n->lengths);
        expectOp(",");
        n->items << parseOr();
        if (acceptOp(",")) {
            n->style = inlineInteger("CONVERT style");
            if (!knownStyle(n->style.toInt())) unsupported(QStringLiteral("CONVERT style %1").arg(n->style));
        }
        expectOp(")");
        checkConversion(*n);
        return n;
    }

    // ---- expressions: typing ----
    // Stores on every node of a tree the type the dialect's rules give it, children first. The
    // write pass only reads these types; a construct the rules refuse fails here.
    void typeTree(Node& n) {
        // Children are typed first so each parent reads their stored types. A query under a node
        // is not in items: it was typed while it was read, and subqueryType reads its first
        // column.
        for (const NodePtr& c : n.items) typeTree(*c);
        n.type = typeOfNode(n);
    }

    static Typed typed(Ty ty) { return Typed{ty, 0, false}; }

    Typed typeOfNode(Node& n) {
        switch (n.kind) {
        case Node::Kind::Literal: {
            const Token& k = t[n.token];
            return k.kind == TokKind::Number ? literalType(k.text) : typed(Ty::Text);
        }
        case Node::Kind::Null: return typed(Ty::Null);
        case Node::Kind::Now: return typed(Ty::DateTime);
        // A column's type was set when the column was read, so retyping keeps it.
        case Node::Kind::Column: return n.type;  // read with the column, from its table
        case Node::Kind::Chain: return chainType(n);
        case Node::Kind::Not:
        case Node::Kind::BitNot:
        case Node::Kind::Compare:
        case Node::Kind::IsNull:
        case Node::Kind::InQuery:
        case Node::Kind::InList:
        case Node::Kind::Like:
        case Node::Kind::Between:
        // Predicates answer 0 or 1, so they are typed as whole numbers.
        case Node::Kind::Exists: return typed(Ty::Integer);
        case Node::Kind::Negate: {
            const Typed& e = n.items[0]->type;
            // Negating a value that is not numeric is typed as an approximate number.
            return numeric(e.ty) ? e : typed(Ty::Number);
        }
        case Node::Kind::Call: return callType(n);
        case Node::Kind::Case: {
            // the type of the branches together
            int i = n.simple ? 1 : 0;
            const int pairsEnd = int(n.items.size()) - (n.hasElse ? 1 : 0);
            QVector<Typed> results;
            for (; i < pairsEnd; i += 2) results << n.items[i + 1]->type;
            if (n.hasElse) results << n.items.last()->type;
            return merge(results);
        }
        case Node::Kind::Convert: return conversionType(n.typeName, n.lengths, n.style);
        case Node::Kind::Subquery: return subqueryType(*n.query);
        case Node::Kind::Paren: return n.items[0]->type;
        }
        throw TranslateError(QStringLiteral("syntax error"));
    }

    // The type of the value a query inside an expression answers: its first column's.
    static Typed subqueryType(const QueryNode& q) {
        // The first column of the first select decides. A query with no known columns (such as
        // "SELECT *" over an unknown table) is Unknown.
        const auto& columns = q.cores.first().columns;
        return columns.isEmpty() ? Typed{} : columns.first().second;
    }

    // Operators of one level, left to right; `steps` keeps the type of the items so far.
    Typed chainType(Node& n) {
        // steps[0] is the first item's type, and steps[i] is the type of the chain after item i.
        // Example: Integer + Decimal scale 2 (not money) gives steps [Integer, Decimal 2]. The
        // money check fails because the decimal side is not money, and arithmetic keeps scale
        // max(0, 2) = 2.
        n.steps.clear();
        Typed l = n.items[0]->type;
        n.steps << l;
        for (int i = 1; i < n.items.size(); ++i) {
            Typed r = n.items[i]->type;
            const QString& op = n.ops[i - 1];
            switch (n.level) {
            case Node::Level::Or:
            case Node::Level::And: l = typed(Ty::Integer); break;
            case Node::Level::Add:
                if (op == QLatin1String("+")) {
                    l = plusType(l, r);
                } else if (op == QLatin1String("-")) {
                    if (l.ty == Ty::DateTime || r.ty == Ty::DateTime) unsupported(QStringLiteral("date arithmetic with -"));
                    // "-" only subtracts: a text (or a value that may be one) becomes a number or fails
                    if (l.ty == Ty::Text || l.ty == Ty::Unknown) l = typed(Ty::Number);
                    if (r.ty == Ty::Text || r.ty == Ty::Unknown) r = typed(Ty::Number);
                    l = sumType(l, r);
                } else {  // & |
                    l = typed(Ty::Integer);
                }
                break;
            case Node::Level::Mul:
                if (op == QLatin1String("*")) {
                    // money times money or a whole number stays money; other decimals add their scales
                    const bool money = (l.money && (r.money || r.ty == Ty::Integer)) || (r.money && l.ty == Ty::Integer);
                    // Examples: money × integer stays money with 4 decimals. Decimal scale 2 ×
                    // decimal scale 3 gives scale 5, capped at 8. Any Unknown side makes the
                    // product an approximate number.
                    Typed e = arithmetic(l, r, money ? 4 : l.scale + r.scale, money);
                    if (l.ty == Ty::Unknown || r.ty == Ty::Unknown) e.ty = Ty::Number;
                    l = e;
                } else if (op == QLatin1String("/")) {
                    // Whole numbers divide to a whole number; money divided by a number stays money
                    // (four decimals); other exact decimals keep at least six; anything else divides
                    // as approximate numbers.
                    const bool whole = l.ty == Ty::Integer && r.ty == Ty::Integer;
                    const bool money = l.money && (r.money || r.ty == Ty::Integer || r.ty == Ty::Decimal);
                    // Examples: 7 / 2 is Integer. Money / decimal is money with 4 decimals.
                    // Decimal scale 2 / integer gives scale 6. A float or Unknown side gives an
                    // approximate number.
                    Typed e = whole ? typed(Ty::Integer) : arithmetic(l, r, money ? 4 : std::max(6, l.scale), money);
                    if (!whole && (l.ty == Ty::Unknown || r.ty == Ty::Unknown)) e.ty = Ty::Number;
                    l = e;
                } else {  // %
                    // The remainder is typed as a whole number whatever its operands.
                    l = typed(Ty::Integer);
                }
                break;
            }
            n.steps << l;
        }
        return l;
    }

    // l + r: texts join, a text and a number add as numbers (the text converted), numbers add;
    // null + anything is null. When a side's type is not known the values decide when the row is read.
    static Typed plusType(Typed l, Typed r) {
        // Examples: NULL + 'a' is Text (the other side's type, without scale). A side of Unknown
        // type gives Unknown, and chainOf then writes the Add function so the values decide at run
        // time. A date side is refused only when neither side is Null or Unknown.
        if (l.ty == Ty::Null || r.ty == Ty::Null) return typed(l.ty == Ty::Null ? r.ty : l.ty);
        if (l.ty == Ty::Unknown || r.ty == Ty::Unknown) return typed(Ty::Unknown);
        if (l.ty == Ty::Text && r.ty == Ty::Text) return typed(Ty::Text);
        if (l.ty == Ty::DateTime || r.ty == Ty::DateTime) unsupported(QStringLiteral("date arithmetic with +"));
        if (l.ty == Ty::Text) l = typed(Ty::Number);
        if (r.ty == Ty::Text) r = typed(Ty::Number);
        return sumType(l, r);
    }

    // l + r or l - r of numbers: money stays money only when every decimal side is money.
    static Typed sumType(const Typed& l, const Typed& r) {
        // Example: money (scale 4) + integer stays money, because the integer is not a decimal
        // side, and takes scale max(4, 0) = 4. A side that is not numeric at all, such as Null
        // reaching here through "-", makes the result approximate.
        const bool money = (l.ty != Ty::Decimal || l.money) && (r.ty != Ty::Decimal || r.money);
        Typed e = arithmetic(l, r, std::max(l.scale, r.scale), money);
        if (!numeric(l.ty) || !numeric(r.ty)) e.ty = Ty::Number;
        return e;
    }

    // The type of a sum, difference or product of two numbers by the dialect's rules: whole numbers
    // stay whole, anything approximate is approximate, else an exact decimal.
    static Typed arithmetic(const Typed& l, const Typed& r, int scale, bool money) {
        // A decimal result needs every side to be exact: a decimal with an integer or another
        // decimal. Decimal with float, or with anything not numeric, gives an approximate number.
        if (l.ty == Ty::Integer && r.ty == Ty::Integer) return {Ty::Integer, 0, false};
        if (l.ty == Ty::Decimal || r.ty == Ty::Decimal) {
            if (l.ty == Ty::Decimal && r.ty == Ty::Decimal) return {Ty::Decimal, std::min(scale, kMaxScale), money};
            if (numeric(l.ty) && numeric(r.ty) && l.ty != Ty::Number && r.ty != Ty::Number)
                return {Ty::Decimal, std::min(scale, kMaxScale), money};
        }
        return {Ty::Number, 0, false};
    }

    // sum keeps a decimal's type and scale. avg of a decimal keeps 4 decimals for money, otherwise
    // at least 6. Other sums are whole only over whole numbers, and other averages are
    // approximate. max and min answer their argument's type.
    Typed callType(const Node& n) const {
        const QString& name = n.name;
        if (name == QLatin1String("count")) return typed(Ty::Integer);
        if (name == QLatin1String("sum") || name == QLatin1String("avg") || name == QLatin1String("max") ||
            name == QLatin1String("min")) {
            const Typed& e = n.items[0]->type;
            if (e.ty == Ty::Decimal && name == QLatin1String("sum")) return e;  // exact, at the column's scale
            if (e.ty == Ty::Decimal && name == QLatin1String("avg"))
                return {Ty::Decimal, e.money ? 4 : std::max(6, e.scale), e.money};
            if (name == QLatin1String("sum")) return typed(e.ty == Ty::Integer ? Ty::Integer : Ty::Number);
            if (name == QLatin1String("avg")) return typed(Ty::Number);
            return e.ty == Ty::Decimal ? e : typed(e.ty);  // max, min
        }
        if (name == QLatin1String("datepart") || name == QLatin1String("datediff")) return typed(Ty::Integer);
        if (name == QLatin1String("dateadd")) return typed(Ty::DateTime);
        if (name == QLatin1String("isnull")) {
            // the type of the first argument: the replacement is converted to it
            const Typed& first = n.items[0]->type;
            // If the first argument is a bare NULL, the replacement's kind decides, without its
            // scale.
            return first.ty == Ty::Null ? typed(n.items[1]->type.ty) : first;
        }
        if (name == QLatin1String("coalesce")) {
            QVector<Typed> types;
            for (const NodePtr& a : n.items) types << a->type;
            return merge(types);
        }
        const FunctionRule* rule = functionRule(name);
        if (!rule) unsupported(QStringLiteral("function %1()").arg(n.written));
        switch (rule->result) {
        case FnResult::Text: return typed(Ty::Text);
        case FnResult::Integer: return typed(Ty::Integer);
        case FnResult::DateTime: return typed(Ty::DateTime);
        case FnResult::FirstArgument: return n.items[0]->type;
        case FnResult::FirstNumber: return numeric(n.items[0]->type.ty) ? n.items[0]->type : typed(Ty::Number);
        }
        return {};
    }

    // CAST(x AS type) and CONVERT(type, x [, style]) answer the type they name.
    static Typed conversionType(const QString& type, const QString& lengths, const QString& style) {
        // The scale comes from the second length and defaults to 0. decimal(10) has scale 0,
        // decimal(12,3) has 3, and scales above kMaxScale are capped. Money is always 4 decimals.
        const QString base = type.section(u'(', 0, 0).trimmed().toLower();
        const QStringList lens = lengths.isEmpty() ? QStringList() : lengths.split(u',');
        const ConversionRule* rule = conversionRule(base);
        if (!rule) unsupported(QStringLiteral("conversion to %1").arg(type));
        switch (rule->kind) {
        case Conv::Text:
        case Conv::PaddedText: return typed(Ty::Text);
        case Conv::Integer: return typed(Ty::Integer);
        case Conv::Decimal: {
            const QString scale = lens.size() >= 2 ? lens[1] : QStringLiteral("0");
            return {Ty::Decimal, std::min(scale.toInt(), kMaxScale), false};
        }
        case Conv::Money: return {Ty::Decimal, 4, true};
        case Conv::Float: return typed(Ty::Number);
        case Conv::DateTime:
        case Conv::Date:
            if (!style.isEmpty()) unsupported(QStringLiteral("CONVERT to %1 with a style").arg(base));
            return typed(Ty::DateTime);
        }
        unsupported(QStringLiteral("conversion to %1").arg(type));
    }

    // ---- expressions: writing ----
    Ex num(const Ex& e) const {
        // The result is a new Ex typed as an approximate number, so column facts such as collated
        // are dropped.
        return Ex{fn(Fn::ToNumber) + QLatin1Char('(') + e.sql + QLatin1Char(')'), P_PRIMARY, Ty::Number};
    }
    // A value converted to another known type, as the dialect converts an isnull() replacement.
    Ex convertedTo(const Ex& e, const Typed& to) const {
        // Mirrors the dialect converting an isnull() replacement to the first argument's type. For
        // example, isnull(intcol, '5') converts '5' to an integer. A decimal is converted only
        // when its scale exceeds the target's. The text conversion passes -1, 0, NULL, the same
        // length, padded and style arguments conversion() writes for an unpadded text of maximum
        // length.
        if (e.ty == Ty::Null || e.ty == Ty::Unknown || to.ty == Ty::Unknown) return e;
        auto call = [&](Fn f, const QString& rest) {
            return withType(Ex{fn(f) + QLatin1Char('(') + e.sql + rest + QLatin1Char(')'), P_PRIMARY, Ty::Unknown}, to);
        };
        if (to.ty == Ty::Text && numeric(e.ty)) return call(Fn::ToText, QStringLiteral(", -1, 0, NULL"));
        if (to.ty == Ty::Integer && e.ty != Ty::Integer && (numeric(e.ty) || e.ty == Ty::Text))
            return call(Fn::ToInteger, QString());
        if (to.ty == Ty::Decimal && (e.ty == Ty::Number || e.ty == Ty::Text || (e.ty == Ty::Decimal && e.scale > to.scale)))
            return call(Fn::ToDecimal, QStringLiteral(", ") + QString::number(to.scale));
        if (to.ty == Ty::Number && e.ty == Ty::Text) return call(Fn::ToFloat, QString());
        return e;
    }
    Ex nocase(const Ex& e) const {
        // The operand is bracketed when it binds looser than COLLATE. The result is a new Ex, so
        // column facts are dropped.
        return Ex{w.caseInsensitive(paren(e, P_COLLATE)), P_COLLATE, e.ty};
    }
    // Null is left as it is, so comparisons with NULL keep SQL's null rules.
    static bool needsNum(const Ex& e) { return !numeric(e.ty) && e.ty != Ty::Null; }

    // One value compared with a list (IN, simple CASE): when any side is a number all compare as
    // numbers; otherwise, when any side is text, the value compares without regard to case.
    void coerceForComparison(Ex& subject, QVector<Ex>& others) const {
        // Example: text x in "x IN (1, '2')" is wrapped as a number because a 1 is in the list,
        // and '2' is then wrapped as well. In "code IN ('a', 'b')" only the subject gets NOCASE,
        // and the list items are written as they are.
        bool anyNumber = false, anyText = subject.ty == Ty::Text;
        for (const Ex& e : others) {
            anyNumber = anyNumber || numeric(e.ty);
            anyText = anyText || e.ty == Ty::Text;
        }
        if (anyNumber && needsNum(subject)) subject = num(subject);
        if (numeric(subject.ty)) {
            for (Ex& e : others)
                if (needsNum(e)) e = num(e);
        } else if (anyText) {
            subject = nocase(subject);
        }
    }

    // Brings two compared values to the dialect's rules: a number against anything else compares
    // as numbers (text that reads as a number becomes one), text compares without regard to case.
    bool harmonize(Ex& l, Ex& r) const {
        // Returns true when a text comparison needs NOCASE on the right side. When both sides are
        // schema columns, it returns false, because their declared collations already apply.
        // Example: a collated column = 'abc' returns true, so the placeholder is written with
        // COLLATE NOCASE.
        if (numeric(l.ty) && needsNum(r)) {
            r = num(r);
            return false;
        }
        if (numeric(r.ty) && needsNum(l)) {
            l = num(l);
            return false;
        }
        return (l.ty == Ty::Text || r.ty == Ty::Text) && !(l.collated && r.collated);
    }

    Ex compare(Ex l, const QString& op, Ex r) {
        QString sqlOp = op;
        // !=, !< and !> are rewritten to SQLite's <>, >= and <=.
        if (op == QLatin1String("!=")) sqlOp = QStringLiteral("<>");
        if (op == QLatin1String("!<")) sqlOp = QStringLiteral(">=");
        if (op == QLatin1String("!>")) sqlOp = QStringLiteral("<=");
        if (harmonize(l, r)) r = nocase(r);
        const int prec = (sqlOp == QLatin1String("=") || sqlOp == QLatin1String("<>")) ? P_EQ : P_REL;
        // Both operands need a precedence above the comparison's own, so an operand that is itself
        // a comparison, such as "a = b" under "=", is bracketed.
        return Ex{paren(l, prec + 1) + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') + paren(r, prec + 1), prec, Ty::Integer};
    }

    static bool known(const Ex& e) { return e.ty != Ty::Unknown; }

    // An arithmetic step of the type the typing pass gave it; decimals stay unrounded until the
    // whole chain is written.
    static Ex arithmeticStep(QString sql, int prec, const Typed& type) {
        Ex e = withType(Ex{std::move(sql), prec, Ty::Unknown}, type);
        // Only decimal steps are marked unsnapped; emit rounds them when the value is used.
        e.unsnapped = e.ty == Ty::Decimal;
        return e;
    }

    // l + r or l - r of numbers.
    Ex sum(const Ex& l, const QString& op, const Ex& r, const Typed& type) const {
        // The left side stays unrounded and the right side is rounded. "a + b + c" of decimals is
        // written as one sum and rounded once when emitted. "a + b * c" rounds the product before
        // adding it. The right side is bracketed at the same level, so "a - (b - c)" keeps its
        // brackets.
        return arithmeticStep(paren(l, P_ADD) + op + paren(snap(r), P_ADD + 1), P_ADD, type);
    }

    static QString joined(const QVector<Ex>& args) {
        QStringList l;
        for (const Ex& e : args) l << e.sql;
        return l.join(QStringLiteral(", "));
    }

    // A node written as a value: decimal arithmetic rounded to its scale.
    Ex emit(const Node& n) { return snap(raw(n)); }
    Ex emit(const NodePtr& n) { return snap(raw(*n)); }

    // A node typed by the dialect's rules and written, decimal arithmetic not yet rounded (a sum
    // is rounded once, at the end of its chain).
    Ex raw(const Node& n) {
        switch (n.kind) {
        // The placeholder is assigned at this moment, so the order in which writers call emit
        // decides the parameter numbers.
        case Node::Kind::Literal: return withType(Ex{param(n.token), P_PRIMARY, Ty::Unknown}, n.type);
        case Node::Kind::Null: return Ex{QStringLiteral("NULL"), P_PRIMARY, Ty::Null};
        case Node::Kind::Now: return Ex{fn(Fn::Now) + QStringLiteral("()"), P_PRIMARY, Ty::DateTime};
        case Node::Kind::Column: {
            QStringList quoted;
            // Each part is quoted on its own, and database and schema parts were already dropped
            // when the column was read.
            for (const QString& part : n.parts) quoted << w.identifier(part);
            Ex e = withType(Ex{quoted.join(u'.'), P_PRIMARY, Ty::Unknown}, n.type);
            e.column = true;
            e.collated = n.collated;
            e.columnName = n.parts.last();
            return e;
        }
        case Node::Kind::Chain: return chainOf(n);
        case Node::Kind::Not: {
            const Ex e = emit(n.items[0]);
            return Ex{QStringLiteral("NOT ") + paren(e, P_NOT), P_NOT, Ty::Integer};
        }
        case Node::Kind::Negate: {
            const Ex e = emit(n.items[0]);
            const QString inner = paren(e, P_UNARY);
            // When the operand already starts with "-", a space is put between, since "--" would
            // start an SQL comment.
            return withType(Ex{QLatin1Char('-') + (inner.startsWith(u'-') ? QStringLiteral(" ") : QString()) + inner, P_UNARY,
                               Ty::Unknown},
                            n.type);
        }
        case Node::Kind::BitNot: {
            const Ex e = emit(n.items[0]);
            return Ex{QLatin1Char('~') + paren(e, P_UNARY), P_UNARY, Ty::Integer};
        }
        case Node::Kind::Compare: {
            const Ex l = emit(n.items[0]);
            return compare(l, n.op, emit(n.items[1]));
        }
        case Node::Kind::IsNull: {
            const Ex l = emit(n.items[0]);
            return Ex{paren(l, P_EQ + 1) + (n.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")), P_EQ,
                      Ty::Integer};
        }
        case Node::Kind::InQuery: {
            const Ex l = emit(n.items[0]);
            // Values compared with a subquery are written without number or collation coercion.
            return Ex{paren(l, P_EQ + 1) + notWord(n) + QStringLiteral(" IN (") + writeQuery(*n.query) + QLatin1Char(')'), P_EQ,
                      Ty::Integer};
        }
        case Node::Kind::InList: {
            Ex l = emit(n.items[0]);
            QVector<Ex> items;
            for (int i = 1; i < n.items.size(); ++i) items << emit(n.items[i]);
            coerceForComparison(l, items);
            QStringList list;
            for (const Ex& e : items) list << e.sql;
            return Ex{paren(l, P_EQ + 1) + notWord(n) + QStringLiteral(" IN (") + list.join(QStringLiteral(", ")) +
                          QLatin1Char(')'),
                      P_EQ, Ty::Integer};
        }
        case Node::Kind::Like: return likeOf(n);
        // Follows the IN rules. If either bound is a number, the tested value and the bounds
        // compare as numbers. Otherwise any text side puts NOCASE on the tested value only.
        case Node::Kind::Between: {
            Ex l = emit(n.items[0]);
            Ex lo = emit(n.items[1]);
            Ex hi = emit(n.items[2]);
            const bool anyNumber = numeric(lo.ty) || numeric(hi.ty);
            if (anyNumber && needsNum(l)) l = num(l);
            if (numeric(l.ty)) {
                if (needsNum(lo)) lo = num(lo);
                if (needsNum(hi)) hi = num(hi);
            } else if (l.ty == Ty::Text || lo.ty == Ty::Text || hi.ty == Ty::Text) {
                l = nocase(l);
            }
            return Ex{paren(l, P_EQ + 1) + notWord(n) + QStringLiteral(" BETWEEN ") + paren(lo, P_EQ + 1) +
                          QStringLiteral(" AND ") + paren(hi, P_EQ + 1),
                      P_EQ, Ty::Integer};
        }
        case Node::Kind::Call: return callOf(n);
        case Node::Kind::Case: return caseOf(n);
        case Node::Kind::Convert: {
            const Ex value = emit(n.items[0]);
            return conversion(value, n);
        }
        case Node::Kind::Subquery:
            // The type is taken from the typing pass, which read the subquery's first column.
            return withType(Ex{QLatin1Char('(') + writeQuery(*n.query) + QLatin1Char(')'), P_PRIMARY, Ty::Unknown}, n.type);
        case Node::Kind::Exists:
            return Ex{QStringLiteral("EXISTS (") + writeQuery(*n.query) + QLatin1Char(')'), P_PRIMARY, Ty::Integer};
        case Node::Kind::Paren: {
            const Ex e = emit(n.items[0]);
            // The inner value is rounded before being bracketed, so the brackets hold a finished
            // value.
            return withType(Ex{QLatin1Char('(') + e.sql + QLatin1Char(')'), P_PRIMARY, Ty::Unknown}, n.type);
        }
        }
        throw TranslateError(QStringLiteral("syntax error"));
    }

    static QString notWord(const Node& n) { return n.negated ? QStringLiteral(" NOT") : QString(); }

    // Each operand of OR and AND is emitted and rounded. An operand that binds looser than the
    // chain is bracketed, for example an OR under AND.
    Ex chainOf(const Node& n) {
        switch (n.level) {
        case Node::Level::Or:
        case Node::Level::And: {
            const int prec = n.level == Node::Level::Or ? P_OR : P_AND;
            const QString word = n.level == Node::Level::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
            Ex l = emit(n.items[0]);
            for (int i = 1; i < n.items.size(); ++i) {
                const Ex r = emit(n.items[i]);
                l = Ex{paren(l, prec) + word + paren(r, prec), prec, Ty::Integer};
            }
            return l;
        }
        case Node::Level::Add: {
            // Items are taken unrounded, so a chain of decimal sums is rounded only once, when the
            // whole chain is emitted.
            Ex l = raw(*n.items[0]);
            for (int i = 1; i < n.items.size(); ++i) {
                const QString& op = n.ops[i - 1];
                if (op == QLatin1String("+")) {
                    Ex r = raw(*n.items[i]);
                    l = plus(l, r, n.steps[i]);
                } else if (op == QLatin1String("-")) {
                    Ex r = raw(*n.items[i]);
                    // "-" only subtracts: a text (or a value that may be one) becomes a number or fails
                    if (l.ty == Ty::Text || l.ty == Ty::Unknown) l = num(snap(l));
                    if (r.ty == Ty::Text || r.ty == Ty::Unknown) r = num(r);
                    l = sum(l, QStringLiteral(" - "), r, n.steps[i]);
                } else {  // & |
                    const Ex r = emit(n.items[i]);
                    // & and | round the left side and bracket both sides against SQLite's bitwise
                    // level, which binds looser than + and -.
                    l = Ex{paren(snap(l), P_BIT) + QLatin1Char(' ') + op + QLatin1Char(' ') + paren(r, P_BIT + 1), P_BIT,
                           Ty::Integer};
                }
            }
            return l;
        }
        case Node::Level::Mul: {
            Ex l = raw(*n.items[0]);
            for (int i = 1; i < n.items.size(); ++i) {
                const QString& op = n.ops[i - 1];
                const Ex r = emit(n.items[i]);
                // The left side is rounded before every * and /, so products and quotients are
                // rounded step by step, unlike sums. "a * b * c" rounds a * b at its own scale,
                // and the outer product is rounded when emitted.
                l = snap(l);
                if (op == QLatin1String("*")) {
                    l = arithmeticStep(paren(l, P_MUL) + QStringLiteral(" * ") + paren(r, P_MUL + 1), P_MUL, n.steps[i]);
                } else if (op == QLatin1String("/")) {
                    // whole numbers divide to a whole number; a zero divisor is an error, not a null
                    const bool whole = l.ty == Ty::Integer && r.ty == Ty::Integer;
                    // The last argument is 1 for division of whole numbers and 0 otherwise, which
                    // selects how the divide function treats its operands.
                    l = arithmeticStep(fn(Fn::Divide) + QLatin1Char('(') + l.sql + QStringLiteral(", ") + r.sql +
                                           (whole ? QStringLiteral(", 1)") : QStringLiteral(", 0)")),
                                       P_PRIMARY, n.steps[i]);
                } else {  // %
                    // The remainder is never marked unsnapped, because the typing pass gives it a
                    // whole-number type.
                    l = withType(Ex{paren(l, P_MUL) + QStringLiteral(" % ") + paren(r, P_MUL + 1), P_MUL, Ty::Unknown},
                                 n.steps[i]);
                }
            }
            return l;
        }
        }
        return {};
    }

    // l + r by the dialect's rules: texts join, a text and a number add as numbers, numbers add.
    Ex plus(Ex l, Ex r, const Typed& type) {
        if (l.ty == Ty::Null || r.ty == Ty::Null) {
            // null + anything is null, whatever the other side is
            return withType(Ex{paren(snap(l), P_ADD) + QStringLiteral(" + ") + paren(snap(r), P_ADD + 1), P_ADD, Ty::Unknown},
                            type);
        }
        // Example: "col + ?1" where col's type is unknown is written as the Add function on both
        // values, so text-versus-number is decided per row.
        if (!known(l) || !known(r)) {
            // The dialect decides by the values' own types: texts join, a text and a number add
            // (the text converted, failing when it is no number).
            return withType(Ex{fn(Fn::Add) + QLatin1Char('(') + snap(l).sql + QStringLiteral(", ") + snap(r).sql +
                                   QLatin1Char(')'),
                               P_PRIMARY, Ty::Unknown},
                            type);
        }
        if (l.ty == Ty::Text && r.ty == Ty::Text)
            return withType(Ex{paren(l, P_CONCAT) + w.concatOperator() + paren(r, P_CONCAT + 1), P_CONCAT, Ty::Unknown}, type);
        // a text added to a number becomes a number first (or fails)
        if (l.ty == Ty::Text) l = num(l);
        if (r.ty == Ty::Text) r = num(r);
        return sum(l, QStringLiteral(" + "), r, type);
    }

    // A string literal pattern containing "[" goes to the dialect's LIKE function, which knows
    // character classes; any other pattern uses SQLite's LIKE. shapeOf marks such strings with "B"
    // instead of "S", so the two kinds never share a template.
    Ex likeOf(const Node& n) {
        const Ex l = emit(n.items[0]);
        const Node& patternNode = *n.items[1];
        const Ex pattern = emit(patternNode);
        const QString escape = n.items.size() > 2 ? emit(n.items[2]).sql : QString();
        const bool classes = patternNode.kind == Node::Kind::Literal && t[patternNode.token].kind == TokKind::String &&
                             t[patternNode.token].text.contains(u'[');
        if (classes) {
            // Character classes ([a-c], [^0-9]) are matched by the dialect's own LIKE.
            QString call = fn(Fn::Like) + QLatin1Char('(') + l.sql + QStringLiteral(", ") + pattern.sql;
            if (!escape.isEmpty()) call += QStringLiteral(", ") + escape;
            call += QLatin1Char(')');
            // With the function, NOT is written before the call, because "NOT" cannot sit inside
            // it as it does in "x NOT LIKE y".
            if (n.negated) return Ex{QStringLiteral("NOT ") + call, P_NOT, Ty::Integer};
            return Ex{call, P_PRIMARY, Ty::Integer};
        }
        QString sql = paren(l, P_EQ + 1) + notWord(n) + QStringLiteral(" LIKE ") + paren(pattern, P_EQ + 1);
        if (!escape.isEmpty()) sql += QStringLiteral(" ESCAPE ") + escape;
        return Ex{sql, P_EQ, Ty::Integer};
    }

    Ex callOf(const Node& n) {
        const QString& name = n.name;
        auto call = [](const QString& fn, const QVector<Ex>& args, Ty ty) {
            return Ex{fn + QLatin1Char('(') + joined(args) + QLatin1Char(')'), P_PRIMARY, ty};
        };
        if (name == QLatin1String("count")) {
            // count(*) takes no parameters and answers a whole number.
            if (n.star) return Ex{QStringLiteral("count(*)"), P_PRIMARY, Ty::Integer};
            const Ex e = emit(n.items[0]);
            return Ex{QStringLiteral("count(") + (n.distinct ? QStringLiteral("DISTINCT ") : QString()) + e.sql + QLatin1Char(')'),
                      P_PRIMARY, Ty::Integer};
        }
        if (name == QLatin1String("sum") || name == QLatin1String("avg") || name == QLatin1String("max") ||
            name == QLatin1String("min")) {
            const Ex e = emit(n.items[0]);
            const QString inner = (n.distinct ? QStringLiteral("DISTINCT ") : QString()) + e.sql;
            // Example: sum(amount) of a decimal scale 2 is written as the DecimalSum function on
            // (amount, 2), which adds the values exactly. DISTINCT is written inside the call.
            if (e.ty == Ty::Decimal && name == QLatin1String("sum")) {
                // exact: the amounts are added as whole numbers of their smallest unit
                return withType(Ex{fn(Fn::DecimalSum) + QLatin1Char('(') + inner + QStringLiteral(", ") +
                                       QString::number(e.scale) + QLatin1Char(')'),
                                   P_PRIMARY, Ty::Unknown},
                                n.type);
            }
            // Example: avg(x) of decimal scale 2 is written as DecimalRound(DecimalSum(x, 2) /
            // count(x), 6). DISTINCT, when given, applies to both the sum and the count.
            if (e.ty == Ty::Decimal && name == QLatin1String("avg")) {
                // the exact sum divided by the count, rounded as the dialect's average of the type
                return withType(Ex{fn(Fn::DecimalRound) + QLatin1Char('(') + fn(Fn::DecimalSum) + QLatin1Char('(') + inner +
                                       QStringLiteral(", ") + QString::number(e.scale) + QStringLiteral(") / count(") + inner +
                                       QStringLiteral("), ") + QString::number(n.type.scale) + QLatin1Char(')'),
                                   P_PRIMARY, Ty::Unknown},
                                n.type);
            }
            // Any other aggregate is written under its own lower-case name, which SQLite provides.
            return withType(Ex{name + QLatin1Char('(') + inner + QLatin1Char(')'), P_PRIMARY, Ty::Unknown}, n.type);
        }
        QVector<Ex> args;
        for (const NodePtr& a : n.items) args << emit(a);
        if (name == QLatin1String("datediff") || name == QLatin1String("dateadd") || name == QLatin1String("datepart")) {
            // The fixed part comes first. dateadd(dd, 1, d) becomes the writer's DateAdd name with
            // ('day', ?1, d).
            const QString head = QLatin1Char('(') + n.part + QStringLiteral(", ") + joined(args) + QLatin1Char(')');
            Fn f = Fn::DateAdd;
            if (name == QLatin1String("datepart")) f = Fn::DatePart;
            if (name == QLatin1String("datediff")) f = Fn::DateDiff;
            return withType(Ex{fn(f) + head, P_PRIMARY, Ty::Unknown}, n.type);
        }
        if (name == QLatin1String("isnull")) {
            // the replacement is converted to the type of the first argument
            QVector<Ex> conv = args;
            // Only the replacement is converted, and only when the first argument is not a bare
            // NULL.
            if (args[0].ty != Ty::Null) conv[1] = convertedTo(args[1], typeOf(args[0]));
            return withType(call(fn(Fn::IfNull), conv, Ty::Unknown), n.type);
        }
        if (name == QLatin1String("coalesce")) return withType(call(fn(Fn::Coalesce), args, Ty::Unknown), n.type);
        const FunctionRule* rule = functionRule(name);
        if (!rule) unsupported(QStringLiteral("function %1()").arg(n.written));
        QString sql = fn(rule->target) + QLatin1Char('(');
        // A fixed first argument from the rule table goes before the statement's arguments.
        // year(d) becomes the DatePart function with ('year', d).
        if (rule->leadingArg) sql += QString::fromLatin1(rule->leadingArg) + (args.isEmpty() ? QString() : QStringLiteral(", "));
        sql += joined(args) + QLatin1Char(')');
        return withType(Ex{sql, P_PRIMARY, Ty::Unknown}, n.type);
    }

    // The subject, every WHEN and THEN in order, and then ELSE are emitted before the text is
    // assembled, so placeholders keep statement order. Coercion applies only to the subject and
    // the WHEN values of the simple form.
    Ex caseOf(const Node& n) {
        int i = 0;
        Ex base;
        if (n.simple) base = emit(n.items[i++]);
        const int pairsEnd = int(n.items.size()) - (n.hasElse ? 1 : 0);
        QVector<Ex> whens, thens;
        for (; i < pairsEnd; i += 2) {
            whens << emit(n.items[i]);
            thens << emit(n.items[i + 1]);
        }
        QString elseSql;
        if (n.hasElse) elseSql = QStringLiteral(" ELSE ") + emit(n.items.last()).sql;
        QString sql = QStringLiteral("CASE");
        if (n.simple) {
            coerceForComparison(base, whens);
            sql += QLatin1Char(' ') + base.sql;
        }
        for (int k = 0; k < whens.size(); ++k)
            sql += QStringLiteral(" WHEN ") + whens[k].sql + QStringLiteral(" THEN ") + thens[k].sql;
        sql += elseSql + QStringLiteral(" END");
        return withType(Ex{sql, P_PRIMARY, Ty::Unknown}, n.type);
    }

    // CAST(x AS type) and CONVERT(type, x [, style]): the converting function of the type's rule.
    Ex conversion(const Ex& value, const Node& n) {
        const QString base = n.typeName.section(u'(', 0, 0).trimmed().toLower();
        const QStringList lens = n.lengths.isEmpty() ? QStringList() : n.lengths.split(u',');
        const ConversionRule* rule = conversionRule(base);
        if (!rule) unsupported(QStringLiteral("conversion to %1").arg(n.typeName));
        QString sql = fn(rule->target) + QLatin1Char('(') + value.sql;
        switch (rule->kind) {
        case Conv::Text:
        case Conv::PaddedText: {
            // A text conversion without a length defaults to 30, and max becomes -1. The arguments
            // are length, padded flag (1 for char and nchar) and style, or NULL. Example:
            // CONVERT(char(8), d, 112) becomes ToText(d, 8, 1, 112).
            QString len = lens.isEmpty() ? QStringLiteral("30") : lens.first();
            if (len == QLatin1String("max")) len = QStringLiteral("-1");
            sql += QStringLiteral(", ") + len + (rule->kind == Conv::PaddedText ? QStringLiteral(", 1, ") : QStringLiteral(", 0, ")) +
                   (n.style.isEmpty() ? QStringLiteral("NULL") : n.style) + QLatin1Char(')');
            break;
        }
        case Conv::Integer:
        case Conv::Float: sql += QLatin1Char(')'); break;
        // A decimal passes its scale, defaulting to 0. Money always passes 4. Date passes flag 1
        // and the datetime types pass 0.
        case Conv::Decimal: sql += QStringLiteral(", ") + (lens.size() >= 2 ? lens[1] : QStringLiteral("0")) + QLatin1Char(')'); break;
        case Conv::Money: sql += QStringLiteral(", 4)"); break;
        case Conv::DateTime:
        case Conv::Date: sql += rule->kind == Conv::Date ? QStringLiteral(", 1)") : QStringLiteral(", 0)"); break;
        }
        return withType(Ex{sql, P_PRIMARY, Ty::Unknown}, n.type);
    }

};

}  // namespace

// The length prefix keeps joined parts unambiguous. The word "AB" adds "w2:AB", which cannot be
// confused with "A" then "B" ("w1:Aw1:B").
void appendPart(QString& key, QChar kind, const QString& text) {
    key += kind;
    key += QString::number(text.size());
    key += u':';
    key += text;
}

QStringList functionRuleNames() {
    QStringList names;
    for (const FunctionRule& r : kFunctionRules) names << QString::fromLatin1(r.name);
    return names;
}

QStringList conversionRuleTypes() {
    QStringList types;
    for (const ConversionRule& r : kConversionRules) types << QString::fromLatin1(r.type);
    return types;
}

// A new Compiler is built for each batch, so state such as declared variables and scopes never
// carries over between batches. Only the earlier #tables are passed in.
BatchTemplate compile(const QVector<Token>& tokens, const ColumnTypeOracle& columnType, const TableColumnsOracle& tables,
                      const DialectWriter& writer, const TemporaryTables& earlier) {
    return Compiler(tokens, columnType, tables, writer, earlier).run();
}

// Words, quoted names, variables and operators enter the key with their full text, case included,
// so "select" and "SELECT" give different keys. Strings and numbers enter only by kind, since
// their values are bound as parameters. "a = 1" and "a = 2" share a key, while "1.50" adds "D1:2"
// and "1.5" adds "D1:1", because the scale changes typing and rounding.
QString shapeOf(const QVector<Token>& tokens) {
    QString key;
    key.reserve(tokens.size() * 8);
    for (const Token& k : tokens) {
        switch (k.kind) {
        case TokKind::Word: appendPart(key, u'w', k.text); break;
        case TokKind::Quoted: appendPart(key, u'q', k.text); break;
        case TokKind::Var: appendPart(key, u'v', k.text); break;
        // a pattern with character classes translates differently from one without
        case TokKind::String: key += k.text.contains(u'[') ? u'B' : u'S'; break;
        // whole, decimal with its scale, or approximate: each types and rounds differently
        case TokKind::Number: {
            const Typed ty = literalType(k.text);
            if (ty.ty == Ty::Integer) key += u'N';
            else if (ty.ty == Ty::Number) key += u'F';
            else appendPart(key, u'D', QString::number(ty.scale));
            break;
        }
        case TokKind::Op: appendPart(key, u'o', k.text); break;
        case TokKind::End: key += u'E'; break;
        }
    }
    return key;
}

// The template's inlined tokens are appended after "|" in the order it keeps them, sorted by
// index. A batch with "TOP 10" and one with "TOP 20" share a shape but not this key.
QString inlinedKey(const QString& shape, const QVector<Token>& tokens, const QVector<int>& inlined) {
    QString key = shape;
    key += u'|';
    for (int i : inlined) appendPart(key, u'i', tokens[i].text);
    return key;
}

// The template refers to tokens by index, so the tokens given must line up with those it was
// compiled from. Parameters are filled in placeholder order from paramTokens. A procedure argument
// takes a variable, or a literal from its token with its sign applied.
Batch instantiate(const BatchTemplate& tpl, const QVector<Token>& tokens) {
    Batch b;
    b.steps.reserve(tpl.steps.size());
    for (const StepTemplate& st : tpl.steps) {
        Step s;
        s.kind = st.kind;
        s.sql = st.sql;
        s.returnsRows = st.returnsRows;
        s.var = st.var;
        s.varType = st.varType;
        s.proc = st.proc;
        s.vars = st.vars;
        s.columnNames = st.columnNames;
        s.writesDatabase = st.writesDatabase;
        s.tableChange = st.tableChange;
        s.table = st.table;
        s.tableColumns = st.tableColumns;
        s.params.reserve(st.paramTokens.size());
        for (int i : st.paramTokens) s.params << literalValue(tokens[i]);
        for (const ArgTemplate& a : st.args) {
            CallArg c;
            c.var = a.var;
            c.output = a.output;
            // An argument written as NULL has neither a variable nor a token, so its literal is
            // left as CallArg's default.
            if (a.var.isEmpty() && a.token >= 0) {
                c.literal = literalValue(tokens[a.token]);
                if (a.negate) {
                    // A negated whole number stays a 64-bit integer; any other value is negated as
                    // a double.
                    if (c.literal.typeId() == QMetaType::LongLong) c.literal = -c.literal.toLongLong();
                    else c.literal = -c.literal.toDouble();
                }
            }
            s.args << c;
        }
        b.steps << s;
    }
    return b;
}

}  // namespace arap::server::tsql::detail
