/*
 * The pick-up voucher window, built on TStorageVoucherForm from the kLqd configuration. The user
 * first picks a deposit voucher, whose header fields fill this voucher's read-only header, and
 * then picks that deposit's lines, each proposed at its full remaining quantity; NewFromDeposit
 * does both steps at once. m_depositKey and m_validUntil carry the chosen deposit from the
 * choosers to the checks and the save. checkHeader and checkLine test the deposit's validity date
 * and the remaining quantities read from the database. saveStatements and deleteStatements keep
 * ic_consigndetail.lqnumber in step with ic_lqddetail by first giving back the stored quantities
 * and then adding the new ones.
 */
#include "client/storage/uni_lqd.h"

#include "client/storage/uni_lqdlist.h"

#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/storage/uni_jcdmxxz.h"
#include "client/storage/uni_selectjcd.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QToolButton>

namespace arap::client {

namespace {

// The grid's lqnumber column is the only one the user types into; the other columns come from the
// deposit line.
const StorageConfig kLqd{
    .objectName = "frm_lqd",
    .caption = "领取单",
    .billType = "HK",
    .printTemplate = "RTM_Lqd",
    .dateCaption = "领取日期:",
    .linesStatement = "select jcdmxid,consname,unitname,number,lqnumber,remark from ic_consigndetail left join bd_unit "
                      "on ic_consigndetail.unitcode=bd_unit.unitcode and ic_consigndetail.pk_corp=bd_unit.pk_corp",
    .quantityField = "lqnumber",
    .quantityMessage = "请输入本次领取数量！",
    .refuseCloseWhileEditing = true,
    .columns = {{.field = "consname", .title = "物品名称", .width = 128, .readOnly = true, .hasButton = true},
                {.field = "unitname", .title = "计量单位", .width = 70, .readOnly = true},
                {.field = "number", .title = "寄存数量", .width = 79, .readOnly = true, .sum = true},
                {.field = "lqnumber", .title = "本次领取数量", .width = 81, .sum = true},
                {.field = "remark", .title = "备注", .width = 209}},
    .newList = [](QWidget* parent) -> TVoucherForm* { return new Tfrm_lqdlist(parent); },
};

// The same message is shown by checkLine and raised by saveStatements.
const QString kTooMuch = QStringLiteral("本次领取数量不能大于未领取数量！");

void greyBlue(QLineEdit* e) {
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(0xE7, 0xE7, 0xE7));
    p.setColor(QPalette::Text, Qt::blue);
    e->setPalette(p);
}

}  // namespace

Tfrm_lqd::Tfrm_lqd(QWidget* parent) : TStorageVoucherForm(kLqd, parent) {
    buildWindow();
    // Department, customer name, member id and contact fields all come from the chosen deposit, so
    // they are shown read-only.
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6}) greyBlue(e);
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
}

// ---- layout ------------------------------------------------------------------------------------

void Tfrm_lqd::placeThirdField(QGridLayout* g, int row, int column) {
    // The deposit number is set only by the chooser or on load, never typed.
    Edit9 = lineEdit(PanelHeader, "Edit9");
    Edit9->setReadOnly(true);
    g->addWidget(caption(QStringLiteral("寄存单号:")), row, column);
    g->addWidget(withButton(Edit9, SpeedButton4, "SpeedButton4"), row, column + 1);
}

QWidget* Tfrm_lqd::departmentField() { return Edit3; }

QWidget* Tfrm_lqd::customerField() { return Edit4; }

void Tfrm_lqd::applyLookupState(VoucherState state) {
    const bool editing = state == VoucherState::Adding || state == VoucherState::Editing;
    SpeedButton4->setEnabled(editing);
    SpeedButton2->setEnabled(editing || state == VoucherState::Empty);
    // The deposit's customer data are shown, never typed.
    for (QLineEdit* e : {Edit5, Edit6}) e->setReadOnly(true);
}

// ---- choosing the deposit and its lines --------------------------------------------------------

void Tfrm_lqd::SpeedButton4Click() {
    Tfrm_selectjcd dlg(this);
    dlg.LoadDeposits();
    ui().execDialog(&dlg);
    if (!dlg.Confirmed) return;
    // Choosing a deposit removes every existing line. A pending row edit is cancelled first, so
    // only posted rows are deleted.
    if (cds_mx->isActive()) {
        if (cds_mx->state() != DataSetState::Browse) cds_mx->cancel();
        while (!cds_mx->isEmpty()) cds_mx->deleteRecord();
    }
    // A confirmed but empty chooser leaves the lines cleared and the previous header in place.
    if (!dlg.cds_jcd->isEmpty()) takeDeposit(*dlg.cds_jcd);
}

void Tfrm_lqd::takeDeposit(const ClientDataSet& d) {
    Edit9->setText(d.asString("recpcode"));
    m_depositKey = d.asString("recpid");
    Edit3->setText(d.asString("deptname"));
    Edit5->setText(d.asString("vipid"));
    Edit4->setText(d.asString("vcname"));
    Edit6->setText(d.asString("lxfs"));
    // Kept as text, because checkHeader compares it with the voucher date written as yyyy-MM-dd.
    m_validUntil = d.asString("invailddate").trimmed();
}

void Tfrm_lqd::NewFromDeposit(const QString& depositKey) {
    // The new voucher is started before it is filled, so the header set below is not cleared
    // again.
    tbNewClick();
    ClientDataSet d;
    OpenSQL(d, Tfrm_selectjcd::Statement(QStringLiteral(" and recpid=") + sqlQuote(depositKey)));
    d.first();
    // For an unknown deposit, the voucher stays new and empty.
    if (d.isEmpty()) return;
    takeDeposit(d);
    if (cds_mx->state() != DataSetState::Browse) cds_mx->cancel();
    while (!cds_mx->isEmpty()) cds_mx->deleteRecord();
    Tfrm_jcdmxxz lines;
    lines.LoadLines(depositKey);
    ClientDataSet& c = *lines.cds_mx;
    for (int r = 0; r < c.recordCount(); ++r) {
        const int rec = c.recordAt(r);
        // Lines with nothing left are skipped, and the rest propose all that remains: a deposit of
        // 10 with 4 already picked up gives lqnumber 6.
        if (c.recordCurrencyRaw(rec, "remainnumber") == 0) continue;
        cds_mx->append();
        cds_mx->setValue("jcdmxid", c.recordString(rec, "jcdmxid"));
        cds_mx->setValue("consname", c.recordString(rec, "consname"));
        cds_mx->setValue("unitname", c.recordString(rec, "unitname"));
        cds_mx->setCurrencyRaw("lqnumber", c.recordCurrencyRaw(rec, "remainnumber"));
        cds_mx->setCurrencyRaw("number", c.recordCurrencyRaw(rec, "number"));
        // A row the dataset refuses to post stops the fill with the dataset's own message.
        if (!cds_mx->post()) throw AppError(cds_mx->errorString());
    }
    cds_mx->first();
}

void Tfrm_lqd::columnButtonClick(const QString& field) {
    // Only the item-name column has a button.
    if (field == QLatin1String("consname")) consnameButtonClick();
}

void Tfrm_lqd::consnameButtonClick() {
    if (!cds_mx->isActive()) return;
    Tfrm_jcdmxxz dlg(this);
    dlg.LoadLines(m_depositKey);
    ui().execDialog(&dlg);
    if (!dlg.Confirmed) return;
    // The chosen lines replace all current ones, including remarks typed before.
    if (cds_mx->state() != DataSetState::Browse) cds_mx->cancel();
    while (!cds_mx->isEmpty()) cds_mx->deleteRecord();
    ClientDataSet& c = *dlg.cds_mx;
    for (int r = 0; r < c.recordCount(); ++r) {
        const int rec = c.recordAt(r);
        // A ticked line with nothing remaining is still added, with quantity 0, and checkLine
        // refuses it later.
        if (c.recordString(rec, "ischoose") != QLatin1String("Y")) continue;
        cds_mx->append();
        cds_mx->setValue("jcdmxid", c.recordString(rec, "jcdmxid"));
        cds_mx->setValue("consname", c.recordString(rec, "consname"));
        cds_mx->setValue("unitname", c.recordString(rec, "unitname"));
        cds_mx->setCurrencyRaw("lqnumber", c.recordCurrencyRaw(rec, "remainnumber"));
        cds_mx->setCurrencyRaw("number", c.recordCurrencyRaw(rec, "number"));
        cds_mx->setValue("remark", QString());
        if (!cds_mx->post()) throw AppError(cds_mx->errorString());
    }
    cds_mx->first();
}

// ---- flows -------------------------------------------------------------------------------------

void Tfrm_lqd::startNew() { DateTimePicker1->setDate(ServerNow().date()); }

void Tfrm_lqd::clearOwnHeader() {
    Edit9->clear();
    m_depositKey.clear();
}

bool Tfrm_lqd::checkHeader() {
    if (Edit9->text().isEmpty() || m_depositKey.isEmpty()) {
        ShowInfo(QStringLiteral("请选择寄存单号！"));
        Edit9->setFocus();
        return false;
    }
    if (Edit2->text().isEmpty()) {
        ShowInfo(QStringLiteral("请选择经办人！"));
        Edit2->setFocus();
        return false;
    }
    QString late;
    TSCM_SysParams::ReadSysInit(QStringLiteral("ARAP_CanOutLq"), late, QString());
    // When ARAP_CanOutLq is "N", a voucher dated after the deposit's valid-until date is refused.
    // yyyy-MM-dd text sorts in date order, and an empty valid-until date sorts before every date,
    // so it is refused too.
    if (late.trimmed().toUpper() == QLatin1String("N") &&
        m_validUntil < DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"))) {
        ShowInfo(QStringLiteral("已超过领取有效期，请检查！"));
        return false;
    }
    return true;
}

Money Tfrm_lqd::remaining(const QString& line) {
    ClientDataSet ds;
    OpenSQL(ds, QStringLiteral("select number-isnull(lqnumber,0) from ic_consigndetail where jcdmxid=") + sqlQuote(line));
    ds.first();
    // A raw value of -1 marks a missing deposit line; both callers reject a negative result.
    if (ds.isEmpty()) return Money::fromRaw(-1);
    return Money::fromRaw(ds.asCurrencyRaw(0));
}

Money Tfrm_lqd::storedQuantity(const QString& line) const {
    // Only a saved voucher being modified has stored quantities; a new voucher counts zero.
    if (m_mode != VoucherMode::Modify || m_currentKey.isEmpty()) return Money();
    ClientDataSet ds;
    OpenSQL(ds, QStringLiteral("select sum(lqnumber) from ic_lqddetail where recpid=") + sqlQuote(m_currentKey) +
                    QStringLiteral(" and jcdmxid=") + sqlQuote(line));
    ds.first();
    return ds.isEmpty() ? Money() : Money::fromRaw(ds.asCurrencyRaw(0));
}

bool Tfrm_lqd::checkLine(int row) {
    if (lineText(row, "consname").isEmpty()) {
        ShowInfo(QStringLiteral("请输入或选择选择物品名称！"));
        return false;
    }
    bool isNull = false;
    const Money q = lineQuantity(row, &isNull);
    // A null, zero or negative quantity is refused.
    if (isNull || q.raw() <= 0) {
        ShowInfo(QString::fromUtf8(config().quantityMessage));
        return false;
    }
    const QString line = lineText(row, "jcdmxid");
    // While editing, what this voucher took as stored counts as still available to it.
    const Money left = remaining(line);
    // For example, a deposit line of 10 with 8 picked up, 5 of them by this voucher, leaves 2, so
    // up to 2+5=7 is allowed here.
    if (left.isNegative() || q > left + storedQuantity(line)) {
        ShowInfo(kTooMuch);
        return false;
    }
    // Each row is compared only with the rows before it, so the later copy of a repeated line is
    // the one reported.
    for (int r = 0; r < row; ++r)
        if (lineText(r, "jcdmxid") == line) {
            ShowInfo(QStringLiteral("不能含有重复数据！"));
            return false;
        }
    return true;
}

void Tfrm_lqd::releaseStored(const QString& key) {
    ClientDataSet ds;
    OpenSQL(ds, QStringLiteral("select jcdmxid,lqnumber from ic_lqddetail where recpid=") + sqlQuote(key));
    // Each stored detail row subtracts its own quantity from its deposit line.
    for (int r = 0; r < ds.recordCount(); ++r) {
        const int rec = ds.recordAt(r);
        ExecSQL(QStringLiteral("update ic_consigndetail set lqnumber=isnull(lqnumber,0)-") +
                quantityLiteral(Money::fromRaw(ds.recordCurrencyRaw(rec, "lqnumber"))) +
                QStringLiteral(" where jcdmxid=") + sqlQuote(ds.recordString(rec, "jcdmxid")));
    }
}

void Tfrm_lqd::saveStatements(const QString& key, bool adding) {
    // Everything below runs under the transaction's write lock, so the quantities read here are the
    // ones the updates change: two users can never take the same units.
    if (!adding) {
        // releaseStored reads ic_lqddetail, so it must run before those rows are deleted.
        releaseStored(key);
        ExecSQL(QStringLiteral("delete from ic_lqd where recpid=") + sqlQuote(key));
        ExecSQL(QStringLiteral("delete from ic_lqddetail where recpid=") + sqlQuote(key));
    }
    const QString corp = sysInfo().CorpKey;
    ExecSQL(QStringLiteral("insert into ic_lqd (jbr,recpid,recpcode,consignrecpid,lqrq,operator,remark,pk_corp) values(") +
            QStringList{sqlQuote(Edit2->text()), sqlQuote(key), sqlQuote(Edit1->text()), sqlQuote(m_depositKey),
                        sqlQuote(DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"))),
                        sqlQuote(Edit7->text()), sqlQuote(Edit8->text()), sqlQuote(corp)}
                .join(QLatin1Char(',')) +
            QLatin1Char(')'));
    for (int r = 0; r < lineCount(); ++r) {
        const QString line = lineText(r, "jcdmxid");
        const Money q = lineQuantity(r);
        // In a modified voucher its old quantities have just been given back, so they count as
        // remaining again. A line repeated within the voucher sees the update made for its earlier
        // copy.
        const Money left = remaining(line);
        // The refusal uses the same message that checkLine shows.
        if (left.isNegative() || q > left) throw TransactionRefusal(kTooMuch);
        // Each detail row gets a fresh lqdmxid, while recpid ties it to the header.
        ExecSQL(QStringLiteral("insert into ic_lqddetail (recpid,lqdmxid,jcdmxid,lqnumber,remark,pk_corp) values(") +
                QStringList{sqlQuote(key), sqlQuote(newKey()), sqlQuote(line), quantityLiteral(q),
                            sqlQuote(lineText(r, "remark")), sqlQuote(corp)}
                    .join(QLatin1Char(',')) +
                QLatin1Char(')'));
        // Each detail insert is paired with this increment, so the deposit line's picked-up total
        // matches the stored detail rows.
        ExecSQL(QStringLiteral("update ic_consigndetail set lqnumber=isnull(lqnumber,0)+") + quantityLiteral(q) +
                QStringLiteral(" where jcdmxid=") + sqlQuote(line));
    }
}

void Tfrm_lqd::deleteStatements(const QString& key) {
    // The quantities given back are the stored ones, whatever the grid shows.
    releaseStored(key);
    ExecSQL(QStringLiteral("delete from ic_lqd where recpid=") + sqlQuote(key));
    ExecSQL(QStringLiteral("delete from ic_lqddetail where recpid=") + sqlQuote(key));
}

void Tfrm_lqd::loadVoucher(const QString& key) {
    ClientDataSet h;
    // The header is read with the print query, so the deposit number arrives as recpcode_1.
    OpenSQL(h, printStatement(key));
    h.first();
    if (h.isEmpty()) RaiseMsgError(QStringLiteral("单据不存在！"));
    DateTimePicker1->setDate(QDate::fromString(h.asString("lqrq").trimmed(), QStringLiteral("yyyy-MM-dd")));
    Edit1->setText(h.asString("recpcode"));
    Edit2->setText(h.asString("jbr"));
    Edit9->setText(h.asString("recpcode_1"));
    m_depositKey = h.asString("consignrecpid");
    Edit3->setText(h.asString("deptname"));
    Edit4->setText(h.asString("vcname"));
    Edit5->setText(h.asString("vipid"));
    Edit6->setText(h.asString("lxfs"));
    Edit7->setText(h.asString("operator"));
    Edit8->setText(h.asString("remark"));
    // The valid-until date comes from the deposit the voucher draws on.
    ClientDataSet d;
    OpenSQL(d, QStringLiteral("select invailddate from ic_consign where recpid=") + sqlQuote(m_depositKey));
    d.first();
    // If the deposit no longer exists, the valid-until date is empty.
    m_validUntil = d.isEmpty() ? QString() : d.asString(0).trimmed();
    // The lines are this voucher's own detail rows; number is the deposit line's full quantity,
    // looked up through jcdmxid.
    OpenSQL(*cds_mx, QStringLiteral("select d.jcdmxid,c.consname,u.unitname,c.number,d.lqnumber,d.remark from "
                                    "ic_lqddetail d left join ic_consigndetail c on d.jcdmxid=c.jcdmxid left join "
                                    "bd_unit u on c.unitcode=u.unitcode and c.pk_corp=u.pk_corp where d.recpid=") +
                         sqlQuote(key));
}

QString Tfrm_lqd::printStatement(const QString& key) const {
    // The deposit's number is named recpcode_1 beside the pick-up's own recpcode, as the print
    // template reads it (a result never carries two columns of one name).
    return QStringLiteral("select a.*,b.recpcode recpcode_1,b.consigndate,b.vipid,b.lxfs,d.deptname,b.vcname from ic_lqd a left "
                          "join ic_consign b on a.consignrecpid=b.recpid left join bd_dept d on b.pk_dept=d.pk_dept "
                          "where a.recpid=") +
           sqlQuote(key);
}

}  // namespace arap::client
