// Fuzzes the dialect translator with batch texts: it must answer a batch or a TranslateError,
// never crash, hang or answer differently for the same text.

#include "server/sqlite/SqliteWriter.h"
#include "server/tsql/Translator.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using arap::server::tsql::Batch;
using arap::server::tsql::TranslateError;
using arap::server::tsql::Translator;

namespace {
// Columns whose names start with "c" count as text, so "+" is tried both ways.
const Translator& translator() {
    static const Translator tr(
        [](const QString&, const QString& column) {
            return arap::server::tsql::columnTypeOf(column.startsWith(QLatin1Char('c'), Qt::CaseInsensitive)
                                                        ? QStringLiteral("varchar(20)")
                                                        : QString());
        },
        arap::server::sqliteWriter());
    return tr;
}

bool same(const Batch& a, const Batch& b) {
    if (a.steps.size() != b.steps.size()) return false;
    for (int i = 0; i < a.steps.size(); ++i) {
        const auto &x = a.steps[i], &y = b.steps[i];
        if (x.kind != y.kind || x.sql != y.sql || x.params != y.params || x.proc != y.proc || x.vars != y.vars) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Batch first;
    try {
        first = translator().translate(text);
    } catch (const TranslateError&) {
        return 0;
    }
    // The second translation comes from the cache: it must be the same batch.
    try {
        if (!same(first, translator().translate(text))) std::abort();
    } catch (const TranslateError&) {
        std::abort();
    }
    return 0;
}
