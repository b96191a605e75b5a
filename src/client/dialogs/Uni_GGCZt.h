#pragma once
// The tree reference dialog: pick one leaf of a type hierarchy and hand back its code and name.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace arap::client {

// Tree reference dialog: a type tree, a quick-locate box, and "确定"/"退出"; only leaves can be chosen.
class TFrm_GGCZt : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_GGCZt(QWidget* parent = nullptr);

    // The key given when the dialog closes without a choice.
    static QString noChoiceKey() { return QStringLiteral("*l#t$"); }

    // Sets the title and builds the tree of the kind for the own company (server procedure "type"
    // unless the kind is one of the built-in ones). False when the tree could not be built.
    bool SetupTypeTree(int kind, const QString& caption);

    // The chosen node: key (the marker after a close without choice), code and name (empty then).
    QString ChosenKey;
    QString ChosenCode;
    QString ChosenName;
    bool Chosen = false;

    QPushButton* btnOK;    // "确定"
    QPushButton* btnExit;  // "退出"
    QLabel* Label1;        // "快速定位："
    QLineEdit* Edit1;      // the quick-locate box
    QTreeWidget* TreeView1;

    // Choose the selected node: a node with children is refused with a warning; a leaf closes the
    // dialog with its key, code and name.
    void btnOKClick();
    void btnExitClick();
    // Enter in the quick-locate box: select and expand the first node whose code is the text.
    void Edit1KeyEnter();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace arap::client
