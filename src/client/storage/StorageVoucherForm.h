#pragma once
// What the deposit and pick-up voucher windows have in common: the title band, the tool bar with
// its commands, the button states, the header and lines layout, the row operations, the save and
// delete transaction frame, printing, help, the handler lookup, the VIP card check and the keys.
//
// A storage voucher window passes its StorageConfig (a const table next to its twin's) to the base
// constructor, places its own header fields through the layout hooks, and implements the hooks
// below where its checks and statements differ. Flows (New, Edit, Save, Cancel, Delete, print)
// live here; a window keeps only what is its own.

#include "client/common/VoucherForm.h"
#include "client/common/VoucherMode.h"
#include "core/Money.h"

#include <QString>
#include <QVector>

class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// One column of the lines grid.
struct StorageColumn {
    const char* field;
    const char* title;
    int width;
    bool readOnly = false;
    bool sum = false;
    bool hasButton = false;  // a double-click on the cell runs the column's button
};

// The data that tells the deposit window from the pick-up window.
struct StorageConfig {
    const char* objectName;        // "frm_consign"
    const char* caption;           // window title and title band ("寄存单")
    const char* billType;          // voucher numbers are drawn for this type ("HL")
    const char* printTemplate;     // "RTM_Jcd"
    const char* dateCaption;       // caption of the voucher's date ("寄存日期:")
    const char* linesStatement;    // the lines query; " where 1<>1" opens it empty
    const char* quantityField;     // the lines' quantity this voucher saves ("number")
    const char* quantityMessage;   // said when a quantity is missing or not above 0
    bool refuseCloseWhileEditing;  // an open edit keeps the window from closing
    QVector<StorageColumn> columns;
    // The list the "列表" button gives the window's place to (not yet shown).
    TVoucherForm* (*newList)(QWidget* parent) = nullptr;
};

// The states of the tool bar.
enum class VoucherState { Empty, Adding, Editing, Showing, Cleared };

// A storage voucher window: a deposit or a pick-up voucher.
class TStorageVoucherForm : public TVoucherForm {
    Q_OBJECT
public:
    TStorageVoucherForm(const StorageConfig& config, QWidget* parent = nullptr);
    ~TStorageVoucherForm() override;

    const StorageConfig& config() const { return m_config; }
    VoucherState state() const { return m_state; }
    VoucherMode mode() const { return m_mode; }
    QString CurrentKey() const { return m_currentKey; }
    // Shows one saved voucher (as the lists open it): header, lines, the Showing state.
    void ShowVoucher(const QString& key);
    // Opened from a list: the list button is hidden.
    void setOpenedFromList(bool on);
    // Shows or hides a command: its button and its shortcut together.
    void setCommandVisible(QAction* action, bool visible);

    // ---- handlers ----
    void tbNewClick();
    void tbEditClick();
    void tbDeleteClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbListClick();
    void tbhelpClick();
    void tbExitClick();
    void N1Click();  // 预览(&V): the template in the report designer
    void N2Click();  // 打印(&P)
    void N3Click();  // 增加一行(F6)
    void N4Click();  // 删除一行(F8)
    void SpeedButton2Click();  // handler lookup
    void Edit5Exit();          // VIP card left with text in it

    // ---- components ----
    QFrame* ToolBar1 = nullptr;
    QToolButton *tbNew = nullptr, *tbEdit = nullptr, *tbDelete = nullptr, *tbSave = nullptr, *tbCancel = nullptr,
                *tbList = nullptr, *tbOutput = nullptr, *tbRow = nullptr, *tbhelp = nullptr, *tbExit = nullptr;
    QAction *actNew = nullptr, *actEdit = nullptr, *actDelete = nullptr, *actSave = nullptr, *actCancel = nullptr,
            *actList = nullptr, *actOutput = nullptr, *actRow = nullptr, *actHelp = nullptr, *actExit = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr;
    QCheckBox* isCompany = nullptr;
    QLabel* imgTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QFrame* PanelHeader = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;  // the voucher's date
    QLineEdit* Edit1 = nullptr;  // 单据号
    QLineEdit* Edit2 = nullptr;  // 经办人
    QLineEdit* Edit3 = nullptr;  // 寄存部门
    QLineEdit* Edit4 = nullptr;  // 客户姓名
    QLineEdit* Edit5 = nullptr;  // VIP卡号
    QLineEdit* Edit6 = nullptr;  // 联系方式
    QLineEdit* Edit7 = nullptr;  // 操作员
    QLineEdit* Edit8 = nullptr;  // 备注
    QToolButton* SpeedButton2 = nullptr;  // handler lookup
    DataGrid* DBGridEh1 = nullptr;
    ClientDataSet* cds_mx = nullptr;  // the lines
    QFrame* PanelFooter = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    // ---- layout hooks ----
    // The field between the number and the handler on the first header row (caption and input).
    virtual void placeThirdField(QGridLayout* g, int row, int column) = 0;
    // The department and customer inputs as placed (the edit alone or with its lookup button).
    virtual QWidget* departmentField() = 0;
    virtual QWidget* customerField() = 0;
    // A double-click on a cell of a column with a button.
    virtual void columnButtonClick(const QString& field) = 0;

    // ---- flow hooks ----
    // The window's own lookup buttons in a state.
    virtual void applyLookupState(VoucherState state) = 0;
    // New: the window's own header values (dates, keys).
    virtual void startNew() = 0;
    // Empties the window's own header fields (a new voucher, a cancelled one, a deleted one).
    virtual void clearOwnHeader() = 0;
    // Edit and Delete may refuse before anything is asked (false after saying why).
    virtual bool mayEdit() { return true; }
    virtual bool mayDelete() { return true; }
    // Save's header checks, and the checks of line `row` (false after saying why).
    virtual bool checkHeader() = 0;
    virtual bool checkLine(int row) = 0;
    // Inside the save transaction: header and lines under `key`; `adding` for a new voucher.
    virtual void saveStatements(const QString& key, bool adding) = 0;
    // Inside the delete transaction.
    virtual void deleteStatements(const QString& key) = 0;
    // Loads header and lines of a saved voucher into the window.
    virtual void loadVoucher(const QString& key) = 0;
    // The print header statement for a key.
    virtual QString printStatement(const QString& key) const = 0;

    // ---- shared pieces ----
    // The button states of a state.
    void setState(VoucherState state);
    // A caption of the header.
    QLabel* caption(const QString& text);
    // A box with its lookup button beside it.
    QWidget* withButton(QLineEdit* edit, QToolButton*& button, const char* name);
    static QLineEdit* lineEdit(QWidget* parent, const char* name);
    static QDateEdit* datePicker(QWidget* parent, const char* name);
    // Opens the lines empty (with their columns).
    void openLinesEmpty();
    // A line field of a record as Money (null as 0); whether it is null.
    Money lineQuantity(int row, bool* isNull = nullptr) const;
    QString lineText(int row, const char* field) const;
    int lineCount() const;
    // Sets fields of the current line (started for editing when needed) and posts it.
    void setLineValues(const QVector<QPair<QString, QVariant>>& values);
    // A new key from the server; raises when it gives none.
    static QString newKey();
    // Quantity as it goes into a statement: plain decimal text, inside parentheses when negative.
    static QString quantityLiteral(Money q);
    // Empties the shared header fields (not the handler) and closes the lines.
    void clearHeader(bool withOperatorAndRemark);
    void appendLine();

    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

    const StorageConfig& m_config;
    VoucherState m_state = VoucherState::Empty;
    VoucherMode m_mode = VoucherMode::Browse;
    QString m_currentKey;
    bool m_openedFromList = false;

    // Builds the layout (calling the layout hooks) and takes the Empty state; the window's
    // constructor calls it once its own members exist.
    void buildWindow();

private:
    void placeTitle();
    bool rowOpsOn() const;
    // The field a column of the grid's model shows (empty when none of the window's columns).
    QString fieldAt(int modelColumn) const;
    bool headerEnter(QLineEdit* edit);
    bool closeRefused();
};

}  // namespace arap::client
