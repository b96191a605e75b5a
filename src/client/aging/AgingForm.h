#pragma once
// The aging window of receivables or payables: what every partner still owes (or is owed) on an
// as-of day, by buckets of days past the due date, with the vouchers behind a bucket below and
// the voucher window of one voucher a double-click away. One implementation for both sides; the
// differences are an AgingConfig (AgingReport.h).

#include "client/aging/AgingReport.h"
#include "client/common/Commands.h"
#include "client/common/VoucherForm.h"

#include <QString>
#include <QVector>

class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// Aging window: open balances per partner in buckets of days past due, as of a chosen day.
class TAgingForm : public TVoucherForm {
    Q_OBJECT
public:
    explicit TAgingForm(const AgingConfig& config, QWidget* parent = nullptr);
    ~TAgingForm() override;

    const AgingConfig& config() const { return m_config; }
    // The limits in the boxes, and the filter of the chosen category, department and employee.
    AgingLimits limits() const;
    AgingFilter filter() const;
    // The vouchers open on the as-of day of the last query.
    const QVector<OpenItem>& items() const { return m_items; }
    // The bucket (0-4, -1 for every bucket) and partner key the voucher list shows.
    int shownBucket() const { return m_shownBucket; }
    QString shownPartner() const { return m_shownPartner; }

    // ---- handlers ----
    // 查询: checks and remembers the limits, reads the open vouchers as of the day and sums them.
    void tbQueryClick();
    // 对账单: the statement of the current partner, from the first of the as-of month to the as-of day.
    void tbStatementClick();
    void tbPrintClick();   // 打印: the partner list
    void tbExportClick();  // 输出至EXCEL: the list that was used last (partners or vouchers)
    void tbhelpClick();
    void tbExitClick();
    void btnCategoryClick();
    void btnDeptClick();
    void btnEmployeeClick();
    void btnClearClick();  // forgets the three filters
    // A double-click on a partner's bucket (or on its name or total: every bucket) lists its vouchers.
    void DBGridEh1DblClick();
    // A double-click on a voucher shows it in its voucher window.
    void DBGridEh2DblClick();
    // Lists the vouchers of the partner in the row of the partner list and the bucket (-1: all).
    void showBucket(int row, int bucket);

    // ---- components ----
    QLabel* imgTitle = nullptr;
    QFrame* ToolBar1 = nullptr;
    QToolButton *tbQuery = nullptr, *tbStatement = nullptr, *tbPrint = nullptr, *tbExport = nullptr,
                *tbhelp = nullptr, *tbExit = nullptr;
    QAction *actQuery = nullptr, *actStatement = nullptr, *actPrint = nullptr, *actExport = nullptr,
            *actHelp = nullptr, *actExit = nullptr;  // the tool bar's commands; F1 and Esc run help and exit
    QFrame* PanelQuery = nullptr;
    QDateEdit* dtAsOf = nullptr;
    QSpinBox *edLimit1 = nullptr, *edLimit2 = nullptr, *edLimit3 = nullptr;
    QLineEdit *edCategory = nullptr, *edDept = nullptr, *edEmployee = nullptr;
    QToolButton *btnCategory = nullptr, *btnDept = nullptr, *btnEmployee = nullptr, *btnClear = nullptr;
    DataGrid* DBGridEh1 = nullptr;  // partners
    QLabel* lblVouchers = nullptr;
    DataGrid* DBGridEh2 = nullptr;  // vouchers of one bucket
    ClientDataSet* cds_aging = nullptr;
    ClientDataSet* cds_vouchers = nullptr;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWindow();
    void setBucketTitles(const AgingLimits& limits);
    void fillPartners(const QVector<PartnerAging>& partners);

    const AgingConfig& m_config;
    AgingLimits m_limits;
    QDate m_asOf;
    QString m_categoryKey, m_deptKey, m_employeeKey;
    QVector<OpenItem> m_items;
    int m_shownBucket = -1;
    QString m_shownPartner;
    DataGrid* m_lastGrid = nullptr;
    CommandKeys m_keys;
};

// Keeps the title caption (lblTitle) in the middle of its band.
void CentreTitleCaption(QLabel* band);

// Opens the aging window of the side modally over `parent`, when the user holds the view right
// of that side's bill window; otherwise says so.
void OpenAgingWindow(const AgingConfig& config, QWidget* parent);

// Adds "账龄分析" to a ledger window's context menu: the aging of the side whose bills live in
// `billTable` ("pr_ar_ar" or "pr_ap_ap"), shown only to users who hold its view right.
QAction* addAgingCommand(QWidget* window, QMenu* menu, const QString& billTable);

}  // namespace arap::client
