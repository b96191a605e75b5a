#pragma once
// The payment voucher window: payments listed by date and audit state, the header of the current
// payment, and the settlement grid that applies a payment to the supplier's open payables.

#include "client/ledger/LedgerVoucherForm.h"
#include "core/Money.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QSplitter;
class QTimer;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;
class StringGrid;

// Payment voucher window: payments settled against a supplier's open payables.
class Tfrm_fkd_jb : public TLedgerVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_fkd_jb(QWidget* parent = nullptr);
    ~Tfrm_fkd_jb() override;

    // Called by the payable window before it shows this window modally to pay one payable: sets
    // PayFromPayable, fills the partner, department and employee boxes with the names and keeps the
    // keys and the payable's key for the show handler.
    void PayOnePayable(const QString& partnerName, const QString& deptName, const QString& employeeName,
                       const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                       const QString& payableKey);

    // ---- user actions (tool bar, menus, lookups, timer) ----
    void tbNewClick() override;
    void tbEditClick() override;
    void tbDeleteClick() override;
    void tbSaveClick() override;
    void tbCancelClick() override;
    void tbCheckClick() override;
    void tbUnCheckClick() override;
    void tbRefreshClick() override;
    void N1Click() override;     // 高级查询
    void N3Click() override;     // 打印
    void N2Click() override;     // 预览
    void N5Click();     // 设计
    void EXCEL1Click() override; // 输出至EXCEL
    void tbExitClick() override;
    void N6Click();     // 折扣 of the settlement grid
    void SpeedButton5Click();  // partner lookup
    void SpeedButton1Click();  // department lookup
    void SpeedButton2Click();  // employee lookup
    void SpeedButton3Click();  // payment-method lookup
    // The 2000-millisecond timer: clears PayFromPayable.
    void Timer1Timer();

    // ---- state, for the window's callers and tests ----
    bool isEditing() const { return m_editing; }
    QString mode() const { return m_mode; }
    QString currentKey() const { return m_currentKey; }
    QString partnerKey() const { return m_partnerKey; }
    QString deptKey() const { return m_deptKey; }
    QString employeeKey() const { return m_employeeKey; }
    QString paymentCode() const { return m_paymentCode; }
    QString payableKey() const { return m_payableKey; }

    // Components of this window (the shared ones are declared in the base).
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
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void buildLayout();
    void loadPictures();
    void placeTitle();

    // list and current payment
    QString listQuery() const;
    void openList(const QString& condition);
    void ledgerRowChange() override { RowChange(); }
    void auditOne(const QString& key) override;
    void RowChange();
    void ShowCurrent();
    void setMoneyFormats();

    // editing state
    void enterEditing(const QString& mode);
    void leaveEditing();
    void clearHeader();
    void setServerDates();

    // settlement grid
    void clearGrid();
    void fillGridFromDataSet(bool selectAll);
    void loadOpenPayables(const QString& sql, const QString& onlyKey);
    QString settlementSelect() const;
    void computeTotals();
    void sg1CellClicked(int col, int row);
    void sg1EditText(int col, int row, const QString& text);
    void sg1CellEdited(int col, int row, const QString& text);
    bool sg1KeyFilter(int col, int row, QKeyEvent* event);
    bool sg1Editable(int col, int row) const;
    QString gridText(int col, int row) const;
    int lastRow() const;
    bool focusInGrid() const;
    void Edit7Change(const QString& text);
    void spreadTotal(const QString& text);

    // helpers
    QString money(const Money& m) const;
    void showFailure(const QString& text);
    QStringList settlementsOf(const QString& paymentKey, QVector<Money>& amounts);
    bool keyAllowedInAmount(QKeyEvent* event) const;
    void printVoucher(int mode);

    QString m_mode;
    bool m_editing = false;
    QString m_currentKey;
    QString m_paymentCode;
    QString m_payableKey;
    bool m_gridAction = false;   // the settlement grid is acting (click, typing, discount)
    bool m_spreading = false;
    int m_editCol = -1, m_editRow = -1;  // a cell being typed in, and its live text
    QString m_editText;
};

}  // namespace arap::client
