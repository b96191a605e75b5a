/*
 * A list window for pick-up vouchers, driven entirely by the kLqdList configuration handed to
 * TStorageListForm. The configuration supplies a voucher-level query, a line-level query and the
 * query for the current voucher's lines, each with its grid columns, and opening or creating a
 * voucher makes a Tfrm_lqd. Both list queries join the deposit header and its department, so each
 * row shows the deposit's number, date, department and customer beside the pick-up's own fields.
 * Both end at "a.pk_corp=" for the company value to follow, and the line query left-joins the
 * details, so a voucher without lines still yields one row.
 */
#include "client/storage/uni_lqdlist.h"

#include "client/storage/uni_lqd.h"

namespace arap::client {

namespace {

// The deposit's number and the line remark are named apart from the pick-up's own recpcode and
// remark (a result never carries two columns of one name).
const StorageListConfig kLqdList{
    .objectName = "frm_lqdlist",
    .caption = "领取单",
    .voucherSelect = "select a.*,b.recpcode recpcode_1,b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a "
                     "left join ic_consign b on a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept "
                     "where a.pk_corp=",
    .lineSelect = "select a.*,consname,unitname,number,c.lqnumber,c.remark remark_1,b.recpcode recpcode_1,"
                  "b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a left join ic_consign b on "
                  "a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept left join ic_lqddetail c on "
                  "a.recpid=c.recpid left join ic_consigndetail e on c.jcdmxid=e.jcdmxid left join bd_unit u on "
                  "e.unitcode=u.unitcode and a.pk_corp=u.pk_corp where a.pk_corp=",
    .order = " order by a.lqrq desc,a.recpcode",
    .tmpBatch = false,
    .currentLines = "select a.jcdmxid,consname,unitname,number,a.lqnumber,a.remark from ic_lqddetail a left join "
                    "ic_consigndetail b on a.jcdmxid=b.jcdmxid left join bd_unit u on b.unitcode=u.unitcode and "
                    "a.pk_corp=u.pk_corp where a.recpid=",
    .existsStatement = "select 1 from ic_lqd where recpid=",
    .coloured = false,
    .daysFilter = false,
    .filterItems = {{"单据号", "a.recpcode", "a.recpcode"},
                    {"领取日期", "lqrq", "lqrq"},
                    {"寄存单号", "b.recpcode", "b.recpcode"},
                    {"寄存日期", "consigndate", "consigndate"},
                    {"寄存部门", "deptname", "deptname"},
                    {"客户姓名", "vcname", "vcname"},
                    {"备注", "a.remark", "a.remark"},
                    {"经办人", "jbr", "jbr"},
                    {"物品名称", nullptr, "consname"},
                    {"行备注", nullptr, "c.remark"}},
    .voucherColumns = {{.field = "recpcode", .title = "单据号", .width = 108},
                       {.field = "lqrq", .title = "领取日期", .count = true},
                       {.field = "recpcode_1", .title = "寄存单号", .width = 98},
                       {.field = "consigndate", .title = "寄存日期"},
                       {.field = "deptname", .title = "寄存部门", .width = 75},
                       {.field = "vcname", .title = "客户姓名", .width = 106},
                       {.field = "jbr", .title = "经办人", .width = 68},
                       {.field = "operator", .title = "操作员", .width = 70},
                       {.field = "remark", .title = "备注", .width = 167}},
    .currentLineColumns = {{.field = "consname", .title = "物品名称", .width = 121},
                           {.field = "unitname", .title = "计量单位", .width = 70},
                           {.field = "number", .title = "寄存数量", .width = 77, .quantity = true, .sum = true},
                           {.field = "lqnumber", .title = "本次领取数量", .width = 90, .quantity = true, .sum = true},
                           {.field = "remark", .title = "备注", .width = 176}},
    .lineColumns = {{.field = "recpcode", .title = "单据号", .width = 73},
                    {.field = "lqrq", .title = "领取日期", .count = true},
                    {.field = "recpcode_1", .title = "寄存单号", .width = 72},
                    {.field = "consigndate", .title = "寄存日期"},
                    {.field = "consname", .title = "物品名称", .width = 89},
                    {.field = "unitname", .title = "单位", .width = 35},
                    {.field = "deptname", .title = "寄存部门", .width = 63},
                    {.field = "vcname", .title = "客户名称", .width = 84},
                    {.field = "number", .title = "寄存数量", .width = 58, .quantity = true, .sum = true},
                    {.field = "lqnumber", .title = "本次领取数量", .width = 80, .quantity = true, .sum = true},
                    {.field = "jbr", .title = "经办人", .width = 59},
                    {.field = "operator", .title = "操作员", .width = 57},
                    {.field = "remark", .title = "备注", .width = 86},
                    {.field = "remark_1", .title = "行备注", .width = 83}},
    .newVoucherWindow = [](QWidget* parent) -> TStorageVoucherForm* { return new Tfrm_lqd(parent); },
};

}  // namespace

// The window adds nothing of its own to the configured base. The filter items with no second entry
// are consname and c.remark, fields that only the line query joins. remark_1 keeps each line's
// remark apart from the voucher's remark in the line list.
Tfrm_lqdlist::Tfrm_lqdlist(QWidget* parent) : TStorageListForm(kLqdList, parent) {}

}  // namespace arap::client
