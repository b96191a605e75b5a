#include "client/payables/uni_fkd.h"

#include "client/common/Ui.h"
#include "client/common/WindowFlags.h"
#include "client/common/uni_function.h"
#include "client/data/UnitDM.h"
#include "client/ledger/SettlementStatements.h"
#include "core/ClientDataSet.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>

namespace arap::client {

namespace {

// The list of payments, followed by the quoted company key and the conditions.
const QString kListQuery = QStringLiteral(
    "SELECT  A.PK_VC, A.PK_DEPT, A.PK_EMPLOYEE, A.VCCPTYPECODE, A.VCDEF4, A.PK_PAYMENT, A.PK_CORP, A.STATUS, "
    "A.VCDEF5, A.VCDEF1, A.VCDEF3,  A.VCDEF2, A.BEFOREHANDMNY, A.PK_GATHERING, A.BALAMNY, A.RECPCODE, "
    "A.RECPDATE,[VCNAME]= [业务伙伴].VCNAME,[DEPTNAME]= [部门档案].DEPTNAME, [NAME]= [员工档案].NAME,"
    "[PAYMENTNAME]= [付款方式].PAYMENTNAME, A.MNY, A.FACTRECPCODE, A.BEFOREFLAG, A.BEFORESUM, A.BEFORESUMBALA, "
    "A.APSUM,  A.OPERATOR, A.OPERATORDATE, A.AUDITOR,A.AUDITORDATE, A.REMARKS FROM PR_AP_GATHERING A  "
    "LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴] ON A.PK_VC =[业务伙伴].PK_VC LEFT OUTER JOIN BD_DEPT [部门档案]  "
    "ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  "
    "ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP LEFT OUTER JOIN BD_PAYMENT "
    "[付款方式]  ON A.PK_PAYMENT =[付款方式].PAYMENTCODE AND A.PK_CORP=[付款方式].PK_CORP   WHERE A.PK_CORP=");

// The open payables (select list and the open condition before the company key).
const QString kOpenSelect = QStringLiteral(
    "select b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,"
    "isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ap_ap a left join BD_VENDORCLIENT b "
    "on a.pk_vc=b.pk_vc");
const QString kOpenCondition =
    QStringLiteral(" and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp=");

// The settlements of a saved payment, followed by the quoted payment key and the order.
const QString kSavedSettlements = QStringLiteral(
    "select b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,isnull(a.balamny,0) balamny,"
    "isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,c.mny bcfk,a.pk_ar_ar "
    "from pr_gather_ap c left join pr_ap_ap a on c.pk_ap_ap=a.pk_ar_ar left join pr_ap_gathering d on "
    "d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_gathering=");

// The module label of the audit entries in the operation log (the host product's label).
const QString kModuleLabel = QStringLiteral("应收应付");

// The settlement grid holds the shared columns only.
enum SgOwnCol { cCount = 11 };

}  // namespace

// ================================================================================================
// Creation and layout

// What this window states of itself; its twin states the same in uni_skd.cpp.
const SettlementWindowConfig kPaymentWindow{
    .caption = QStringLiteral("付款单"),
    .rightsFirst = QStringLiteral("70300520"),
    .rightsSecond = QStringLiteral("M5600120"),
    .settlement = {
        .amountCaption = QStringLiteral("付款金额"),
        .gridColumns = cCount,
        .listQuery = kListQuery,
        .savedSettlements = kSavedSettlements,
        .printTemplate = QStringLiteral("RTM_r6"),
        .handOver = &PayFromPayable,
        .gridTitles = {QStringLiteral("选择"), QStringLiteral("业务伙伴"), QStringLiteral("单据号"), QStringLiteral("单据日期"),
                       QStringLiteral("审核人"), QStringLiteral("应付金额"), QStringLiteral("已付金额"), QStringLiteral("折扣"),
                       QStringLiteral("余额"), QStringLiteral("本次付款")},
        .billPrefix = QStringLiteral("r6"),
        .openSelect = kOpenSelect,
        .openCondition = kOpenCondition,
        .markOnlyHandedOver = true,
        .voucherTable = QStringLiteral("pr_ap_gathering"),
        .settleTable = QStringLiteral("pr_gather_ap"),
        .settleKey = QStringLiteral("pk_ap_ap"),
        .ledgerTable = QStringLiteral("pr_ap_ap"),
        .detailTable = QStringLiteral("pr_ap_apdetail"),
        .unauditDetailCondition = QStringLiteral(" and recptypecode='R6'"),
        .checkProcedure = QStringLiteral("bs_pr_r6_check"),
        .batchCheckProcedure = QStringLiteral("bs_pr_r6_check"),
        .auditLogLabel = kModuleLabel,
        .deleteQuestion = QStringLiteral("确认删除该付款单吗？"),
        .voucherTypeCode = QStringLiteral("R6"),
        .noOpenVouchersMessage = QStringLiteral("必须有对应的应付单方能保存！"),
        .sumMismatchMessage = QStringLiteral("付款金额与本次付款的合计不一致，请重新输入！"),
        .balanceChangedMessage = QStringLiteral("应付单%1的余额已被其他付款改变，请重新选择业务伙伴后再付款！"),
        .badAmountMessage = QString()  // fails the save inside its transaction
    }};

Tfrm_fkd_jb::Tfrm_fkd_jb(QWidget* parent) : TSettlementVoucherForm(kPaymentWindow, parent) {
    setObjectName(QStringLiteral("frm_fkd_jb"));
    setWindowTitle(QStringLiteral("付款单"));

    buildWindow();
}

Tfrm_fkd_jb::~Tfrm_fkd_jb() { detachRowChange(); }

// Only the amount of a payable can be typed while adding.
bool Tfrm_fkd_jb::settlementColumnEditable(int col) const { return col == cAmount; }

// A payment being handed over from the payable window is not replaced by a clicked row.
bool Tfrm_fkd_jb::listClickMayShow() const { return !isEditing() && !PayFromPayable(); }

void Tfrm_fkd_jb::PayOnePayable(const QString& partnerName, const QString& deptName, const QString& employeeName,
                                const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                                const QString& payableKey) {
    PayFromPayable() = true;
    Edit2->setText(partnerName);
    Edit3->setText(deptName);
    Edit4->setText(employeeName);
    m_partnerKey = partnerKey;
    m_deptKey = deptKey;
    m_employeeKey = employeeKey;
    m_payableKey = payableKey;
}

// ================================================================================================
// Save

// An amount that is not a number can never be written.
void Tfrm_fkd_jb::refuseTotalText() { showFailure(QStringLiteral("保存数据失败！")); }

// The amount goes in from the line as Money; the text given beside it is the same amount.
void Tfrm_fkd_jb::insertSettlement(const SettlementLine& l) {
    ExecSQL(paymentSettlementStatement(m_currentKey, l));
}

}  // namespace arap::client
