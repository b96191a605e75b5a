/*
 * Builds the picker's type tree. Rows for a kind of type are read into CDS_Public, either through
 * one of four fixed statements or through the server procedure, and turned into trimmed
 * TTreeRecord values. PlaceTypeTree then hangs each record under a single caption root. Every node
 * keeps its record in NodeRecordRole, and the lookups and icon helpers walk the tree in iterator
 * order and read that record back. BuildTypeTree runs the load and the placement together and
 * turns any failure into an empty tree and an error box.
 */
#include "client/dialogs/TypeTree.h"

#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/data/Errors.h"
#include "core/SqlText.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace arap::client::typetree {

// Only an exact match of "own company key,kind" picks a fixed statement. With company C01,
// "C01,11000" lists item types, while "C02,11000" or "C01, 11000" return empty and go to the
// procedure.
QString TypeTreeStatement(const QString& parameters) {
    // The company key is quoted once and then appended to whichever statement matches.
    const QString corp = sysInfo().CorpKey;
    const QString q = sqlQuote(corp);
    if (parameters == corp + QStringLiteral(",11000"))
        return QStringLiteral("select  pk_itemtype,itemtypecode,itemtypename,0,parentitemtype  from bd_itemType where pk_corp=") +
               q + QStringLiteral(" order by itemtypecode ,itemtypelev");
    if (parameters == corp + QStringLiteral(",11001"))
        return QStringLiteral("select  pk_vctype,vctypecode,vctypename,0,fathervctypecode from bd_vcType   where isnull(sealflag,'N')='N' and pk_corp=") +
               q + QStringLiteral(" order by vctypecode");
    if (parameters == corp + QStringLiteral(",12000"))
        return QStringLiteral("select pk_WhsType,whsTypeCode,whsTypeName,0,fatherWhstypecode  from bd_whstype  where isnull(sealflag,'N')='N' and pk_corp=") +
               q + QStringLiteral(" order by whsTypeCode");
    if (parameters == corp + QStringLiteral(",4"))
        return QStringLiteral("select pk_depttype,depttypecode,depttypename,0,fatherdepttypecode from bd_depttype  where isnull(sealflag,'N')='N' and pk_corp=") +
               q + QStringLiteral(" order by deptTypeCode, fatherdepttypecode");
    // An empty answer tells LoadTypeTreeRecords to call the server procedure instead.
    return QString();
}

QVector<TTreeRecord> LoadTypeTreeRecords(const QString& procedure, const QString& parameters) {
    TDMMain* dm = DMMain();
    // A missing data module is raised as a lost connection rather than returning an empty list.
    if (!dm) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    ClientDataSet& ds = *dm->CDS_Public;
    const QString sql = TypeTreeStatement(parameters);
    // Both paths load into the shared CDS_Public, so whatever it held before is replaced.
    if (!sql.isEmpty()) {
        OpenSQL(ds, sql);
    } else {
        ResultSet rs = dm->SC_Client->GetProResult(0, 0, procedure, parameters, loginContext().LastServerError);
        // The procedure's result set is moved into the dataset with its filter cleared, so every
        // row it answered is read.
        if (!ds.loadPacket(std::move(rs), ClientDataSet::ClearFilter)) throw AppError(ds.errorString());
    }
    // Columns are read by position (key, code, name, flag, parent), so fewer than five cannot be
    // mapped.
    if (ds.fieldCount() < 5) throw AppError(QStringLiteral("type tree rows need five columns"));
    QVector<TTreeRecord> out;
    out.reserve(ds.recordCount());
    // Rows are read through recordAt, so they come in the dataset's current row order and the
    // cursor does not move.
    for (int row = 0; row < ds.recordCount(); ++row) {
        const int rec = ds.recordAt(row);
        TTreeRecord r;
        r.key = ds.recordString(rec, 0).trimmed();
        r.code = ds.recordString(rec, 1).trimmed();
        r.name = ds.recordString(rec, 2).trimmed();
        // The flag is trimmed text turned into an integer, so a blank or non-numeric value becomes
        // 0, which NodeImageIndex treats as the type kind.
        r.flag = ds.recordString(rec, 3).trimmed().toInt();
        r.parent = ds.recordString(rec, 4).trimmed();
        // A blank parent becomes "0", the root's key, so such a record attaches directly under the
        // root.
        if (r.parent.isEmpty()) r.parent = QStringLiteral("0");
        out.append(r);
    }
    return out;
}

namespace {
QTreeWidgetItem* makeNode(const TTreeRecord& r) {
    auto* item = new QTreeWidgetItem(QStringList{r.code + QLatin1Char(':') + r.name});
    item->setData(0, NodeRecordRole, QVariant::fromValue(r));
    // The flags leave out ItemIsEditable, so node text cannot be edited in place.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}
}  // namespace

QTreeWidgetItem* PlaceTypeTree(QTreeWidget* tree, const QString& caption, const QVector<TTreeRecord>& records) {
    tree->clear();
    // The root has key and code "0", which matches records whose parent is "0".
    TTreeRecord rootRec{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("【") + caption + QStringLiteral("】"), 0,
                        QString()};
    QTreeWidgetItem* root = makeNode(rootRec);
    tree->addTopLevelItem(root);
    for (const TTreeRecord& r : records) {
        // Only nodes already placed can be found, so a record listed before its parent falls back
        // to the root and stays there.
        QTreeWidgetItem* parent = FindNodeByKey(tree, r.parent);  // first in tree order
        if (!parent) parent = root;
        parent->addChild(makeNode(r));
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    root->setSelected(true);
    return root;
}

bool BuildTypeTree(const QString& caption, const QString& procedure, const QString& parameters, QTreeWidget* tree) {
    try {
        tree->clear();
        const QVector<TTreeRecord> records = LoadTypeTreeRecords(procedure, parameters);
        PlaceTypeTree(tree, caption, records);
        return true;
    } catch (...) {
        tree->clear();  // the tree opens empty
        ShowError(QStringLiteral("树型菜单启动失败！"));
        return false;
    }
}

TTreeRecord NodeRecord(const QTreeWidgetItem* node) {
    if (!node) return {};
    // A node stored without a record gives a default TTreeRecord: empty strings and flag 0.
    return node->data(0, NodeRecordRole).value<TTreeRecord>();
}

namespace {
QTreeWidgetItem* findNode(QTreeWidget* tree, const std::function<bool(const TTreeRecord&)>& match) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (match(NodeRecord(*it))) return *it;
    return nullptr;
}
}  // namespace

QTreeWidgetItem* FindNodeByKey(QTreeWidget* tree, const QString& key) {
    return findNode(tree, [&](const TTreeRecord& r) { return r.key == key; });
}

QTreeWidgetItem* FindNodeByCode(QTreeWidget* tree, const QString& code) {
    return findNode(tree, [&](const TTreeRecord& r) { return r.code == code; });
}

int NodeImageIndex(const QTreeWidgetItem* node) {
    if (!node) return 0;
    // Example: a selected node with flag 1 gets 3 and with flag 0 gets 1. A collapsed, unselected
    // node gets 2, or 0 when its flag is 0.
    int index = (node->isSelected() || (node->isExpanded() && node->childCount() > 0)) ? 3 : 2;
    if (NodeRecord(node).flag == 0) index -= 2;
    return index;
}

QIcon TypeTreeIcon(int imageIndex, bool secondSet) {
    QStyle* style = QApplication::style();
    // Images 0 and 1: types (closed, open); 2 and 3: the other kind of node (closed, open).
    // The second set, for dark trees, uses the link icons so the two stay apart.
    switch (imageIndex) {
    case 0: return style->standardIcon(secondSet ? QStyle::SP_DirLinkIcon : QStyle::SP_DirClosedIcon);
    case 1: return style->standardIcon(secondSet ? QStyle::SP_DirLinkOpenIcon : QStyle::SP_DirOpenIcon);
    case 2: return style->standardIcon(secondSet ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon);
    // The default branch covers index 3 and any index outside 0 to 3.
    default: return style->standardIcon(secondSet ? QStyle::SP_FileLinkIcon : QStyle::SP_DialogOpenButton);
    }
}

void RefreshNodeIcons(QTreeWidget* tree, bool secondSet) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int index = NodeImageIndex(*it);
        (*it)->setData(0, NodeImageRole, index);
        (*it)->setIcon(0, TypeTreeIcon(index, secondSet));
    }
}

}  // namespace arap::client::typetree
