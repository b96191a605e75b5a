#pragma once
// What the four ledger windows (receivable, receipt, payable, payment) have in common.
//
// How a ledger window uses this base:
//  1. Derive from TLedgerVoucherForm and give it its LedgerConfig (the bill and settlement bases
//     take it, or its window-specific part, as one const table in their constructor): the caption, the voucher table and the list's key field, the right-code
//     prefixes of both product families, the list's date columns in the order of the date-kind box,
//     and the few switches that say how this window's tool bar and keys behave.
//  2. In the layout code call buildToolBar(root) and buildQueryBar(root) instead of building them by
//     hand; they create tbNew ... tbExit, the query and output menus (N1, N3, N2 and the design
//     action, EXCEL1), ComboBox1, sdate, edate and cb_isaudit under the names in the config. The
//     window still creates its own header boxes (Edit1 ... Edit10, SpeedButton5/1/2), its grids and
//     its context menu (N4), and assigns them to the members declared here; then it calls
//     connectKeyClearing() so an emptied lookup box forgets its key.
//  3. Implement the tool-bar handlers (tbNewClick ... tbExitClick, N1Click, N3Click, N2Click,
//     EXCEL1Click) and the design action's handler; the base makes each tool-bar command a QAction
//     (actNew ... actExit) shown by its button and run by its key, and sets the state of every
//     command in one place, updateCommands(), from the editing state, the current row and the
//     rights. A window with commands of its own (context menus) sets them in updateWindowCommands().
//     tbFindClick (refresh), tbhelpClick and N4Click (batch audit) come from the base.
//  4. Override ledgerRowChange() (what a move in the list shows) and auditOne(key) (the audit of one
//     voucher inside a transaction the base opens; throw AppError with the refusal).
//  5. Use the shared pieces: attachRowChange()/detachRowChange() or the RowChangeDetached guard,
//     dateCondition()/auditCondition() for the list's where-text, setRowButtons() after a move,
//     setEditing() on entering and leaving the editing state, applyRights() when shown,
//     claimWindowKey()/runWindowKey() from the key filter, lookupPartner/Department/Employee() for the lookup
//     buttons, runInTransaction() or inTransaction() for one action's statements, bracketMixed() and
//     commonConditionFields() for the advanced query, printList() for the print menu,
//     runAuditStatement() inside auditOne(), settlementRest() for the balance the settlement grid
//     leaves open, setMoneyFormats() on the grids when shown.
//  6. A window that applies an amount to open vouchers through a settlement grid (receipt, payment)
//     derives from TSettlementVoucherForm (SettlementVoucherForm.h) instead, which holds all the two
//     share (layout, grid, editing, save, delete, audits, discount, keys); the window states its
//     differences as a SettlementConfig and a few hooks.
//  7. The receivable and payable windows derive through TBillVoucherForm (BillVoucherForm.h), which
//     adds what the two bill windows share and takes their differences as a BillConfig and a few
//     hooks.
//  What stays in a window: the configuration of its differences, its statements, its header
//  placement and the few hooks that really differ.

#include "client/common/Commands.h"
#include "client/common/VoucherForm.h"
#include "client/common/VoucherMode.h"
#include "core/Money.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;
class MoneyEdit;
class Tfrm_GGCZ;
struct ConditionFields;

// The data that tells one ledger window from another.
struct LedgerConfig {
    QString caption;           // window title and title band ("应收单")
    QString keyField;          // the list's key field ("PK_AR_AR")
    QString rightsFirst;       // right-code prefix of the first product family ("70300505")
    QString rightsSecond;      // right-code prefix of the QRDL_MKVPRS family ("M5600105")
    QStringList dateColumns;   // the list's date columns, in the order of the date-kind box
    QStringList dateKinds;     // the date-kind box's captions
    int defaultDateKind = 0;   // the date kind chosen when the window is built
    QString queryBarName;      // objectName of the query bar
    QString findMenuName;      // objectName of the query button's menu
    QString outputMenuName;    // objectName of the output button's menu
    QString outputButtonName;  // objectName of the output button ("tbPrint" / "tbOutput")
    QString designActionName;  // objectName of the output menu's 设计 action
    bool filledBars = false;          // tool bar and query bar paint their own background
    bool toolButtonsTakeFocus = true; // tool buttons can take the keyboard focus
    int queryBarMargin = 4;           // left/right margin of the query bar
    bool helpAndExitAlways = false;   // F1 and Esc run even when their button is hidden or disabled
    bool guardedRowChange = false;    // a failure while showing a moved-to row is reported at once
    bool batchFollowsCursor = false;  // the batch audit walks the list (a refused row stays current)
};

// A ledger voucher window: list and query bar, header, tool bar, rights, keys and the batch audit.
class TLedgerVoucherForm : public TVoucherForm {
    Q_OBJECT
public:
    explicit TLedgerVoucherForm(QWidget* parent = nullptr);
    ~TLedgerVoucherForm() override;

    const LedgerConfig& config() const { return m_config; }

    // ---- handlers the window implements ----
    virtual void tbNewClick() = 0;
    virtual void tbEditClick() = 0;
    virtual void tbDeleteClick() = 0;
    virtual void tbSaveClick() = 0;
    virtual void tbCancelClick() = 0;
    virtual void tbCheckClick() = 0;
    virtual void tbUnCheckClick() = 0;
    virtual void tbRefreshClick() = 0;
    virtual void tbExitClick() = 0;
    virtual void N1Click() = 0;     // 高级查询
    virtual void N3Click() = 0;     // 打印
    virtual void N2Click() = 0;     // 预览
    virtual void EXCEL1Click() = 0; // 输出至EXCEL

    // ---- handlers every ledger window shares ----
    virtual void tbFindClick();  // reads the list again
    void tbhelpClick();
    // 批量审核: audits every unaudited row of the list, each in its own transaction; stops at the
    // first refusal with its text, else queries again.
    void N4Click();

    // ---- components shared by every ledger window ----
    QFrame* ToolBar1 = nullptr;
    QToolButton *tbNew = nullptr, *tbEdit = nullptr, *tbDelete = nullptr, *tbSave = nullptr, *tbCancel = nullptr,
                *tbCheck = nullptr, *tbUnCheck = nullptr, *tbRefresh = nullptr, *tbFind = nullptr, *tbhelp = nullptr,
                *tbExit = nullptr;
    // The tool bar's commands, shown by the buttons above.
    QAction *actNew = nullptr, *actEdit = nullptr, *actDelete = nullptr, *actSave = nullptr, *actCancel = nullptr,
            *actCheck = nullptr, *actUnCheck = nullptr, *actRefresh = nullptr, *actFind = nullptr,
            *actOutput = nullptr, *actHelp = nullptr, *actExit = nullptr;
    QCheckBox* isCompany = nullptr;
    QAction *N1 = nullptr, *N3 = nullptr, *N2 = nullptr, *EXCEL1 = nullptr;
    QAction* N4 = nullptr;  // 批量审核 in the list's context menu
    QLabel* imgCheckEx = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QDateEdit* sdate = nullptr;
    QDateEdit* edate = nullptr;
    QComboBox* cb_isaudit = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit6 = nullptr,
              *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr;
    // Edit7, the voucher's amount, is a MoneyEdit: its typed value.
    MoneyEdit* amountBox() const;
    QToolButton *SpeedButton5 = nullptr, *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    ClientDataSet* cds_fkd = nullptr;         // the list
    ClientDataSet* ClientDataSet2 = nullptr;  // the current voucher's settlements

    // Whether a voucher is being entered or changed (the editing state), else browsing.
    bool isEditing() const { return m_editing; }

protected:
    // Keeps the row-change handler detached for a scope and attaches it again on every way out.
    class RowChangeDetached {
    public:
        explicit RowChangeDetached(TLedgerVoucherForm* w) : m_w(w) { w->detachRowChange(); }
        ~RowChangeDetached() { m_w->attachRowChange(); }
        RowChangeDetached(const RowChangeDetached&) = delete;
        RowChangeDetached& operator=(const RowChangeDetached&) = delete;

    private:
        TLedgerVoucherForm* m_w;
    };

    // What a move in the list shows.
    virtual void ledgerRowChange() = 0;
    // Audits one voucher inside the caller's transaction; throws with the refusal.
    virtual void auditOne(const QString& key) = 0;
    // Audits `keys` in their order inside the caller's transaction, in as few requests as the window
    // can make of them. Answers the position of the first voucher refused, its refusal in *refusal,
    // or -1 when every one was audited. Vouchers after a refused one may have been audited by the
    // same request: the caller rolls the transaction back. A failure whose voucher is not known
    // raises. The default audits them one at a time with auditOne(), stopping at the first refusal.
    virtual int auditSeveral(const QStringList& keys, QString* refusal);

    // Builds the tool bar with its menus and wires it to the handlers; the output button and the
    // design action are left for the window to keep under its own names and wire.
    void buildToolBar(QVBoxLayout* root);
    QToolButton* outputButton() const { return m_outputButton; }
    QMenu* findMenu() const { return m_findMenu; }
    QMenu* outputMenu() const { return m_outputMenu; }
    QAction* designAction() const { return m_designAction; }
    // Builds the query bar: date kind, from, to, audit state.
    QFrame* buildQueryBar(QVBoxLayout* root);
    // An emptied partner, department or employee box forgets its key.
    void connectKeyClearing();

    // Attaching and detaching the row-change handler (the list's afterScroll).
    void attachRowChange();
    void detachRowChange();

    // " and <date column> between 'from' and 'to'" for the chosen date kind.
    QString dateCondition() const;
    // The audit-state condition of cb_isaudit.
    QString auditCondition() const;
    // Keeps the audit stamp 100 pixels left of the title picture's right edge (its left side there),
    // vertically centred on the picture.
    void placeAuditStamp(const QWidget* titlePicture);
    // The audit stamp and the commands after a move in the list.
    void setRowButtons();
    // Enters (true) or leaves (false) the editing state, with the commands of that state.
    void setEditing(bool editing);
    // Reads the rights of the product family that show the right-governed commands, and applies them.
    void applyRights();
    // The state of every command, from the editing state, the list's current row and the rights:
    // browsing: 新增, 查询, 输出 enabled; 修改, 删除, 审核 for an entered row, 弃审 for an audited
    // one; editing: only 保存 and 取消 (with 帮助 and 退出, always enabled); 批量审核 while the
    // list has rows. Then updateWindowCommands().
    void updateCommands();
    // The window's own commands (context menus), set with the others.
    virtual void updateWindowCommands() {}
    // The window's own keys (F1, Esc, Ctrl+D/E/N/S/U): claims a key on ShortcutOverride (true when
    // it is one of them) and runs its command on KeyPress (false for any other key).
    bool claimWindowKey(QKeyEvent* e) const { return m_keys.claim(e); }
    bool runWindowKey(QKeyEvent* e) { return m_keys.dispatch(e); }
    // Whether an event would put text into a read-only box (composed by an input method, or
    // dropped): such a box takes text from the window's code only.
    static bool refusesInput(QObject* watched, QEvent* event);
    // Whether the key is one of the window's own.
    bool isWindowKey(QKeyEvent* e) const { return m_keys.commandOf(e) != nullptr; }

    // Loads a lookup's rows; when they cannot be loaded the user is told why and false answered.
    bool prepareLookup(Tfrm_GGCZ& dlg, const QString& refName, ClientDataSet* rows,
                       const QStringList* filters = nullptr);
    // The lookups of the header: true when a value was chosen.
    bool lookupPartner();
    bool lookupDepartment();
    bool lookupEmployee();
    // Empties the shared header boxes and their keys.
    void clearCommonHeader();

    // Runs one action's statements in one ServerTransaction; answers whether they were committed.
    // When not, everything is rolled back and `failure` (when given) holds the failure's text as
    // the user should read it (which may be blank). For a failure told with one fixed message use
    // runInTransaction() (ServerTransaction.h).
    static bool inTransaction(const std::function<void()>& work, QString* failure = nullptr);
    // What the user reads when an audit failed: the failure's text, or "审核单据失败！" when it has none.
    static QString auditFailureText(const QString& failure);
    // The text of a failure as the user should read it.
    static QString failureText(const std::exception& e);
    // The advanced query's where-text, bracketed " and (...)" when and/or are mixed.
    static QString bracketMixed(const QString& where);
    // The condition fields of the list grid with the partner, department and employee names.
    static ConditionFields commonConditionFields(const DataGrid* grid);
    // Prints, previews or designs (mode 0/1/2) the current row of the list with the template.
    void printList(int mode, const QString& templateName);
    // Runs an audit procedure's batch inside the caller's transaction; throws with its refusal
    // (the first column of its answer, trimmed, when not blank).
    static void runAuditStatement(const QString& statement);
    // The current list row's MNY less the settlements shown (bcfk) less its discount.
    Money settlementRest() const;
    // Whether an amount typed by the user has more decimals than the company's money decimals
    // (such an amount would be stored with digits the windows never show); when it has, the user
    // is told so and the focus goes to `box` (when given).
    static bool refuseExtraDecimals(const QString& typed, QWidget* box = nullptr);
    // Puts the money display format on every numeric column of the grids.
    static void setMoneyFormats(std::initializer_list<DataGrid*> grids);

    LedgerConfig m_config;
    QString m_partnerKey;
    QString m_deptKey;
    QString m_employeeKey;
    bool m_editing = false;

private:
    // Batch audit: `keys` audited in one transaction, `perRequest` vouchers a request, committed when
    // every one was audited. Answers the position of the first refused (its refusal in *refusal),
    // or -1 when committed; raises when a failure's voucher is not known.
    int auditTogether(const QStringList& keys, int perRequest, QString* refusal);
    // Batch audit: `keys` audited one transaction each, as the single audit does. Answers the position
    // of the first that failed (its text in *failure), the ones before it committed; -1 when all were.
    int auditEach(const QStringList& keys, QString* failure);

    // Rights read when the window is shown; every right-governed command is shown until then.
    struct Rights {
        bool add = true, edit = true, remove = true, audit = true, unAudit = true;
    };
    Rights m_rights;
    CommandKeys m_keys;
    QMetaObject::Connection m_rowChange;
    QToolButton* m_outputButton = nullptr;
    QMenu* m_findMenu = nullptr;
    QMenu* m_outputMenu = nullptr;
    QAction* m_designAction = nullptr;
};

}  // namespace arap::client
