#pragma once
// Names as the writers spell them in a statement.

#include <QSet>
#include <QString>

namespace arap::server::tsql {

// A name as a statement writes it: bare when it is a plain word (ASCII letters and underscores,
// digits after the first character) that is none of the database's `reserved` words (upper
// case), else in double quotes with each double quote doubled. quotedName("pk_corp", w) is
// pk_corp; quotedName("order", w) is "order" when w holds ORDER; quotedName("部门", w) is "部门".
QString quotedName(const QString& name, const QSet<QString>& reserved);

}  // namespace arap::server::tsql
