/*
 * Configures the deposit voucher list through kConsignList and adds a grid context menu with a
 * pick-up command. The config's statements fill temp tables (#tmp for vouchers, #tmpmx for lines),
 * derive for each voucher either a fully-picked mark or the days left to its deadline, and derive
 * for each line the quantity still held. Columns, filter items and the newVoucherWindow factory
 * give TStorageListForm what it shows and which window it opens. The pick-up command checks the
 * selected voucher still holds goods, then opens a pick-up voucher window prefilled from it.
 */
#include "client/storage/uni_consignlist.h"

#include "client/common/DataGrid.h"
#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/UnitDM.h"
#include "client/storage/uni_consign.h"
#include "client/storage/uni_lqd.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QMenu>
#include <memory>

namespace arap::client {

namespace {

// The days column is text in both cases: when the voucher's summed number equals its summed
// lqnumber it shows the mark, otherwise the day difference, e.g. a deadline three days ahead shows
// 3 and one two days past shows -2. When every lqnumber is null, the sum is null, the equality is
// not true, and days are shown. The held quantity is number minus lqnumber with null as 0, so 5
// deposited and 2 picked gives 3. Both selects end open at pk_corp=, so their text is only a
// prefix; remark and c.remark in the filters match the a and c aliases, since header and line
// tables both have a remark.
const StorageListConfig kConsignList{
    .objectName = "frm_consignlist",
    .caption = "寄存单",
    .voucherSelect =
        "select case when (select sum(number) from ic_consigndetail where recpid=ic_consign.recpid)=(select "
        "sum(lqnumber) from ic_consigndetail where recpid=ic_consign.recpid) then '领取完毕' else "
        "convert(varchar(10),datediff(day,getdate(),invailddate)) end 领取有效期,deptname,ic_consign.*,(select "
        "sum(number) from ic_consigndetail where recpid=ic_consign.recpid) number,(select sum(lqnumber) from "
        "ic_consigndetail where recpid=ic_consign.recpid) lqnumber into #tmp from ic_consign left join bd_dept on "
        "ic_consign.pk_dept=bd_dept.pk_dept where ic_consign.pk_corp=",
    .lineSelect =
        "select c.number-isnull(c.lqnumber,0) 结存数量,case when (select sum(number) from ic_consigndetail where "
        "recpid=a.recpid)=(select sum(lqnumber) from ic_consigndetail where recpid=a.recpid) then '领取完毕' else "
        "convert(varchar(10),datediff(day,getdate(),invailddate)) end "
        "领取有效期,a.*,c.wpfl,c.consname,c.number,c.lqnumber,u.unitname,c.remark remark1,b.deptname into #tmpmx from "
        "ic_consign a left join bd_dept b on a.pk_dept=b.pk_dept left join ic_consigndetail c on a.recpid=c.recpid "
        "left join bd_unit u on c.unitcode=u.unitcode and a.pk_corp=u.pk_corp where a.pk_corp=",
    .order = " order by consigndate desc,recpcode",
    .tmpBatch = true,
    .currentLines = "select a.number-isnull(a.lqnumber,0) 结存数量,a.*,u.unitname,c.conscode from ic_consigndetail a "
                    "left join bd_unit u on a.unitcode=u.unitcode and a.pk_corp=u.pk_corp left join bd_cons c on "
                    "a.pk_cons=c.pkcons where a.recpid=",
    .existsStatement = "select 1 from ic_consign where recpid=",
    .coloured = true,
    .daysFilter = true,
    .filterItems = {{"单据号", "recpcode", "recpcode"},
                    {"寄存日期", "consigndate", "consigndate"},
                    {"客户姓名", "vcname", "vcname"},
                    {"VIP卡号", "vipid", "vipid"},
                    {"联系方式", "lxfs", "lxfs"},
                    {"有效期至", "invailddate", "invailddate"},
                    {"寄存部门", "deptname", "deptname"},
                    {"备注", "remark", "a.remark"},
                    {"经办人", "vcid", "vcid"},
                    {"物品名称", nullptr, "consname"},
                    {"行备注", nullptr, "c.remark"},
                    {"物品分类", nullptr, "wpfl"}},
    .voucherColumns = {{.field = "recpcode", .title = "单据号", .width = 90},
                       {.field = "consigndate", .title = "寄存日期", .count = true},
                       {.field = "invailddate", .title = "有效期至", .width = 66},
                       {.field = "deptname", .title = "存放部门", .width = 76},
                       {.field = "vcname", .title = "客户姓名", .width = 122},
                       {.field = "vipid", .title = "VIP卡号", .width = 77},
                       {.field = "lxfs", .title = "联系方式", .width = 85},
                       {.field = "vcid", .title = "经办人", .width = 57},
                       {.field = "operator", .title = "操作员", .width = 57},
                       {.field = "领取有效期", .title = "领取有效天数", .width = 78},
                       {.field = "remark", .title = "备注", .width = 146}},
    .currentLineColumns = {{.field = "consname", .title = "物品名称", .width = 120},
                           {.field = "wpfl", .title = "物品分类", .width = 86},
                           {.field = "unitname", .title = "计量单位", .width = 73},
                           {.field = "number", .title = "寄存数量", .width = 83, .quantity = true, .sum = true},
                           {.field = "lqnumber", .title = "已领取数量", .width = 84, .quantity = true, .sum = true},
                           {.field = "结存数量", .title = nullptr, .width = 71, .quantity = true, .sum = true},
                           {.field = "remark", .title = "备注", .width = 188}},
    .lineColumns = {{.field = "recpcode", .title = "单据号", .width = 87},
                    {.field = "consigndate", .title = "寄存日期", .count = true},
                    {.field = "invailddate", .title = "有效期至"},
                    {.field = "领取有效期", .title = "有效天数", .width = 57},
                    {.field = "vcname", .title = "客户名称", .width = 77},
                    {.field = "vipid", .title = "VIP卡号", .width = 75},
                    {.field = "deptname", .title = "寄存部门", .width = 68},
                    {.field = "consname", .title = "物品名称", .width = 96},
                    {.field = "wpfl", .title = "物品分类", .width = 62},
                    {.field = "unitname", .title = "单位", .width = 38},
                    {.field = "number", .title = "寄存数量", .width = 61, .quantity = true, .sum = true},
                    {.field = "lqnumber", .title = "已领取数量", .width = 65, .quantity = true, .sum = true},
                    {.field = "结存数量", .title = nullptr, .width = 59, .quantity = true, .sum = true},
                    {.field = "vcid", .title = "经办人", .width = 61},
                    {.field = "operator", .title = "操作员", .width = 61},
                    {.field = "lxfs", .title = "联系方式", .width = 73},
                    {.field = "remark1", .title = "备注", .width = 97}},
    .newVoucherWindow = [](QWidget* parent) -> TStorageVoucherForm* { return new Tfrm_consign(parent); },
};

}  // namespace

// The pick-up command is reachable only through this context menu on the list's grid.
Tfrm_consignlist::Tfrm_consignlist(QWidget* parent) : TStorageListForm(kConsignList, parent) {
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N4 = PopupMenu2->addAction(QStringLiteral("领取"));
    N4->setObjectName(QStringLiteral("N4"));
    connect(N4, &QAction::triggered, this, [this] { guarded([this] { N4Click(); }); });
    DBGridEh1->setContextMenu(PopupMenu2);
}

// With no selected voucher nothing happens. The query groups the voucher's lines and looks for a
// zero balance, e.g. lines of 5 and 3 fully picked give 8-8=0 and are refused, while 5 with 2
// picked gives 3 and proceeds; a voucher with no lines yields no group and also proceeds.
void Tfrm_consignlist::N4Click() {
    const QString key = currentKey();
    if (key.isEmpty()) return;
    ClientDataSet ds;
    if (OpenSQLHasRows(ds, QStringLiteral("select top 1 recpid from ic_consigndetail where recpid=") + sqlQuote(key) +
                               QStringLiteral(" group by recpid having sum(number)-sum(isnull(lqnumber,0))=0"))) {
        ShowInfo(QStringLiteral("该寄存单已领取完毕！"));
        return;
    }
    showOnTop(
        [this, key]() -> TVoucherForm* {
            // The unique_ptr frees the new window if copying HelpFile or NewFromDeposit throws;
            // release hands it out only once it is prefilled.
            std::unique_ptr<Tfrm_lqd> w(new Tfrm_lqd(this));
            w->HelpFile = HelpFile;
            w->NewFromDeposit(key);
            return w.release();
        },
        key);
}

}  // namespace arap::client
