#pragma once
// The syntax tree of the dialect's expressions. The parser reads an expression into nodes; the
// typing pass stores on each node the type the dialect's rules give it; the write pass reads those
// types and writes the nodes out through the DialectWriter (parentheses are decided there, by the
// precedence of what is written).

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace arap::server::tsql::detail {

// What the translation knows about the value of an expression. Number is an approximate number
// (float); Decimal an exact one with a fixed number of decimals (money, decimal(p,s), 1.25).
enum class Ty { Unknown, Null, Text, Number, Integer, Decimal, DateTime };

// The type an expression answers.
struct Typed {
    Ty ty = Ty::Unknown;
    int scale = 0;       // Decimal: digits after the point
    bool money = false;  // Decimal: money (money arithmetic keeps four decimals)
};

struct Node;
struct QueryNode;  // a query read into nodes (Compiler.cpp)
using NodePtr = std::shared_ptr<Node>;

struct Node {
    enum class Kind {
        Literal,   // token: a number or a string, bound as a parameter
        Null,
        Now,       // CURRENT_TIMESTAMP
        Column,    // parts ([table.]column), with the type and collation of the table it names
        Chain,     // items joined left to right by ops, all of one level
        Not,       // items[0]
        Negate,    // items[0]
        BitNot,    // items[0]
        Compare,   // items[0] op items[1]
        IsNull,    // items[0], negated for IS NOT NULL
        InList,    // items[0] [NOT] IN (items[1], ...)
        InQuery,   // items[0] [NOT] IN (query)
        Like,      // items[0] [NOT] LIKE items[1] [ESCAPE items[2]]
        Between,   // items[0] [NOT] BETWEEN items[1] AND items[2]
        Call,      // name (lower-cased) with items as arguments; star, distinct, part as written
        Case,      // simple: items[0] the value compared; then WHEN/THEN pairs; hasElse: the last item
        Convert,   // items[0] converted to typeName (lengths, style)
        Subquery,  // query: a query answering one value
        Exists,    // query
        Paren,     // items[0]
    };
    enum class Level { Or, And, Add, Mul };

    Kind kind = Kind::Null;
    Level level = Level::Or;  // Chain
    QStringList ops;          // Chain: the operator before each item after the first
    QString op;               // Compare
    int token = -1;           // Literal
    QString name, written;    // Call: lower-cased and as written
    QString part;             // Call: the date part, as the date functions take it
    QString typeName, lengths, style;  // Convert
    std::shared_ptr<QueryNode> query;  // Subquery, InQuery, Exists
    QStringList parts;        // Column
    Typed type;               // the node's type: a column's as its table declares it (read with the
                              // column), any other's from the typing pass
    QVector<Typed> steps;     // Chain: the type of the items so far, after each item from the second
    bool collated = false;    // Column: of a table of the schema (compares by its own collation)
    bool negated = false, star = false, distinct = false, simple = false, hasElse = false;
    QVector<NodePtr> items;
};

}  // namespace arap::server::tsql::detail
