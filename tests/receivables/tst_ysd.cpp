// The receivable voucher window against a live server: the list and its colours, new and changed
// receivables, audit and un-audit, batch audit, discount, receive, advanced query, delete, quoting,
// duplicate numbers and the keyboard. Each case checks what the window shows and what the
// database holds.

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
QString yesterday() { return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

class TestYsd : public QObject, private LedgerWindowFixture<Tfrm_ysd_jb, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowListsTodaysReceivables();
    void titlePictures();
    void rowColours_data();
    void rowColours();
    void newReceivableAmountChecks_data();
    void newReceivableAmountChecks();
    void newReceivableSavedThroughThePartnerLookup();
    void editWritesOnlyItsColumns();
    void departmentAndEmployeeLookups();
    void quotesInEveryTextField();
    void existingNumberRefusedBeforeSaving();
    void duplicateNumberSlippingPastTheCheckIsRefused();
    void cancelLeavesEditing();
    void auditAndUnauditStamps();
    void unauditRefusedWhileSettled();
    void batchAuditStopsAtARefusedRow();
    void discountReplacesTheOldOne();
    void discountRefusedWhenFullyReceived();
    void receiveOpensTheReceiptWindow_data();
    void receiveOpensTheReceiptWindow();
    void receiveRefusedWhenNotAudited();
    void advancedQueryOnReceivedAmount();
    void advancedQueryCondition();
    void deleteReceivable();
    void changesByOthersAreCheckedInsideTheTransaction();
    void printThroughTheTemplate();
    void consumptionDetailHiddenForVxb();
    void exportOfAnEmptyList();
    void exportTheList();
    void keyboardShortcutsFollowTheButtons();
    void amountBoxKeyFilter();
    void rightsHideButtons_data();
    void rightsHideButtons();

private:
    // Seeds one receivable made today (unless told otherwise) in company 0001.
    void receivable(const QString& key, const QString& number, const QString& mny, int status = 0,
                    const QString& balamny = QStringLiteral("null"), const QString& discount = QStringLiteral("null"),
                    const QString& operatorDate = QString());
    // A receipt of `amount` settling the receivable.
    void settlement(const QString& receiptKey, const QString& receivableKey, const QString& amount, bool audited = false);
    void showWindow();
    void choosePartner(const QString& pk) { chooseIn(w->SpeedButton5, QStringLiteral("pk_vc"), pk); }

    QTemporaryDir hostDir;
};

void TestYsd::initTestCase() {
    QVERIFY(hostDir.isValid());
    qputenv("ARAP_HOST_DIR", hostDir.path().toUtf8());
}

void TestYsd::init() {
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    loginContext().MoneyDecimals = 2;
    sql(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC2','0001','C02','华远科技')"));
}

void TestYsd::cleanup() {
    stopSession();
    ReceiptFromReceivable() = false;
}

void TestYsd::receivable(const QString& key, const QString& number, const QString& mny, int status,
                         const QString& balamny, const QString& discount, const QString& operatorDate) {
    const QString made = operatorDate.isEmpty() ? today() : operatorDate;
    sql(QStringLiteral("insert into pr_ar_ar (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,maturedate,"
                       "operator,operatordate,status,balamny,gatheringmny,discount) values('%1','0001','%2','R3','VC1',"
                       "'%3',%4,'%3','u01','%3',%5,%6,%6,%7)")
            .arg(key, number, made, mny)
            .arg(status)
            .arg(balamny, discount));
    if (status == 2)
        sql(QStringLiteral("insert into pr_ar_ardetail (pk_corp,pk_recp,recptypecode,recpcode,mny,balamny,discount) "
                           "values('0001','%1','R3','%2',%3,0,%4)")
                .arg(key, number, mny, discount == QLatin1String("null") ? QStringLiteral("0") : discount));
}

void TestYsd::settlement(const QString& receiptKey, const QString& receivableKey, const QString& amount, bool audited) {
    sql(QStringLiteral("insert into pr_ar_gathering (pk_gathering,pk_corp,recpcode,vccptypecode,pk_vc,recpdate,mny,status,"
                       "auditor) values('%1','0001','%1','R5','VC1','%2',%3,%4,%5)")
            .arg(receiptKey, today(), amount)
            .arg(audited ? 2 : 0)
            .arg(audited ? QStringLiteral("'李四'") : QStringLiteral("null")));
    sql(QStringLiteral("insert into pr_gather_ar (pk_gathering,pk_ar_ar,mny,recpdate) values('%1','%2',%3,'%4')")
            .arg(receiptKey, receivableKey, amount, today()));
}

void TestYsd::showWindow() {
    open();
    QVERIFY(w->cds_fkd->isActive());
}

// ---- list --------------------------------------------------------------------------------------

void TestYsd::firstShowListsTodaysReceivables() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("8"));
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("9"), 0, QStringLiteral("null"),
               QStringLiteral("null"), yesterday());
    showWindow();
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("制单日期"));
    QCOMPARE(w->sdate->date(), QDate::currentDate());
    QCOMPARE(w->edate->date(), QDate::currentDate());
    QCOMPARE(w->cb_isaudit->currentText(), QStringLiteral("全部单据"));
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("8.00"));
    QCOMPARE(w->Edit8->text(), QStringLiteral("张三"));  // the maker's name
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC1"));
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QVERIFY(!w->tbCancel->isEnabled());
    QVERIFY(!w->SpeedButton5->isEnabled());
    QVERIFY(w->tbEdit->isEnabled() && w->tbDelete->isEnabled() && w->tbCheck->isEnabled());
    QVERIFY(!w->tbUnCheck->isEnabled());
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbRefresh->isHidden());
    QVERIFY(w->isCompany->isHidden());
    QCOMPARE(w->LabelLegend->text(), QStringLiteral("黑色：尚未收款，绿色：已全部收款，蓝色：款项尚未收完"));
    QCOMPARE(w->DBGridEh1->columnTitle(0), QStringLiteral("单据号"));
    QCOMPARE(w->DBGridEh1->gridColumnCount(), 18);
    // The date kind "单据日期" over yesterday to today finds both.
    w->ComboBox1->setCurrentIndex(0);
    w->sdate->setDate(QDate::currentDate().addDays(-1));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    const int mnyCol = w->DBGridEh1->columnOfField(QStringLiteral("MNY"));
    QCOMPARE(w->DBGridEh1->footerText(mnyCol), QStringLiteral("17.00"));
}

void TestYsd::titlePictures() {
    showWindow();  // built-in pictures
    QCOMPARE(w->imgCheckEx->pixmap().size(), QSize(90, 56));
    QCOMPARE(w->imgTitle->pixmap().size(), QSize(800, 56));
    QCOMPARE(w->lblTitle->text(), QStringLiteral("应收单"));
    QVERIFY(qAbs(w->lblTitle->geometry().center().x() - w->imgTitle->width() / 2) <= 1);  // centred
    w.reset();
    // The host installation's title picture when there is one.
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("file/bmp"))));
    const QString jpg = hostDir.filePath(QStringLiteral("file/bmp/main.jpg"));
    QImage img(321, 40, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QVERIFY(img.save(jpg, "JPG"));
    showWindow();
    QCOMPARE(w->imgTitle->pixmap().size(), QSize(321, 40));
    QFile::remove(jpg);
}

void TestYsd::rowColours_data() {
    QTest::addColumn<QString>("mny");
    QTest::addColumn<QString>("balamny");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("8.00 nothing received: black") << "8" << "null" << "null" << QColor(Qt::black);
    QTest::newRow("0.0005 left: green") << "10" << "9.9995" << "null" << QColor(Qt::darkGreen);
    QTest::newRow("0.001 left: green") << "10" << "9.999" << "0" << QColor(Qt::darkGreen);
    QTest::newRow("discount closes it: green") << "10" << "4" << "6" << QColor(Qt::darkGreen);
    QTest::newRow("partly received: blue") << "10" << "3" << "null" << QColor(Qt::blue);
    QTest::newRow("0.002 left: blue") << "10" << "9.998" << "null" << QColor(Qt::blue);
    QTest::newRow("only a discount, nothing received: black") << "10" << "0" << "2" << QColor(Qt::black);
}

void TestYsd::rowColours() {
    QFETCH(QString, mny);
    QFETCH(QString, balamny);
    QFETCH(QString, discount);
    QFETCH(QColor, colour);
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), mny, 2, balamny, discount);
    showWindow();
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->DBGridEh1->rowTextColor(0), colour);
}

// ---- new, edit, save ---------------------------------------------------------------------------

void TestYsd::newReceivableAmountChecks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");  // empty: nothing saved
    QTest::newRow("empty") << "" << "0.00" << "应收金额不能为零！" << "";
    QTest::newRow("zero") << "0.000" << "0.000" << "应收金额不能为零！" << "";
    QTest::newRow("lone minus") << "-" << "-" << "应收金额必须是数字！" << "";
    QTest::newRow("two points") << "1.2.3" << "1.2.3" << "应收金额必须是数字！" << "";
    QTest::newRow("negative") << "-25.5" << "-25.5" << "保存数据成功！" << "-25.5";
    QTest::newRow("positive") << "120.75" << "120.75" << "保存数据成功！" << "120.75";
}

void TestYsd::newReceivableAmountChecks() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    QCOMPARE(w->Mode(), QStringLiteral("add"));
    choosePartner(QStringLiteral("VC1"));
    const QString key = w->CurrentKey();
    w->Edit7->setFocus();
    QTest::keyClicks(w->Edit7, typed);
    QCOMPARE(w->Edit7->text(), typed);
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QVERIFY(!ui->boxes.isEmpty());
    const bool saved = !stored.isEmpty();
    QCOMPARE(ui->boxes.last().text, message);
    QCOMPARE(ui->boxes.last().caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes.last().icon, MsgIcon::Information);
    if (!saved) {
        QCOMPARE(w->Edit7->text(), shown);
        QVERIFY(w->tbSave->isEnabled());  // still editing
        QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 0);
        return;
    }
    QCOMPARE(ui->boxes.first().text, QStringLiteral("确认保存数据吗？"));
    QCOMPARE(ui->boxes.first().caption, QStringLiteral("询问"));
    QCOMPARE(ui->boxes.first().icon, MsgIcon::Question);
    const ResultSet rs = rows(QStringLiteral("select mny,status,recptypecode,operator,bizcode,pk_vc from pr_ar_ar where pk_ar_ar='") + key + "'");
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(money(QStringLiteral("select mny from pr_ar_ar where pk_ar_ar='") + key + "'"), Money::parse(stored));
    QCOMPARE(rs.rows[0][1].toInt(), 0);
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("R3"));
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("u01"));
    QCOMPARE(rs.rows[0][4].toString(), QString());
    QCOMPARE(rs.rows[0][5].toString(), QStringLiteral("VC1"));
    // Back to browsing on the new row.
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(!w->tbSave->isEnabled());
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), key);
}

void TestYsd::newReceivableSavedThroughThePartnerLookup() {
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    QVERIFY(w->Edit1->text().startsWith(QStringLiteral("R3")));
    QCOMPARE(w->Edit8->text(), QStringLiteral("u01"));
    QVERIFY(!w->cds_fkd->isActive());
    QVERIFY(!w->tbNew->isEnabled() && !w->tbFind->isEnabled() && !w->tbPrint->isEnabled());
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbCheck->isEnabled());
    QVERIFY(w->tbSave->isEnabled() && w->tbCancel->isEnabled());
    QVERIFY(w->SpeedButton5->isEnabled() && w->SpeedButton1->isEnabled() && w->SpeedButton2->isEnabled());
    // Without a partner the save stops.
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("业务伙伴不能为空！"));
    choosePartner(QStringLiteral("VC2"));
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
    QCOMPARE(w->PartnerKey(), QStringLiteral("VC2"));
    // Delete in the partner box empties it and its key.
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QString());
    QCOMPARE(w->PartnerKey(), QString());
    choosePartner(QStringLiteral("VC2"));
    w->DateTimePicker4->setDate(QDate(2031, 1, 31));
    QTest::keyClicks(w->Edit7, QStringLiteral("300"));
    ui->clear();
    // Enter in the amount box saves.
    QTest::keyClick(w->Edit7, Qt::Key_Return);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    const ResultSet rs = rows(QStringLiteral("select recpcode,pk_vc,maturedate,recpdate,operatordate from pr_ar_ar"));
    QCOMPARE(rs.rows.size(), 1);
    QVERIFY(rs.rows[0][0].toString().startsWith(QStringLiteral("R3")));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("VC2"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("2031-01-31"));
    QCOMPARE(rs.rows[0][3].toString(), today());
    QCOMPARE(rs.rows[0][4].toString(), today());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
}

void TestYsd::editWritesOnlyItsColumns() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    showWindow();
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    QCOMPARE(w->Mode(), QStringLiteral("mod"));
    QCOMPARE(w->CurrentKey(), QStringLiteral("K1"));
    QVERIFY(w->SpeedButton5->isEnabled());
    choosePartner(QStringLiteral("VC2"));
    w->DateTimePicker1->setDate(QDate(2030, 5, 5));
    w->DateTimePicker4->setDate(QDate(2030, 6, 6));
    w->Edit7->clear();
    QTest::keyClicks(w->Edit7, QStringLiteral("0"));  // no zero check when changing
    QTest::keyClicks(w->Edit6, QStringLiteral("P-9"));
    QTest::keyClicks(w->Edit10, QStringLiteral("changed"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据成功！")}));
    const ResultSet rs = rows(QStringLiteral(
        "select pk_vc,recpcode,mny,factrecpcode,remarks,recpdate,maturedate,pk_dept,pk_employee from pr_ar_ar where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("VC2"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("A001"));
    QCOMPARE(money(QStringLiteral("select mny from pr_ar_ar where pk_ar_ar='K1'")), Money());
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("P-9"));
    QCOMPARE(rs.rows[0][4].toString(), QStringLiteral("changed"));
    QCOMPARE(rs.rows[0][5].toString(), today());  // dates are not changed by an edit
    QCOMPARE(rs.rows[0][6].toString(), today());
    QCOMPARE(rs.rows[0][7].toString(), QString());
    QCOMPARE(rs.rows[0][8].toString(), QString());
    QVERIFY(w->tbNew->isEnabled());
    QCOMPARE(w->Edit2->text(), QStringLiteral("华远科技"));
    // A bad amount when changing is refused and nothing is sent.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    w->Edit7->setText(QStringLiteral("1;drop table pr_ar_ar"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("应收金额必须是数字！")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 1);
    QVERIFY(w->tbSave->isEnabled());
}

void TestYsd::departmentAndEmployeeLookups() {
    sql(QStringLiteral("insert into bd_dept (pk_dept,pk_corp,deptcode,deptname) values('D1','0001','01','餐饮部')"));
    sql(QStringLiteral("insert into bd_employee (pk_record,pk_corp,code,name) values('E1','0001','001','王五')"));
    showWindow();
    QVERIFY(!w->SpeedButton1->isEnabled() && !w->SpeedButton2->isEnabled());
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    chooseIn(w->SpeedButton1, QStringLiteral("pk_dept"), QStringLiteral("D1"));
    chooseIn(w->SpeedButton2, QStringLiteral("pk_record"), QStringLiteral("E1"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("王五"));
    QCOMPARE(w->DeptKey(), QStringLiteral("D1"));
    QCOMPARE(w->EmployeeKey(), QStringLiteral("E1"));
    // A lookup closed without a choice changes nothing.
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    QCOMPARE(w->DeptKey(), QStringLiteral("D1"));
    QTest::keyClicks(w->Edit7, QStringLiteral("66"));
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    const ResultSet rs = rows(QStringLiteral("select pk_dept,pk_employee from pr_ar_ar"));
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("D1"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("E1"));
    // The list shows the names through its joins, and the header takes them again.
    QCOMPARE(w->cds_fkd->asString("DEPTNAME"), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit3->text(), QStringLiteral("餐饮部"));
    QCOMPARE(w->Edit4->text(), QStringLiteral("王五"));
    QCOMPARE(w->EmployeeKey(), QStringLiteral("E1"));
}

void TestYsd::quotesInEveryTextField() {
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    const QString key = w->CurrentKey();
    w->Edit1->setText(QStringLiteral("R3'01"));  // a number made elsewhere may carry a quote
    QTest::keyClicks(w->Edit6, QStringLiteral("B'2"));
    QTest::keyClicks(w->Edit7, QStringLiteral("10"));
    QTest::keyClicks(w->Edit10, QStringLiteral("it's '; --"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    ResultSet rs = rows(QStringLiteral("select recpcode,factrecpcode,remarks from pr_ar_ar where pk_ar_ar='") + key + "'");
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("R3'01"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("B'2"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("it's '; --"));
    // The same number again is found by the check despite its quote.
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    w->Edit1->setText(QStringLiteral("R3'01"));
    QTest::keyClicks(w->Edit7, QStringLiteral("10"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据号已经存在，请重新输入！")});
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    // Changing keeps quotes too.
    select(key);
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    w->Edit6->setText(QStringLiteral("O'Neil"));
    w->Edit10->setText(QStringLiteral("''"));
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    rs = rows(QStringLiteral("select factrecpcode,remarks from pr_ar_ar where pk_ar_ar='") + key + "'");
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("O'Neil"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("''"));
}

void TestYsd::existingNumberRefusedBeforeSaving() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    w->Edit1->setText(QStringLiteral("a001"));  // numbers compare without regard to case
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据号已经存在，请重新输入！")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 1);
}

void TestYsd::duplicateNumberSlippingPastTheCheckIsRefused() {
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    choosePartner(QStringLiteral("VC1"));
    const QString number = w->Edit1->text();
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    // Another user saves the same number between the check and the insert.
    ui->when = QStringLiteral("确认保存数据吗？");
    ui->action = [&] { receivable(QStringLiteral("OTHER"), number, QStringLiteral("7")); };
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    const ResultSet rs = rows(QStringLiteral("select pk_ar_ar from pr_ar_ar where recpcode='") + number + "'");
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("OTHER"));
    QVERIFY(w->tbSave->isEnabled());  // still editing, input kept
    QCOMPARE(w->Edit7->text(), QStringLiteral("5"));
    // The connection's transaction was rolled back: the next write works.
    w->Edit1->setText(number + QStringLiteral("B"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("保存数据成功！"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 2);
}

void TestYsd::cancelLeavesEditing() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    showWindow();
    QTest::mouseClick(w->tbNew, Qt::LeftButton);
    ui->answer(MbNo);
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否取消？"));
    QCOMPARE(ui->lastBox()->caption, QStringLiteral("询问"));
    QVERIFY(w->tbSave->isEnabled());
    QTest::mouseClick(w->tbCancel, Qt::LeftButton);
    QVERIFY(w->tbNew->isEnabled() && w->tbFind->isEnabled() && w->tbPrint->isEnabled());
    QVERIFY(!w->tbSave->isEnabled() && !w->tbCancel->isEnabled() && !w->SpeedButton5->isEnabled());
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
    QVERIFY(w->tbEdit->isEnabled());
    // Closing while editing asks first.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    ui->answer(MbNo);
    QTest::mouseClick(w->tbExit, Qt::LeftButton);
    QCOMPARE(ui->lastBox()->text, QStringLiteral("数据未保存，是否退出？"));
    QVERIFY(w->isVisible());
    QTest::mouseClick(w->tbExit, Qt::LeftButton);
    QVERIFY(!w->isVisible());
}

// ---- audit -------------------------------------------------------------------------------------

void TestYsd::auditAndUnauditStamps() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"));
    showWindow();
    ui->clear();
    QTest::mouseClick(w->tbCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认审核单据A001吗？")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("询问"));
    ResultSet rs = rows(QStringLiteral("select status,auditor,auditordate from pr_ar_ar where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toInt(), 2);
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("张三"));
    QCOMPARE(rs.rows[0][2].toString(), today());
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ardetail where pk_recp='K1'")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='审核'")).toString(),
             QStringLiteral("审核单据A001"));
    QVERIFY(w->imgCheckEx->isVisible());
    QCOMPARE(w->Edit9->text(), QStringLiteral("张三"));
    QVERIFY(!w->tbCheck->isEnabled() && !w->tbEdit->isEnabled() && !w->tbDelete->isEnabled());
    QVERIFY(w->tbUnCheck->isEnabled());
    QCOMPARE(w->imgCheckEx->x(), w->imgTitle->width() - 100);

    // A settled amount on the row is reset by the un-audit; the discount stays.
    sql(QStringLiteral("update pr_ar_ar set balamny=5,gatheringmny=5,balamnyone=5,gatheringmnyone=5,discount=3 where pk_ar_ar='K1'"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("你确认弃审吗？")});
    rs = rows(QStringLiteral("select status,auditor,auditordate,balamny,gatheringmny,balamnyone,gatheringmnyone,discount "
                             "from pr_ar_ar where pk_ar_ar='K1'"));
    QCOMPARE(rs.rows[0][0].toInt(), 0);
    QVERIFY(rs.rows[0][1].isNull());
    QVERIFY(rs.rows[0][2].isNull());
    const QString k1 = QStringLiteral(" from pr_ar_ar where pk_ar_ar='K1'");
    for (const char* c : {"balamny", "gatheringmny", "balamnyone", "gatheringmnyone"})
        QCOMPARE(money(QStringLiteral("select ") + QLatin1String(c) + k1), Money());
    QCOMPARE(money(QStringLiteral("select discount") + k1), Money::parse(QStringLiteral("3")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ardetail where pk_recp='K1'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='弃审'")).toString(),
             QStringLiteral("弃核单据A001"));
    QVERIFY(w->imgCheckEx->isHidden());
    QVERIFY(w->tbCheck->isEnabled() && !w->tbUnCheck->isEnabled());
    QCOMPARE(w->Edit9->text(), QString());
}

void TestYsd::unauditRefusedWhileSettled() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("50"), 2, QStringLiteral("20"));
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("20"), false);  // receipt not audited
    showWindow();
    QCOMPARE(w->DBGridEh2->dataSet()->recordCount(), 1);
    QCOMPARE(w->DBGridEh2->footerText(4), QStringLiteral("20.00"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(),
             QStringList{QStringLiteral("该应收单已关联了收款单，你必须先删除对应的收款单后方能弃审该单据！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[0].icon, MsgIcon::Information);
    QCOMPARE(scalar(QStringLiteral("select status from pr_ar_ar where pk_ar_ar='K1'")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ardetail where pk_recp='K1'")).toInt(), 1);
}

void TestYsd::batchAuditStopsAtARefusedRow() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    receivable(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("30"));
    showWindow();
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    // Another user removes the second receivable after the list was read: its audit is refused.
    sql(QStringLiteral("delete from pr_ar_ar where pk_ar_ar='K2'"));
    QVERIFY(w->N4->isEnabled());
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？"),
                                      QStringLiteral("单据不存在！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[1].icon, MsgIcon::Error);
    QCOMPARE(scalar(QStringLiteral("select status from pr_ar_ar where pk_ar_ar='K1'")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("select isnull(status,0) from pr_ar_ar where pk_ar_ar='K3'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from sys_operatelog")).toInt(), 0);
    // The list was not read again: the refused row is current and the list still holds it.
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), QStringLiteral("K2"));
    // Without the refusal the batch audits every row and queries again.
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    ui->clear();
    w->N4->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？")});
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar where status=2")).toInt(), 3);
    QCOMPARE(w->cds_fkd->recordCount(), 3);
    QCOMPARE(w->cds_fkd->asInteger("STATUS"), 2);
}

// ---- discount and receive ----------------------------------------------------------------------

void TestYsd::discountReplacesTheOldOne() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("100"), 2, QStringLiteral("30"),
               QStringLiteral("5"));
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("30"), true);
    showWindow();
    QString preset;
    ui->onDialog([&](QDialog* dlg) {
        auto* zk = qobject_cast<Tfrm_zk*>(dlg);
        if (!zk) return int(QDialog::Rejected);
        preset = zk->edtzk->text();
        zk->edtzk->setText(QStringLiteral("12.5"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N7->trigger();
    QCOMPARE(preset, QStringLiteral("70"));
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认保存数据吗？")});
    QCOMPARE(money(QStringLiteral("select discount from pr_ar_ar where pk_ar_ar='K1'")), Money::parse(QStringLiteral("12.5")));
    QCOMPARE(money(QStringLiteral("select discount from pr_ar_ardetail where pk_recp='K1'")), Money::parse(QStringLiteral("12.5")));
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), QStringLiteral("K1"));
    const int yeCol = w->DBGridEh1->columnOfField(QStringLiteral("ye"));
    QCOMPARE(w->DBGridEh1->cellText(0, yeCol), QStringLiteral("57.50"));
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='修改'")).toString(),
             QStringLiteral("设置单据A001的折扣金额为12.5"));
    // A discount that is not a number is refused and nothing changes.
    ui->onDialog([](QDialog* dlg) {
        qobject_cast<Tfrm_zk*>(dlg)->edtzk->setText(QStringLiteral("1 where 1=1"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N7->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("折扣金额必须是数字！")});
    QCOMPARE(money(QStringLiteral("select discount from pr_ar_ar where pk_ar_ar='K1'")), Money::parse(QStringLiteral("12.5")));
}

void TestYsd::discountRefusedWhenFullyReceived() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2, QStringLiteral("7"),
               QStringLiteral("3"));
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("7"));
    showWindow();
    ui->clear();
    w->N7->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已收款完毕，不能再进行折扣操作！")});
    QCOMPARE(ui->dialogsShown, 0);
}

void TestYsd::receiveOpensTheReceiptWindow_data() {
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("opens");
    QTest::newRow("open balance") << "4" << "1" << true;
    QTest::newRow("negative balance") << "8" << "5" << true;
    QTest::newRow("zero balance") << "6" << "4" << false;
}

void TestYsd::receiveOpensTheReceiptWindow() {
    QFETCH(QString, settled);
    QFETCH(QString, discount);
    QFETCH(bool, opens);
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2, settled, discount);
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), settled);
    showWindow();
    bool flagSet = false;
    QString className;
    ui->onDialog([&](QDialog* dlg) {
        className = QString::fromLatin1(dlg->metaObject()->className());
        flagSet = qobject_cast<Tfrm_skd_jb*>(dlg) != nullptr;
        return int(QDialog::Rejected);
    });
    ui->clear();
    w->DBGridEh1DblClick();
    if (opens) {
        QCOMPARE(ui->dialogsShown, 1);
        QVERIFY2(flagSet, qPrintable(className));
        QVERIFY(!ui->texts().contains(QStringLiteral("该单据已无余额！")));
    } else {
        QCOMPARE(ui->dialogsShown, 0);
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已无余额！")});
    }
}

void TestYsd::receiveRefusedWhenNotAudited() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    showWindow();
    ui->clear();
    w->DBGridEh1DblClick();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("单据尚未审核！")});
    QCOMPARE(ui->dialogsShown, 0);
    QVERIFY(!ReceiptFromReceivable());
}

// ---- advanced query ----------------------------------------------------------------------------

void TestYsd::advancedQueryOnReceivedAmount() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("500"), 2, QStringLiteral("50"));
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("500"), 2, QStringLiteral("150"));
    receivable(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("500"), 2, QStringLiteral("200"));
    receivable(QStringLiteral("K4"), QStringLiteral("A004"), QStringLiteral("500"), 2, QStringLiteral("300"),
               QStringLiteral("null"), yesterday());
    showWindow();
    QStringList offered;
    ui->onDialog([&](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        if (!b) return int(QDialog::Rejected);
        for (int i = 0; i < b->ComboBox1->count(); ++i) offered << b->ComboBox1->itemText(i);
        const QStringList r1{QString(), QStringLiteral("已收金额"), QStringLiteral(">"), QStringLiteral("100"), QString(),
                             QStringLiteral("AND ")};
        const QStringList r2{QString(), QStringLiteral("单据号"), QStringLiteral("="), QStringLiteral("A002"), QString(),
                             QString()};  // no connector: ignored
        for (int c = 0; c < 6; ++c) {
            b->SetCells(c, 1, r1[c]);
            b->SetCells(c, 2, r2[c]);
        }
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w->tbFind, Qt::LeftButton);
    w->N1->trigger();
    QCOMPARE(offered, Tfrm_ysd_jb::AdvancedQueryCaptions());
    QStringList keys;
    for (int r = 0; r < w->cds_fkd->recordCount(); ++r) keys << w->cds_fkd->recordString(w->cds_fkd->recordAt(r), "PK_AR_AR");
    QCOMPARE(keys, QStringList({QStringLiteral("K2"), QStringLiteral("K3")}));  // K4 is outside the dates
    QCOMPARE(w->Edit1->text(), QStringLiteral("A002"));
    // A value that is not a number for an amount is a condition error.
    ui->onDialog([](QDialog* dlg) {
        auto* b = qobject_cast<Tw_pubtj*>(dlg);
        b->SetCells(1, 1, QStringLiteral("应收金额"));
        b->SetCells(2, 1, QStringLiteral("="));
        b->SetCells(3, 1, QStringLiteral("1 or 1=1"));
        return int(QDialog::Accepted);
    });
    ui->clear();
    w->N1->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("条件设置有误，请重新设置条件！")});
    QCOMPARE(w->cds_fkd->recordCount(), 2);
}

void TestYsd::advancedQueryCondition() {
    showWindow();
    auto row = [](const char* field, const char* op, const char* value, const char* conn, const char* l = "",
                  const char* r = "") {
        return ConditionRow{QString::fromUtf8(l), QString::fromUtf8(field), QString::fromUtf8(op),
                            QString::fromUtf8(value), QString::fromUtf8(r), QString::fromUtf8(conn)};
    };
    QCOMPARE(w->AdvancedQueryCondition({row("已收金额", ">", "100", "AND ")}),
             QStringLiteral(" AND isnull(a.balamny,0) > 100 "));
    QCOMPARE(w->AdvancedQueryCondition({row("已收金额", ">", "100", "")}), QStringLiteral(" "));
    QCOMPARE(w->AdvancedQueryCondition({row("应收金额", "=", "8", "AND "), row("余额", "<", "3", "AND ")}),
             QStringLiteral(" AND a.MNY = 8 AND (a.mny-isnull(a.balamny,0)) < 3 "));
    QCOMPARE(w->AdvancedQueryCondition({row("业务伙伴", "like", "海%", "OR  "), row("制单人", "=", "O'x", "AND ")}),
             QStringLiteral(" and ([业务伙伴].VCNAME like '海%' OR  tt.name = 'O''x' )"));
    QCOMPARE(w->AdvancedQueryCondition({row("单据号", "is", "null", "AND ")}), QStringLiteral(" AND a.RECPCODE is null "));
}

// ---- delete, export ----------------------------------------------------------------------------

void TestYsd::deleteReceivable() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    showWindow();
    select(QStringLiteral("K2"));
    QCOMPARE(w->Edit1->text(), QStringLiteral("A002"));
    ui->answer(MbNo);
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 2);
    ui->clear();
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认删除该应收单吗？"), QStringLiteral("删除数据成功！")}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar where pk_ar_ar='K2'")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select operatememo from sys_operatelog where operatetype='删除'")).toString(),
             QStringLiteral("删除单据A002"));
    QCOMPARE(scalar(QStringLiteral("select operatemodulename from sys_operatelog")).toString(), QStringLiteral("应收单"));
    QCOMPARE(w->cds_fkd->recordCount(), 1);
    QCOMPARE(w->Edit1->text(), QStringLiteral("A001"));
}

void TestYsd::changesByOthersAreCheckedInsideTheTransaction() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2);
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    receivable(QStringLiteral("K3"), QStringLiteral("A003"), QStringLiteral("30"));
    showWindow();
    // A receipt saved by another user after the settlements were shown: no un-audit.
    select(QStringLiteral("K1"));
    QCOMPARE(w->ClientDataSet2->recordCount(), 0);
    settlement(QStringLiteral("G1"), QStringLiteral("K1"), QStringLiteral("4"));
    sql(QStringLiteral("update pr_ar_ar set balamny=4,gatheringmny=4 where pk_ar_ar='K1'"));
    ui->clear();
    QTest::mouseClick(w->tbUnCheck, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("你确认弃审吗？"),
                                      QStringLiteral("该应收单已关联了收款单，你必须先删除对应的收款单后方能弃审该单据！")}));
    QCOMPARE(scalar(QStringLiteral("select status from pr_ar_ar where pk_ar_ar='K1'")).toInt(), 2);
    QCOMPARE(money(QStringLiteral("select balamny from pr_ar_ar where pk_ar_ar='K1'")), Money::parse(QStringLiteral("4")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ardetail where pk_recp='K1'")).toInt(), 1);
    // Audited by another user after the list was read: neither deleted nor changed.
    select(QStringLiteral("K2"));
    sql(QStringLiteral("update pr_ar_ar set status=2 where pk_ar_ar='K2'"));
    ui->clear();
    QTest::mouseClick(w->tbDelete, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认删除该应收单吗？"), QStringLiteral("删除数据失败！")}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar where pk_ar_ar='K2'")).toInt(), 1);
    select(QStringLiteral("K3"));
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    sql(QStringLiteral("update pr_ar_ar set status=2 where pk_ar_ar='K3'"));
    w->Edit7->setText(QStringLiteral("99"));
    ui->clear();
    QTest::mouseClick(w->tbSave, Qt::LeftButton);
    QCOMPARE(boxTexts(), QStringList({QStringLiteral("确认保存数据吗？"), QStringLiteral("保存数据失败！")}));
    QCOMPARE(money(QStringLiteral("select mny from pr_ar_ar where pk_ar_ar='K3'")), Money::parse(QStringLiteral("30")));
    QVERIFY(w->tbSave->isEnabled());
}

void TestYsd::printThroughTheTemplate() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    const QString tpl = hostDir.filePath(QStringLiteral("report/RTM/RTM_R3.rtm"));
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_R3.rtm"), tpl));
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    receivable(QStringLiteral("K2"), QStringLiteral("A002"), QStringLiteral("20"));
    showWindow();
    select(QStringLiteral("K2"));
    ui->clear();
    w->N2->trigger();
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(ui->printed[0].preview);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->cds_fkd->asString("PK_AR_AR"), QStringLiteral("K2"));  // the list stays where it was
    QCOMPARE(w->cds_fkd->recordCount(), 2);
    ui->printFails = true;
    w->N3->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("打印机无法执行该操作！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui->boxes[0].icon, MsgIcon::Error);
    QFile::remove(tpl);
}

void TestYsd::consumptionDetailHiddenForVxb() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    showWindow();
    QVERIFY(w->N6->isVisible() && w->N8->isVisible() && w->N6->isEnabled());
    // Opens the consumption detail of A001 modally; no checkout has that number.
    QString opened;
    ui->onDialog([&opened](QDialog* d) {
        opened = QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    });
    const int shown = ui->dialogsShown;
    w->N6->trigger();
    QCOMPARE(ui->dialogsShown, shown + 1);
    QCOMPARE(opened, QStringLiteral("arap::client::TFrm_hisaccount"));
    QVERIFY(ui->boxes.isEmpty());
    w.reset();
    sysInfo().ProductCode = QStringLiteral("abc_vxb");
    showWindow();
    QVERIFY(!w->N6->isVisible() && !w->N8->isVisible());
    QVERIFY(w->N4->isVisible() && w->N7->isVisible());
}

void TestYsd::exportOfAnEmptyList() {
    showWindow();
    QVERIFY(!w->N4->isEnabled() && !w->N7->isEnabled() && !w->N6->isEnabled());
    QVERIFY(!w->tbEdit->isEnabled() && !w->tbDelete->isEnabled() && !w->tbCheck->isEnabled());
    ui->clear();
    w->EXCEL1->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("没有可以操作的数据记录！")});
    QCOMPARE(ui->boxes[0].caption, QStringLiteral("提示"));
    // Printing without a template does nothing.
    ui->clear();
    w->N3->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(ui->printed.isEmpty());
}

void TestYsd::exportTheList() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("8"));
    showWindow();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list"));
    ui->answerSaveFile(path, exportFilterList().at(int(ExportKind::Csv) - 1));
    ui->clear();
    w->EXCEL1->trigger();
    QFile f(path + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("单据号")) && text.contains(QStringLiteral("A001")) &&
                 text.contains(QStringLiteral("8.00")),
             qPrintable(text));
}

// ---- keyboard and rights -----------------------------------------------------------------------

void TestYsd::keyboardShortcutsFollowTheButtons() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"), 2);
    showWindow();
    // Save and Cancel are disabled while browsing; Edit and Delete for an audited row.
    ui->clear();
    for (Qt::Key k : {Qt::Key_S, Qt::Key_U, Qt::Key_E, Qt::Key_D}) QTest::keyClick(w->Edit10, k, Qt::ControlModifier);
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(w->tbNew->isEnabled());
    QCOMPARE(scalar(QStringLiteral("select count(*) from pr_ar_ar")).toInt(), 1);
    // Shift or Alt with Ctrl is not the shortcut.
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w->tbNew->isEnabled());
    // Ctrl+N starts a new voucher; a second Ctrl+N does nothing while New is disabled.
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->Mode(), QStringLiteral("add"));
    const QString key = w->CurrentKey();
    QTest::keyClick(w->Edit10, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->CurrentKey(), key);
    // Ctrl+S saves (here: stops at the missing partner), Ctrl+U cancels.
    ui->clear();
    QTest::keyClick(w->Edit7, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("业务伙伴不能为空！")});
    ui->clear();
    QTest::keyClick(w->Edit7, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("数据未保存，是否取消？")});
    QVERIFY(w->tbNew->isEnabled());
    // A hidden button's shortcut does nothing.
    w->tbNew->setVisible(false);
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w->tbNew->isEnabled());
    QVERIFY(w->Mode().isEmpty());
    // Esc asks nothing while browsing and closes.
    ui->clear();
    QTest::keyClick(w->Edit10, Qt::Key_Escape);
    QVERIFY(ui->boxes.isEmpty());
    QVERIFY(!w->isVisible());
}

void TestYsd::amountBoxKeyFilter() {
    receivable(QStringLiteral("K1"), QStringLiteral("A001"), QStringLiteral("10"));
    showWindow();
    // Browsing: every key refused with a beep; lookup boxes take nothing.
    QTest::keyClicks(w->Edit7, QStringLiteral("5"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("10.00"));
    QCOMPARE(ui->beeps, 1);
    QTest::keyClick(w->Edit2, Qt::Key_Delete);
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    QTest::keyClicks(w->Edit6, QStringLiteral("x"));
    QCOMPARE(w->Edit6->text(), QString());
    // Editing: digits, point, minus and Backspace; other keys beep.
    QTest::mouseClick(w->tbEdit, Qt::LeftButton);
    w->Edit7->clear();
    ui->beeps = 0;
    QTest::keyClicks(w->Edit7, QStringLiteral("-1a2.5e"));
    QCOMPARE(w->Edit7->text(), QStringLiteral("-12.5"));
    QCOMPARE(ui->beeps, 2);
    QTest::keyClick(w->Edit7, Qt::Key_Backspace);
    QCOMPARE(w->Edit7->text(), QStringLiteral("-12."));
    QTest::keyClicks(w->Edit2, QStringLiteral("abc"));
    QApplication::clipboard()->setText(QStringLiteral("X"));
    QTest::keyClick(w->Edit2, Qt::Key_V, Qt::ControlModifier);  // no pasting a name without its key
    QCOMPARE(w->Edit2->text(), QStringLiteral("海丰水产"));
    w->Edit2->setFocus();
    QTest::keyClick(w->Edit2, Qt::Key_Tab);  // Tab still moves on
    QVERIFY(w->focusWidget() != w->Edit2);
    // Enter in the bill number moves to the amount.
    w->Edit6->setFocus();
    QTest::keyClick(w->Edit6, Qt::Key_Return);
    QCOMPARE(w->focusWidget(), w->Edit7);
}

void TestYsd::rightsHideButtons_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("visible");  // letters of New, Edit, Delete, Audit, Un-audit shown
    QTest::newRow("first family") << "" << "&70300505A&70300505F&" << "AF";
    QTest::newRow("first family, other codes") << "" << "&M5600105A&M5600105B&" << "";
    QTest::newRow("second family") << "qrdl_mkvprs" << "&M5600105B&M5600105C&M5600105G&" << "BCG";
    QTest::newRow("everything") << "QRDL_MKVPRS" << "WQMH" << "ABCFG";
}

void TestYsd::rightsHideButtons() {
    QFETCH(QString, product);
    QFETCH(QString, rights);
    QFETCH(QString, visible);
    sysInfo().ProductCode = product;
    sysInfo().RightList = rights;
    showWindow();
    const QPair<QChar, QToolButton*> buttons[] = {{QLatin1Char('A'), w->tbNew},
                                                   {QLatin1Char('B'), w->tbEdit},
                                                   {QLatin1Char('C'), w->tbDelete},
                                                   {QLatin1Char('F'), w->tbCheck},
                                                   {QLatin1Char('G'), w->tbUnCheck}};
    for (const auto& b : buttons) QCOMPARE(!b.second->isHidden(), visible.contains(b.first));
}

QTEST_MAIN(TestYsd)
#include "tst_ysd.moc"
