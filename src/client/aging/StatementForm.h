#pragma once
// The statement of one partner for a period: the opening balance, every bill, discount and
// settlement of the period with the running balance, the closing balance, and the aging of the
// closing balance; printed through the report template "RTM_Dzd" and exported as a list.

#include "client/aging/AgingReport.h"
#include "client/common/Commands.h"
#include "client/common/VoucherForm.h"

#include <QString>

class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// The template of the printed statement (report/RTM/RTM_Dzd.rtm).
inline const QString kStatementTemplate = QStringLiteral("RTM_Dzd");

// Partner statement window: the lines of one partner in a period with the running balance.
class TStatementForm : public TVoucherForm {
    Q_OBJECT
public:
    explicit TStatementForm(const AgingConfig& config, QWidget* parent = nullptr);
    ~TStatementForm() override;

    const AgingConfig& config() const { return m_config; }
    // Presets the partner and the period; the statement is read when the window is shown.
    void preset(const QString& partnerKey, const QString& partnerName, const QDate& from, const QDate& to,
                const AgingLimits& limits);
    const PartnerStatement& statement() const { return m_statement; }
    QString partnerKey() const { return m_partnerKey; }

    // ---- handlers ----
    void tbQueryClick();    // 查询: reads the statement of the partner and period
    void btnPartnerClick(); // the partner lookup
    void N1Click();         // 打印
    void N2Click();         // 预览
    void N3Click();         // 设计
    void tbExportClick();   // 输出至EXCEL
    void tbhelpClick();
    void tbExitClick();
    void DBGridEh1DblClick();  // shows the line's voucher in its window

    // ---- components ----
    QLabel* imgTitle = nullptr;
    QFrame* ToolBar1 = nullptr;
    QToolButton *tbQuery = nullptr, *tbPrint = nullptr, *tbExport = nullptr, *tbhelp = nullptr, *tbExit = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;
    QAction *actQuery = nullptr, *actPrint = nullptr, *actExport = nullptr, *actHelp = nullptr,
            *actExit = nullptr;  // the tool bar's commands; F1 and Esc run help and exit
    QLineEdit* edPartner = nullptr;
    QToolButton* btnPartner = nullptr;
    QDateEdit* dtFrom = nullptr;
    QDateEdit* dtTo = nullptr;
    QLabel* lblBalances = nullptr;
    DataGrid* DBGridEh1 = nullptr;  // the lines, with the opening and closing rows
    DataGrid* DBGridEh2 = nullptr;  // the aging of the closing balance
    ClientDataSet* cds_lines = nullptr;
    ClientDataSet* cds_buckets = nullptr;

    // The printed statement's data: the header (partner, period, balances, buckets) and the lines.
    void printData(ClientDataSet& master, ClientDataSet& detail) const;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWindow();
    void print(int mode);

    const AgingConfig& m_config;
    QString m_partnerKey;
    QString m_partnerCode;
    AgingLimits m_limits;
    PartnerStatement m_statement;
    std::array<Money, kBucketCount> m_buckets{};
    bool m_read = false;
    bool m_preset = false;
    CommandKeys m_keys;
};

}  // namespace arap::client
