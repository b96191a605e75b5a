#pragma once
// Compiles a tokenised SQL Server batch into a template of steps for the backend, spelled by its
// DialectWriter (Writer.h). A template depends only on the cache key of the token stream (see
// shapeOf; plus the few literals it writes into its text), so one template serves every batch of
// that key: the values of the other literals become parameters.

#include "server/tsql/Lexer.h"
#include "server/tsql/Translator.h"

#include <QHash>
#include <QSet>

namespace arap::server::tsql::detail {

// An argument of a procedure call: a literal token (negated when written with a minus), a null,
// or a variable.
struct ArgTemplate {
    int token = -1;  // literal token; -1 with an empty var means null
    bool negate = false;
    QString var;
    bool output = false;
};

struct StepTemplate {
    Step::Kind kind = Step::Kind::Sql;
    QString sql;
    QVector<int> paramTokens;  // literal tokens whose values bind ?1, ?2, ... in order
    bool returnsRows = false;
    QString var, varType, proc;
    QVector<ArgTemplate> args;
    QStringList vars, columnNames;
    bool writesDatabase = false;
    Step::TableChange tableChange = Step::TableChange::None;
    QString table;
    QVector<QPair<QString, QString>> tableColumns;
};

struct BatchTemplate {
    QVector<StepTemplate> steps;
    // Literal tokens written into the text as they stand (TOP n, varchar(n), convert styles,
    // positions in ORDER BY, string aliases): a batch reuses this template only when these are equal.
    QVector<int> inlinedTokens;
};

// The #tables of earlier batches a batch names, by lower-cased name: (column, declared type).
using TemporaryTables = QHash<QString, QVector<QPair<QString, QString>>>;

BatchTemplate compile(const QVector<Token>& tokens, const ColumnTypeOracle& columnType, const TableColumnsOracle& tables,
                      const DialectWriter& writer, const TemporaryTables& earlier = {});

// Adds one part to a cache key: its kind, its length and its text.
void appendPart(QString& key, QChar kind, const QString& text);

// The cache key of a token stream: every token's kind and text, strings reduced to their kind,
// numbers to whole, decimal with its scale, or approximate.
QString shapeOf(const QVector<Token>& tokens);
// The key that adds the values of the inlined tokens to a shape.
QString inlinedKey(const QString& shape, const QVector<Token>& tokens, const QVector<int>& inlined);

Batch instantiate(const BatchTemplate& tpl, const QVector<Token>& tokens);

// The dialect's functions and conversion types the rule tables translate (each has a test row).
QStringList functionRuleNames();
QStringList conversionRuleTypes();


}  // namespace arap::server::tsql::detail
