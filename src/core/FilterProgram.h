#pragma once
// The filter language of datasets: a filter text compiled once against a dataset's fields, then
// evaluated once per record. The language itself is described at ClientDataSet::setFilter.

#include "core/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <memory>

namespace arap {

class ClientDataSet;

// A compiled filter text; evaluated once per record. compile() answers null and sets *error when
// the text is refused.
class FilterProgram {
public:
    static std::shared_ptr<FilterProgram> compile(const QString& text, const ClientDataSet& ds, QString* error);
    bool eval(const ClientDataSet& ds, int rec) const { return evalNode(ds, rec, m_root.get()); }

private:
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    enum class Mode {
        Text,          // text field against a text
        TextPrefix,    // any field's plain text begins with the text (= and <> only)
        TextNumber,    // text field against a number: numerically when the field reads as one
        Int,           // integer field against an integral number
        Double,        // numeric field against a number
        Raw,           // currency field against an exact amount
        Date,
        DateTime,
        Bool,
        FieldField,    // two fields
    };
    struct Node {
        enum Kind { And, Or, Not, Const, IsNull, Compare } kind = Const;
        std::unique_ptr<Node> a, b;
        bool value = false;  // Const; IsNull: true for "is not null"
        int field = -1, field2 = -1;
        FieldType type = FieldType::Text, type2 = FieldType::Text;
        Op op = Op::Eq;
        Mode mode = Mode::Text;
        QString text;
        qint64 i = 0;
        double d = 0;
        QDate date;
        QDateTime dateTime;
    };
    struct Token {
        enum Type { End, Ident, QuotedIdent, String, Number, Oper, LParen, RParen, Sign } type = End;
        QString text;
        int pos = 0;
    };
    struct Operand {
        enum Kind { Field, Text, Number, Bool, Null } kind = Null;
        int field = -1;
        FieldType type = FieldType::Text;
        QString text;  // texts; a number's source text
        double num = 0;
        bool integral = false;
        qint64 i = 0;
        bool b = false;
        int pos = 0;
    };
    struct Failure {
        QString message;
    };

    // parsing
    const ClientDataSet* m_ds = nullptr;
    QVector<Token> m_tokens;
    int m_at = 0;
    std::unique_ptr<Node> m_root;

    void tokenize(const QString& s);
    const Token& peek() const { return m_tokens[m_at]; }
    bool peekKeyword(const char* kw) const {
        return peek().type == Token::Ident && peek().text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail(const QString& what, int pos) const;
    std::unique_ptr<Node> parseOr();
    std::unique_ptr<Node> parseAnd();
    std::unique_ptr<Node> parseNot();
    std::unique_ptr<Node> parsePrimary();
    Operand parseOperand();
    std::unique_ptr<Node> makeCompare(Operand lhs, Op op, Operand rhs, int pos);

    static bool apply(Op op, int c) {
        switch (op) {
        case Op::Eq: return c == 0;
        case Op::Ne: return c != 0;
        case Op::Lt: return c < 0;
        case Op::Gt: return c > 0;
        case Op::Le: return c <= 0;
        case Op::Ge: return c >= 0;
        }
        return false;
    }
    template <typename T>
    static int cmp(const T& x, const T& y) {
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool evalNode(const ClientDataSet& ds, int rec, const Node* n) const;
    bool evalCompare(const ClientDataSet& ds, int rec, const Node* n) const;
};

}  // namespace arap
