/*
 * Provides the one process-wide login context, created on first use, and trims characters up to
 * U+0020 from both ends of login texts.
 */
#include "client/data/LoginContext.h"

namespace arap::client {

LoginContext& loginContext() {
    static LoginContext ctx;
    return ctx;
}

QString trimLoginText(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

}  // namespace arap::client
