#pragma once
// Tokens of a SQL Server dialect batch.

#include <QString>
#include <QVariant>
#include <QVector>

namespace arap::server::tsql::detail {

enum class TokKind {
    Word,     // bare identifier or keyword: select, pk_corp, 单据号, #tmp
    Quoted,   // [name] or "name": always an identifier, text holds the unquoted name
    Var,      // @name
    String,   // 'text' or N'text': text holds the value with '' undone
    Number,   // 12, 3.5, 1e-5: text holds the digits as written
    Op,       // punctuation and operators: , ( ) . ; + - * / % = <> != < > <= >= !< !> & | ^ ~
    End
};

struct Token {
    TokKind kind = TokKind::End;
    QString text;
    int pos = 0;  // offset in the batch text, for messages

    bool isWord(const char* upperWord) const;  // a bare word, compared without regard to case
    bool isOp(const char* op) const { return kind == TokKind::Op && text == QLatin1String(op); }
};

// Splits a batch into tokens; comments and white space are dropped, an End token closes the list.
// Throws TranslateError on an unterminated literal, comment or bracket, or a character the
// dialect does not know.
QVector<Token> lex(const QString& text);

// The value a literal token stands for: a text for strings, a whole number (qlonglong) or a
// double for numbers.
QVariant literalValue(const Token& t);

}  // namespace arap::server::tsql::detail
