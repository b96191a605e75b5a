#pragma once
// How a translated statement is spelled for one database. The compiler decides what a statement
// of the dialect means; the writer gives the words of the database that runs it (names,
// parameters, row limits, temporary tables, case-insensitive comparison, the catalogue).

#include <QString>
#include <QVector>

namespace arap::server::tsql {

// A column of a table a statement declares: its name, its type as the dialect declares it
// ("money", "decimal(19,4)", "varchar(40)"), whether it holds text, and whether it refuses nulls.
struct TableColumn {
    QString name;
    QString declared;
    bool text = false;
    bool notNull = false;
};

// The functions a translated statement calls. The compiler decides which one a construct of the
// dialect needs; the writer names the database's own function (or one its backend registers)
// that does it with the dialect's meaning: its nulls, blanks, rounding and error texts.
enum class Fn {
    NullIf, Abs, Upper, Lower, LTrim, RTrim, IfNull, Coalesce,  // the database's own, if it has them
    Round,        // round(x, places), half away from zero
    Len,          // length without trailing blanks
    Left, Right, Substring, CharIndex, Replace,
    Now, NewId,
    DatePart,     // (part, date)
    DateAdd,      // (part, n, date)
    DateDiff,     // (part, from, to)
    Like,         // (text, pattern [, escape]) with the dialect's character classes
    Add,          // "+" decided by the values' own types: texts join, numbers add
    ToNumber,     // a text that reads as a number becomes one; any other text is an error
    Divide,       // (a, b, whole): division, whole-number when `whole`; by zero an error
    DecimalRound, // (x, scale): the decimal nearest x at that scale
    DecimalSum,   // (x, scale): exact sum of decimals (an aggregate)
    ToText,       // (x, length, padded, style)
    ToInteger, ToDecimal, ToFloat,
    ToDateTime,   // (x, style)
};

class DialectWriter {
public:
    virtual ~DialectWriter() = default;
    // The name of the function that does `fn`.
    virtual QString function(Fn fn) const = 0;
    // A name as an identifier of the database, quoted when it must be.
    virtual QString identifier(const QString& name) const = 0;
    // The placeholder of the n-th parameter (counting from 1).
    virtual QString parameter(int n) const = 0;
    // A complete select (its order included) cut to its first `rows` rows.
    virtual QString limited(const QString& select, const QString& rows) const = 0;
    // The same select as a member of a union (a member cannot carry its own limit everywhere).
    virtual QString limitedMember(const QString& select, const QString& rows) const = 0;
    // The operator that joins two texts.
    virtual QString concatOperator() const = 0;
    // An operand compared without regard to letter case and with trailing blanks ignored.
    virtual QString caseInsensitive(const QString& operand) const = 0;
    // The statement that makes a temporary table from a query, and the one that drops it.
    virtual QString createTemporaryTable(const QString& name, const QString& query) const = 0;
    virtual QString dropTemporaryTable(const QString& name, bool ifExists) const = 0;
    // The statement that makes an empty temporary table of declared columns.
    virtual QString createTemporaryTable(const QString& name, const QVector<TableColumn>& columns) const = 0;
    // The rows of the dialect's catalogue view ("sysobjects", "syscolumns") as a derived table.
    virtual QString catalogueView(const QString& lowerName) const = 0;
};

}  // namespace arap::server::tsql
