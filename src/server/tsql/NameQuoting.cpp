/*
 * Returns a name bare only when every character passes the ASCII-word test and its upper-cased
 * form is not reserved. Otherwise the name is wrapped in double quotes with each inner quote
 * doubled.
 */
#include "server/tsql/NameQuoting.h"

namespace arap::server::tsql {

QString quotedName(const QString& name, const QSet<QString>& reserved) {
    bool bare = !name.isEmpty();
    for (int i = 0; bare && i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        bare = letter || (digit && i > 0);
    }
    if (bare && !reserved.contains(name.toUpper())) return name;
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace arap::server::tsql
