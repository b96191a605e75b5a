#pragma once

#include "client/ledger/LedgerVoucherForm.h"
#include "core/Money.h"

#include <QColor>
#include <QDateTime>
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
class QToolButton;

namespace arap::client {

class DataGrid;
struct ConditionFields;
struct ConditionRow;

// Payable voucher window: list, header form, settlements.
class Tfrm_yfd_jb : public TLedgerVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_yfd_jb(QWidget* parent = nullptr);
    ~Tfrm_yfd_jb() override;

    // The list query up to (not including) the quoted company key.
    static QString ListQuery();
    // The payments that settled one payable, in payment order.
    static QString SettlementQuery(const QString& payableKey);
    // The audit batch of one payable at the given server time.
    static QString AuditStatement(const QString& payableKey, const QString& auditor, const QDateTime& now);
    // The text colour of a list row from its open balance (ye) and paid amount (balamny):
    // green when fully paid (ye at most 0.001), black when nothing is paid, blue otherwise.
    static QColor RowColor(Money ye, Money balamny);
    // The field captions the advanced query offers, in order.
    static QStringList AdvancedQueryCaptions();
    // What the advanced query composes its condition from: the list's columns and their expressions.
    ConditionFields AdvancedQueryFields() const;
    // The where-text of the advanced query for builder rows.
    QString AdvancedQueryCondition(const QVector<ConditionRow>& rows) const;

    // Whether the window is browsing (New enabled) rather than editing.
    bool isBrowsing() const;
    QString Mode() const { return m_mode; }
    QString CurrentKey() const { return m_currentKey; }
    QString PartnerKey() const { return m_partnerKey; }
    QString DeptKey() const { return m_deptKey; }
    QString EmployeeKey() const { return m_employeeKey; }

    // ---- handlers, named after the component and event they serve ----
    void tbNewClick() override;
    void tbEditClick() override;
    void tbDeleteClick() override;
    void tbSaveClick() override;
    void tbCancelClick() override;
    void tbCheckClick() override;
    void tbUnCheckClick() override;
    void tbRefreshClick() override;
    void N1Click() override;      // 高级查询
    void N3Click() override;      // 打印
    void N2Click() override;      // 预览
    void N9Click();               // 设计
    void EXCEL1Click() override;  // 输出至EXCEL
    void tbExitClick() override;
    void N6Click();               // 折扣
    void N8Click();               // 查询采购明细
    void DBGridEh1DblClick();     // pay the current payable
    void DBGridEh1CellClick();
    void SpeedButton5Click();  // partner lookup
    void SpeedButton1Click();  // department lookup
    void SpeedButton2Click();  // employee lookup

    // ---- components of this window (the shared ones are declared in the base) ----
    QToolButton* tbOutput = nullptr;  // "输出"
    QMenu* PopupMenuFind = nullptr;
    QMenu* PopupMenuOutput = nullptr;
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
    QAction* N6 = nullptr;  // 折扣
    QAction* N8 = nullptr;  // 查询采购明细
    QFrame* PanelFooter = nullptr;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void buildLayout();
    void placeTitle();
    void ledgerRowChange() override { rowChange(); }
    void auditOne(const QString& key) override { runAudit(key); }
    void rowChange();
    void ShowCurrent();
    void enterEditing(bool partnerLookup);
    void leaveEditing();
    void setLookupsEnabled(bool on);
    void updateContextMenu();
    void setServerDates(bool withRange);
    void openList(const QString& condition);
    void locateKey(const QString& key);
    // MNY - the settlements shown - discount of the current row.
    Money restOfCurrent() const;
    // Runs the audit procedure for one key inside the caller's transaction; throws with its refusal.
    void runAudit(const QString& key);
    void printVoucher(int mode);
    bool headerKey(QLineEdit* edit, QKeyEvent* e);

    QString m_mode;
    QString m_currentKey;
};

}  // namespace arap::client
