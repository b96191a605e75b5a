#include "client/receivables/uni_skd.h"

#include "client/common/StringGrid.h"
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

// The list of receipts, followed by the quoted company key and the conditions.
const QString kListQuery = QStringLiteral(
    "SELECT  A.PK_VC, A.PK_DEPT, A.PK_EMPLOYEE, A.VCCPTYPECODE, A.VCDEF4, A.PK_PAYMENT, A.PK_CORP, A.STATUS, "
    "A.VCDEF5, A.VCDEF1, A.VCDEF3,  A.VCDEF2, A.BEFOREHANDMNY, A.PK_GATHERING, A.BALAMNY, A.RECPCODE, "
    "A.RECPDATE,[VCNAME]= [业务伙伴].VCNAME,[DEPTNAME]= [部门档案].DEPTNAME, [NAME]= [员工档案].NAME,"
    "[PAYMENTNAME]= [付款方式].PAYMENTNAME, A.MNY, A.FACTRECPCODE, A.BEFOREFLAG, A.BEFORESUM, A.BEFORESUMBALA, "
    "A.ARSUM,  A.OPERATOR, A.OPERATORDATE, A.AUDITOR,A.AUDITORDATE, A.REMARKS FROM pr_ar_GATHERING A  "
    "LEFT OUTER JOIN BD_VENDORCLIENT [业务伙伴] ON A.PK_VC =[业务伙伴].PK_VC LEFT OUTER JOIN BD_DEPT [部门档案]  "
    "ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  "
    "ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND A.PK_CORP=[员工档案].PK_CORP LEFT OUTER JOIN BD_PAYMENT "
    "[付款方式]  ON A.PK_PAYMENT =[付款方式].PAYMENTCODE AND A.PK_CORP=[付款方式].PK_CORP   WHERE A.PK_CORP=");

// The open receivables (select list and the open condition before the company key).
const QString kOpenSelect = QStringLiteral(
    "select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,"
    "isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "a.mny-isnull(a.balamny,0)-isnull(a.discount,0) bcfk,a.pk_ar_ar from pr_ar_ar a left join BD_VENDORCLIENT b "
    "on a.pk_vc=b.pk_vc");
const QString kOpenCondition =
    QStringLiteral(" and a.status=2 and a.mny<>isnull(a.balamny,0)+isnull(a.discount,0) and a.pk_corp=");

// The settlements of a saved receipt, followed by the quoted receipt key and the order.
const QString kSavedSettlements = QStringLiteral(
    "select a.bizcode,write_record,b.vcname,a.recpcode,a.recpdate,isnull(a.auditor,'') auditor,a.mny,"
    "isnull(a.balamny,0) balamny,isnull(a.discount,0) discount,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye,"
    "c.mny bcfk,a.pk_ar_ar from pr_gather_ar c left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join "
    "pr_ar_gathering d on d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc "
    "where c.pk_gathering=");

const QString kTip = QStringLiteral("提示");

// The receipt's own columns of the settlement grid, after the shared ones.
enum SgOwnCol { cSigner = 11, cBizcode = 12, cCount = 13 };

}  // namespace

// ================================================================================================
// Creation and layout

// What this window states of itself; its twin states the same in uni_fkd.cpp.
const SettlementWindowConfig kReceiptWindow{
    .caption = QStringLiteral("收款单"),
    .rightsFirst = QStringLiteral("70300515"),
    .rightsSecond = QStringLiteral("M5600115"),
    .settlement = {
        .amountCaption = QStringLiteral("收款金额"),
        .gridColumns = cCount,
        .listQuery = kListQuery,
        .savedSettlements = kSavedSettlements,
        .printTemplate = QStringLiteral("RTM_r5"),
        .handOver = &ReceiptFromReceivable,
        .gridTitles = {QStringLiteral("选择"), QStringLiteral("业务伙伴"), QStringLiteral("单据号"), QStringLiteral("单据日期"),
                       QStringLiteral("审核人"), QStringLiteral("应收金额"), QStringLiteral("已收金额"), QStringLiteral("折扣"),
                       QStringLiteral("余额"), QStringLiteral("本次收款")},
        .billPrefix = QStringLiteral("R5"),
        .openSelect = kOpenSelect,
        .openCondition = kOpenCondition,
        .markOnlyHandedOver = false,
        .voucherTable = QStringLiteral("pr_ar_gathering"),
        .settleTable = QStringLiteral("pr_gather_ar"),
        .settleKey = QStringLiteral("pk_ar_ar"),
        .ledgerTable = QStringLiteral("pr_ar_ar"),
        .detailTable = QStringLiteral("pr_ar_ardetail"),
        .unauditDetailCondition = QString(),
        .checkProcedure = QStringLiteral("bs_pr_R5_check"),
        .batchCheckProcedure = QStringLiteral("bs_pr_r5_check"),
        .auditLogLabel = QString(),
        .deleteQuestion = QStringLiteral("确认删除该收款单吗？"),
        .voucherTypeCode = QStringLiteral("R5"),
        .noOpenVouchersMessage = QStringLiteral("必须有对应的应收单方能保存！"),
        .sumMismatchMessage = QStringLiteral("收款金额与本次收款的合计不一致，请重新输入！"),
        .balanceChangedMessage = QStringLiteral("应收单%1的余额已被其他收款改变，请重新选择业务伙伴后再收款！"),
        .badAmountMessage = QStringLiteral("应收单%1的本次收款“%2”不是有效的数字，请重新输入！")
    }};

Tfrm_skd_jb::Tfrm_skd_jb(QWidget* parent) : TSettlementVoucherForm(kReceiptWindow, parent) {
    setObjectName(QStringLiteral("frm_skd_jb"));
    setWindowTitle(QStringLiteral("收款单"));

    buildWindow();
}

Tfrm_skd_jb::~Tfrm_skd_jb() { detachRowChange(); }

// The receipt's signer and business code are filled but never typed; everything else from the
// amount on can be typed while adding.
bool Tfrm_skd_jb::settlementColumnEditable(int col) const { return col != cKey && col != cBizcode; }

void Tfrm_skd_jb::setUpOwnColumns() {
    sg1->setColWidth(cBizcode, 0);
    sg1->setCells(cSigner, 0, QStringLiteral("签单人"));
}

void Tfrm_skd_jb::fillExtraColumns(const ClientDataSet& d, int rec, int row) {
    sg1->setCells(cSigner, row, d.recordString(rec, QStringLiteral("write_record")));
    sg1->setCells(cBizcode, row, d.recordString(rec, QStringLiteral("bizcode")));
}

void Tfrm_skd_jb::ReceiveFromReceivable(const QString& partnerName, const QString& deptName,
                                        const QString& employeeName, const QString& partnerKey, const QString& deptKey,
                                        const QString& employeeKey, const QString& receivableKey) {
    ReceiptFromReceivable() = true;
    Edit2->setText(partnerName);
    Edit3->setText(deptName);
    Edit4->setText(employeeName);
    m_partnerKey = partnerKey;
    m_deptKey = deptKey;
    m_employeeKey = employeeKey;
    m_receivableKey = receivableKey;
}

// ================================================================================================
// Save

void Tfrm_skd_jb::refuseTotalText() { ShowInfo(QStringLiteral("收款金额不是有效的数字，请重新输入！"), kTip); }

// A receipt's settlement keeps the receivable's business code and the receipt's date.
QString Tfrm_skd_jb::settlementLineExtra(int row) const { return sg1->cells(cBizcode, row); }

// The amount goes in from the line as Money; the text given beside it is the same amount.
void Tfrm_skd_jb::insertSettlement(const SettlementLine& l) {
    ExecSQL(receiptSettlementStatement(m_currentKey, DateTimePicker1->date(), l));
}

}  // namespace arap::client
