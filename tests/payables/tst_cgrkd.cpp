// The purchase inbound voucher window against a live server: opening on one voucher (stamps and
// buttons by status, the empty card), the price right, printing and the print counter, the chain
// flag after closing, and the status changes with their questions, refusals and the linked voucher
// of a direct inbound. Each case checks the screen and the database.

#include "client/common/DataGrid.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/payables/uni_cgrkd.h"
#include "client/payables/uni_yfd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerFixture.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDateEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include "client/common/GridExport.h"

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

// The fixture's w holds the window under test, and ui records the message boxes, dialogs and
// prints the window raises, answering them as the test scripts.
class TestCgrkd : public QObject, private LedgerWindowFixture<Tfrm_cgrkd, RacingUi> {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void signedVoucherStampAndButtons();
    void buttonsByStatus_data();
    void buttonsByStatus();
    void missingOrOtherCompanyVoucherOpensTheEmptyCard();
    void priceRightHidesAmounts_data();
    void priceRightHidesAmounts();
    void printsAndPreviewCountedOnReload();
    void payableLookupsKeepTheCallersChainFlag();
    void reverseAuditInClosedPeriodRefusedBeforeAsking();
    void directInboundAuditedWhileLinkedRefuses();
    void signAndUnsignWriteTheStatus();
    void redVoucherStockQuestionNoLeavesItUnsigned();
    void refusedSignShowsTheReasonAndKeepsTheCard();
    void listQueriesAndNavigation();
    void listPrintAndExport();
    void keysFollowTheButtons();
    void demoPayableOpensItsDirectInbound();
    void signAndUnsignRequestOrderFiles();

private:
    // One purchase inbound voucher of company 0001 dated today with two lines (one a gift).
    void inbound(const QString& key, const QString& number, int status, const QString& extra = QString());
    Tfrm_cgrkd* openOn(const QString& number);

    // Host directory under which the report templates are placed for the print tests; init checks
    // that it was created.
    HostDir hostDir;
};

void TestCgrkd::init() {
    QVERIFY(hostDir.isValid());
    // Each test gets a freshly started server and login, so data inserted by one test are not seen
    // by the next.
    startServer(true);
    logIn(QStringLiteral("张三"), QString());
    // Two decimals for money, quantity and price make the amounts read as 113.00 and 3.50 in the
    // checks.
    loginContext().MoneyDecimals = 2;
    loginContext().QtyDecimals = 2;
    loginContext().PriceDecimals = 2;
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('VC1','0001','C01','海丰水产')"));
    sql(QStringLiteral("insert into bd_whs (pk_whs,pk_corp,whscode,whsname) values('W1','0001','01','主仓库')"));
    // IT1 has a maximum of 100 and a minimum of 10, shown as 100.00 and 10.00 in the stock panel.
    sql(QStringLiteral("insert into bd_item (pk_item,pk_corp,itemcode,itemname,MaxLevel,MinLevel,planprice) "
                       "values('IT1','0001','001','大米',100,10,20)"));
    sql(QStringLiteral("insert into bd_item (pk_item,pk_corp,itemcode,itemname) values('IT2','0001','002','花生油')"));
    // Two stock rows of IT1 in W1, 2 and 1.5, which the stock panel adds up to 3.50; IT2 gets
    // none.
    sql(QStringLiteral("insert into ic_whsnumber_fact (pk_corp,pk_whscode,pk_item,number) values('0001','W1','IT1',2)"));
    sql(QStringLiteral("insert into ic_whsnumber_fact (pk_corp,pk_whscode,pk_item,number) values('0001','W1','IT1',1.5)"));
}

void TestCgrkd::cleanup() {
    stopSession();
    // Login and system fields changed by some tests are global, so they are reset here before the
    // next test starts.
    loginContext().IsChainCorp = false;
    sysInfo().HeadCorpKey.clear();
    sysInfo().SyncTarget.clear();
}

void TestCgrkd::inbound(const QString& key, const QString& number, int status, const QString& extra) {
    // Header of type H4 for warehouse W1 and vendor VC1, entered by 张三 today; the tax-inclusive
    // total 113 is line one's 100 plus 13 tax.
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate,pk_whscode,pk_vcid,status,"
                       "operator,operatordate,taxrate,taxmny,taxpricemny,paymny) values('%1','0001','H4','%2','%3','W1',"
                       "'VC1',%4,'张三','%3',13,13,113,50)")
            .arg(key, number, today())
            .arg(status));
    // extra is a raw SET clause applied after the insert, such as directnessincflag='Y', to reach
    // states the insert does not set.
    if (!extra.isEmpty()) sql(QStringLiteral("update ic_recp set %1 where recpid='%2'").arg(extra, key));
    // Line one: 5 of IT1 at 20 make 100; 13 percent tax gives 13, a tax price of 22.6 and 113 in
    // all.
    sql(QStringLiteral("insert into ic_recpdetail (recpdetailid,recpid,pk_corp,rowno,pk_whscode,pk_item,innum,inassnum,"
                       "price,mny,taxrate,taxprice,taxmny,summny,islargess) values('%1-1','%1','0001',1,'W1','IT1',5,5,"
                       "20,100,13,22.6,13,113,'N')")
            .arg(key));
    // Line two is a gift (islargess 'Y') of one IT2 with every amount zero.
    sql(QStringLiteral("insert into ic_recpdetail (recpdetailid,recpid,pk_corp,rowno,pk_whscode,pk_item,innum,inassnum,"
                       "price,mny,taxrate,taxprice,taxmny,summny,islargess) values('%1-2','%1','0001',2,'W1','IT2',1,1,"
                       "0,0,0,0,0,0,'Y')")
            .arg(key));
}

Tfrm_cgrkd* TestCgrkd::openOn(const QString& number) {
    // Any window from an earlier openOn is destroyed when this one replaces it.
    w = std::make_unique<Tfrm_cgrkd>();
    // The number is set before show(); the checks that follow find the voucher already loaded when
    // openOn returns.
    w->VoucherNumber = number;
    w->show();
    return w.get();
}

void TestCgrkd::signedVoucherStampAndButtons() {
    // Status 3 is the signed state; the auditor fields stand for the signer.
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 3, QStringLiteral("auditor='李四',auditordate='2026-01-02'"));
    openOn(QStringLiteral("CG001"));
    // Opening must not raise any message box.
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(w->state(), InboundState::Signed);
    // imgqz is the stamp shown for a signed voucher, imgsh the one for an audited voucher.
    QVERIFY(!w->imgqz->isHidden());
    QVERIFY(w->imgsh->isHidden());
    QVERIFY(w->actUnsign->isEnabled() && w->actAudit->isEnabled());
    QVERIFY(!w->actSign->isEnabled() && !w->actUnaudit->isEnabled());
    QVERIFY(!w->actEdit->isEnabled() && !w->actDelete->isEnabled() && !w->actSave->isEnabled());
    QVERIFY(w->actRefresh->isEnabled() && w->actList->isEnabled() && w->actNav->isEnabled() && w->actOutput->isEnabled());
    // The header, the footer and the lines of the voucher.
    QCOMPARE(w->boxes.value("recpcode")->text(), QStringLiteral("CG001"));
    QCOMPARE(w->boxes.value("vcname")->text(), QStringLiteral("海丰水产"));
    QCOMPARE(w->boxes.value("whsname")->text(), QStringLiteral("主仓库"));
    QCOMPARE(w->boxes.value("taxpricemny")->text(), QStringLiteral("113.00"));
    QCOMPARE(w->boxes.value("auditor")->text(), QStringLiteral("李四"));
    QVERIFY(w->boxes.value("recpcode")->isReadOnly());
    QCOMPARE(w->cds_mx->recordCount(), 2);
    // The footer sums summny over both lines: 113 plus the gift's 0.
    QCOMPARE(w->DBGridEh1->footerText(w->DBGridEh1->columnOfField("summny")), QStringLiteral("113.00"));
    // The stock panel of the first line: both stock rows of the item in the warehouse.
    QCOMPARE(w->edtStock->text(), QStringLiteral("3.50"));
    QCOMPARE(w->edtAvail->text(), QStringLiteral("3.50"));
    QCOMPARE(w->edtMax->text(), QStringLiteral("100.00"));
    QCOMPARE(w->edtMin->text(), QStringLiteral("10.00"));
    QCOMPARE(w->edtSafe->text(), QStringLiteral("20.00"));
    // The gift line has no stock.
    w->cds_mx->next();
    // Moving to the gift line refreshes the panel; IT2 has no stock rows, so it shows 0.00.
    QCOMPARE(w->edtStock->text(), QStringLiteral("0.00"));
    // One voucher loaded: navigation stays on it.
    QVERIFY(!w->actFirst->isEnabled() && !w->actNext->isEnabled());
}

void TestCgrkd::buttonsByStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<bool>("unsign");
    QTest::addColumn<bool>("audit");
    QTest::addColumn<bool>("unaudit");
    // Statuses 0 and 2 both count as entered and allow only signing; 4 is audited and allows only
    // reversing the audit.
    QTest::newRow("entered 0") << 0 << true << false << false << false;
    QTest::newRow("entered 2") << 2 << true << false << false << false;
    QTest::newRow("audited") << 4 << false << false << false << true;
}

void TestCgrkd::buttonsByStatus() {
    QFETCH(int, status);
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), status);
    openOn(QStringLiteral("CG001"));
    QFETCH(bool, sign);
    QFETCH(bool, unsign);
    QFETCH(bool, audit);
    QFETCH(bool, unaudit);
    QCOMPARE(w->actSign->isEnabled(), sign);
    QCOMPARE(w->actUnsign->isEnabled(), unsign);
    QCOMPARE(w->actAudit->isEnabled(), audit);
    QCOMPARE(w->actUnaudit->isEnabled(), unaudit);
    // The audited stamp shows only for status 4, and the signed stamp never shows for these
    // statuses.
    QCOMPARE(w->imgsh->isHidden(), status != 4);
    QVERIFY(w->imgqz->isHidden());
}

void TestCgrkd::missingOrOtherCompanyVoucherOpensTheEmptyCard() {
    // Another company's voucher with the number, and a number that is gone.
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate,status) "
                       "values('X1','0002','H4','CG009','%1',3)")
            .arg(today()));
    for (const QString& number : {QStringLiteral("CG009"), QStringLiteral("CG404")}) {
        openOn(number);
        QVERIFY(ui->boxes.isEmpty());
        QCOMPARE(w->state(), InboundState::NoVoucher);
        QVERIFY(w->imgqz->isHidden() && w->imgsh->isHidden());
        QVERIFY(w->boxes.value("recpcode")->text().isEmpty());
        QCOMPARE(w->cds_mx->recordCount(), 0);
        QVERIFY(w->actRefresh->isEnabled() && w->actList->isEnabled() && w->actNav->isEnabled());
        for (QAction* a : {w->actEdit, w->actDelete, w->actSave, w->actCancel, w->actSign, w->actUnsign, w->actAudit,
                           w->actUnaudit, w->actSync, w->actOutput, w->actRow, w->actOrder})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        QCOMPARE(w->lblPrintCount->text(), QStringLiteral("0"));
        // The window is destroyed before the next number, so each number is opened in a new
        // window.
        w.reset();
    }
}

void TestCgrkd::priceRightHidesAmounts_data() {
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("visible");
    // The right that shows prices depends on ProductCode: 7080 grants it with no product code and
    // M580 with QRDL_MKVPRS, while 7080 does not grant it with qrdl_mkvprs.
    QTest::newRow("price right") << QStringLiteral("&7080&") << QString() << true;
    QTest::newRow("no price right") << QStringLiteral("&70201005C&") << QString() << false;
    QTest::newRow("other family's right") << QStringLiteral("&7080&") << QStringLiteral("qrdl_mkvprs") << false;
    QTest::newRow("its own family") << QStringLiteral("&M580&") << QStringLiteral("QRDL_MKVPRS") << true;
}

void TestCgrkd::priceRightHidesAmounts() {
    QFETCH(QString, rights);
    QFETCH(QString, product);
    QFETCH(bool, visible);
    sysInfo().RightList = rights;
    sysInfo().ProductCode = product;
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    openOn(QStringLiteral("CG001"));
    QCOMPARE(w->priceRight(), visible);
    for (const char* f : {"taxpricemny", "paymny"}) {
        const QColor text = w->boxes.value(QString::fromLatin1(f))->palette().color(QPalette::Text);
        // Without the right the header amounts stay in place but are drawn in white text.
        QCOMPARE(text == QColor(Qt::white), !visible);
    }
    for (DataGrid* g : {w->DBGridEh1, w->DBGridEh3}) {
        QCOMPARE(g->gridColumn(g->columnOfField("taxprice")).visible, visible);
        QCOMPARE(g->gridColumn(g->columnOfField("summny")).visible, visible);
        // The tax amount column stays visible whatever the rights are.
        QVERIFY(g->gridColumn(g->columnOfField("taxmny")).visible);
    }
    QCOMPARE(w->DBGridEh2->gridColumn(w->DBGridEh2->columnOfField("taxpricemny")).visible, visible);
    QCOMPARE(w->DBGridEh2->gridColumn(w->DBGridEh2->columnOfField("paymny")).visible, visible);
    // The rights letters: only 删除 (C) held without the superuser list.
    if (!visible && product.isEmpty()) {
        QVERIFY(w->actDelete->isVisible());
        QVERIFY(!w->actSign->isVisible() && !w->actAudit->isVisible() && !w->actNew->isVisible());
    }
}

void TestCgrkd::printsAndPreviewCountedOnReload() {
    QVERIFY(QDir().mkpath(hostDir.filePath(QStringLiteral("report/RTM"))));
    const QString tpl = hostDir.filePath(QStringLiteral("report/RTM/RTM_H4.rtm"));
    // Any template left over is removed first, because QFile::copy does not overwrite an existing
    // file.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM/RTM_H4.rtm"), tpl));
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 3);
    openOn(QStringLiteral("CG001"));
    QCOMPARE(w->printCount(), 0);
    // With no prints the counter is drawn in the palette's shadow colour; after prints it turns
    // blue, checked below.
    QCOMPARE(w->lblPrintCount->palette().color(QPalette::WindowText), w->palette().color(QPalette::Shadow));
    for (int i = 0; i < 3; ++i) w->actPrint->trigger();
    w->actPreview->trigger();
    QCOMPARE(boxTexts(), QStringList());
    // Three prints and one preview make four records, with the preview flag set only on the last.
    QCOMPARE(ui->printed.size(), 4);
    QVERIFY(!ui->printed[0].preview && ui->printed[3].preview);
    // The preview is counted too: all four calls leave a print mark for voucher I1.
    QCOMPARE(db(QStringLiteral("select count(*) from scm_vouchprintflag where primaryvalue1='I1' and primaryvalue2='CG001' "
                               "and recptypecode='H4' and primaryvalue3='0' and pk_corp='0001' and printpsn='张三' and "
                               "printdate='%1'")
                    .arg(today())),
             QStringLiteral("4"));
    // The amount in words went only to the print: the window and the database keep the warehouse.
    QCOMPARE(w->cds_main->asString("pk_whscode"), QStringLiteral("W1"));
    QCOMPARE(db(QStringLiteral("select pk_whscode from ic_recp where recpid='I1'")), QStringLiteral("W1"));
    w.reset();
    openOn(QStringLiteral("CG001"));
    // On reopening, the count is read back from the print marks, so it shows 4.
    QCOMPARE(w->printCount(), 4);
    QCOMPARE(w->lblPrintCount->text(), QStringLiteral("4"));
    QCOMPARE(w->lblPrintCount->palette().color(QPalette::WindowText), QColor(0, 102, 204));
    // A failing printer: the message, and no mark.
    ui->clear();
    // From here on the recorded printer fails, so the print shows the printer message and adds no
    // mark.
    ui->printFails = true;
    w->actPrint->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("打印机无法执行该操作，请确认打印机已联机！")});
    QCOMPARE(db(QStringLiteral("select count(*) from scm_vouchprintflag")), QStringLiteral("4"));
    QFile::remove(tpl);
}

void TestCgrkd::payableLookupsKeepTheCallersChainFlag() {
    // A chain company: the payable window reads the chain flag, its partner lookup then offers the
    // head office's partners.
    sql(QStringLiteral("update bd_ischain set ischaincorp='Y'"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname) values('HQ1','0000','H01','总部供应商')"));
    sysInfo().HeadCorpKey = QStringLiteral("0000");
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 3);
    // A payable K1 of type 45 refers to CG001, so its lookup opens that inbound voucher.
    sql(QStringLiteral("insert into pr_ap_ap (pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,recpdate,mny,operator,"
                       "operatordate,status) values('K1','0001','CG001','45','VC1','%1',113,'张三','%1',0)")
            .arg(today()));
    Tfrm_yfd_jb payable;
    payable.show();
    QVERIFY(loginContext().IsChainCorp);
    QVERIFY(payable.cds_fkd->locate(QStringLiteral("PK_AR_AR"), QStringLiteral("K1")));
    bool offFromInside = true;
    QString shown;
    // The handler runs for each dialog raised modally; it records the chain flag and the shown
    // number while the inbound window is open, then closes it.
    ui->onDialog([&](QDialog* d) {
        auto* inboundWindow = qobject_cast<Tfrm_cgrkd*>(d);
        if (!inboundWindow) return int(QDialog::Rejected);
        offFromInside = loginContext().IsChainCorp;
        shown = inboundWindow->boxes.value("recpcode")->text();
        inboundWindow->close();
        return int(QDialog::Rejected);
    });
    // N8 opens the inbound voucher of the current payable row, K1, located above.
    payable.N8->trigger();
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(shown, QStringLiteral("CG001"));
    // Inside the inbound window the chain flag is off; after it closes, the caller's flag is on
    // again.
    QVERIFY(!offFromInside);
    QVERIFY(loginContext().IsChainCorp);
    // The payable window's partner lookup still offers the head office's partners.
    QTest::mouseClick(payable.tbNew, Qt::LeftButton);
    bool offered = false;
    ui->onDialog([&](QDialog* d) {
        auto* g = qobject_cast<Tfrm_GGCZ*>(d);
        offered = g && g->DataSet() && g->DataSet()->locate(QStringLiteral("pk_vc"), QStringLiteral("HQ1"));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(payable.SpeedButton5, Qt::LeftButton);
    QVERIFY(offered);
    // Cancelling leaves the new payable unsaved.
    payable.tbCancel->click();
}

void TestCgrkd::reverseAuditInClosedPeriodRefusedBeforeAsking() {
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 4, QStringLiteral("register='李四',accountdate='%1'").arg(today()));
    // A month-end record whose end date is today closes the period that holds the voucher's
    // account date.
    sql(QStringLiteral("insert into ic_yj (pk_yj,pk_corp,yjmonth,endrq) values('Y1','0001','x','%1 00:00:00')").arg(today()));
    openOn(QStringLiteral("CG001"));
    w->actUnaudit->trigger();
    // Only the refusal is shown, with no confirmation question before it, and the status stays 4.
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("该单据已作月结，不能进行反审操作！")});
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("4"));
    QCOMPARE(w->state(), InboundState::Audited);
    // An open period: asked, reversed, and the log written.
    sql(QStringLiteral("delete from ic_yj"));
    ui->clear();
    w->actUnaudit->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认反审该单据吗？")});
    // Reversing the audit brings the status back to 3 and clears register and accountdate.
    QCOMPARE(db(QStringLiteral("select status||'/'||ifnull(register,'null')||'/'||ifnull(accountdate,'null') from ic_recp "
                               "where recpid='I1'")),
             QStringLiteral("3/null/null"));
    QCOMPARE(w->state(), InboundState::Signed);
    QVERIFY(!w->imgqz->isHidden());
    QCOMPARE(db(QStringLiteral("select count(*) from sys_operatelog where operatetype='反记帐' and operatememo='采购入库单(CG001)'")),
             QStringLiteral("1"));
}

void TestCgrkd::directInboundAuditedWhileLinkedRefuses() {
    // directnessincflag='Y' marks a direct inbound, which has a linked H6 voucher pointing back
    // through sourrecpid.
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 3, QStringLiteral("directnessincflag='Y'"));
    // The linked voucher is not signed: its audit is refused.
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate,status,sourrecpid) "
                       "values('L1','0001','H6','ZB001','%1',0,'I1')")
            .arg(today()));
    openOn(QStringLiteral("CG001"));
    w->actAudit->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认审核吗？")});
    // The inbound voucher itself is audited by 张三 while the linked one, still at status 0, is left
    // unchanged.
    QCOMPARE(db(QStringLiteral("select status||'/'||register from ic_recp where recpid='I1'")), QStringLiteral("4/张三"));
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='L1'")), QStringLiteral("0"));
    QCOMPARE(w->state(), InboundState::Audited);
    QVERIFY(!w->imgsh->isHidden() && w->imgqz->isHidden());
    // A linked voucher that can be audited follows the inbound one; reversing takes it back.
    sql(QStringLiteral("update ic_recp set status=3 where recpid='L1'"));
    sql(QStringLiteral("update ic_recp set status=3, register=null, accountdate=null where recpid='I1'"));
    w.reset();
    openOn(QStringLiteral("CG001"));
    w->actAudit->trigger();
    // Auditing now carries the linked voucher to 4 as well, and reversing takes it back to 3 and
    // writes one 反审 log row.
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='L1'")), QStringLiteral("4"));
    w->actUnaudit->trigger();
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='L1'")), QStringLiteral("3"));
    QCOMPARE(db(QStringLiteral("select count(*) from sys_operatelog where operatetype='反审' and operatememo='反审单据CG001'")),
             QStringLiteral("1"));
}

void TestCgrkd::signAndUnsignWriteTheStatus() {
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    openOn(QStringLiteral("CG001"));
    // The scripted No answers the confirmation, so signing stops and the status stays 0.
    ui->answer(MbNo);
    w->actSign->trigger();
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("0"));
    ui->clear();
    w->actSign->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认签字吗？")});
    // Without a scripted answer the question is confirmed, and signing writes status 3, 张三 and
    // today's date.
    QCOMPARE(db(QStringLiteral("select status||'/'||auditor||'/'||auditordate from ic_recp where recpid='I1'")),
             QStringLiteral("3/张三/%1").arg(today()));
    QCOMPARE(w->boxes.value("auditor")->text(), QStringLiteral("张三"));
    QCOMPARE(w->state(), InboundState::Signed);
    // Signing with automatic audit: one question, audited at once.
    w->actUnsign->trigger();
    // Unsigning sets status 2, not 0, and clears the auditor; the window shows it as entered.
    QCOMPARE(db(QStringLiteral("select status||'/'||ifnull(auditor,'null') from ic_recp where recpid='I1'")),
             QStringLiteral("2/null"));
    QCOMPARE(w->state(), InboundState::Entered);
    // With ARAP_AUTOACC set for the company, signing goes straight to status 4 after the one
    // question.
    sql(QStringLiteral("insert into pub_sysinit (pk_corp,initcode,initvalue) values('0001','ARAP_AUTOACC','y')"));
    ui->clear();
    w->actSign->trigger();
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认签字吗？")});
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("4"));
    QCOMPARE(w->state(), InboundState::Audited);
}

void TestCgrkd::redVoucherStockQuestionNoLeavesItUnsigned() {
    // These two settings turn on the stock check and its question for vouchers that take stock
    // out.
    sql(QStringLiteral("insert into pub_sysinit (pk_corp,initcode,initvalue) values('0001','SCM_IC_whsnumber_fact','Y')"));
    sql(QStringLiteral("insert into pub_sysinit (pk_corp,initcode,initvalue) values('0001','ARAP_outwhshint','y')"));
    // transflag='Y' marks the voucher as red, so its negative quantities draw on stock.
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0, QStringLiteral("transflag='Y'"));
    // A red voucher takes 6 of item 1 (two stock rows of 2 and 1.5, each short) and 3 of item 2 (none).
    sql(QStringLiteral("update ic_recpdetail set innum=-6 where recpdetailid='I1-1'"));
    sql(QStringLiteral("update ic_recpdetail set innum=-3 where recpdetailid='I1-2'"));
    openOn(QStringLiteral("CG001"));
    // Scripted answers are used in order: Yes for the sign question, No for the stock question.
    ui->answer(MbYes);
    ui->answer(MbNo);
    w->actSign->trigger();
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认签字吗？"),
                                      QStringLiteral("物料 大米、大米、花生油 库存数量不足，是否继续进行操作？")}));
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("0"));
    QCOMPARE(w->state(), InboundState::Entered);
    // An item allowed to go negative is not named; Yes signs.
    sql(QStringLiteral("update bd_item set isnegallowed='Y' where pk_item='IT1'"));
    ui->clear();
    w->actSign->trigger();
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认签字吗？"),
                                      QStringLiteral("物料 花生油 库存数量不足，是否继续进行操作？")}));
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("3"));
}

void TestCgrkd::refusedSignShowsTheReasonAndKeepsTheCard() {
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    openOn(QStringLiteral("CG001"));
    // Another user signs it meanwhile: the procedure refuses, nothing changes on the card.
    sql(QStringLiteral("update ic_recp set status=3 where recpid='I1'"));
    w->actSign->trigger();
    // The server's refusal is shown after the question, in a box captioned 提示, and the card keeps
    // its entered state.
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认签字吗？"), QStringLiteral("单据已签字，不能重复签字！")}));
    QCOMPARE(ui->boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(w->state(), InboundState::Entered);
    QVERIFY(w->boxes.value("auditor")->text().isEmpty());
}

void TestCgrkd::listQueriesAndNavigation() {
    // Three vouchers: CG002 audited today, CG001 entered today, and CG003 signed today but dated
    // three days ago.
    inbound(QStringLiteral("I2"), QStringLiteral("CG002"), 4, QStringLiteral("register='李四',accountdate='%1'").arg(today()));
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    inbound(QStringLiteral("I3"), QStringLiteral("CG003"), 3,
            QStringLiteral("recpdate='%1',auditor='李四',auditordate='%2'")
                .arg(QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd")), today()));
    // Another company's voucher and a linked voucher are never listed.
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate) values('X1','0002','H4','CG009','%1')")
            .arg(today()));
    sql(QStringLiteral("insert into ic_recp (recpid,pk_corp,recptypecode,recpcode,recpdate) values('X2','0001','H6','ZB001','%1')")
            .arg(today()));
    openOn(QStringLiteral("CG002"));
    // The list's date range starts at today by default.
    QCOMPARE(w->dtFrom->date(), QDate::currentDate());
    w->actList->trigger();
    QCOMPARE(w->Pages->currentWidget(), w->PageList);
    // 单据日期 today: the two vouchers of today in number order.
    w->actQuery->trigger();
    // The default query filters by voucher date today, so CG003 is left out; the current row is
    // the first by number.
    QCOMPARE(w->cds_main->recordCount(), 2);
    QCOMPARE(w->cds_main->asString("recpcode"), QStringLiteral("CG001"));
    QCOMPARE(w->StatusBar1->currentMessage(), QStringLiteral("记录数：2"));
    QVERIFY(!w->actLFirst->isEnabled() && !w->actLPrior->isEnabled() && w->actLNext->isEnabled() && w->actLLast->isEnabled());
    QCOMPARE(w->state(), InboundState::Entered);
    w->actLNext->trigger();
    QCOMPARE(w->boxes.value("recpcode")->text(), QStringLiteral("CG002"));
    QCOMPARE(w->state(), InboundState::Audited);
    // On the last of two rows, the next actions are off and first and prior are on.
    QVERIFY(w->actLFirst->isEnabled() && !w->actLNext->isEnabled() && w->actPrior->isEnabled() && !w->actLast->isEnabled());
    QCOMPARE(w->DBGridEh3->dataSet()->asString("pk_item"), QStringLiteral("IT1"));
    // Only the audited ones; then 签字日期 today finds the voucher dated three days ago too.
    w->cbAudit->setCurrentText(QStringLiteral("已审核单据"));
    w->actQuery->trigger();
    QCOMPARE(w->cds_main->recordCount(), 1);
    w->cbAudit->setCurrentText(QStringLiteral("未审核单据"));
    // Unaudited with sign date today leaves only CG003: CG001 was never signed and CG002 is
    // audited.
    w->cbDateKind->setCurrentText(QStringLiteral("签字日期"));
    w->actQuery->trigger();
    QCOMPARE(w->cds_main->recordCount(), 1);
    QCOMPARE(w->cds_main->asString("recpcode"), QStringLiteral("CG003"));
    // All records of the company.
    w->actAll->trigger();
    // All records still exclude company 0002's voucher and the H6 linked voucher, leaving three.
    QCOMPARE(w->cds_main->recordCount(), 3);
    QCOMPARE(w->StatusBar1->currentMessage(), QStringLiteral("记录数：3"));
    // Back to the card by the list's exit; 刷新 loads today's vouchers and stays on the current one.
    QVERIFY(w->cds_main->locate(QStringLiteral("recpid"), QStringLiteral("I2")));
    w->actLExit->trigger();
    QCOMPARE(w->Pages->currentWidget(), w->PageCard);
    // Refresh loads today's two vouchers again and keeps CG002, located before leaving the list,
    // as the current one.
    w->actRefresh->trigger();
    QCOMPARE(w->cds_main->recordCount(), 2);
    QCOMPARE(w->boxes.value("recpcode")->text(), QStringLiteral("CG002"));
    // CG002 is last in number order, so next is off and first is on.
    QVERIFY(w->actFirst->isEnabled() && !w->actNext->isEnabled());
    w->actFirst->trigger();
    QCOMPARE(w->boxes.value("recpcode")->text(), QStringLiteral("CG001"));
    QVERIFY(w->imgsh->isHidden());
    QVERIFY(boxTexts().isEmpty());
}

void TestCgrkd::listPrintAndExport() {
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    openOn(QStringLiteral("CG001"));
    w->actList->trigger();
    w->actListPrint->trigger();
    QCOMPARE(ui->printed.size(), 1);
    QVERIFY(!ui->printed[0].preview);
    w->actListPreview->trigger();
    QCOMPARE(ui->printed.size(), 2);
    QVERIFY(ui->printed[1].preview);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list"));
    // Scripts the save dialog to return this path and the CSV filter, taken at index Csv minus one
    // in the filter list.
    ui->answerSaveFile(path, exportFilterList().at(int(ExportKind::Csv) - 1));
    w->actListExport->trigger();
    // The export adds the .csv extension to the chosen path.
    QFile f(path + QStringLiteral(".csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("单据号")) && text.contains(QStringLiteral("CG001")) &&
                 text.contains(QStringLiteral("113.00")),
             qPrintable(text));
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("数据已输出至") + path + QStringLiteral(".csv")});
    // List printing writes no print mark.
    QCOMPARE(db(QStringLiteral("select count(*) from scm_vouchprintflag")), QStringLiteral("0"));
}

void TestCgrkd::keysFollowTheButtons() {
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    openOn(QStringLiteral("CG001"));
    // Editing keys do nothing here; Ctrl+H signs an entered voucher and un-signs a signed one.
    for (Qt::Key k : {Qt::Key_D, Qt::Key_E, Qt::Key_N, Qt::Key_S, Qt::Key_U})
        QTest::keyClick(w->boxes.value("recpcode"), k, Qt::ControlModifier);
    QVERIFY(boxTexts().isEmpty());
    QTest::keyClick(w->boxes.value("recpcode"), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认签字吗？")});
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("3"));
    ui->clear();
    // The same shortcut works with the grid focused and, on a signed voucher, asks to unsign it.
    QTest::keyClick(w->DBGridEh1, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(boxTexts(), QStringList{QStringLiteral("确认弃签吗？")});
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("2"));
    // Without the sign and un-sign rights Ctrl+H does nothing.
    w.reset();
    sysInfo().RightList = QStringLiteral("&70201005A&");
    openOn(QStringLiteral("CG001"));
    ui->clear();
    QTest::keyClick(w->boxes.value("recpcode"), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(boxTexts().isEmpty());
    QCOMPARE(db(QStringLiteral("select status from ic_recp where recpid='I1'")), QStringLiteral("2"));
}

void TestCgrkd::demoPayableOpensItsDirectInbound() {
    // The demo company: the payable generated from the direct inbound voucher opens it.
    stopSession();
    // A new server and login as the demo user, whose data hold payable 0001YF10 made from a direct
    // inbound voucher.
    srv = std::make_unique<TestServer>(true);
    client = srv->connect();
    logIn(QStringLiteral("演示用户"), QString());
    const QString number = scalar(QStringLiteral("select recpcode from pr_ap_ap where pk_ar_ar='0001YF10'")).toString();
    // The payable's recpcode is the number of the inbound voucher, which starts with H4.
    QVERIFY(number.startsWith(QStringLiteral("H4")));
    bool checked = false;
    QString shownNumber, shownTotal;
    InboundState shownState = InboundState::NoVoucher;
    bool direct = false;
    int lines = 0;
    ui->onDialog([&](QDialog* d) {
        auto* inboundWindow = qobject_cast<Tfrm_cgrkd*>(d);
        if (!inboundWindow) return int(QDialog::Rejected);
        inboundWindow->resize(1100, 640);
        shownNumber = inboundWindow->boxes.value("recpcode")->text();
        shownTotal = inboundWindow->boxes.value("taxpricemny")->text();
        shownState = inboundWindow->state();
        direct = inboundWindow->chkDirect->isChecked();
        lines = inboundWindow->cds_mx->recordCount();
        const QString shots = qEnvironmentVariable("ARAP_SCREENSHOT_DIR");
        // Saves a screenshot only when ARAP_SCREENSHOT_DIR is set.
        if (!shots.isEmpty()) inboundWindow->grab().save(QDir(shots).filePath(QStringLiteral("inbound-window.png")));
        checked = true;
        inboundWindow->close();
        return int(QDialog::Rejected);
    });
    // Opens the window on that number; the handler above reads it and closes it, so nothing is
    // left open.
    OpenPurchaseInbound(nullptr, number);
    QVERIFY(checked);
    QVERIFY(ui->boxes.isEmpty());
    QCOMPARE(shownNumber, number);
    QCOMPARE(shownState, InboundState::Signed);
    QVERIFY(direct);
    QCOMPARE(lines, 2);
    // The window's total must match the payable's amount, formatted the same way.
    QCOMPARE(shownTotal, amount(QStringLiteral("mny"), QStringLiteral("pr_ap_ap"), QStringLiteral("pk_ar_ar='0001YF10'")));
    // The linked voucher is there for the audit.
    QCOMPARE(db(QStringLiteral("select count(*) from ic_recp where recptypecode='H6' and sourrecpid='0001RK07'")),
             QStringLiteral("1"));
}

void TestCgrkd::signAndUnsignRequestOrderFiles() {
    // With a data-exchange target, order details are written as files under that target's
    // directory.
    sysInfo().SyncTarget = QStringLiteral("shop2");
    inbound(QStringLiteral("I1"), QStringLiteral("CG001"), 0);
    // Only PO-1 is referenced by a voucher line; PO-2 belongs to the same order but to no line.
    sql(QStringLiteral("update ic_recpdetail set orderdetailid='PO-1' where recpdetailid='I1-1'"));
    sql(QStringLiteral("insert into po_orderdetail (purorderdetailid,pk_corp,purorderid,orderno,pk_item,number,price,innum) "
                       "values('PO-1','0001','P1','PO0001','IT1',5,20,5)"));
    sql(QStringLiteral("insert into po_orderdetail (purorderdetailid,pk_corp,purorderid,orderno,pk_item,number,price,innum) "
                       "values('PO-2','0001','P1','PO0001','IT2',1,0,0)"));
    openOn(QStringLiteral("CG001"));
    // 生成 shows with a data-exchange target, but is not done here.
    QVERIFY(w->actSync->isVisible() && !w->actSync->isEnabled());
    const QDir dir(srv->dataFileDir() + QStringLiteral("/shop2"));
    w->actSign->trigger();
    // Signing writes one file, and it holds the referenced detail PO-1 but not PO-2.
    QStringList files = dir.entryList({QStringLiteral("0001_po_orderdetail_*.json")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile f(dir.filePath(files[0]));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray body = f.readAll();
    QVERIFY2(body.contains("PO-1") && !body.contains("PO-2"), body.constData());
    w->actUnsign->trigger();
    files = dir.entryList({QStringLiteral("0001_po_orderdetail_*.json")}, QDir::Files);
    // Unsigning writes a second file next to the first.
    QCOMPARE(files.size(), 2);
    QCOMPARE(boxTexts(), (QStringList{QStringLiteral("确认签字吗？"), QStringLiteral("确认弃签吗？")}));
    // The target is also cleared by cleanup; here it is cleared as soon as the checks are done.
    sysInfo().SyncTarget.clear();
}

QTEST_MAIN(TestCgrkd)
#include "tst_cgrkd.moc"
