// Procedures that answer with a list:
//   "type"     (one text "company,kind"): the type tree of a kind as five columns
//              key, code, name, flag, parent; parent is the key of the parent node ("0" at
//              the top), and every parent comes before its children.
//   "base"     (one text "company,,64"): the guests of a company (宾客主键, 宾客名称, ...).
//   "getbase"  (company, 0, 62): the staff of a company (职员主键, 姓名, ...).

#include "core/SqlText.h"
#include "server/procedures/ProcSupport.h"
#include "server/tsql/Translator.h"

#include <QRegularExpression>
#include <QSet>

namespace arap::server::procedures {

namespace {

using namespace support;

// ---- "type" ---------------------------------------------------------------------------

struct TypeNode {
    QString key, code, name, parent;
    int flag = 0;
};

// Orders the nodes so that each parent precedes its children (depth first, siblings in the
// order the statement gave them) and resolves every parent to a node key or "0". A parent
// given by code rather than key is accepted; an unknown parent, a node naming itself, or a
// loop of parents puts the node at the top level, so every row is shown once.
QVector<TypeNode> orderTree(QVector<TypeNode> nodes)
{
    QHash<QString, int> byKey, byCode;
    for (int i = 0; i < nodes.size(); ++i) {
        byKey.insert(nodes[i].key, i);
        if (!byCode.contains(nodes[i].code))
            byCode.insert(nodes[i].code, i);
    }
    QVector<int> parentOf(nodes.size(), -1);
    for (int i = 0; i < nodes.size(); ++i) {
        const QString& p = nodes[i].parent;
        int j = byKey.value(p, -1);
        if (j < 0)
            j = byCode.value(p, -1);
        parentOf[i] = j == i ? -1 : j;
    }
    QVector<QVector<int>> children(nodes.size());
    QVector<int> tops;
    for (int i = 0; i < nodes.size(); ++i)
        (parentOf[i] < 0 ? tops : children[parentOf[i]]).append(i);

    QVector<TypeNode> out;
    out.reserve(nodes.size());
    QVector<bool> placed(nodes.size(), false);
    auto place = [&](int top) {
        QVector<int> stack{top};
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            if (placed[i])
                continue;
            placed[i] = true;
            TypeNode n = nodes[i];
            n.parent = (parentOf[i] < 0 || !placed[parentOf[i]] || i == top) ? QStringLiteral("0")
                                                                              : nodes[parentOf[i]].key;
            out.append(n);
            for (int c = children[i].size() - 1; c >= 0; --c)
                stack.append(children[i][c]);
        }
    };
    for (int t : tops)
        place(t);
    for (int i = 0; i < nodes.size(); ++i)  // loops of parents: break them at their first node
        if (!placed[i])
            place(i);
    return out;
}

ProcOutcome typeTree(DbConnection& db, const QVector<ProcArg>& args)
{
    const QString proc = QStringLiteral("type");
    expectArgs(proc, args, 1, 0, QStringLiteral("公司,类别"));
    const QString param = text(args, 0);
    const QStringList parts = param.split(QLatin1Char(','));
    bool kindOk = false;
    const int kind = parts.size() == 2 ? parts[1].trimmed().toInt(&kindOk) : 0;
    const QString corp = parts.value(0).trimmed();
    if (parts.size() != 2 || !kindOk || corp.isEmpty())
        throw DbError(QStringLiteral("过程 type 的参数“%1”无效：应为“公司主键,类别代码”").arg(param));

    const ResultSet kindRows = runDialect(db, QStringLiteral("select tsql from pub_typetree where kind = %1"), {kind});
    const QVariant stored = kindRows.rows.isEmpty() ? QVariant() : kindRows.rows[0].value(0);
    if (!stored.isValid() || stored.toString().trimmed().isEmpty())
        throw DbError(QStringLiteral("过程 type：未知的类别代码 %1").arg(kind));
    // The stored statement names the company ":corp". Anyone with write access to the table can
    // change the statement, so it runs like a client's: the company as a quoted literal, the
    // whole through the translator, and only a single query is accepted.
    static const QRegularExpression corpParam(QStringLiteral(":corp\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString sql = stored.toString();
    sql.replace(corpParam, sqlQuote(corp));
    const tsql::Translator* tr = currentTranslator();
    if (!tr)
        throw DbError(QStringLiteral("过程 type：没有可用的语句翻译"));
    tsql::Batch batch;
    try {
        batch = tr->translate(sql);
    } catch (const tsql::TranslateError& e) {
        throw DbError(QStringLiteral("过程 type：类别 %1 的语句无法执行：%2").arg(kind).arg(e.text()));
    }
    if (batch.steps.size() != 1 || batch.steps[0].kind != tsql::Step::Kind::Sql || !batch.steps[0].returnsRows)
        throw DbError(QStringLiteral("过程 type：类别 %1 的语句应为一条查询").arg(kind));
    const ResultSet rs = db.query(batch.steps[0].sql, batch.steps[0].params);
    if (rs.columns.size() < 5)
        throw DbError(QStringLiteral("过程 type：类别 %1 的语句应返回 5 列，实际 %2 列").arg(kind).arg(rs.columns.size()));

    QVector<TypeNode> nodes;
    nodes.reserve(rs.rows.size());
    for (const PacketRow& r : rs.rows) {
        TypeNode n;
        n.key = r[0].toString().trimmed();
        n.code = r[1].toString().trimmed();
        n.name = r[2].toString().trimmed();
        n.flag = statusOf(r[3]);
        n.parent = r[4].toString().trimmed();
        nodes.append(n);
    }

    ResultSet tree;
    tree.columns = {
        PacketColumn{QStringLiteral("key"), FieldType::Text, 40},
        PacketColumn{QStringLiteral("code"), FieldType::Text, 40},
        PacketColumn{QStringLiteral("name"), FieldType::Text, 100},
        PacketColumn{QStringLiteral("flag"), FieldType::Integer, 0},
        PacketColumn{QStringLiteral("parent"), FieldType::Text, 40},
    };
    for (const TypeNode& n : orderTree(std::move(nodes)))
        tree.rows.append(PacketRow{n.key, n.code, n.name, qint64(n.flag), n.parent});
    ProcOutcome out;
    out.rows = std::move(tree);
    return out;
}

// ---- "base" and "getbase" -------------------------------------------------------------

ProcOutcome guests(DbConnection& db, const QVector<ProcArg>& args)
{
    const QString proc = QStringLiteral("base");
    expectArgs(proc, args, 1, 0, QStringLiteral("公司,,64"));
    const QString param = text(args, 0);
    const QStringList parts = param.split(QLatin1Char(','));
    const QString corp = parts.value(0).trimmed();
    const QString list = parts.size() >= 3 ? parts[2].trimmed() : QString();
    if (corp.isEmpty() || parts.size() > 3 || (!list.isEmpty() && list != QLatin1String("64")))
        throw DbError(QStringLiteral("过程 base 的参数“%1”无效：应为“公司主键,,64”").arg(param));

    ProcOutcome out;
    out.rows = runDialect(db, QStringLiteral(
        "select g.pk_guest as [宾客主键], g.guestcode as [宾客编码], g.guestmnecode as [助记码], "
        "g.guestname as [宾客名称], g.sex as [性别], g.mobile as [手机], g.company as [单位], "
        "(select min(c.cardno) from vip_cardvip c where c.pk_guest = g.pk_guest and c.pk_corp = g.pk_corp) as [VIP卡号] "
        "from bd_guest g where g.pk_corp = %1 and isnull(g.sealflag, 'N') = 'N' "
        "order by g.guestcode, g.guestname"),
        {corp});
    return out;
}

ProcOutcome staff(DbConnection& db, const QVector<ProcArg>& args)
{
    const QString proc = QStringLiteral("getbase");
    expectArgs(proc, args, 3, 0, QStringLiteral("公司, 0, 62"));
    const QString corp = text(args, 0);
    const QString list = text(args, 2);
    if (corp.isEmpty())
        throw DbError(QStringLiteral("过程 getbase：公司主键不能为空"));
    if (list != QLatin1String("62"))
        throw DbError(QStringLiteral("过程 getbase：不支持的资料类别“%1”（职员为 62）").arg(list));

    ProcOutcome out;
    out.rows = runDialect(db, QStringLiteral(
        "select e.pk_record as [职员主键], e.code as [职员编码], e.mnecode as [助记码], "
        "e.name as [姓名], e.sex as [性别], d.deptname as [部门] "
        "from bd_employee e left join bd_dept d on d.pk_dept = e.pk_dept and d.pk_corp = e.pk_corp "
        "where e.pk_corp = %1 and isnull(e.sealflag, 'N') = 'N' order by e.code"),
        {corp});
    return out;
}

}  // namespace

void registerListProcedures(ProcRegistry& r)
{
    r.insert(QStringLiteral("type"), typeTree);
    r.insert(QStringLiteral("base"), guests);
    r.insert(QStringLiteral("getbase"), staff);
}

}  // namespace arap::server::procedures
