#pragma once
// The type tree of the pickers: the rows of a kind of type (departments, partners, materials,
// warehouses, or any kind the server's "type" procedure knows) placed as nodes under one root.

#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

namespace arap::client::typetree {

// One node of a type tree: key, code, name, kind flag and the key of its parent ("0" at the top).
struct TTreeRecord {
    QString key;
    QString code;
    QString name;
    int flag = 0;
    QString parent;
};

// The statement that lists the types for the parameters "company,kind" when the kind is one of the
// four built in (own company with 11000, 11001, 12000 or 4); empty when the "type" procedure
// answers instead.
QString TypeTreeStatement(const QString& parameters);

// The rows of a type tree, trimmed, in the order the server gives them: from the built-in statement
// or from the named procedure with the parameters. Loads them through CDS_Public. Failures raise.
QVector<TTreeRecord> LoadTypeTreeRecords(const QString& procedure, const QString& parameters);

// Places records under a fresh root ("0", "0", "【" + caption + "】", flag 0): each record's parent
// is the first node in tree order whose key equals the record's parent value, else the root; it
// becomes that node's last child. Node text is code + ":" + name. Expands and selects the root.
// Answers the root.
QTreeWidgetItem* PlaceTypeTree(QTreeWidget* tree, const QString& caption, const QVector<TTreeRecord>& records);

// Clears the tree and builds it from the rows of the parameters. On any failure the error box
// "树型菜单启动失败！" (caption "错误") is shown, the tree is left empty and the answer is false.
bool BuildTypeTree(const QString& caption, const QString& procedure, const QString& parameters, QTreeWidget* tree);

// The record of a node (an empty record for nullptr or a node without one).
TTreeRecord NodeRecord(const QTreeWidgetItem* node);
// The first node in tree order whose key (or code) equals the text; nullptr when none.
QTreeWidgetItem* FindNodeByKey(QTreeWidget* tree, const QString& key);
QTreeWidgetItem* FindNodeByCode(QTreeWidget* tree, const QString& code);

// The image index of a node: 3 when it is selected or expanded with children, else 2; 2 less when
// its kind flag is 0.
int NodeImageIndex(const QTreeWidgetItem* node);
// Sets every node's icon by its image index (from the second icon set when asked).
void RefreshNodeIcons(QTreeWidget* tree, bool secondSet = false);
// The icon of an image index (0 to 3) of the first or second set.
QIcon TypeTreeIcon(int imageIndex, bool secondSet = false);

// The roles under which a node's record and its image index are kept.
inline constexpr int NodeRecordRole = 0x0100;  // Qt::UserRole
inline constexpr int NodeImageRole = NodeRecordRole + 1;

}  // namespace arap::client::typetree

Q_DECLARE_METATYPE(arap::client::typetree::TTreeRecord)
