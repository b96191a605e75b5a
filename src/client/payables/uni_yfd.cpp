/*
 * The payable window. It lists payables from PR_AP_AP by company and conditions, shows the current
 * payable's header and footer, and splits the list from the payments settled against it. Static
 * methods build the list, settlement, audit and advanced-query statements. kPayableWindow gives
 * the shared bill form this window's tables, messages and switches, and buildLayout places the
 * widgets the form works with. The context menu adds a discount command and a jump to the purchase
 * inbound voucher behind a payable. settleCurrent hands the current row's partner, department,
 * employee and key to a modal payment window.
 */
#include "client/payables/uni_yfd.h"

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
#include "client/dialogs/Uni_print.h"
#include "client/dialogs/u_pubtj.h"
#include "client/payables/uni_cgrkd.h"
#include "client/payables/uni_fkd.h"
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

// Serves as both the window title and the ledger caption in kPayableWindow.
const QString kCaption = QStringLiteral("应付单");
// The caption of the information boxes N8Click shows when it refuses.
const QString kTip = QStringLiteral("提示");

}  // namespace

// ---- statements --------------------------------------------------------------------------------

QString Tfrm_yfd_jb::ListQuery() {
    // The text ends at "WHERE A.PK_CORP=", so the caller must append the quoted company key and
    // any further conditions. ye is the open balance with null paid and discount counted as 0: mny
    // 1000, balamny 300, discount 50 gives ye 650.
    return QStringLiteral(
        "SELECT  isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) "
        "balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, A.RECPCODE, A.RECPDATE,[DEPTNAME]= "
        "[部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= [员工档案].CODE,[NAME]= "
        "[员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= [业务伙伴].VCNAME, A.PK_VC, "
        "A.FACTRECPCODE, A.MNY, A.MATUREDATE, A.OPERATOR, A.OPERATORDATE, A.AUDITOR, A.AUDITORDATE, A.REMARKS, "
        "A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_AP_AP A  LEFT OUTER JOIN BD_DEPT [部门档案]  ON "
        "A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON "
        "A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP  LEFT OUTER JOIN BD_VENDORCLIENT "
        "[业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=");
}

// Selects the settlement rows in pr_gather_ap that point at this payable. Each row gets its
// payment's number, date and auditor, and bcfk is the amount that row applied. Ordering by date,
// then number, keeps payments made on the same day in number order.
QString Tfrm_yfd_jb::SettlementQuery(const QString& payableKey) {
    return QStringLiteral(
               "select b.vcname,d.recpcode,d.recpdate,isnull(d.auditor,'') auditor,c.mny bcfk from pr_gather_ap c "
               "left join pr_ap_ap a on c.pk_ap_ap=a.pk_ar_ar left join pr_ap_gathering d on "
               "d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_ap_ap=") +
           sqlQuote(payableKey) + QStringLiteral(" order by d.recpdate,d.recpcode");
}

// Builds the audit batch around the procedure bs_pr_r4_check for one payable, one auditor and one
// instant.
QString Tfrm_yfd_jb::AuditStatement(const QString& payableKey, const QString& auditor, const QDateTime& now) {
    return auditBatch(QStringLiteral("bs_pr_r4_check"), payableKey, auditor, now);
}

// Eleven captions offered by the advanced query dialog.
QStringList Tfrm_yfd_jb::AdvancedQueryCaptions() {
    return {QStringLiteral("单据号"),   QStringLiteral("员工名称"), QStringLiteral("业务伙伴"), QStringLiteral("部门名称"),
            QStringLiteral("制单人"),   QStringLiteral("审核人"),   QStringLiteral("票据号"),   QStringLiteral("应付金额"),
            QStringLiteral("已付金额"), QStringLiteral("余额"),     QStringLiteral("备注")};
}

// Starts from the grid's common fields. ye and balamny are aliases of computed columns in
// ListQuery and cannot be named in a WHERE clause, so they are mapped to the expressions behind
// them. The three numeric expressions are the ones compared as numbers rather than as text.
ConditionFields Tfrm_yfd_jb::AdvancedQueryFields() const {
    ConditionFields f = commonConditionFields(DBGridEh1);
    f.expressions.insert(QStringLiteral("ye"), QStringLiteral("(a.mny-isnull(a.balamny,0))"));
    f.expressions.insert(QStringLiteral("balamny"), QStringLiteral("isnull(a.balamny,0)"));
    f.numericExpressions = {QStringLiteral("a.MNY"), QStringLiteral("isnull(a.balamny,0)"),
                            QStringLiteral("(a.mny-isnull(a.balamny,0))")};
    return f;
}

// ---- construction ------------------------------------------------------------------------------

// The payable window's differences from the receivable window (uni_ysd.cpp).
const BillWindowConfig kPayableWindow{
    .ledger = {.caption = kCaption,
               .keyField = QStringLiteral("PK_AR_AR"),
               .rightsFirst = QStringLiteral("70300510"),
               .rightsSecond = QStringLiteral("M5600110"),
               .dateColumns = {QStringLiteral("a.recpdate"), QStringLiteral("a.operatordate"),
                               QStringLiteral("a.auditordate"), QStringLiteral("a.maturedate")},
               .dateKinds = {QStringLiteral("单据日期"), QStringLiteral("制单日期"), QStringLiteral("审核日期"),
                             QStringLiteral("到期日")},
               .defaultDateKind = 0,
               .queryBarName = QStringLiteral("PanelQuery"),
               .findMenuName = QStringLiteral("PopupMenuFind"),
               .outputMenuName = QStringLiteral("PopupMenuOutput"),
               .outputButtonName = QStringLiteral("tbOutput"),
               .designActionName = QStringLiteral("N9"),
               .filledBars = true,
               .toolButtonsTakeFocus = false,
               .queryBarMargin = 6,
               .batchFollowsCursor = false},
    .bill = {.billType = QStringLiteral("R4"),
             .makerIsUserName = true,     // the maker's name, not the user code
             .partnerFixedOnEdit = true,  // the partner of a saved payable never changes
             .dateKindOnShow = -1,
             .amountDeleteBeeps = true,
             .exportTellsClosedList = true,
             .blueTitle = true,
             .listHint = QStringLiteral("双击可对单据付款"),
             .settledColumnTitle = QStringLiteral("本次付款"),
             .printTemplate = QStringLiteral("RTM_r4"),
             .table = QStringLiteral("pr_ap_ap"),
             .detailTable = QStringLiteral("pr_ap_apdetail"),
             .settlementTable = QStringLiteral("pr_gather_ap"),
             .settlementBillColumn = QStringLiteral("pk_ap_ap"),
             .amountCaption = QStringLiteral("应付金额"),
             .settledMessage = QStringLiteral("该应付单已关联了付款单，你必须先删除对应的付款单后方能弃审该单据！"),
             .fullySettledMessage = QStringLiteral("该单据已付款完毕，不能再进行折扣操作！"),
             .discountFailure = QStringLiteral("折扣设置失败！"),
             .unAuditLogText = QStringLiteral("弃审单据"),
             .duplicateNumberCaption = QStringLiteral("系统提示信息"),
             .failuresAsErrors = true,
             .zeroAmountFocusesAmount = true,
             .insertsBizcode = false,
             .amountTakesExponent = false}};

// The window is resized to 1000 by 680 before it is maximised, so that size is what it returns to
// when restored.
Tfrm_yfd_jb::Tfrm_yfd_jb(QWidget* parent) : TBillVoucherForm(kPayableWindow, parent) {
    setObjectName(QStringLiteral("frm_yfd_jb"));
    setWindowTitle(kCaption);
    resize(1000, 680);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Clears the chain-company flag in the shared login context before the layout is built.
    loginContext().IsChainCorp = false;
    buildLayout();
    // With no head-company key configured (whitespace counts as none), the chain-company check box
    // is hidden.
    if (sysInfo().HeadCorpKey.trimmed().isEmpty()) isCompany->setVisible(false);
}

// Detaches the row-change handling, as the payment window's destructor also does.
Tfrm_yfd_jb::~Tfrm_yfd_jb() { detachRowChange(); }

// Builds from top to bottom: frame, output button and menu, query bar, colour legend, header,
// split grids, footer. Key filters are installed only after every box exists.
void Tfrm_yfd_jb::buildLayout() {
    QVBoxLayout* root = buildFrame();
    tbOutput = outputButton();
    PopupMenuOutput = outputMenu();
    // The query bar and the colour legend under the title band.
    buildQuery(root);
    buildLegend(root, QStringLiteral("黑色：尚未付款，绿色：已全部付款，蓝色：款项尚未付完"));

    // Header form: the bill itself.
    QGridLayout* g = buildHeaderPanel(root);
    createBillBoxes(true);
    // Three rows of caption and box pairs. The true flag goes to bill date, number, partner and
    // amount.
    g->addWidget(caption(PanelHeader, QStringLiteral("单据日期"), true), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("单据号"), true), 0, 2);
    g->addWidget(Edit1, 0, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("业务伙伴"), true), 1, 0);
    // Each lookup box is paired with its button under the given object name.
    g->addWidget(withButton(Edit2, SpeedButton5, "SpeedButton5"), 1, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("部门名称"), false), 1, 2);
    g->addWidget(withButton(Edit3, SpeedButton1, "SpeedButton1"), 1, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("员工名称"), false), 1, 4);
    g->addWidget(withButton(Edit4, SpeedButton2, "SpeedButton2"), 1, 5);
    g->addWidget(caption(PanelHeader, QStringLiteral("到期日"), false), 2, 0);
    g->addWidget(DateTimePicker4, 2, 1);
    g->addWidget(caption(PanelHeader, QStringLiteral("票据号"), false), 2, 2);
    g->addWidget(Edit6, 2, 3);
    g->addWidget(caption(PanelHeader, QStringLiteral("应付金额"), true), 2, 4);
    g->addWidget(Edit7, 2, 5);
    // The lookups are connected only after all three lookup boxes and their buttons have been
    // placed.
    connectLookups();

    // The list and the settlements, split.
    buildGrids(root, {{"RECPCODE", "单据号", false},     {"RECPDATE", "单据日期", false},
                      {"VCNAME", "业务伙伴", false},      {"DEPTNAME", "部门名称", false},
                      {"NAME", "员工名称", false},        {"FACTRECPCODE", "票据号", false},
                      {"MNY", "应付金额", true},          {"balamny", "已付金额", true},
                      {"discount", "折扣", true},         {"ye", "余额", true},
                      {"OPERATOR", "制单人", false},      {"OPERATORDATE", "制单日期", false},
                      {"AUDITOR", "审核人", false},       {"AUDITORDATE", "审核日期", false},
                      {"MATUREDATE", "到期日", false},    {"REMARKS", "备注", false}});
    // The discount and purchase-detail commands are added to the list's context menu.
    // updateWindowCommands enables them.
    N6 = PopupMenu1->addAction(QStringLiteral("折扣"));
    N6->setObjectName(QStringLiteral("N6"));
    N8 = PopupMenu1->addAction(QStringLiteral("查询采购明细"));
    N8->setObjectName(QStringLiteral("N8"));
    onAction(N6, [this] { discountClick(); });
    onAction(N8, [this] { N8Click(); });

    // Footer: the maker's and auditor's stamps, remarks.
    PanelFooter = new QFrame(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    PanelFooter->setAutoFillBackground(true);
    auto* fg = new QGridLayout(PanelFooter);
    fg->setContentsMargins(8, 4, 8, 4);
    createStampBoxes(PanelFooter);
    fg->addWidget(caption(PanelFooter, QStringLiteral("制单人"), false), 0, 0);
    fg->addWidget(Edit8, 0, 1);
    fg->addWidget(caption(PanelFooter, QStringLiteral("制单日期"), false), 0, 2);
    fg->addWidget(DateTimePicker2, 0, 3);
    fg->addWidget(caption(PanelFooter, QStringLiteral("审核人"), false), 0, 4);
    fg->addWidget(Edit9, 0, 5);
    fg->addWidget(caption(PanelFooter, QStringLiteral("审核日期"), false), 0, 6);
    fg->addWidget(DateTimePicker3, 0, 7);
    fg->addWidget(caption(PanelFooter, QStringLiteral("备注"), false), 1, 0);
    fg->addWidget(Edit10, 1, 1, 1, 7);
    root->addWidget(PanelFooter);
    connectKeyClearing();

    installKeyFilters();
}

// ---- list --------------------------------------------------------------------------------------

void Tfrm_yfd_jb::updateWindowCommands() {
    // This can run before buildLayout has added N8, so a null N8 means there is nothing to enable
    // yet.
    if (!N8) return;  // before the context menu exists
    // Discount and purchase detail are enabled only while cds_fkd is open and has at least one
    // row.
    const bool rows = cds_fkd->isActive() && !cds_fkd->isEmpty();
    for (QAction* a : {N6, N8}) a->setEnabled(rows);
}

// ---- pay, purchase detail -----------------------------------------------------------------------

void Tfrm_yfd_jb::settleCurrent() {
    // The payment window is owned here and destroyed when the modal execDialog returns. It
    // inherits this window's help file.
    const ClientDataSet& ds = *cds_fkd;
    auto payment = std::make_unique<Tfrm_fkd_jb>(this);
    payment->HelpFile = HelpFile;
    // The hand-over flag is set on this window, and PayOnePayable also sets it on the payment
    // window. The payment window's listClickMayShow reads it there to keep clicked rows from
    // replacing the handed-over payment.
    PayFromPayable() = true;
    // Names fill the payment's boxes, and the partner, department, employee and payable keys go
    // along for its show handler.
    payment->PayOnePayable(ds.asString("VCNAME"), ds.asString("DEPTNAME"), ds.asString("NAME"), ds.asString("PK_VC"),
                           ds.asString("PK_DEPT"), ds.asString("PK_EMPLOYEE"), ds.asString("PK_AR_AR"));
    ui().execDialog(payment.get());
}

// Opens the purchase inbound voucher behind the current payable. It does nothing without a row or
// a voucher number, and tells the user when the payable has no voucher or the voucher is gone.
void Tfrm_yfd_jb::N8Click() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    const QString number = cds_fkd->asString("RECPCODE");
    if (number.isEmpty()) return;
    // A payable entered here has no purchase voucher behind it.
    if (cds_fkd->asString("RECPTYPECODE").trimmed().compare(QLatin1String("R4"), Qt::CaseInsensitive) == 0) {
        ShowInfo(QStringLiteral("该单据非采购入库单生成的应付单！"), kTip);
        return;
    }
    // An existence check on ic_recp by voucher number, since a voucher closed by year end or
    // deleted cannot be opened here.
    if (!OpenSQLHasRows(*DMMain()->CDS_Public,
                        QStringLiteral("select top 1 recpcode from ic_recp where recpcode=") + sqlQuote(number))) {
        ShowInfo(QStringLiteral("对应的采购入库单已作年结或被非法删除，如要联查请在对应的备份数据库中操作！"), kTip);
        return;
    }
    OpenPurchaseInbound(this, number);
}

}  // namespace arap::client
