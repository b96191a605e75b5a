#pragma once
// Translation of SQL Server dialect batches into statements the backend runs.

#include <QString>
#include <QVariant>
#include <QVector>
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
};

struct Batch {
    QVector<Step> steps;
};

// Answers whether a bare column name is a text column (decides T-SQL "+" between columns).
using TextColumnOracle = std::function<bool(const QString& column)>;

// Translates T-SQL batches to SQLite. Thread-safe; translations are cached by text shape.
class Translator {
public:
    explicit Translator(TextColumnOracle isTextColumn = {});
    ~Translator();
    Batch translate(const QString& tsql) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace arap::server::tsql
