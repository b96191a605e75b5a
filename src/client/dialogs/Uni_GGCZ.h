#pragma once
// The reference lookup dialog every voucher window fills its master-data fields through.
//
// Caller protocol:
//   Tfrm_GGCZ dlg;
//   if (!dlg.PrepareReference("业务伙伴", &cds)) ...      // rows and titles into cds (or CDS_Public)
//   dlg.SetupWithTree(&cds, false, "vctypecode", 11001, "业务伙伴参照");   // or SetupList(...)
//   ui().execDialog(&dlg);
//   if (!dlg.Cancelled) pk = dlg.SelectedValue("pk_vc");
//
// The dialog works on its own copy of the caller's rows; the company and chain rules decide
// which rows PrepareReference loads.

#include "client/common/Ui.h"
#include "client/dialogs/TypeTree.h"
#include "core/ClientDataSet.h"

#include <QDialog>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;

namespace arap {
class DatasetModel;
}

namespace arap::client {

// One node of the type tree: the type's key, code, name, kind flag and parent key.
using TTreeRecord = typetree::TTreeRecord;

// Modal picker of master data: a row list with an optional type tree and a locate box.
class Tfrm_GGCZ : public QDialog {
    Q_OBJECT
public:
    // Match modes of the locate box, in the order of the match-mode list.
    enum MatchMode { MatchStart = 0, MatchEnd = 1, MatchContains = 2 };
    // Item data of the tree's nodes: the node's TTreeRecord and its image index (0 to 3).
    static constexpr int NodeRole = typetree::NodeRecordRole;
    static constexpr int ImageIndexRole = typetree::NodeImageRole;

    explicit Tfrm_GGCZ(QWidget* parent = nullptr);
    ~Tfrm_GGCZ() override;

    // Loads the rows of a reference with titles, widths and visibility into target (CDS_Public
    // when null). filterList entries are "reference name^condition"; null means no list at all.
    // Any failure answers false, without a message.
    bool PrepareReference(const QString& refName, ClientDataSet* target = nullptr,
                          const QStringList* filterList = nullptr);
    bool PrepareReference(const QString& refName, ClientDataSet* target, const QStringList& filterList) {
        return PrepareReference(refName, target, &filterList);
    }

    // Set-up with the type tree of a kind on the left (when the settings allow it).
    void SetupWithTree(ClientDataSet* dataset, bool multiSelect, const QString& typeField, int kind,
                       const QString& caption);
    // Set-up as a plain list.
    void SetupList(ClientDataSet* dataset, bool multiSelect, const QString& caption);

    // Stores a column and value to locate at show and the match mode (0 start, 1 end, 2 contains),
    // then runs the show steps without showing. Never chooses a row: answers false.
    bool PresetLocate(const QString& columnName, const QString& value, int matchMode);

    // The chosen value of a column: in multi-select mode with rows selected, the values of all
    // selected rows joined by "," in selection order; otherwise the current row's value.
    QString SelectedValue(const QString& columnName) const;

    // Whether the user cancelled (also: confirmed an empty list), and whether "确定" was used.
    bool Cancelled = true;
    bool Confirmed = false;

    // The dialog's working copy of the caller's rows (null before set-up).
    ClientDataSet* DataSet() const { return m_work; }
    QString refName() const { return m_refName; }

    // Multi-select mode, shared by every lookup dialog of the process.
    static bool multiSelectMode();

    // The settings file of the lookup: "file/ClientSys.ini" under the host program's folder.
    static QString settingsFilePath();
    // A value of the settings file, sections and keys matched without regard to letter case.
    static QString readSetting(const QString& section, const QString& key, const QString& defaultValue);

    // Builds the type tree from the rows of a kind ("company,kind") with the shared type tree; on
    // failure shows "树型菜单启动失败！" and answers false. The dialog's own tree gets its icons.
    bool BuildTypeTree(const QString& caption, const QString& procedure, const QString& parameters,
                       QTreeWidget* tree);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // User actions; the multi-select lookup changes some of them.
    virtual void btnOKClick();
    virtual void btnExitClick();
    virtual void DBGridEh1DblClick();
    virtual void Edit1Enter();  // Enter in the locate box
    void btnSelectAllClick();
    void btnInvertClick();
    void TreeView1Click(QTreeWidgetItem* item);
    void Edit1Change();
    void ComboBox1Change();

    // Confirms: Confirmed, Cancelled when the (filtered) list is empty, and closes.
    void confirm();

    // Components, named as the window's designer named them.
    QFrame* Panel1 = nullptr;          // top bar
    QHBoxLayout* Panel1Layout = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnInvert = nullptr;
    QSplitter* Splitter1 = nullptr;
    QFrame* PanelTree = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QFrame* Panel2 = nullptr;          // bottom bar
    QLabel* Label1 = nullptr;          // "定位内容(F2)："
    QLineEdit* Edit1 = nullptr;        // the locate box
    QCheckBox* CheckBox1 = nullptr;    // "不区分大小写"
    QComboBox* ComboBox2 = nullptr;    // match mode
    QLabel* Label2 = nullptr;          // "定位参照(F11,F12)："
    QComboBox* ComboBox1 = nullptr;    // locate column

private:
    void makeWorkingCopy(ClientDataSet* dataset);
    void setupCommon(bool multiSelect, const QString& caption);
    void runShowSteps();
    void restoreAfterClose();
    bool locateFilter(const ClientDataSet& ds, int rec) const;
    void reapplyLocate();
    void fillLocateColumns();
    void chooseLocateColumn();
    void FitColumnWidths();
    void HideKeyColumns();
    void applyColumnWidths();
    void refreshTreeIcons();
    void syncViewFromCursor();
    void syncViewSelection();
    void viewSelectionChanged();
    void moveCurrentRow(int delta);
    int columnWidthOf(int fieldIndex) const;

    QString m_refName;
    QString m_typeField;
    ClientDataSet* m_work = nullptr;
    DatasetModel* m_model = nullptr;
    bool m_treeReady = false;
    bool m_shownOnce = false;
    bool m_handlerInstalled = false;
    ExceptionHandler m_savedHandler;
    ClientDataSet::RecordFilter m_savedRecordFilter;
    QString m_presetColumn;
    QString m_presetValue;
    QHash<int, int> m_widths;  // field index -> column width in pixels
    bool m_syncing = false;
};

}  // namespace arap::client
