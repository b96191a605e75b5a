/*
 * A dialog that shows a type hierarchy and lets the user pick exactly one leaf, returning its key,
 * code and name in public fields. SetupTypeTree must run before the dialog is shown: it sets the
 * title and fills TreeView1 through BuildTypeTree. showEvent clears the previous result.
 * btnOKClick can be reached from the button, from a double-click, or from Enter in the tree; it
 * refuses parent nodes and accepts a leaf. done puts noChoiceKey into the key whenever the dialog
 * closes without a choice. Enter in Edit1 jumps to the node whose code matches the typed text.
 */
#include "client/dialogs/Uni_GGCZt.h"

#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/TypeTree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace arap::client {

using namespace typetree;

TFrm_GGCZt::TFrm_GGCZt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_GGCZt"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // With auto-default off, QDialog does not turn Enter in Edit1 or in the tree into a button
    // click; eventFilter handles Enter for both widgets instead.
    for (QPushButton* b : {btnOK, btnExit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    Label1 = new QLabel(QStringLiteral("快速定位："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* bar = new QHBoxLayout;
    bar->addWidget(btnOK);
    bar->addWidget(btnExit);
    bar->addSpacing(12);
    bar->addWidget(Label1);
    bar->addWidget(Edit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(TreeView1, 1);
    resize(360, 420);

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { guarded([this] { btnExitClick(); }); });
    // A double-click on an item takes the same path as 确定, so it too refuses parent nodes.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { btnOKClick(); }); });
    // Node icons are recomputed after every selection change, expansion and collapse.
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshNodeIcons(TreeView1); });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this] { RefreshNodeIcons(TreeView1); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this] { RefreshNodeIcons(TreeView1); });
    // The filters catch Return and Enter on these two widgets before the widgets themselves see
    // the key.
    Edit1->installEventFilter(this);
    TreeView1->installEventFilter(this);
}

bool TFrm_GGCZt::SetupTypeTree(int kind, const QString& caption) {
    setWindowTitle(caption);
    // The parameter sent is the company key, a comma and the kind; for kind 4 it reads "<company
    // key>,4".
    const bool ok = BuildTypeTree(caption, QStringLiteral("type"), sysInfo().CorpKey + QLatin1Char(',') + QString::number(kind),
                                  TreeView1);
    RefreshNodeIcons(TreeView1);
    return ok;
}

void TFrm_GGCZt::showEvent(QShowEvent* e) {
    // The result is reset on every showing, so a reused dialog never reports the previous pick.
    Chosen = false;
    ChosenKey.clear();
    ChosenCode.clear();
    ChosenName.clear();
    QPalette pal = TreeView1->palette();
    pal.setColor(QPalette::Base, QColor(231, 231, 231));
    pal.setColor(QPalette::Text, Qt::black);
    TreeView1->setPalette(pal);
    QDialog::showEvent(e);
}

void TFrm_GGCZt::btnOKClick() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    // A node with children is refused with a warning, and the dialog stays open.
    if (node->childCount() > 0) {
        ui().messageBox(this, QStringLiteral("父节点不能选择！"), QStringLiteral("提示"), MsgIcon::Warning, MbOk);
        return;
    }
    const TTreeRecord r = NodeRecord(node);
    ChosenKey = r.key;
    ChosenCode = r.code;
    ChosenName = r.name;
    // Chosen is set before accept, so done keeps these fields instead of replacing them with the
    // no-choice marker.
    Chosen = true;
    accept();
}

void TFrm_GGCZt::btnExitClick() { reject(); }

void TFrm_GGCZt::Edit1KeyEnter() {
    const QString text = Edit1->text();
    // When no node has that code, the tree is left as it was.
    if (QTreeWidgetItem* node = FindNodeByCode(TreeView1, text)) {
        TreeView1->setCurrentItem(node);
        node->setSelected(true);
        node->setExpanded(true);
        TreeView1->scrollToItem(node);
    }
    // Focus moves to the tree even without a match, so the next Enter chooses the node that is
    // current.
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void TFrm_GGCZt::done(int r) {
    // This covers every close that is not a successful pick: 退出, Esc and the window's close
    // button.
    if (!Chosen) {
        ChosenKey = noChoiceKey();
        ChosenCode.clear();
        ChosenName.clear();
    }
    QDialog::done(r);
}

bool TFrm_GGCZt::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter are handled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) {
                guarded([this] { Edit1KeyEnter(); });
                // Returning true consumes the key, so neither the line edit nor QDialog also acts
                // on it.
                return true;
            }
            if (watched == TreeView1) {
                guarded([this] { btnOKClick(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace arap::client
