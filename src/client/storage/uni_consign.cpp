/*
 * Implements the deposit voucher window on top of TStorageVoucherForm. kConsign supplies the
 * caption, bill type, lines query and grid columns, and the overrides supply this window's header
 * layout, checks, SQL statements and lookups for the base's New, Edit, Save, Delete and show
 * flows. Two keys live outside the visible boxes: m_deptKey, set by the department lookup or by a
 * load and cleared when the department box is emptied, and m_guestKey, set only by the customer
 * lookup. A voucher that any ic_lqd row points at can be neither edited nor deleted, and this is
 * checked both before asking and again inside the transaction.
 */
#include "client/storage/uni_consign.h"

#include "client/storage/uni_consignlist.h"

#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_GGCZt.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace arap::client {

namespace {

// The hasButton columns route a double-click to columnButtonClick, which dispatches on these same
// field names, so renaming one side silently disconnects the lookup. unitname is read-only, so
// only the item and unit lookups fill it. "number" is the field checkLine and saveStatements read
// as the quantity.
const StorageConfig kConsign{
    .objectName = "frm_consign",
    .caption = "寄存单",
    .billType = "HL",
    .printTemplate = "RTM_Jcd",
    .dateCaption = "寄存日期:",
    .linesStatement = "select a.*,u.unitname,c.conscode from ic_consigndetail a left join bd_unit u on "
                      "a.unitcode=u.unitcode and a.pk_corp=u.pk_corp left join bd_cons c on a.pk_cons=c.pkcons",
    .quantityField = "number",
    .quantityMessage = "请输入数量！",
    .refuseCloseWhileEditing = false,
    .columns = {{.field = "consname", .title = "物品名称", .width = 133, .hasButton = true},
                {.field = "wpfl", .title = "物品分类", .width = 101, .hasButton = true},
                {.field = "unitname", .title = "计量单位", .width = 67, .readOnly = true, .hasButton = true},
                {.field = "number", .title = "数量", .width = 79, .sum = true},
                {.field = "remark", .title = "备注", .width = 201}},
    .newList = [](QWidget* parent) -> TVoucherForm* { return new Tfrm_consignlist(parent); },
};

// Both the up-front checks (mayEdit, mayDelete) and the in-transaction rechecks use these texts,
// so the user sees the same refusal whichever path catches it.
const QString kPickedUpEdit = QStringLiteral("该寄存单已有物品被领取，请先删除对应的领取单后方能修改该单据！");
const QString kPickedUpDelete = QStringLiteral("该寄存单已有物品被领取，请先删除对应的领取单后方能删除该单据！");

// The yyyy-MM-dd form written here is the one loadVoucher parses back; changing one without the
// other makes loaded dates fail to parse.
QString date(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyy-MM-dd")); }

// Returns column 0 of the first row, or an empty string when the query yields no rows or no
// columns, so a missing category or unit name becomes an empty line field rather than an error.
QString firstValue(const QString& sql) {
    ClientDataSet ds;
    OpenSQL(ds, sql);
    ds.first();
    return ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0);
}

}  // namespace

// buildWindow must run here because it calls this class's layout hooks; the connections below need
// Edit3, SpeedButton1 and SpeedButton3, which exist only after departmentField and customerField
// have run.
Tfrm_consign::Tfrm_consign(QWidget* parent) : TStorageVoucherForm(kConsign, parent) {
    buildWindow();
    // Only an empty box drops the key; typing over the department text keeps the previously chosen
    // pk_dept.
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_deptKey.clear(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton3Click(); }); });
}

// ---- layout ------------------------------------------------------------------------------------

void Tfrm_consign::placeThirdField(QGridLayout* g, int row, int column) {
    // DateTimePicker2 is created in this hook, so startNew, checkHeader, saveStatements and
    // loadVoucher all rely on buildWindow having run first.
    DateTimePicker2 = datePicker(PanelHeader, "DateTimePicker2");
    g->addWidget(caption(QStringLiteral("领取有效期至:")), row, column);
    g->addWidget(DateTimePicker2, row, column + 1);
}

QWidget* Tfrm_consign::departmentField() { return withButton(Edit3, SpeedButton1, "SpeedButton1"); }

QWidget* Tfrm_consign::customerField() { return withButton(Edit4, SpeedButton3, "SpeedButton3"); }

void Tfrm_consign::applyLookupState(VoucherState state) {
    // The base's handler lookup (SpeedButton2) is switched here together with this window's two
    // lookups; the customer name box is typeable only while adding or editing.
    const bool on = state == VoucherState::Adding || state == VoucherState::Editing;
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3}) b->setEnabled(on);
    Edit4->setReadOnly(!on);
}

// ---- flows -------------------------------------------------------------------------------------

void Tfrm_consign::startNew() {
    // Both dates start at the server's day, so a fresh voucher passes checkHeader's date
    // comparison without edits.
    DateTimePicker1->setDate(ServerNow().date());
    DateTimePicker2->setDate(ServerNow().date());
}

void Tfrm_consign::clearOwnHeader() {
    // Only the hidden keys are cleared here; the two dates stay until startNew or loadVoucher sets
    // them.
    m_deptKey.clear();
    m_guestKey.clear();
}

// True as soon as one ic_lqd row has this key in consignrecpid.
bool Tfrm_consign::pickedUp(const QString& key) {
    ClientDataSet ds;
    return OpenSQLHasRows(ds, QStringLiteral("select 1 from ic_lqd where consignrecpid=") + sqlQuote(key));
}

bool Tfrm_consign::mayEdit() {
    // Refuses before Edit asks anything; saveStatements checks again because a pick-up can be
    // saved between pressing Edit and Save.
    if (!pickedUp(m_currentKey)) return true;
    ShowInfo(kPickedUpEdit);
    return false;
}

bool Tfrm_consign::mayDelete() {
    if (!pickedUp(m_currentKey)) return true;
    ShowInfo(kPickedUpDelete);
    return false;
}

// Checks run in order (handler, customer name, dates) and stop at the first failure; department,
// VIP card and contact are not required.
bool Tfrm_consign::checkHeader() {
    if (Edit2->text().isEmpty()) {
        ShowInfo(QStringLiteral("请选择经手人！"));
        return false;
    }
    if (Edit4->text().isEmpty()) {
        ShowInfo(QStringLiteral("请选择客户姓名！"));
        Edit4->setFocus();
        return false;
    }
    // Fixed-width yyyyMMdd text sorts like the date itself, so a deposit one day after the
    // deadline fails and the same day passes.
    if (DateTimePicker1->date().toString(QStringLiteral("yyyyMMdd")) >
        DateTimePicker2->date().toString(QStringLiteral("yyyyMMdd"))) {
        ShowInfo(QStringLiteral("寄存日期不能大于领取有效期！"));
        return false;
    }
    return true;
}

bool Tfrm_consign::checkLine(int row) {
    if (lineText(row, "consname").isEmpty()) {
        ShowInfo(QStringLiteral("请输入或选择选择物品名称！"));
        return false;
    }
    bool isNull = false;
    const Money q = lineQuantity(row, &isNull);
    // Null, zero and negative quantities all fail, since raw() <= 0 catches 0 and below.
    if (isNull || q.raw() <= 0) {
        ShowInfo(QString::fromUtf8(config().quantityMessage));
        return false;
    }
    return true;
}

// An edit replaces rather than updates: header and all lines are deleted and reinserted under the
// same recpid, each line with a fresh jcdmxid from newKey.
void Tfrm_consign::saveStatements(const QString& key, bool adding) {
    if (!adding) {
        // A pick-up saved by another user since Edit was pressed keeps the voucher as it is: its
        // lines would lose the keys the pick-up points at.
        if (pickedUp(key)) throw TransactionRefusal(kPickedUpEdit);
        ExecSQL(QStringLiteral("delete from ic_consign where recpid=") + sqlQuote(key));
        ExecSQL(QStringLiteral("delete from ic_consigndetail where recpid=") + sqlQuote(key));
    }
    // The corp key stamps both header and lines; the lines query joins bd_unit on pk_corp, so a
    // line's unit name is found only for the same company.
    const QString corp = sysInfo().CorpKey;
    // Edit2 goes to vcid, Edit4 to vcname, the department text to cfwz and m_deptKey to pk_dept,
    // the same columns loadVoucher reads back; m_guestKey is not saved.
    ExecSQL(QStringLiteral("insert into ic_consign (recpid,recpcode,vcid,vcname,vipid,lxfs,consigndate,pk_dept,cfwz,"
                           "operator,remark,pk_corp,invailddate) values(") +
            QStringList{sqlQuote(key), sqlQuote(Edit1->text()), sqlQuote(Edit2->text()), sqlQuote(Edit4->text()),
                        sqlQuote(Edit5->text()), sqlQuote(Edit6->text()), sqlQuote(date(DateTimePicker1)),
                        sqlQuote(m_deptKey), sqlQuote(Edit3->text()), sqlQuote(Edit7->text()),
                        sqlQuote(Edit8->text()), sqlQuote(corp), sqlQuote(date(DateTimePicker2))}
                .join(QLatin1Char(',')) +
            QLatin1Char(')'));
    // The quantity goes in unquoted through quantityLiteral; lineQuantity reads null as 0, though
    // checkLine has already refused null and non-positive quantities.
    for (int r = 0; r < lineCount(); ++r) {
        const Money q = lineQuantity(r);
        ExecSQL(QStringLiteral("insert into ic_consigndetail (wpfl,recpid,jcdmxid,pk_cons,consname,number,unitcode,"
                               "remark,pk_corp) values(") +
                QStringList{sqlQuote(lineText(r, "wpfl")), sqlQuote(key), sqlQuote(newKey()),
                            sqlQuote(lineText(r, "pk_cons")), sqlQuote(lineText(r, "consname")), quantityLiteral(q),
                            sqlQuote(lineText(r, "unitcode")), sqlQuote(lineText(r, "remark")), sqlQuote(corp)}
                    .join(QLatin1Char(',')) +
                QLatin1Char(')'));
    }
}

void Tfrm_consign::deleteStatements(const QString& key) {
    // The recheck throws before either delete runs, so a voucher with a pick-up is left whole.
    if (pickedUp(key)) throw TransactionRefusal(kPickedUpDelete);
    ExecSQL(QStringLiteral("delete from ic_consign where recpid=") + sqlQuote(key));
    ExecSQL(QStringLiteral("delete from ic_consigndetail where recpid=") + sqlQuote(key));
}

void Tfrm_consign::loadVoucher(const QString& key) {
    ClientDataSet h;
    // The header is read with the print statement, so loading and printing see the same row,
    // department name included; a missing voucher raises before any box changes.
    OpenSQL(h, printStatement(key));
    h.first();
    if (h.isEmpty()) RaiseMsgError(QStringLiteral("单据不存在！"));
    DateTimePicker1->setDate(QDate::fromString(h.asString("consigndate").trimmed(), QStringLiteral("yyyy-MM-dd")));
    DateTimePicker2->setDate(QDate::fromString(h.asString("invailddate").trimmed(), QStringLiteral("yyyy-MM-dd")));
    Edit1->setText(h.asString("recpcode"));
    Edit2->setText(h.asString("vcid"));
    Edit3->setText(h.asString("cfwz"));
    m_deptKey = h.asString("pk_dept");
    Edit4->setText(h.asString("vcname"));
    // The guest key is not stored with the voucher, so a loaded voucher has none until the
    // customer lookup runs again.
    m_guestKey.clear();
    Edit5->setText(h.asString("vipid"));
    Edit6->setText(h.asString("lxfs"));
    Edit7->setText(h.asString("operator"));
    Edit8->setText(h.asString("remark"));
    // The config's lines query carries no where clause, so appending one narrows it to this
    // voucher.
    OpenSQL(*cds_mx, QString::fromUtf8(config().linesStatement) + QStringLiteral(" where a.recpid=") + sqlQuote(key));
}

QString Tfrm_consign::printStatement(const QString& key) const {
    return QStringLiteral("select a.*,b.deptname from ic_consign a left join bd_dept b on a.pk_dept=b.pk_dept "
                          "where recpid=") +
           sqlQuote(key);
}

// ---- lookups -----------------------------------------------------------------------------------

void Tfrm_consign::SpeedButton1Click() {
    // All lookups share DMMain's CDS_Public as their row set; when PrepareReference returns false
    // the click ends without changing anything.
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("部门档案"), rows)) return;
    dlg.SetupWithTree(rows, false, QStringLiteral("depttypecode"), 4, QStringLiteral("部门档案参照"));
    ui().execDialog(&dlg);
    // Cancel leaves both the department box and its key as they were.
    if (dlg.Cancelled) return;
    Edit3->setText(dlg.SelectedValue(QStringLiteral("deptname")));
    m_deptKey = dlg.SelectedValue(QStringLiteral("pk_dept"));
}

void Tfrm_consign::SpeedButton3Click() {
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("宾客档案"), rows)) return;
    dlg.SetupList(rows, false, QStringLiteral("宾客档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    Edit4->setText(dlg.SelectedValue(QStringLiteral("guestname1")));
    m_guestKey = dlg.SelectedValue(QStringLiteral("pk_guest"));
    // The first VIP card row of the chosen guest fills card number and contact; when the guest has
    // no card both boxes are emptied, overwriting anything typed.
    ClientDataSet ds;
    OpenSQL(ds, QStringLiteral("select top 1 cardno,portnum from vip_cardvip a left join bd_guest b on "
                               "a.pk_guest=b.pk_guest where b.pk_guest=") +
                    sqlQuote(m_guestKey));
    ds.first();
    Edit5->setText(ds.isEmpty() ? QString() : ds.asString("cardno"));
    Edit6->setText(ds.isEmpty() ? QString() : ds.asString("portnum"));
}

void Tfrm_consign::columnButtonClick(const QString& field) {
    // Fields other than the three hasButton columns do nothing.
    if (field == QLatin1String("consname")) consnameButtonClick();
    else if (field == QLatin1String("wpfl")) wpflButtonClick();
    else if (field == QLatin1String("unitname")) unitnameButtonClick();
}

void Tfrm_consign::consnameButtonClick() {
    // Does nothing while the lines are closed; a chosen item sets the line's name, item key and
    // unit code, and two further queries derive its category and unit name.
    if (!cds_mx->isActive()) return;
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("项目档案"), rows)) return;
    dlg.SetupList(rows, false, QStringLiteral("项目档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    const QString pk = dlg.SelectedValue(QStringLiteral("pkcons"));
    const QString unit = dlg.SelectedValue(QStringLiteral("unitcode"));
    const QString category = firstValue(QStringLiteral("select constypename from bd_constype a left join bd_cons b on "
                                                       "a.pk_constype=b.pk_constype where b.pkcons=") +
                                        sqlQuote(pk));
    const QString unitName = firstValue(QStringLiteral("select unitname from bd_unit where unitcode=") + sqlQuote(unit) +
                                        QStringLiteral(" and pk_corp=") + sqlQuote(sysInfo().CorpKey));
    setLineValues({{QStringLiteral("consname"), dlg.SelectedValue(QStringLiteral("consname"))},
                   {QStringLiteral("pk_cons"), pk},
                   {QStringLiteral("unitcode"), unit},
                   {QStringLiteral("wpfl"), category},
                   {QStringLiteral("unitname"), unitName}});
}

// Only the category text is set, with no key, so the line's category stays free text alongside the
// chosen item.
void Tfrm_consign::wpflButtonClick() {
    if (!cds_mx->isActive()) return;
    TFrm_GGCZt dlg(this);
    if (!dlg.SetupTypeTree(8, QStringLiteral("项目类别"))) return;
    ui().execDialog(&dlg);
    if (!dlg.Chosen) return;
    setLineValues({{QStringLiteral("wpfl"), dlg.ChosenName}});
}

// Sets the unit alone; item key and category stay, so a line's unit can differ from the one its
// item brought.
void Tfrm_consign::unitnameButtonClick() {
    if (!cds_mx->isActive()) return;
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("计量单位"), rows)) return;
    dlg.SetupList(rows, false, QStringLiteral("计量单位参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    setLineValues({{QStringLiteral("unitcode"), dlg.SelectedValue(QStringLiteral("unitcode"))},
                   {QStringLiteral("unitname"), dlg.SelectedValue(QStringLiteral("unitname"))}});
}

}  // namespace arap::client
