#pragma once
// What the two settlement windows (receipt, payment) have in common: a voucher applied through a
// settlement grid to the partner's open vouchers.
//
// How a settlement window uses this base:
//  1. Derive from TSettlementVoucherForm and, first thing in the constructor, fill what differs of
//     m_config (the ledger's LedgerConfig; the base fills the rest) and m_settlement (a
//     SettlementConfig: captions, messages and questions, the grid's columns and titles, the
//     statements and tables, the procedures, the print template and the flag that marks a voucher
//     handed over by the ledger's voucher window); then call buildWindow().
//  2. Implement what differs: the hand-over from the ledger's voucher window (handedOverKey()), the
//     refusal of an amount that is not a number (refuseTotalText()) and the insert of one settlement
//     (insertSettlement(), with settlementLineExtra() for what it needs of the grid row).
//  3. Override the small hooks where a window's grid or list behaves its own way:
//     settlementColumnEditable(), fillExtraColumns(), setUpOwnColumns(), listClickMayShow().
//  Everything else lives here: the layout, the pictures and title, showing the window, the list and
//  the current voucher, the settlement grid's handling and totals, the editing state, new, save, cancel,
//  delete, audit and un-audit, the discount, the lookups, the advanced query, printing, export,
//  leaving and the keyboard.

#include "client/ledger/LedgerVoucherForm.h"
#include "client/ledger/SettlementGrid.h"
#include "core/Money.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;
class SettlementLines;
class StringGrid;

// The data that tells one settlement window from the other.
struct SettlementConfig {
    QString amountCaption;         // caption of the voucher's amount ("收款金额")
    int gridColumns = 11;          // column count of the settlement grid
    QString listQuery;             // the list, followed by the quoted company key and the conditions
    QString order = QStringLiteral(" order by a.recpdate,a.recpcode");  // of the list and the settlements
    QString savedSettlements;      // a saved voucher's settlements, followed by its quoted key
    QString printTemplate;         // the print template of the list ("RTM_r5")
    bool& (*handOver)() = nullptr; // the flag of a voucher handed over by the ledger's voucher window
    QStringList gridTitles;        // the settlement grid's titles from the mark column on
    QString billPrefix;            // the bill-number prefix of a new voucher ("R5")
    QString openSelect;            // the open vouchers' select list, before the where-text
    QString openCondition;         // the open condition, after the where-text and before the company key
    bool markOnlyHandedOver = false;  // a handed-over voucher is the only one marked and settled
    QString voucherTable;          // the voucher table ("pr_ar_gathering")
    QString settleTable;           // the settlements of a voucher ("pr_gather_ar")
    QString settleKey;             // the settled voucher's key column in settleTable ("pk_ar_ar")
    QString ledgerTable;           // the settled vouchers ("pr_ar_ar")
    QString detailTable;           // the settled vouchers' detail ledger ("pr_ar_ardetail")
    QString unauditDetailCondition;  // what else the un-audit's delete of the detail rows requires
    QString checkProcedure;        // the audit procedure of 审核
    QString batchCheckProcedure;   // the audit procedure of 批量审核
    QString auditLogLabel;         // the operation log's label of an audit; empty: the window title
    QString deleteQuestion;        // the question before a delete
    QString voucherTypeCode;       // the voucher's type code in voucherTable ("R5")
    QString noOpenVouchersMessage; // a new voucher without open vouchers to settle
    QString sumMismatchMessage;    // the amounts do not add up to the voucher's amount
    QString balanceChangedMessage; // a settled voucher's balance changed since it was listed (%1: its number)
    // An amount of the grid that is not a number (%1: the voucher's number, %2: the text); empty: such
    // an amount fails the save inside its transaction.
    QString badAmountMessage;
};

// What a settlement window states of itself, written as one const table next to its twin's; the
// rest of its ledger configuration is the same for both and comes from the base.
struct SettlementWindowConfig {
    QString caption;       // window title and title band ("收款单")
    QString rightsFirst;   // right-code prefix of the first product family
    QString rightsSecond;  // right-code prefix of the QRDL_MKVPRS family
    SettlementConfig settlement;
};

// One voucher row of the settlement grid as the save reads it.
struct SettlementLine {
    QString key, extra, code;  // extra: what the window keeps of the row for its settlement insert
    Money amount, shownBalance;
    bool number = true;  // the amount is a number
    bool marked = false;  // the row takes part in the voucher ("√")
};

// A settlement voucher window: a ledger window whose voucher is applied through a settlement grid.
class TSettlementVoucherForm : public TLedgerVoucherForm {
    Q_OBJECT
public:
    TSettlementVoucherForm(const SettlementWindowConfig& config, QWidget* parent = nullptr);
    ~TSettlementVoucherForm() override;

    // ---- handlers both settlement windows share ----
    void tbNewClick() override;
    void tbEditClick() override;
    void tbDeleteClick() override;
    void tbCancelClick() override;
    void tbCheckClick() override;
    void tbSaveClick() override;
    void tbUnCheckClick() override;
    void tbRefreshClick() override;
    void N1Click() override;     // 高级查询
    void N3Click() override;     // 打印
    void N2Click() override;     // 预览
    void N5Click();              // 设计
    void EXCEL1Click() override; // 输出至EXCEL
    void tbExitClick() override;
    void SpeedButton1Click();  // department lookup
    void SpeedButton2Click();  // employee lookup
    void SpeedButton3Click();  // payment-method lookup
    // The 2000-millisecond timer: clears the hand-over flag.
    void Timer1Timer();

    void N6Click();            // 折扣 of the settlement grid
    void SpeedButton5Click();  // partner lookup

    // ---- state, for the window's callers and tests ----
    // The mode as text ("add", "mod", empty before the first edit).
    QString mode() const { return modeText(m_mode); }
    QString currentKey() const { return m_currentKey; }
    QString partnerKey() const { return m_partnerKey; }
    QString deptKey() const { return m_deptKey; }
    QString employeeKey() const { return m_employeeKey; }
    QString paymentCode() const { return m_paymentCode; }

    // Components of both settlement windows (the ledger's are declared in TLedgerVoucherForm).
    QToolButton* tbOutput = nullptr;
    QAction *N5 = nullptr, *N6 = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
    QLabel* imgTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr, *DateTimePicker3 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    DataGrid* DBGridEh2 = nullptr;
    StringGrid* sg1 = nullptr;
    QFrame* Panel3 = nullptr;  // footer panel
    QTimer* Timer1 = nullptr;

protected:
    // The columns both settlement grids have; a window's own columns follow cKey.
    enum SgCol {
        cMark = 0, cPartner = 1, cCode = 2, cDate = 3, cAuditor = 4, cMny = 5, cBal = 6, cDiscount = 7, cYe = 8,
        cAmount = 9, cKey = 10
    };
    // The columns the shared settlement-grid handling works on.
    static constexpr SettlementColumns kSgCols{cMark, cYe, cAmount, cMny, cBal, cDiscount};

    // ---- hooks where a window's grid or list behaves its own way ----
    // Whether the column (at or after cAmount) of a voucher row can be typed in while adding.
    virtual bool settlementColumnEditable(int col) const = 0;
    // Fills the window's own columns of a grid row from a record of ClientDataSet2.
    virtual void fillExtraColumns(const ClientDataSet& d, int rec, int row) {
        Q_UNUSED(d);
        Q_UNUSED(rec);
        Q_UNUSED(row);
    }
    // Whether a click in the list (outside the editing state) shows the clicked voucher.
    virtual bool listClickMayShow() const { return true; }
    // Titles and widths of the window's own grid columns, when the window is shown.
    virtual void setUpOwnColumns() {}
    // The key of the voucher handed over by the ledger's voucher window.
    virtual QString handedOverKey() const = 0;
    // Tells the user that the voucher's amount is not a number (the save stops).
    virtual void refuseTotalText() = 0;
    // What the window keeps of a grid row for its settlement insert.
    virtual QString settlementLineExtra(int row) const {
        Q_UNUSED(row);
        return QString();
    }
    // Inserts one settlement of the new voucher (inside the save's transaction).
    virtual void insertSettlement(const SettlementLine& line) = 0;

    void FormShow() override;
    void auditOne(const QString& key) override;
    // 折扣 of the settlement grid.
    void updateWindowCommands() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

    // Builds the layout and starts the timer.
    void buildWindow();
    void loadPictures();
    void placeTitle();
    bool& handOver() const { return m_settlement.handOver(); }

    // list and current voucher
    QString listQuery() const;
    void openList(const QString& condition);
    void ledgerRowChange() override { RowChange(); }
    void RowChange();
    void ShowCurrent();
    using TLedgerVoucherForm::setMoneyFormats;
    void setMoneyFormats();

    // editing state
    void enterEditing(VoucherMode mode);
    void leaveEditing();
    void clearHeader();
    void setServerDates();

    // settlement grid
    void clearGrid();
    // Reads the open vouchers of the where-text into the grid, all marked; with onlyKey only that one.
    void loadOpenVouchers(const QString& where, const QString& onlyKey);
    QStringList settlementsOf(const QString& voucherKey, QVector<Money>& amounts);
    void fillGridFromDataSet(bool selectAll);
    void fitKeyColumns();
    void computeTotals();
    void sg1CellClicked(int col, int row);
    void sg1EditText(int col, int row, const QString& text);
    void sg1CellEdited(int col, int row, const QString& text);
    bool sg1KeyFilter(int col, int row, QKeyEvent* event);
    bool sg1Editable(int col, int row) const;
    int lastRow() const;
    bool focusInGrid() const;
    void Edit7Change(const QString& text);
    void spreadTotal(const QString& text);

    // helpers
    QString money(const Money& m) const;
    void showFailure(const QString& text);
    // Inside a write transaction: the voucher is still there and audited (or not), whatever
    // another user did since the list was read; throws otherwise.
    void requireStatus(const QString& key, bool audited) const;
    bool keyAllowedInAmount(QKeyEvent* event) const;
    void printVoucher(int mode);

    SettlementConfig m_settlement;
    VoucherMode m_mode = VoucherMode::Browse;
    QString m_currentKey;
    QString m_paymentCode;
    bool m_gridAction = false;   // the settlement grid is acting (click, typing, discount)
    bool m_spreading = false;
    int m_editCol = -1, m_editRow = -1;  // a cell being typed in, and its live text
    QString m_editText;
    // The money of the settlement grid's rows: what the grid shows, as values.
    SettlementLines* m_lines = nullptr;
};

}  // namespace arap::client
