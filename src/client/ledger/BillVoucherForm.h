#pragma once
// What the two bill windows (receivable and payable) have in common on top of the ledger base:
// the title band, the list and settlement grids, the header boxes, the show, the list and its
// row change, the editing state, refresh, cancel, the settle-from-the-list start, the advanced
// query, print, exit and the header keys. A bill window fills m_bill (BillConfig) next to m_config,
// lays out its own header and footer and context menu, and overrides the few hooks below where
// its statements or its behaviour differ.

#include "client/common/Ui.h"
#include "client/ledger/LedgerVoucherForm.h"
#include "core/Money.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>

class QAction;
class QDateEdit;
class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace arap::client {

class DataGrid;
struct ConditionFields;
struct ConditionRow;
enum class MoneyRule;

// The data that tells one bill window from the other.
struct BillConfig {
    QString billType;               // the voucher type of a new bill and its numbering ("R3" / "R4")
    bool makerIsUserName = false;   // a new bill's maker box shows the user name (else the user code)
    bool partnerFixedOnEdit = false;  // the partner of a saved bill cannot be changed
    int dateKindOnShow = -1;        // the date kind chosen again when the window is shown (-1: none)
    bool amountDeleteBeeps = false;  // Delete in the amount box beeps instead of deleting
    bool exportTellsClosedList = false;  // exporting a list not opened says so (else does nothing)
    bool blueTitle = false;          // the title band's caption is blue
    QString listHint;                // the list's hint ("双击可对单据收款")
    QString settledColumnTitle;      // the settlement grid's amount column ("本次收款")
    QString printTemplate;           // the print template ("RTM_r3")
    QString table;                   // the bills' table ("pr_ar_ar")
    QString detailTable;             // the table of the bills' settlement details ("pr_ar_ardetail")
    QString settlementTable;         // the table that ties settlements to bills ("pr_gather_ar")
    QString settlementBillColumn;    // its column of the bill's key ("pk_ar_ar")
    // ---- what the shared save, delete, audit, un-audit and discount flows say and do ----
    QString amountCaption;           // the amount in messages ("应收金额" → "应收金额必须是数字！")
    QString settledMessage;          // un-audit refused because a settlement ties the bill
    QString fullySettledMessage;     // discount refused because nothing is left open
    QString discountFailure;         // the discount's failure message
    QString unAuditLogText;          // the operation log's words before the number on un-audit
    QString duplicateNumberCaption;  // the caption of the "number exists" message
    bool failuresAsErrors = false;   // failed writes (and the settled un-audit) show the error icon
    bool zeroAmountFocusesAmount = false;  // a zero amount refused at save puts the focus on it
    bool insertsBizcode = false;     // a new bill is inserted with a blank bizcode
    bool amountTakesExponent = false;  // a typed amount may carry an exponent; a blank one is refused
};

// Both configurations of a bill window, written as one const table next to its twin's.
struct BillWindowConfig {
    LedgerConfig ledger;
    BillConfig bill;
};

// A bill voucher window: a receivable or a payable.
class TBillVoucherForm : public TLedgerVoucherForm {
    Q_OBJECT
public:
    TBillVoucherForm(const BillWindowConfig& config, QWidget* parent = nullptr);
    ~TBillVoucherForm() override;

    // The text colour of a list row from its open balance (ye) and settled amount (balamny):
    // green when fully settled (ye at most 0.001), black when nothing is settled, blue otherwise.
    static QColor RowColor(Money ye, Money balamny);
    // What the advanced query composes its condition from: the list's columns and their expressions.
    virtual ConditionFields AdvancedQueryFields() const = 0;
    // The where-text of the advanced query for builder rows (" AND ..." or a single blank, with the
    // "and ( ... )" bracketing when and/or are mixed). Raises on a row that cannot be written.
    QString AdvancedQueryCondition(const QVector<ConditionRow>& rows) const;

    // Whether the window is browsing (New enabled) rather than editing.
    bool isBrowsing() const;
    // The mode as text ("add", "mod", empty while browsing).
    QString Mode() const { return modeText(m_mode); }
    QString CurrentKey() const { return m_currentKey; }
    QString PartnerKey() const { return m_partnerKey; }
    QString DeptKey() const { return m_deptKey; }
    QString EmployeeKey() const { return m_employeeKey; }

    // ---- handlers both bill windows share ----
    void tbNewClick() override;
    // Saves the bill being added or changed: checks the header and the amount, asks, writes it in
    // one transaction (a changed bill must still be unaudited there), then lists it again.
    void tbSaveClick() override;
    // Deletes the current bill when it is still unaudited, in one transaction.
    void tbDeleteClick() override;
    // Audits the current bill through the audit procedure; its refusal is raised as the message.
    void tbCheckClick() override;
    // Un-audits the current bill unless a settlement ties it.
    void tbUnCheckClick() override;
    // 折扣: sets the discount of the current bill and of its settlement details.
    void discountClick();
    void tbEditClick() override;
    void tbCancelClick() override;
    void tbRefreshClick() override;
    void N1Click() override;  // 高级查询
    void N3Click() override;  // 打印
    void N2Click() override;  // 预览
    void N9Click();           // 设计
    void tbExitClick() override;
    void EXCEL1Click() override;  // 输出至EXCEL
    void DBGridEh1DblClick();  // settle the current bill
    void DBGridEh1CellClick();
    void SpeedButton5Click();  // partner lookup
    void SpeedButton1Click();  // department lookup
    void SpeedButton2Click();  // employee lookup

    // ---- components both bill windows share ----
    QMenu* PopupMenuFind = nullptr;
    QAction* N9 = nullptr;
    QLabel* imgTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QFrame* PanelQuery = nullptr;
    QLabel* LabelLegend = nullptr;
    QFrame* PanelHeader = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;  // 单据日期
    QDateEdit* DateTimePicker4 = nullptr;  // 到期日
    QDateEdit* DateTimePicker2 = nullptr;  // 制单日期
    QDateEdit* DateTimePicker3 = nullptr;  // 审核日期
    QSplitter* Splitter1 = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    DataGrid* DBGridEh2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QFrame* PanelFooter = nullptr;

protected:
    // One column of the list or the settlement grid.
    struct Col {
        const char* field;
        const char* title;
        bool sum;
    };

    // ---- what the window states ----
    // The list query up to (not including) the quoted company key.
    virtual QString listStatement() const = 0;
    // The settlements of one bill.
    virtual QString settlementStatement(const QString& key) const = 0;
    // The audit batch of one bill at the given server time.
    virtual QString auditStatement(const QString& key, const QString& auditor, const QDateTime& now) const = 0;
    // The field captions the advanced query offers, in order.
    virtual QStringList advancedQueryCaptions() const = 0;
    // Opens the receipt or payment window for the current bill.
    virtual void settleCurrent() = 0;

    // ---- layout pieces ----
    // The root layout, the tool bar (wired, with the output menu and the design action) and the
    // title band; answers the root layout.
    QVBoxLayout* buildFrame();
    // The query bar under the title band.
    void buildQuery(QVBoxLayout* root);
    // The colour legend above the list.
    void buildLegend(QVBoxLayout* root, const QString& text);
    // The header panel with its grid layout (captions are numbered Label1, Label2, ...).
    QGridLayout* buildHeaderPanel(QVBoxLayout* root);
    // The bill's own header boxes in PanelHeader (date, number, partner, department, employee,
    // bill number, amount and due date, the due date before the bill number when asked).
    void createBillBoxes(bool maturityBeforeNumber);
    // The maker's and auditor's stamps and the remarks.
    void createStampBoxes(QWidget* parent);
    // A numbered caption; the caption of a required field in blue.
    QLabel* caption(QWidget* parent, const QString& text, bool required);
    // A box with its lookup button beside it.
    QWidget* withButton(QLineEdit* edit, QToolButton*& button, const char* name);
    // The lookup buttons wired to their handlers.
    void connectLookups();
    // The list (with its columns) and the settlements (with their amount column), split; the
    // window's context menu is made afterwards and given to the list.
    void buildGrids(QVBoxLayout* root, std::initializer_list<Col> listColumns);
    // The window sees keys first; the header boxes have their own key filters.
    void installKeyFilters();
    // Connects an action to a handler of this window.
    void onAction(QAction* a, const std::function<void()>& handler);

    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

    void ledgerRowChange() override { rowChange(); }
    void auditOne(const QString& key) override { runAudit(key); }
    // Several bills' audit batches sent as one request at one server time, each procedure answering
    // into a variable of its own and one row answering them all.
    int auditSeveral(const QStringList& keys, QString* refusal) override;
    void placeTitle();
    void rowChange();
    void ShowCurrent();
    void enterEditing(bool partnerLookup);
    void leaveEditing();
    void setLookupsEnabled(bool on);
    // 票据号 and the amount take input in the editing state only.
    void setInputBoxesWritable(bool on);
    // Whether the print template can be found (whatever the letter case of its file name).
    bool hasPrintTemplate() const;
    void setServerDates(bool withRange);
    void openList(const QString& condition);
    void locateKey(const QString& key);
    // The open balance of the current row as the settlements shown count it: MNY - their sum - discount.
    Money restOfCurrent() const;
    // Runs the audit procedure for one key inside the caller's transaction; throws with its refusal.
    void runAudit(const QString& key);
    void printVoucher(int mode);
    bool headerKey(QLineEdit* edit, QKeyEvent* e);
    // Inside a write transaction (which holds the database's write lock): the bill must still be
    // there and not audited, whatever another user did since the list was read.
    void requireNotAudited(const QString& key) const;
    // Whether the number and the partner are filled; else says which is missing and goes there.
    bool headerFilled();
    // Inside a write transaction: un-audits one bill; throws settledMessage (and sets settled) when
    // a settlement saved since the settlements were shown ties the bill.
    void unAuditStatements(const QString& key, const QString& settledMessage, bool& settled) const;
    // Inside a write transaction: the discount of one bill and of its settlement details.
    void discountStatements(const QString& key, const Money& amount) const;
    // Asks the discount of the current row (the list's MNY less what is settled is offered); false
    // when there is no row, nothing is left open (settledText is said) or the dialog is cancelled.
    bool askDiscount(const QString& settledText, QString& typed);
    // The audit batch of an audit procedure for one bill at the given server time.
    static QString auditBatch(const QString& procedure, const QString& key, const QString& auditor,
                              const QDateTime& now);

    MoneyRule amountRule() const;  // how the amount box and the discount read a typed amount
    // A failed write told under "提示", with the icon the window's configuration asks for.
    void tellFailure(const QString& text);
    MsgIcon failureIcon() const;
    // Opens the list again on the bill with the key and shows it.
    void relistAt(const QString& key);
    // The statements that save the bill of the header with the given amount literal.
    QString updateStatement(const QString& amount) const;
    QString insertStatement(const QString& amount) const;

    BillConfig m_bill;
    VoucherMode m_mode = VoucherMode::Browse;
    QString m_currentKey;

private:
    int m_labelNo = 0;
};

}  // namespace arap::client
