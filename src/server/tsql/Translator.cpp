#include "server/tsql/Translator.h"

#include "server/tsql/Compiler.h"
#include "server/tsql/Lexer.h"

#include <QHash>
#include <list>
#include <mutex>

namespace arap::server::tsql {

using namespace detail;

// Translations by text shape, least recently used dropped first. An entry is either a template or,
// for shapes whose template writes some literals into its text, the list of those literals; the
// template itself is then kept under the shape plus their values.
struct Translator::Impl {
    static constexpr int kCapacity = 4096;

    struct Entry {
        std::shared_ptr<const BatchTemplate> tpl;  // null for a list of inlined literals
        QVector<int> inlined;
        std::list<QString>::iterator age;
    };

    TextColumnOracle isText;
    mutable std::mutex mutex;
    mutable QHash<QString, Entry> entries;
    mutable std::list<QString> ages;  // most recent first

    Entry* find(const QString& key) const {
        auto it = entries.find(key);
        if (it == entries.end()) return nullptr;
        ages.splice(ages.begin(), ages, it->age);
        return &it.value();
    }

    void put(const QString& key, Entry e) const {
        auto it = entries.find(key);
        if (it != entries.end()) {
            ages.erase(it->age);
            entries.erase(it);
        }
        ages.push_front(key);
        e.age = ages.begin();
        entries.insert(key, std::move(e));
        while (entries.size() > kCapacity) {
            entries.remove(ages.back());
            ages.pop_back();
        }
    }
};

Translator::Translator(TextColumnOracle isTextColumn) : d(std::make_unique<Impl>()) {
    d->isText = std::move(isTextColumn);
}

Translator::~Translator() = default;

Batch Translator::translate(const QString& tsql) const {
    const QVector<Token> tokens = lex(tsql);
    const QString shape = shapeOf(tokens);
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
    if (!tpl) {
        auto made = std::make_shared<const BatchTemplate>(compile(tokens, d->isText));
        tpl = made;
        std::lock_guard<std::mutex> lock(d->mutex);
        if (made->inlinedTokens.isEmpty()) {
            d->put(shape, Impl::Entry{made, {}, {}});
        } else {
            d->put(shape, Impl::Entry{nullptr, made->inlinedTokens, {}});
            d->put(inlinedKey(shape, tokens, made->inlinedTokens), Impl::Entry{made, {}, {}});
        }
    }
    return instantiate(*tpl, tokens);
}

}  // namespace arap::server::tsql
