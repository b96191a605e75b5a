/*
 * Translates batches through a size-bounded cache of compiled templates. translate lexes the text
 * and builds a key from the token shape plus the columns of any session #tables it names. It then
 * looks the key up under a mutex, compiles outside the lock on a miss, and fills the template with
 * this batch's literal values. The file also maps declared column type text to ColumnType and
 * back.
 */
#include "server/tsql/Translator.h"

#include "server/tsql/Compiler.h"
#include "server/tsql/Lexer.h"

#include <QHash>
#include <list>
#include <mutex>

namespace arap::server::tsql {

using namespace detail;

// Translations by key, least recently used dropped first once the bytes they hold pass the
// budget. An entry is either a template or, for shapes whose template writes some literals into
// its text, the list of those literals; the template itself is then kept under the shape plus
// their values.
struct Translator::Impl {
    // tpl and inlined are exclusive: a shape entry holds either the template or the token indices
    // whose values select it. age points into ages so the entry can be moved or dropped without a
    // search.
    struct Entry {
        std::shared_ptr<const BatchTemplate> tpl;  // null for a list of inlined literals
        QVector<int> inlined;
        std::size_t bytes = 0;
        std::list<QString>::iterator age;
    };

    ColumnTypeOracle columnType;
    TableColumnsOracle tableColumns;
    const DialectWriter* writer = nullptr;
    std::size_t budget = kDefaultCacheBytes;
    mutable std::mutex mutex;
    mutable QHash<QString, Entry> entries;
    mutable std::list<QString> ages;  // most recent first
    mutable std::size_t held = 0;

    // Moves the key to the front of the age list. splice keeps every iterator valid, so stored age
    // fields stay usable. The pointer returned is valid only until entries changes, so callers use
    // it under the lock.
    Entry* find(const QString& key) const {
        auto it = entries.find(key);
        if (it == entries.end()) return nullptr;
        ages.splice(ages.begin(), ages, it->age);
        return &it.value();
    }

    // An estimate, not an exact measure: a 100-character text counts as sizeof(QString) plus 200
    // bytes for its UTF-16 units.
    static std::size_t textBytes(const QString& s) { return sizeof(QString) + std::size_t(s.size()) * 2; }

    static std::size_t bytesOf(const QString& key, const Entry& e) {
        // the key is held twice (hash and age list), plus the bookkeeping of both
        std::size_t n = 2 * textBytes(key) + sizeof(Entry) + 64 + std::size_t(e.inlined.size()) * sizeof(int);
        if (e.tpl) {
            n += sizeof(BatchTemplate) + std::size_t(e.tpl->inlinedTokens.size()) * sizeof(int);
            for (const StepTemplate& s : e.tpl->steps) {
                n += sizeof(StepTemplate) + textBytes(s.sql) + textBytes(s.var) + textBytes(s.varType) + textBytes(s.proc);
                n += std::size_t(s.paramTokens.size()) * sizeof(int) + std::size_t(s.args.size()) * sizeof(ArgTemplate);
                for (const QString& v : s.vars) n += textBytes(v);
                for (const QString& c : s.columnNames) n += textBytes(c);
                n += textBytes(s.table);
                for (const auto& c : s.tableColumns) n += textBytes(c.first) + textBytes(c.second);
            }
        }
        return n;
    }

    // An existing entry for the key is removed first, so held always equals the sum of the stored
    // bytes. Eviction takes ages.back(), the least recently used key. Dropping only one of a
    // shape's two entries just causes a recompile on the next miss.
    void put(const QString& key, Entry e) const {
        auto it = entries.find(key);
        if (it != entries.end()) {
            held -= it->bytes;
            ages.erase(it->age);
            entries.erase(it);
        }
        e.bytes = bytesOf(key, e);
        held += e.bytes;
        ages.push_front(key);
        e.age = ages.begin();
        entries.insert(key, std::move(e));
        // The newest entry always stays, even when it alone passes the budget.
        while (held > budget && entries.size() > 1) {
            auto last = entries.find(ages.back());
            held -= last->bytes;
            entries.erase(last);
            ages.pop_back();
        }
    }
};

// Only the writer's address is kept, so the writer must outlive this Translator.
Translator::Translator(ColumnTypeOracle columnType, const DialectWriter& writer, std::size_t cacheBytes,
                       TableColumnsOracle tables)
    : d(std::make_unique<Impl>()) {
    d->columnType = std::move(columnType);
    d->tableColumns = std::move(tables);
    d->budget = cacheBytes;
    d->writer = &writer;
}

Translator::~Translator() = default;

std::size_t Translator::cachedBytes() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->held;
}

int Translator::cachedEntries() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->entries.size());
}

// The session callback is asked once per distinct lower-cased #name, using the first spelling
// seen. A table with no columns is remembered for compile but adds nothing to the key. Each known
// column adds a c and a t part, lower-cased.
Batch Translator::translate(const QString& tsql, const TemporaryTableOracle& session) const {
    const QVector<Token> tokens = lex(tsql);
    QString shape = shapeOf(tokens);
    // The #tables of earlier batches this one names: their column types are part of what the
    // compiler reads, so they are part of the key.
    TemporaryTables earlier;
    if (session) {
        for (const Token& k : tokens) {
            if (k.kind != TokKind::Word || !k.text.startsWith(u'#')) continue;
            const QString name = k.text.toLower();
            if (earlier.contains(name)) continue;
            const QVector<QPair<QString, QString>> columns = session(k.text);
            earlier.insert(name, columns);
            if (columns.isEmpty()) continue;
            appendPart(shape, u'#', name);
            for (const auto& c : columns) {
                appendPart(shape, u'c', c.first.toLower());
                appendPart(shape, u't', c.second.toLower());
            }
        }
    }
    // Equal shapes mean the same token sequence, so a stored list of inlined indices points at the
    // same tokens here. For example, TOP 5 and TOP 10 share a shape but reach different templates
    // through the second lookup.
    std::shared_ptr<const BatchTemplate> tpl;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (Impl::Entry* e = d->find(shape)) {
            if (e->tpl) {
                tpl = e->tpl;
            } else if (Impl::Entry* v = d->find(inlinedKey(shape, tokens, e->inlined))) {
                tpl = v->tpl;
            }
        }
    }
    // The lock is not held while compiling. Two threads that miss the same key therefore both
    // compile, and the later put replaces the earlier entry.
    if (!tpl) {
        auto made = std::make_shared<const BatchTemplate>(compile(tokens, d->columnType, d->tableColumns, *d->writer, earlier));
        tpl = made;
        std::lock_guard<std::mutex> lock(d->mutex);
        if (made->inlinedTokens.isEmpty()) {
            d->put(shape, Impl::Entry{made, {}, 0, {}});
        } else {
            // The list goes under the plain shape and the template under the shape plus the
            // inlined values, so later batches find it in two steps.
            d->put(shape, Impl::Entry{nullptr, made->inlinedTokens, 0, {}});
            d->put(inlinedKey(shape, tokens, made->inlinedTokens), Impl::Entry{made, {}, 0, {}});
        }
    }
    // Runs outside the lock on the shared, immutable template, binding this batch's own literal
    // tokens.
    return instantiate(*tpl, tokens);
}

}  // namespace arap::server::tsql

namespace arap::server::tsql {

namespace {

// Declared column types and what the translation takes them for, one row per type name.
struct DeclaredType {
    const char* name;
    ColumnType::Kind kind;
    int scale;  // -1: the scale written in the declaration, (p,s)
    bool money;
};

// Matched against the lower-cased base name before any parenthesis. The money types fix their
// scale at 4, while decimal and numeric take it from the declaration.
constexpr DeclaredType kDeclaredTypes[] = {
    {"money", ColumnType::Kind::Decimal, 4, true},
    {"smallmoney", ColumnType::Kind::Decimal, 4, true},
    {"decimal", ColumnType::Kind::Decimal, -1, false},
    {"numeric", ColumnType::Kind::Decimal, -1, false},
    {"bigint", ColumnType::Kind::Integer, 0, false},
    {"int", ColumnType::Kind::Integer, 0, false},
    {"integer", ColumnType::Kind::Integer, 0, false},
    {"smallint", ColumnType::Kind::Integer, 0, false},
    {"tinyint", ColumnType::Kind::Integer, 0, false},
    {"bit", ColumnType::Kind::Integer, 0, false},
    {"float", ColumnType::Kind::Float, 0, false},
    {"real", ColumnType::Kind::Float, 0, false},
    {"datetime", ColumnType::Kind::DateTime, 0, false},
    {"smalldatetime", ColumnType::Kind::DateTime, 0, false},
    {"varchar", ColumnType::Kind::Text, 0, false},
    {"nvarchar", ColumnType::Kind::Text, 0, false},
    {"char", ColumnType::Kind::Text, 0, false},
    {"nchar", ColumnType::Kind::Text, 0, false},
    {"text", ColumnType::Kind::Text, 0, false},
    {"ntext", ColumnType::Kind::Text, 0, false},
    {"uniqueidentifier", ColumnType::Kind::Text, 0, false},
};

}  // namespace

// For example, "Decimal(18, 2)" lowers to base decimal and yields scale 2 from the text between
// the comma and ")". "numeric(10)" has no comma and gets scale 0, and "varchar(50)" ignores its
// length. An unlisted base name returns a default-constructed ColumnType.
ColumnType columnTypeOf(const QString& declared) {
    const QString d = declared.trimmed().toLower();
    const qsizetype open = d.indexOf(u'(');
    const QString base = (open < 0 ? d : d.left(open)).trimmed();
    for (const DeclaredType& rule : kDeclaredTypes) {
        if (base != QLatin1String(rule.name)) continue;
        ColumnType t;
        t.kind = rule.kind;
        t.money = rule.money;
        t.scale = rule.scale;
        if (rule.scale < 0) {
            t.scale = 0;
            const qsizetype comma = d.indexOf(u',');
            const qsizetype close = d.indexOf(u')');
            if (comma > 0 && close > comma) t.scale = d.mid(comma + 1, close - comma - 1).trimmed().toInt();
        }
        return t;
    }
    return {};
}

// Each kind maps to one declaration that columnTypeOf reads back to the same kind. A non-money
// Decimal of scale 2 becomes decimal(38,2), money ignores its scale, text carries no length, and
// Unknown gives an empty string.
QString declaredTextOf(const ColumnType& type) {
    switch (type.kind) {
    case ColumnType::Kind::Text: return QStringLiteral("varchar");
    case ColumnType::Kind::Integer: return QStringLiteral("int");
    case ColumnType::Kind::Decimal:
        return type.money ? QStringLiteral("money") : QStringLiteral("decimal(38,%1)").arg(type.scale);
    case ColumnType::Kind::Float: return QStringLiteral("float");
    case ColumnType::Kind::DateTime: return QStringLiteral("datetime");
    case ColumnType::Kind::Unknown: break;
    }
    return QString();
}

}  // namespace arap::server::tsql
