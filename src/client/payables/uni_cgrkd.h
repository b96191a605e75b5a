#pragma once
// The purchase inbound voucher window (采购入库单): the voucher a payable was generated from, in a
// card view (header, lines, stock of the current line, print counter) and a list view, with the
// status changes sign, un-sign, audit and reverse audit. Editing a purchase inbound voucher is
// not done here: its commands stay disabled.

#include "client/common/VoucherForm.h"

#include <QHash>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QToolButton;
class QWidget;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// Opens the purchase inbound voucher whose number is `recpcode` over `parent` for browsing,
// modally, and frees it when it closes.
void OpenPurchaseInbound(QWidget* parent, const QString& recpcode);

// The states of the card tool bar while browsing.
enum class InboundState { NoVoucher, Entered, Signed, Audited };

class Tfrm_cgrkd : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_cgrkd(QWidget* parent = nullptr);
    ~Tfrm_cgrkd() override;

    // The voucher number to open ("" or unknown: the empty card) and the state marker.
    QString VoucherNumber;
    QString StateMarker = QStringLiteral("browse");

    // ---- statements ----
    // The header select list and joins shared by every header query, ending before "where".
    static QString HeaderSelect(bool topOne);
    static QString OneVoucherQuery(const QString& number);
    static QString LinesQuery(const QString& recpid);
    static QString PrintCountQuery(const QString& recpid);
    // The status procedure's batch at one server instant.
    static QString StatusBatch(const QString& procedure, const QString& recpid, const QString& user,
                               const QDateTime& now);
    static QString RedStockCheck(const QString& recpid);

    InboundState state() const { return m_state; }
    bool priceRight() const { return m_priceRight; }
    int printCount() const { return m_printCount; }

    // ---- handlers ----
    void tbSignClick(bool byProgram = false);    // 签字
    void tbUnsignClick();                        // 弃签
    void tbAuditClick(bool byProgram = false);   // 审核
    void tbUnauditClick();                       // 反审
    void tbRefreshClick();                       // 刷新
    void tbListClick();                          // 列表
    void printVoucher(int mode);                 // 打印 0, 预览 1, 设计 2
    void navigate(int move);                     // 0 first, 1 prior, 2 next, 3 last
    void listQuery();                            // 查询
    void listAllRecords();                       // 所有记录
    void listPrint(bool printNow);
    void listExport();
    void backToCard();
    void tbhelpClick();

    // ---- components ----
    QStackedWidget* Pages = nullptr;
    QWidget *PageCard = nullptr, *PageList = nullptr;
    QLabel *imgTitle = nullptr, *imgTitle2 = nullptr, *lblTitle = nullptr, *lblHint = nullptr;
    QLabel *imgqz = nullptr, *imgsh = nullptr;  // signed and audited stamps
    QCheckBox* isCompany = nullptr;             // 是否连锁公司
    QAction *actNew = nullptr, *actEdit = nullptr, *actDelete = nullptr, *actSave = nullptr, *actCancel = nullptr,
            *actSign = nullptr, *actUnsign = nullptr, *actAudit = nullptr, *actUnaudit = nullptr, *actSync = nullptr,
            *actRefresh = nullptr, *actOutput = nullptr, *actList = nullptr, *actNav = nullptr, *actRow = nullptr,
            *actHelp = nullptr, *actOrder = nullptr, *actExit = nullptr;
    QAction *actPrint = nullptr, *actPreview = nullptr, *actDesign = nullptr;
    QAction *actFirst = nullptr, *actPrior = nullptr, *actNext = nullptr, *actLast = nullptr;
    QAction *actAddRow = nullptr, *actDelRow = nullptr;
    QHash<QString, QLineEdit*> boxes;  // header and footer boxes by column name
    QCheckBox *chkDirect = nullptr, *chkRed = nullptr;
    DataGrid* DBGridEh1 = nullptr;  // card lines
    QLineEdit *edtStock = nullptr, *edtAvail = nullptr, *edtMax = nullptr, *edtMin = nullptr, *edtSafe = nullptr;
    QLabel* lblPrintCount = nullptr;
    // list view
    QComboBox *cbDateKind = nullptr, *cbAudit = nullptr;
    QDateEdit *dtFrom = nullptr, *dtTo = nullptr;
    QAction *actListPrint = nullptr, *actListPreview = nullptr, *actListExport = nullptr, *actQuery = nullptr,
            *actAll = nullptr, *actCondition = nullptr, *actLFirst = nullptr, *actLPrior = nullptr,
            *actLNext = nullptr, *actLLast = nullptr, *actLHelp = nullptr, *actLExit = nullptr;
    DataGrid* DBGridEh2 = nullptr;  // vouchers
    DataGrid* DBGridEh3 = nullptr;  // list lines
    QStatusBar* StatusBar1 = nullptr;
    ClientDataSet* cds_main = nullptr;
    ClientDataSet* cds_mx = nullptr;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void buildCard();
    void buildList();
    void buildKeys();
    bool windowKey(QKeyEvent* e);
    void applyRightsAndFormats();
    void openHeader(const QString& where);
    void headerMoved();
    void linesMoved();
    void loadLines();
    void setButtons();
    void setNavigation();
    void refreshPrintCount();
    void refreshStock();
    void showHeader();
    void placeTitle();
    // Runs one status procedure in its own transaction; a refusal or failure raises with its text.
    void runStatus(const QString& procedure, const QString& recpid, const QDateTime& now);
    // The header copy's fields after a committed status change.
    void setHeaderValues(const QVector<QPair<QString, QVariant>>& values);
    void requestOrderFiles();

    InboundState m_state = InboundState::NoVoucher;
    bool m_priceRight = true;
    bool m_headerHandler = true;
    bool m_linesHandler = true;
    bool m_callerChainCorp = false;
    bool m_chainSaved = false;
    bool m_restored = false;
    QString m_isCgPrice;
    int m_printCount = 0;
};

}  // namespace arap::client
