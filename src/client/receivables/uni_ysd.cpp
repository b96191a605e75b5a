/*
 * Receivable voucher window: it gives the shared bill-voucher base its receivable settings through
 * kReceivableWindow, and it supplies the list, settlement, audit and advanced-query statements
 * through static methods that the private overrides return. buildLayout places the header boxes,
 * list columns and extra context-menu items. When a receivable is settled, a receipt window opens
 * modally. That window is filled from the current list row. Whether consumption details are
 * offered depends on the product code in the system information.
 */
#include "client/receivables/uni_ysd.h"

#include "client/common/DataGrid.h"
#include "client/common/Help.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowFlags.h"
#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_print.h"
#include "client/dialogs/u_pubtj.h"
#include "client/receivables/Uni_hisaccount.h"
#include "client/receivables/uni_skd.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace arap::client {

namespace {

// Used both as the ledger caption in kReceivableWindow and as the window title set by the
// constructor.
const QString kCaption = QStringLiteral("应收单");
// Upper-cases the product code before the search, so "vxb" inside a code matches as well. When it
// matches, updateWindowCommands hides the consumption-detail item and the separator before it.
bool isVxb() { return sysInfo().ProductCode.toUpper().contains(QLatin1String("VXB")); }

}  // namespace

// ---- statements --------------------------------------------------------------------------------

QString Tfrm_ysd_jb::ListQuery() {
    // Outer joins keep a receivable listed even when its department, employee, operator or partner
    // row is missing; those names then come back null. The balance ye subtracts the collected
    // amount and the discount, with nulls read as 0. For example, mny 1000, balamny 300 and
    // discount 50 give ye 650. The text stops after "PK_CORP=", so every caller must append the
    // quoted company key and any further conditions.
    return QStringLiteral(
        "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, "
        "A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, "
        "A.RECPCODE, A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= "
        "[员工档案].CODE,[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= "
        "[业务伙伴].VCNAME, A.PK_VC, A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, "
        "A.AUDITOR, A.AUDITORDATE, A.REMARKS, A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  "
        "LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  "
        "LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND "
        "A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on a.operator=tt.operatorid  LEFT "
        "OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=");
}

QString Tfrm_ysd_jb::SettlementQuery(const QString& receivableKey) {
    // Starts from the settlement rows of the receivable and joins each to its receipt header for
    // the code, date and auditor. The amount settled by that row is returned as bcfk. A receipt
    // with no auditor yields an empty string rather than null. The key goes through sqlQuote, and
    // ties on date are ordered by receipt code.
    return QStringLiteral(
               "select b.vcname,d.recpcode,d.recpdate,isnull(d.auditor,'') auditor,c.mny bcfk from pr_gather_ar c "
               "left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join pr_ar_gathering d on "
               "d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_ar_ar=") +
           sqlQuote(receivableKey) + QStringLiteral(" order by d.recpdate,d.recpcode");
}

QString Tfrm_ysd_jb::AuditStatement(const QString& receivableKey, const QString& auditor, const QDateTime& now) {
    // Only the name bs_pr_r3_check is specific to receivables; auditBatch composes the batch from
    // it, the key, the auditor and the server time.
    return auditBatch(QStringLiteral("bs_pr_r3_check"), receivableKey, auditor, now);
}

QStringList Tfrm_ysd_jb::AdvancedQueryCaptions() {
    return {QStringLiteral("单据号"),   QStringLiteral("员工名称"), QStringLiteral("业务伙伴"), QStringLiteral("部门名称"),
            QStringLiteral("制单人"),   QStringLiteral("审核人"),   QStringLiteral("票据号"),   QStringLiteral("应收金额"),
            QStringLiteral("已收金额"), QStringLiteral("余额"),     QStringLiteral("备注")};
}

ConditionFields Tfrm_ysd_jb::AdvancedQueryFields() const {
    // A WHERE clause cannot name select-list aliases such as ye, OPERATOR or balamny, so each
    // alias is mapped to the expression behind it. The three numeric expressions mark the
    // conditions that are compared as numbers rather than as text.
    ConditionFields f = commonConditionFields(DBGridEh1);
    f.expressions.insert(QStringLiteral("ye"), QStringLiteral("(a.mny-isnull(a.balamny,0))"));
    f.expressions.insert(QStringLiteral("OPERATOR"), QStringLiteral("tt.name"));
    f.expressions.insert(QStringLiteral("balamny"), QStringLiteral("isnull(a.balamny,0)"));
    f.numericExpressions = {QStringLiteral("a.MNY"), QStringLiteral("isnull(a.balamny,0)"),
                            QStringLiteral("(a.mny-isnull(a.balamny,0))")};
    return f;
}

// ---- construction ------------------------------------------------------------------------------

// The receivable window's differences from the payable window (uni_yfd.cpp).
const BillWindowConfig kReceivableWindow{
    .ledger = {.caption = kCaption,
               .keyField = QStringLiteral("PK_AR_AR"),
               .rightsFirst = QStringLiteral("70300505"),
               .rightsSecond = QStringLiteral("M5600105"),
               .dateColumns = {QStringLiteral("a.recpdate"), QStringLiteral("a.operatordate"),
                               QStringLiteral("a.auditordate"), QStringLiteral("a.maturedate")},
               .dateKinds = {QStringLiteral("单据日期"), QStringLiteral("制单日期"), QStringLiteral("审核日期"),
                             QStringLiteral("到期日")},
               .defaultDateKind = 1,
               .queryBarName = QStringLiteral("PanelQuery"),
               .findMenuName = QStringLiteral("PopupMenuFind"),
               .outputMenuName = QStringLiteral("PopupMenuPrint"),
               .outputButtonName = QStringLiteral("tbPrint"),
               .designActionName = QStringLiteral("N9"),
               .filledBars = true,
               .toolButtonsTakeFocus = false,
               .queryBarMargin = 6,
               .batchFollowsCursor = true},
    .bill = {.billType = QStringLiteral("R3"),
             .makerIsUserName = false,  // the maker box shows the user code
             .partnerFixedOnEdit = false,
             .dateKindOnShow = 1,  // 制单日期
             .amountDeleteBeeps = false,
             .exportTellsClosedList = false,
             .blueTitle = false,
             .listHint = QStringLiteral("双击可对单据收款"),
             .settledColumnTitle = QStringLiteral("本次收款"),
             .printTemplate = QStringLiteral("RTM_r3"),
             .table = QStringLiteral("pr_ar_ar"),
             .detailTable = QStringLiteral("pr_ar_ardetail"),
             .settlementTable = QStringLiteral("pr_gather_ar"),
             .settlementBillColumn = QStringLiteral("pk_ar_ar"),
             .amountCaption = QStringLiteral("应收金额"),
             .settledMessage = QStringLiteral("该应收单已关联了收款单，你必须先删除对应的收款单后方能弃审该单据！"),
             .fullySettledMessage = QStringLiteral("该单据已收款完毕，不能再进行折扣操作！"),
             .discountFailure = QStringLiteral("扣设置失败！"),
             .unAuditLogText = QStringLiteral("弃核单据"),
             .duplicateNumberCaption = QStringLiteral("提示"),
             .failuresAsErrors = false,
             .zeroAmountFocusesAmount = false,
             .insertsBizcode = true,
             .amountTakesExponent = true}};

// Opening this window sets the shared login context's IsChainCorp to false before any layout is
// built.
Tfrm_ysd_jb::Tfrm_ysd_jb(QWidget* parent) : TBillVoucherForm(kReceivableWindow, parent) {
    setObjectName(QStringLiteral("frm_ysd_jb"));
    setWindowTitle(kCaption);
    resize(1000, 680);
    loginContext().IsChainCorp = false;
    buildLayout();
}

Tfrm_ysd_jb::~Tfrm_ysd_jb() { detachRowChange(); }

// The output button and menu made by buildFrame are kept in this class's own members. Boxes are
// created before they are placed, and the header grid has five rows of caption/editor pairs in six
// columns.
void Tfrm_ysd_jb::buildLayout() {
    QVBoxLayout* root = buildFrame();
    tbPrint = outputButton();
    PopupMenuPrint = outputMenu();
    buildQuery(root);

    // Header form: the bill, then the maker's and auditor's stamps and the remarks.
    QGridLayout* g = buildHeaderPanel(root);
    createBillBoxes(false);
    createStampBoxes(PanelHeader);
    g->addWidget(caption(PanelHeader, QStringLiteral("单据日期"), true), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("单据号"), true), 0, 2);
    g->addWidget(Edit1, 0, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("业务伙伴"), true), 0, 4);
    // Partner, department and employee each get an edit joined to a lookup button. connectLookups
    // runs only after all three pairs exist.
    g->addWidget(withButton(Edit2, SpeedButton5, "SpeedButton5"), 0, 5);
    g->addWidget(caption(PanelHeader, QStringLiteral("部门名称"), false), 1, 0);
    g->addWidget(withButton(Edit3, SpeedButton1, "SpeedButton1"), 1, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("员工名称"), false), 1, 2);
    g->addWidget(withButton(Edit4, SpeedButton2, "SpeedButton2"), 1, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("票据号"), false), 1, 4);
    g->addWidget(Edit6, 1, 5);
    g->addWidget(caption(PanelHeader, QStringLiteral("应收金额"), true), 2, 0);
    g->addWidget(Edit7, 2, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("到期日"), false), 2, 2);
    g->addWidget(DateTimePicker4, 2, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("制单人"), false), 2, 4);
    g->addWidget(Edit8, 2, 5);
    g->addWidget(caption(PanelHeader, QStringLiteral("制单日期"), false), 3, 0);
    g->addWidget(DateTimePicker2, 3, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("审核人"), false), 3, 2);
    g->addWidget(Edit9, 3, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("审核日期"), false), 3, 4);
    g->addWidget(DateTimePicker3, 3, 5);
    g->addWidget(caption(PanelHeader, QStringLiteral("备注"), false), 4, 0);
    // The remarks edit spans columns 1 to 5, filling the whole last row after its caption.
    g->addWidget(Edit10, 4, 1, 1, 5);
    connectLookups();
    connectKeyClearing();

    // The legend, then the list and the settlements, split.
    buildLegend(root, QStringLiteral("黑色：尚未收款，绿色：已全部收款，蓝色：款项尚未收完"));
    // The third value is true only for the four amount columns: MNY, balamny, discount and ye.
    // Field names must match the aliases in ListQuery.
    buildGrids(root, {{"RECPCODE", "单据号", false},     {"RECPDATE", "单据日期", false},
                      {"VCNAME", "业务伙伴", false},      {"write_record", "签单人", false},
                      {"assure_record", "担保人", false}, {"DEPTNAME", "部门名称", false},
                      {"NAME", "员工名称", false},        {"FACTRECPCODE", "票据号", false},
                      {"MNY", "应收金额", true},          {"balamny", "已收金额", true},
                      {"discount", "折扣", true},         {"ye", "余额", true},
                      {"OPERATOR", "制单人", false},      {"OPERATORDATE", "制单日期", false},
                      {"AUDITOR", "审核人", false},       {"AUDITORDATE", "审核日期", false},
                      {"MATUREDATE", "到期日", false},    {"REMARKS", "备注", false}});
    // These items are appended after the entries buildGrids already put on PopupMenu1. N8 is kept
    // in a member so it can be hidden together with N6 when isVxb holds.
    N5 = PopupMenu1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N7 = PopupMenu1->addAction(QStringLiteral("折扣"));
    N7->setObjectName(QStringLiteral("N7"));
    N8 = PopupMenu1->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    N6 = PopupMenu1->addAction(QStringLiteral("查看消费明细"));
    N6->setObjectName(QStringLiteral("N6"));
    onAction(N7, [this] { discountClick(); });
    onAction(N6, [this] { N6Click(); });

    PanelFooter = new QFrame(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    PanelFooter->setAutoFillBackground(true);
    PanelFooter->setFixedHeight(8);
    root->addWidget(PanelFooter);

    // Runs last so that every box and grid built above gets the key filter.
    installKeyFilters();
}

// ---- list --------------------------------------------------------------------------------------

void Tfrm_ysd_jb::updateWindowCommands() {
    if (!N6) return;  // before the context menu exists
    // Both commands need a current receivable, so an inactive or empty list disables them.
    // Visibility, by contrast, depends only on the product code.
    const bool rows = cds_fkd->isActive() && !cds_fkd->isEmpty();
    for (QAction* a : {N7, N6}) a->setEnabled(rows);
    const bool vxb = isVxb();
    N8->setVisible(!vxb);
    N6->setVisible(!vxb);
}

// ---- receive, consumption detail ---------------------------------------------------------------

void Tfrm_ysd_jb::settleCurrent() {
    const ClientDataSet& ds = *cds_fkd;
    // The receipt window is owned here and destroyed when execDialog returns. It receives names
    // for its boxes and keys for its show handler, all taken from the list's current row.
    auto receipt = std::make_unique<Tfrm_skd_jb>(this);
    receipt->HelpFile = HelpFile;
    ReceiptFromReceivable() = true;
    receipt->ReceiveFromReceivable(ds.asString("VCNAME"), ds.asString("DEPTNAME"), ds.asString("NAME"),
                                   ds.asString("PK_VC"), ds.asString("PK_DEPT"), ds.asString("PK_EMPLOYEE"),
                                   ds.asString("PK_AR_AR"));
    ui().execDialog(receipt.get());
}

void Tfrm_ysd_jb::N6Click() {
    // Does nothing without a current row. The detail is looked up by the receivable's voucher
    // number (RECPCODE), not by its key.
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    OpenConsumptionDetail(this, cds_fkd->asString("RECPCODE"));
}

}  // namespace arap::client
