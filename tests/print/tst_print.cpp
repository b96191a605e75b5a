// Voucher printing: the shipped templates printed to PDF with sample vouchers and read back with
// pdftotext, the template lookup rules and notices, the report engine's expressions and
// pagination, and the designer opened in design mode.

#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "client/dialogs/ReportDesigner.h"
#include "client/dialogs/ReportEngine.h"
#include "client/dialogs/Uni_print.h"
#include "core/ClientDataSet.h"
#include "support/ScriptedUi.h"

#include <QDir>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTreeWidget>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace arap;
using namespace arap::client;
using arap::testing::ScriptedUi;

namespace {

using Row = QVariantList;

// A dataset with the given fields and rows, open, on its first row.
std::unique_ptr<ClientDataSet> makeData(const QVector<FieldDef>& defs, const QVector<Row>& rows) {
    // Fields are defined and the dataset is created before any row is appended. Each row's values
    // go in by column position and are posted. A refused post aborts the whole run with qFatal,
    // since this helper returns a value and cannot use QVERIFY.
    auto ds = std::make_unique<ClientDataSet>();
    ds->defineFields(defs);
    ds->createDataSet();
    for (const Row& r : rows) {
        ds->append();
        for (int i = 0; i < r.size(); ++i) ds->setValue(i, r[i]);
        if (!ds->post()) qFatal("post refused: %s", qPrintable(ds->errorString()));
    }
    // The cursor is left on row 0; tests that print another row move it themselves.
    ds->first();
    return ds;
}

// Text fields are 60 wide; Float and Currency fields pass size 0.
FieldDef text(const char* name) { return {QString::fromLatin1(name), FieldType::Text, 60}; }
FieldDef flt(const char* name) { return {QString::fromLatin1(name), FieldType::Float, 0}; }
FieldDef cur(const char* name) { return {QString::fromLatin1(name), FieldType::Currency, 0}; }

// The receivable list as the receivable window loads it (a few of its columns), two vouchers.
std::unique_ptr<ClientDataSet> receivableList(const char* mny2) {
    return makeData({text("RECPCODE"), text("RECPDATE"), text("VCNAME"), text("DEPTNAME"), text("NAME"),
                     text("FACTRECPCODE"), flt("MNY"), flt("balamny"), flt("ye"), cur("discount"), text("MATUREDATE"),
                     text("OPERATOR"), text("AUDITOR"), text("REMARKS"), text("write_record"), text("assure_record"),
                     text("PAYMENTNAME")},
                    {{"YS0001", "2026-12-01", "第一位客户", "前厅部", "刘一", "P-1", 10.0, 0.0, 10.0, 0.0, "2026-12-31",
                      "甲制单", "", "", "", "", "现金"},
                     {"YS0002", "2026-12-05", "华美酒店有限公司", "餐饮部", "王五", "FP-778", QString::fromLatin1(mny2).toDouble(),
                      200.0, 0.0, 0.0, "2027-01-31", "张会计", "李主管", "年会宴请", "赵签单", "钱担保", "支票"}});
}

std::unique_ptr<ClientDataSet> inboundHeader() {
    return makeData({text("recpid"), text("recpcode"), text("recpdate"), text("vcname"), text("whsname"), text("deptname"),
                     text("name"), text("invno"), text("paymentname"), flt("taxrate"), flt("taxpricemny"),
                     text("operator"), text("auditor"), text("register"), text("pk_whscode")},
                    {{"K1", "RK20261212001", "2026-12-12", "鲜达食品公司", "酒水库", "采购部", "孙采购", "INV-88", "转账",
                      13.0, 102.5, "周制单", "吴签字", "郑审核", "壹佰零贰元伍角整"}});
}

std::unique_ptr<ClientDataSet> inboundLines() {
    // Worked totals: inassnum 10 + 20 + 5 = 35, taxmny 5.09 + 8.72 + 1.09 = 14.90 and summny 35 +
    // 60 + 7.5 = 102.50. summny's total equals the header's taxpricemny, and the template and
    // expression tests expect these figures.
    return makeData({text("itemcode"), text("itemname"), text("itemsp"), text("unitname"), flt("inassnum"),
                     flt("taxprice"), flt("taxmny"), flt("summny")},
                    {{"A01", "可口可乐", "330ml", "罐", 10.0, 3.5, 5.09, 35.0},
                     {"A02", "雪碧饮料", "330ml", "罐", 20.0, 3.0, 8.72, 60.0},
                     {"A03", "矿泉水", "550ml", "瓶", 5.0, 1.5, 1.09, 7.5}});
}

std::unique_ptr<ClientDataSet> depositHeader() {
    return makeData({text("recpid"), text("recpcode"), text("consigndate"), text("vcname"), text("vipid"), text("lxfs"),
                     text("deptname"), text("vcid"), text("invailddate"), text("remark"), text("operator")},
                    {{"J1", "JC20261212001", "2026-12-12", "李先生", "VIP-9", "13800001111", "客房部", "王经理",
                      "2027-01-12", "易碎品", "陈操作"}});
}

std::unique_ptr<ClientDataSet> depositLines(int count) {
    // count 0 gives two fixed lines with quantities 2 + 1 = 3. Any other count gives that many
    // numbered lines of quantity 1, so 90 lines total 90.
    QVector<Row> rows;
    if (count == 0) {
        rows = {{"红酒", "酒水", "瓶", 2.0, "拉菲"}, {"行李箱", "行李", "个", 1.0, "蓝色"}};
    } else {
        for (int i = 1; i <= count; ++i)
            rows.append({QStringLiteral("物品%1号").arg(i), "杂项", "件", 1.0, QString()});
    }
    return makeData({text("consname"), text("wpfl"), text("unitname"), cur("number"), text("remark")}, rows);
}

std::unique_ptr<ClientDataSet> pickupHeader() {
    return makeData({text("recpid"), text("recpcode"), text("lqrq"), text("jbr"), text("operator"), text("remark"),
                     text("recpcode_1"), text("consigndate"), text("vipid"), text("lxfs"), text("deptname"),
                     text("vcname")},
                    {{"L1", "LQ20261213001", "2026-12-13", "马经办", "陈操作", "部分领取", "JC20261212001", "2026-12-12",
                      "VIP-9", "13800001111", "客房部", "李先生"}});
}

std::unique_ptr<ClientDataSet> pickupLines() {
    // 2 + 1 = 3 deposited and 1 + 1 = 2 picked up; the pick-up template prints both totals.
    return makeData({text("jcdmxid"), text("consname"), text("unitname"), cur("number"), cur("lqnumber"), text("remark")},
                    {{"D1", "红酒", "瓶", 2.0, 1.0, "先取一瓶"}, {"D2", "行李箱", "个", 1.0, 1.0, ""}});
}

// The pages of a PDF as text (whitespace removed, so wrapping and spacing do not matter).
QStringList pdfPages(const QString& pdf) {
    // ARAP_KEEP_PDF names a folder to keep the printed files in, to look at them.
    if (const QString keep = qEnvironmentVariable("ARAP_KEEP_PDF"); !keep.isEmpty()) {
        // The counter is static, so kept files are numbered across the whole run and never
        // overwrite each other.
        static int n = 0;
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("print-%1.pdf").arg(++n)));
    }
    QProcess p;
    // -layout keeps each page's lines together and -enc UTF-8 keeps the CJK text; "-" sends the
    // text to standard output.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // A missing or failing pdftotext aborts the run; the wait is at most 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) qFatal("pdftotext failed on %s", qPrintable(pdf));
    QString all = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, which is dropped next.
    QStringList pages = all.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    // All whitespace goes, so a wrapped or spaced line still contains its text. Expected texts
    // lose theirs the same way, through asReadBack.
    for (QString& page : pages) page.remove(QRegularExpression(QStringLiteral("\\s")));
    return pages;
}

// Texts as pdftotext reads them back from a PDF printed with the report font. A CJK font shares
// glyphs between characters (目 and the radical ⽬, 门 and ⻔), and the PDF names each shared glyph
// by one of them; printing the expected texts the same way gives the same names.
QStringList asReadBack(const QStringList& texts) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("expected.pdf"));
    {
        // Each text goes on its own page in the same report font a template uses, so pdftotext
        // names its glyphs as on a printed voucher. Closing the block finishes the painter and
        // writer before the PDF is read.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        ReportFont rf;
        rf.family = QStringLiteral("宋体");
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0) writer.newPage();
            painter.setFont(reportQFont(rf));
            painter.drawText(QPointF(100, 500), texts[i]);
        }
    }
    QStringList pages = pdfPages(pdf);
    while (pages.size() < texts.size()) pages.append(QString());
    return pages;
}

// One text as read back (see asReadBack), remembered; `prefetch` reads many in one go.
QHash<QString, QString>& readBackCache() {
    // A function-local static, so read-backs are kept for the whole run, across test functions.
    static QHash<QString, QString> cache;
    return cache;
}
void prefetch(const QStringList& texts) {
    QStringList missing;
    // Texts already cached or already queued are skipped, so each text is printed at most once.
    for (const QString& t : texts)
        if (!readBackCache().contains(t) && !missing.contains(t)) missing << t;
    if (missing.isEmpty()) return;
    // All missing texts go into one PDF and one pdftotext run rather than one run per text.
    const QStringList back = asReadBack(missing);
    for (int i = 0; i < missing.size(); ++i) readBackCache().insert(missing[i], back[i]);
}
// Whether a page read back from a printed PDF shows the text.
bool shows(const QString& page, const QString& text) {
    // A text that was not prefetched costs a PDF of its own here.
    prefetch({text});
    const QString wanted = readBackCache().value(text);
    // An empty read-back never counts as shown, so a text that prints nothing cannot pass by
    // matching every page.
    return !wanted.isEmpty() && page.contains(wanted);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The parent folder is created first, since the template folders may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failing QVERIFY here leaves only writeFile; the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A small template whose title band prints its own caption and the voucher number.
QByteArray tinyTemplate(const QString& caption) {
    // The caption goes into the JSON as it is. The title band prints it above the recpcode field,
    // so a printed page shows both which template was used and which voucher was printed.
    return QStringLiteral("{\"format\":\"arap-report\",\"bands\":{\"title\":{\"height\":20,\"elements\":["
        "{\"type\":\"text\",\"x\":0,\"y\":0,\"width\":120,\"height\":10,\"text\":\"%1\"},"
        "{\"type\":\"field\",\"x\":0,\"y\":10,\"width\":120,\"height\":10,\"field\":\"recpcode\"}]}}}")
        .arg(caption)
        .toUtf8();
}

}  // namespace

// Voucher printing tests.
class TstPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_host;
    // m_host is the host folder for the whole class. m_ui is made fresh in init and dropped in
    // cleanup, so the boxes, dialogs and prints it records belong to one test.
    std::unique_ptr<ScriptedUi> m_ui;

    // The general template folder under the host folder.
    QString templateDir() const { return m_host.filePath(QStringLiteral("report/RTM")); }

    // Prints through a fresh print window, as the windows do.
    void print(ClientDataSet* master, ClientDataSet* detail, int mode, const QString& name) {
        // Each print starts from a new window object.
        Tfrm_PPrint w;
        w.PrintVoucher(master, detail, mode, name);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_host.isValid());
        // ARAP_HOST_DIR is set before any print, so template lookups resolve under the temporary
        // host folder.
        qputenv("ARAP_HOST_DIR", m_host.path().toLocal8Bit());
        QDir().mkpath(templateDir());
        const QDir shipped(QStringLiteral(ARAP_SOURCE_DIR "/report/RTM"));
        const QStringList files = shipped.entryList({QStringLiteral("*.rtm")}, QDir::Files);
        // The shipped folder must hold at least the seven templates the table below uses.
        // QFile::copy does not overwrite, which is fine in a new folder.
        QVERIFY(files.size() >= 7);
        for (const QString& f : files) QVERIFY(QFile::copy(shipped.filePath(f), QDir(templateDir()).filePath(f)));
    }

    void init() {
        // Reset in every test because vxbProductsUseTheirOwnFolder changes it; "ARAP" has no
        // "VXB", so the general folder applies.
        sysInfo().ProductCode = QStringLiteral("ARAP");
        m_ui = std::make_unique<ScriptedUi>();
    }
    void cleanup() { m_ui.reset(); }

    // Every shipped template, under the name its window passes, prints the voucher's own data.
    void shippedTemplates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("documentName");
        QTest::addColumn<QStringList>("expected");
        // Each row gives the name as its window passes it, the document name the printer must get,
        // and texts the single page must show. Amounts print grouped and in words, e.g. 1234.5 as
        // 1,234.50.
        QTest::newRow("receivable") << "RTM_r3" << "应收单"
                                    << QStringList{"应收单", "YS0002", "华美酒店有限公司", "餐饮部", "王五", "FP-778",
                                                   "1,234.50", "壹仟贰佰叁拾肆元伍角整", "赵签单", "钱担保", "年会宴请",
                                                   "制单：张会计", "审核：李主管", "经手人：", "第1页共1页"};
        QTest::newRow("receipt") << "RTM_r5" << "收款单"
                                 << QStringList{"收款单", "YS0002", "华美酒店有限公司", "支票", "800.00", "捌佰元整",
                                                "制单：张会计", "收款人："};
        QTest::newRow("payable") << "RTM_r4" << "应付单"
                                 << QStringList{"应付单", "YS0002", "华美酒店有限公司", "56,789.01",
                                                "伍万陆仟柒佰捌拾玖元零壹分", "审核：李主管"};
        QTest::newRow("payment") << "RTM_r6" << "付款单"
                                 << QStringList{"付款单", "YS0002", "华美酒店有限公司", "1,000.00", "壹仟元整", "经手人："};
        QTest::newRow("inbound") << "RTM_H4" << "采购入库单"
                                 << QStringList{"采购入库单", "RK20261212001", "鲜达食品公司", "酒水库", "可口可乐",
                                                "雪碧饮料", "矿泉水", "35.00", "60.00", "7.50", "合计", "35.00",
                                                "14.90", "102.50", "壹佰零贰元伍角整", "制单：周制单", "签字：吴签字",
                                                "审核：郑审核"};
        QTest::newRow("deposit") << "RTM_Jcd" << "寄存单"
                                 << QStringList{"寄存单", "JC20261212001", "李先生", "13800001111", "客房部", "红酒",
                                                "行李箱", "拉菲", "2.00", "3.00", "操作员：陈操作", "经办人：王经理"};
        QTest::newRow("pick-up") << "RTM_Lqd" << "领取单"
                                 << QStringList{"领取单", "LQ20261213001", "JC20261212001", "李先生", "红酒", "先取一瓶",
                                                "3.00", "2.00", "经办人：马经办", "领取人签字："};
    }
    void shippedTemplates() {
        QFETCH(QString, name);
        QFETCH(QString, documentName);
        QFETCH(QStringList, expected);
        std::unique_ptr<ClientDataSet> master, detail;
        // amounts pairs with ledger by index: RTM_r3 1234.5, RTM_r5 800, RTM_r4 56789.01 and
        // RTM_r6 1000, matching each row's expected figures.
        const char* amounts[] = {"1234.5", "800", "56789.01", "1000"};
        const QStringList ledger{"RTM_r3", "RTM_r5", "RTM_r4", "RTM_r6"};
        // The four ledger templates print from the list with no detail; the others print a header
        // with its lines.
        if (ledger.contains(name)) {
            master = receivableList(amounts[ledger.indexOf(name)]);
            master->setRow(1);  // the list's current row is the voucher printed
        } else if (name == QLatin1String("RTM_H4")) {
            master = inboundHeader();
            detail = inboundLines();
        } else if (name == QLatin1String("RTM_Jcd")) {
            master = depositHeader();
            detail = depositLines(0);
        } else {
            master = pickupHeader();
            detail = pickupLines();
        }
        // Mode 0 prints without preview; mode 1 goes to the preview and mode 2 opens the designer,
        // as the tests below show.
        print(master.get(), detail.get(), 0, name);
        // Any message box fails the test and shows its texts.
        QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->texts().join(QLatin1Char('|'))));
        QCOMPARE(m_ui->printed.size(), 1);
        QCOMPARE(m_ui->printed[0].preview, false);
        QCOMPARE(m_ui->printed[0].documentName, documentName);
        const QStringList pages = pdfPages(m_ui->printed[0].pdfPath);
        QCOMPARE(pages.size(), 1);
        // All expected texts are read back in one go before the checks.
        prefetch(expected);
        for (const QString& e : expected) QVERIFY2(shows(pages[0], e), qPrintable(e + QStringLiteral(" in ") + pages[0]));
        if (ledger.contains(name)) QVERIFY(!shows(pages[0], QStringLiteral("第一位客户")));  // only the current record  // only the current record
        // The caller's datasets are left where they were.
        QCOMPARE(master->row(), ledger.contains(name) ? 1 : 0);
        if (detail) QCOMPARE(detail->row(), 0);
    }

    // The printed receivable and payable add up: amount, settled, discount and balance.
    void printedBillsShowTheirDiscount_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("receivable") << "RTM_r3";
        QTest::newRow("payable") << "RTM_r4";
    }
    void printedBillsShowTheirDiscount() {
        QFETCH(QString, name);
        // Worked number: 15,800 = 10,000 settled + 500 discount + 5,300 balance, so every part
        // must print for the bill to add up.
        auto master = makeData({text("RECPCODE"), text("RECPDATE"), text("VCNAME"), flt("MNY"), flt("balamny"),
                                flt("ye"), cur("discount"), text("OPERATOR")},
                               {{"YF0009", "2026-12-05", "华美酒店有限公司", 15800.0, 10000.0, 5300.0, 500.0, "张会计"}});
        print(master.get(), nullptr, 0, name);
        QVERIFY2(m_ui->boxes.isEmpty(), qPrintable(m_ui->texts().join(QLatin1Char('|'))));
        QCOMPARE(m_ui->printed.size(), 1);
        const QStringList pages = pdfPages(m_ui->printed[0].pdfPath);
        QCOMPARE(pages.size(), 1);
        const QStringList expected{"15,800.00", "10,000.00", "折扣", "500.00", "5,300.00"};
        prefetch(expected);
        for (const QString& e : expected) QVERIFY2(shows(pages[0], e), qPrintable(e + QStringLiteral(" in ") + pages[0]));
    }

    void previewGoesToThePreview() {
        auto master = receivableList("10");
        // Mode 1 sends the output to the preview. The cursor was not moved, so row 0 prints, hence
        // YS0001.
        print(master.get(), nullptr, 1, QStringLiteral("RTM_r3"));
        QCOMPARE(m_ui->printed.size(), 1);
        QCOMPARE(m_ui->printed[0].preview, true);
        QVERIFY(shows(pdfPages(m_ui->printed[0].pdfPath).value(0), QStringLiteral("YS0001")));
    }

    // A long detail runs over several pages: the page header and the column titles on each page,
    // the totals once at the end, the page count known from the first page on.
    void longDetailIsPaginated() {
        auto master = depositHeader();
        // Ninety lines are far more than one page holds, so the detail must break at least twice.
        auto lines = depositLines(90);
        print(master.get(), lines.get(), 0, QStringLiteral("RTM_Jcd"));
        QCOMPARE(m_ui->printed.size(), 1);
        const QStringList pages = pdfPages(m_ui->printed[0].pdfPath);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // n is the real page count, and every page must already show it, including page one.
        const QString n = QString::number(pages.size());
        QStringList items;
        for (int i = 1; i <= 90; ++i) items << QStringLiteral("物品%1号").arg(i);
        prefetch(items);
        for (int i = 0; i < pages.size(); ++i) {
            const QString& p = pages[i];
            // Expected texts keep their spaces; whitespace is stripped on both sides before
            // comparing.
            QVERIFY2(shows(p, QStringLiteral("寄存单 单据号：JC20261212001")), qPrintable(p.left(200)));
            QVERIFY(shows(p, QStringLiteral("第 %1 页 共 %2 页").arg(i + 1).arg(n)));
            QVERIFY(shows(p, QStringLiteral("物品名称")));
            QCOMPARE(shows(p, QStringLiteral("合    计")), i == pages.size() - 1);
            QCOMPARE(shows(p, QStringLiteral("VIP卡号")), i == 0);  // the header form only on page one
        }
        const QString all = pages.join(QString());
        for (const QString& item : items) QVERIFY(shows(all, item));
        // The quantity total, 90 × 1, is on the last page.
        QVERIFY(shows(pages.last(), QStringLiteral("90.00")));
        QVERIFY(shows(pages.last(), QStringLiteral("物品90号")));
        // Page two must not repeat the first line; including the category pins the match to that
        // row.
        QVERIFY(!shows(pages[1], QStringLiteral("物品1号 杂项")));
    }

    void missingTemplateIsNoticed() {
        auto master = receivableList("10");
        // No file by this name exists, so nothing prints and one information box names the full
        // path that was looked for.
        print(master.get(), nullptr, 0, QStringLiteral("RTM_Nothing"));
        QCOMPARE(m_ui->printed.size(), 0);
        QCOMPARE(m_ui->boxes.size(), 1);
        QCOMPARE(m_ui->boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(m_ui->boxes[0].icon, MsgIcon::Information);
        QCOMPARE(m_ui->boxes[0].text, templateDir() + QStringLiteral("/RTM_Nothing.rtm 文件可能已丢失!"));
    }

    void brokenTemplateIsNoticed_data() {
        QTest::addColumn<QByteArray>("content");
        // The explicit size 10 keeps all bytes, including the leading NUL, which would otherwise
        // end the literal.
        QTest::newRow("not json") << QByteArray("\x00\x01garbage{", 10);
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("no bands") << QByteArray("{\"format\":\"arap-report\"}");
        QTest::newRow("other format") << QByteArray("{\"format\":\"other\",\"bands\":{}}");
        // From here on the rows leave out "format", as the bare template in defaultsAndRoundTrip
        // does, so each file is broken only by the fault its row names.
        QTest::newRow("unknown band") << QByteArray("{\"bands\":{\"middle\":{\"height\":5}}}");
        QTest::newRow("unknown element") << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"chart\"}]}}}");
        QTest::newRow("bad expression")
            << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"expression\",\"expression\":\"sum(\"}]}}}");
        QTest::newRow("unknown function")
            << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"expression\",\"expression\":\"total(MNY)\"}]}}}");
        QTest::newRow("field without name")
            << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"field\",\"pipeline\":\"BDE_Master\"}]}}}");
        QTest::newRow("unknown pipeline")
            << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"field\",\"pipeline\":\"Other\",\"field\":\"x\"}]}}}");
        QTest::newRow("height as text") << QByteArray("{\"bands\":{\"title\":{\"height\":\"5\"}}}");
        QTest::newRow("bad picture")
            << QByteArray("{\"bands\":{\"title\":{\"height\":5,\"elements\":[{\"type\":\"image\",\"image\":\"bm90IGFuIGltYWdl\"}]}}}");
    }
    void brokenTemplateIsNoticed() {
        QFETCH(QByteArray, content);
        const QString path = templateDir() + QStringLiteral("/RTM_Broken.rtm");
        writeFile(path, content);
        auto master = receivableList("10");
        // All three modes must catch the fault before printing, previewing or opening the
        // designer: no print, no dialog, and one information box naming the file.
        for (int mode : {0, 1, 2}) {
            // Cleared so that each mode is judged on its own records.
            m_ui->clear();
            print(master.get(), nullptr, mode, QStringLiteral("RTM_Broken"));
            QCOMPARE(m_ui->printed.size(), 0);
            QCOMPARE(m_ui->dialogsShown, 0);
            QCOMPARE(m_ui->boxes.size(), 1);
            QCOMPARE(m_ui->boxes[0].caption, QStringLiteral("提示"));
            QCOMPARE(m_ui->boxes[0].icon, MsgIcon::Information);
            QCOMPARE(m_ui->boxes[0].text, path + QStringLiteral(" 文件可能已被破坏!"));
        }
        // Removed so the broken file is not among the templates that later tests list, such as the
        // round trip.
        QFile::remove(path);
    }

    // With "VXB" in the product code, in any letter case, the templates come from "RTM/".
    void vxbProductsUseTheirOwnFolder_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("vxb");
        // The match ignores case and may sit anywhere in the code; "VX_B" shows the letters must
        // be adjacent.
        QTest::newRow("upper") << "VXB" << true;
        QTest::newRow("lower inside") << "hotel_vxb_2" << true;
        QTest::newRow("mixed") << "vXb" << true;
        QTest::newRow("other") << "QRDL_MKVPRS" << false;
        QTest::newRow("near miss") << "VX_B" << false;
    }
    void vxbProductsUseTheirOwnFolder() {
        QFETCH(QString, product);
        QFETCH(bool, vxb);
        // The same template name sits in both folders with different captions, so the printed
        // caption tells which folder was read.
        writeFile(m_host.filePath(QStringLiteral("RTM/RTM_Folder.rtm")), tinyTemplate(QStringLiteral("VXB目录")));
        writeFile(templateDir() + QStringLiteral("/RTM_Folder.rtm"), tinyTemplate(QStringLiteral("通用目录")));
        sysInfo().ProductCode = product;
        // The folder path ends with a slash.
        QCOMPARE(Tfrm_PPrint::TemplateFolder(),
                 m_host.path() + (vxb ? QStringLiteral("/RTM/") : QStringLiteral("/report/RTM/")));
        auto master = inboundHeader();
        print(master.get(), nullptr, 0, QStringLiteral("RTM_Folder"));
        QCOMPARE(m_ui->printed.size(), 1);
        const QString page = pdfPages(m_ui->printed[0].pdfPath).value(0);
        QVERIFY2(shows(page, vxb ? QStringLiteral("VXB目录") : QStringLiteral("通用目录")), qPrintable(page));
        QVERIFY(shows(page, QStringLiteral("RK20261212001")));

        // Only the "RTM/" folder has it: other products find nothing.
        QFile::remove(templateDir() + QStringLiteral("/RTM_Folder.rtm"));
        m_ui->clear();
        print(master.get(), nullptr, 0, QStringLiteral("RTM_Folder"));
        // VXB products still find their copy; other products get the missing-template box instead.
        QCOMPARE(m_ui->printed.size(), vxb ? 1 : 0);
        QCOMPARE(m_ui->boxes.size(), vxb ? 0 : 1);
        QFile::remove(m_host.filePath(QStringLiteral("RTM/RTM_Folder.rtm")));
    }

    // The name goes into the file name as given; only when no file has exactly that name is one
    // taken whose name differs in letter case alone.
    void templateNameKeepsItsLetterCase() {
        writeFile(templateDir() + QStringLiteral("/RTM_Case.rtm"), tinyTemplate(QStringLiteral("小写模板")));
        // If the upper-case name already exists, the file system ignores letter case and a second
        // file cannot be told apart, so only the first case runs.
        const bool caseSensitive = !QFile::exists(templateDir() + QStringLiteral("/RTM_CASE.rtm"));
        if (caseSensitive) writeFile(templateDir() + QStringLiteral("/RTM_CASE.rtm"), tinyTemplate(QStringLiteral("大写模板")));
        auto master = inboundHeader();
        struct Case {
            QString name, caption;
        };
        QVector<Case> cases{{QStringLiteral("RTM_Case"), QStringLiteral("小写模板")}};
        if (caseSensitive) {
            cases.append({QStringLiteral("RTM_CASE"), QStringLiteral("大写模板")});
            // TemplatePath keeps the name's letter case as given.
            QCOMPARE(Tfrm_PPrint::TemplatePath(QStringLiteral("RTM_CASE")), templateDir() + QStringLiteral("/RTM_CASE.rtm"));
        }
        for (const Case& c : cases) {
            m_ui->clear();
            print(master.get(), nullptr, 0, c.name);
            QCOMPARE(m_ui->printed.size(), 1);
            QVERIFY2(shows(pdfPages(m_ui->printed[0].pdfPath).value(0), c.caption), qPrintable(c.name));
        }
        QFile::remove(templateDir() + QStringLiteral("/RTM_Case.rtm"));
        QFile::remove(templateDir() + QStringLiteral("/RTM_CASE.rtm"));

        // The windows name "RTM_r3" ... "RTM_r6"; the shipped files are "RTM_R3.rtm" ... "RTM_R6.rtm".
        for (const QString n : {"RTM_r3", "RTM_r4", "RTM_r5", "RTM_r6", "rtm_h4", "RTM_JCD", "rtm_lqd"})
            QVERIFY2(!Tfrm_PPrint::FindTemplate(n).isEmpty(), qPrintable(n));
        // No file is named exactly RTM_r3.rtm, so the lookup that ignores case finds the shipped
        // RTM_R3.rtm.
        QCOMPARE(QFileInfo(Tfrm_PPrint::FindTemplate(QStringLiteral("RTM_r3"))).fileName(), QStringLiteral("RTM_R3.rtm"));
    }

    // Design mode opens the designer maximised and never prints; what the user saves there is
    // what the next print uses.
    void designModeEditsAndSavesTheTemplate() {
        // A copy of the receivable template is edited so the shipped file stays as other tests
        // expect. Any old copy is removed first, since QFile::copy does not overwrite.
        const QString file = templateDir() + QStringLiteral("/RTM_Design.rtm");
        QFile::remove(file);
        QVERIFY(QFile::copy(templateDir() + QStringLiteral("/RTM_R3.rtm"), file));
        const ReportTemplate before = ReportTemplate::load(file);
        ReportTemplate copy = before;
        // The voucher number's rectangle before editing, in millimetres; the expected moves are
        // measured from it.
        const QRectF oldRect = copy.findElement(QStringLiteral("recpcode"))->rect;

        auto master = receivableList("1234.5");
        master->setRow(1);
        bool handled = false;
        // The scripted UI hands each modal dialog to this handler, which rejects any dialog that
        // is not the designer.
        m_ui->onDialog([&](QDialog* dialog) {
            auto* designer = qobject_cast<TReportDesigner*>(dialog);
            if (!designer) return int(QDialog::Rejected);
            handled = true;
            // The checks run in a lambda called at once, so a failing check returns from the
            // lambda only and the handler still returns a dialog result.
            [&] {
                QVERIFY(designer->windowState() & Qt::WindowMaximized);
                QCOMPARE(designer->fileName(), file);
                // Both pipelines' fields are offered.
                QCOMPARE(designer->tvFields->topLevelItemCount(), 2);
                QVERIFY(designer->tvFields->topLevelItem(0)->childCount() > 10);
                // Drag the voucher number 30 mm to the right with the mouse.
                QGraphicsItem* number = nullptr;
                // Scene items carry their element's name as data 0, which is how the voucher
                // number is found.
                for (QGraphicsItem* item : designer->PageView->scene()->items())
                    if (item->data(0).toString() == QLatin1String("recpcode")) number = item;
                QVERIFY(number);
                QWidget* viewport = designer->PageView->viewport();
                const QPoint from = designer->PageView->mapFromScene(number->sceneBoundingRect().center());
                // 30 mm at 4 pixels a millimetre is the 120 pixels moved, checked as +30 on spnX.
                const QPoint to = from + QPoint(120, 0);  // 4 pixels a millimetre
                QTest::mousePress(viewport, Qt::LeftButton, {}, from);
                // A move built by hand with the left button held, sent between press and release,
                // so the designer sees a drag.
                QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
                QCOMPARE(designer->selectedElement(), QStringLiteral("recpcode"));
                QCOMPARE(designer->spnX->value(), oldRect.x() + 30);
                // The property panel moves it too.
                designer->spnY->setValue(oldRect.y() + 1);
                // A field of the list into the summary band.
                designer->cbBand->setCurrentIndex(int(ReportBandKind::Summary));
                QTreeWidgetItem* masterFields = designer->tvFields->topLevelItem(0);
                QCOMPARE(masterFields->text(0), kMasterPipeline);
                for (int i = 0; i < masterFields->childCount(); ++i)
                    if (masterFields->child(i)->text(0) == QLatin1String("PAYMENTNAME"))
                        designer->tvFields->setCurrentItem(masterFields->child(i));
                // The added element is named after its field plus a number: PAYMENTNAME1.
                designer->btnAddField->click();
                QCOMPARE(designer->selectedElement(), QStringLiteral("PAYMENTNAME1"));
                designer->spnY->setValue(0.5);
                QVERIFY(designer->isModified());
                // The preview prints the bound data.
                const QImage preview = designer->previewImage();
                QVERIFY(!preview.isNull());
                // Every second pixel in each direction is sampled, and one darker than gray 128
                // counts as ink. More than 500 means data was drawn, not a blank page.
                int inked = 0;
                for (int y = 0; y < preview.height(); y += 2)
                    for (int x = 0; x < preview.width(); x += 2) inked += qGray(preview.pixel(x, y)) < 128;
                QVERIFY(inked > 500);
                // Saving clears the modified flag and shows no box.
                designer->btnSave->click();
                QVERIFY(m_ui->boxes.isEmpty());
                QVERIFY(!designer->isModified());
            }();
            return int(QDialog::Accepted);
        });
        Tfrm_PPrint w;
        // Mode 2 only opens the designer: nothing prints, and the handler answered every dialog.
        w.PrintVoucher(master.get(), nullptr, 2, QStringLiteral("RTM_Design"));
        QVERIFY(handled);
        QCOMPARE(m_ui->printed.size(), 0);
        QVERIFY(m_ui->unansweredDialogs.isEmpty());

        // The saved file holds both edits: recpcode moved 30 mm right and 1 mm down, and
        // PAYMENTNAME1 bound to PAYMENTNAME in the summary band.
        ReportTemplate after = ReportTemplate::load(file);
        const ReportElement* moved = after.findElement(QStringLiteral("recpcode"));
        QVERIFY(moved);
        QCOMPARE(moved->rect.x(), oldRect.x() + 30);
        QCOMPARE(moved->rect.y(), oldRect.y() + 1);
        ReportBandKind band;
        const ReportElement* added = after.findElement(QStringLiteral("PAYMENTNAME1"), &band);
        QVERIFY(added);
        QCOMPARE(band, ReportBandKind::Summary);
        QCOMPARE(added->field, QStringLiteral("PAYMENTNAME"));

        // The next print shows the added field.
        print(master.get(), nullptr, 0, QStringLiteral("RTM_Design"));
        QCOMPARE(m_ui->printed.size(), 1);
        // Row 1's payment method, printed by the added field.
        QVERIFY(shows(pdfPages(m_ui->printed[0].pdfPath).value(0), QStringLiteral("支票")));
        QFile::remove(file);
    }

    void designerWithoutSavingLeavesTheFile() {
        const QString file = templateDir() + QStringLiteral("/RTM_R5.rtm");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // The handler moves the voucher number 5 to the right and then rejects, like closing
        // without saving, so the file must keep its bytes.
        m_ui->onDialog([](QDialog* dialog) {
            auto* designer = qobject_cast<TReportDesigner*>(dialog);
            designer->selectElement(QStringLiteral("recpcode"));
            designer->moveSelected(5, 0);
            return int(QDialog::Rejected);
        });
        auto master = receivableList("10");
        print(master.get(), nullptr, 2, QStringLiteral("RTM_r5"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A device that cannot be painted on surfaces as an exception to the caller.
    void printerFaultsReachTheCaller() {
        struct FailingUi : ScriptedUi {
            // Rendering goes to a PDF in a folder that does not exist, so painting cannot start.
            bool printDocument(const QString&, bool, const PrintRender& render) override {
                QPrinter printer;
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/y.pdf"));
                render(printer);
                return true;
            }
        };
        // The fixture's ScriptedUi is dropped before FailingUi is made, so FailingUi is the only
        // scripted UI during this test.
        m_ui.reset();
        FailingUi failing;
        auto master = receivableList("10");
        Tfrm_PPrint w;
        // The fault must reach the caller as a ReportError, with no message box shown on the way.
        QVERIFY_THROWS_EXCEPTION(ReportError, w.PrintVoucher(master.get(), nullptr, 0, QStringLiteral("RTM_r3")));
        QVERIFY(failing.boxes.isEmpty());
    }

    // Expressions, evaluated for the master record and detail rows.
    void expressions_data() {
        // Row -1 evaluates in the master context, and 0 or more picks a detail row. An empty
        // expected text marks input that must not compile.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words of a literal") << "words(1234.5)" << "" << -1 << "壹仟贰佰叁拾肆元伍角整";
        QTest::newRow("words of a field") << "moneyInWords(BDE_Master.taxpricemny)" << "" << -1 << "壹佰零贰元伍角整";
        QTest::newRow("words of a sum") << "words(sum(summny))" << "" << -1 << "壹佰零贰元伍角整";
        QTest::newRow("sum of a detail field") << "sum(BDE_Detail.taxmny)" << "" << -1 << "14.9";
        QTest::newRow("formatted sum") << "sum(summny)" << "#,##0.00" << -1 << "102.50";
        QTest::newRow("format function") << "format(sum(inassnum), '0.000')" << "" << -1 << "35.000";
        // These rows must fail to compile: multiplication, sum of a constant and an unclosed quote
        // are all outside the language.
        QTest::newRow("no multiplication") << "sum(inassnum) * 2" << "" << -1 << "";
        QTest::newRow("sum of a non-field") << "sum(1)" << "" << -1 << "";
        QTest::newRow("open string") << "'abc" << "" << -1 << "";
        // count() counts the three detail lines.
        QTest::newRow("count") << "'共' + count() + '行'" << "" << -1 << "共3行";
        QTest::newRow("concatenation") << "'单号：' + recpcode + '/' + vcname" << "" << -1 << "单号：RK20261212001/鲜达食品公司";
        // 1 + 2 adds as numbers before '件' is joined on.
        QTest::newRow("numbers add") << "1 + 2 + '件'" << "" << -1 << "3件";
        QTest::newRow("subtraction") << "sum(summny) - sum(taxmny)" << "0.00" << -1 << "87.60";
        // line() is one-based, so detail row 1 prints 2.
        QTest::newRow("detail row") << "line() + '.' + itemname" << "" << 1 << "2.雪碧饮料";
        QTest::newRow("explicit pipelines") << "BDE_Detail.itemcode + BDE_Master.recpid" << "" << 2 << "A03K1";
        // An unknown field gives empty text, not an error.
        QTest::newRow("missing field is empty") << "'[' + nosuchfield + ']'" << "" << -1 << "[]";
        QTest::newRow("page") << "'第' + page() + '页共' + pages() + '页'" << "" << -1 << "第1页共1页";
        QTest::newRow("print date") << "date('yyyy年')" << "" << -1 << "2026年";
        // A double-quoted string may hold a single quote, and two single quotes inside a
        // single-quoted string make one.
        QTest::newRow("quotes") << "\"it's\" + 'a''b'" << "" << -1 << "it'sa'b";
    }
    void expressions() {
        QFETCH(QString, expression);
        QFETCH(QString, format);
        QFETCH(int, row);
        QFETCH(QString, expected);
        auto master = inboundHeader();
        auto lines = inboundLines();
        ReportTemplate tpl;
        ReportElement e;
        e.kind = ReportElementKind::Expression;
        e.expression = expression;
        e.format = format;
        if (expected.isEmpty()) {  // not an expression of the language
            QVERIFY_THROWS_EXCEPTION(ReportError, tpl.compileElement(e));
            return;
        }
        tpl.compileElement(e);
        ReportEngine engine(tpl, master.get(), lines.get());
        // A fixed print date, so date() gives a known year.
        engine.setPrintDate(QDate(2026, 12, 12));
        QCOMPARE(engine.elementText(e, row), expected);
    }

    void numberPictures_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two decimals") << 1234.5 << "0.00" << "1234.50";
        QTest::newRow("grouping") << 1234567.891 << "#,##0.00" << "1,234,567.89";
        // The double nearest 2.345 lies just below it, yet the expected text needs half-up
        // rounding as if the value were exactly 2.345; 1.005 below is the same case.
        QTest::newRow("half up") << 2.345 << "0.00" << "2.35";
        QTest::newRow("negative half") << -2.345 << "0.00" << "-2.35";
        QTest::newRow("whole") << 7.6 << "0" << "8";
        QTest::newRow("optional decimals") << 3.1 << "0.##" << "3.1";
        QTest::newRow("affixes") << 12.0 << "￥0.00元" << "￥12.00元";
        // A value that rounds to zero prints without a minus sign.
        QTest::newRow("negative zero") << -0.001 << "0.00" << "0.00";
        QTest::newRow("a half a double holds below it") << 1.005 << "0.00" << "1.01";
        QTest::newRow("a half of a large amount") << 1234567890.215 << "0.00" << "1234567890.22";
        // The section after ';' formats negatives, and without their sign.
        QTest::newRow("a negative section") << -5.0 << "0.00;(0.00)" << "(5.00)";
    }
    void numberPictures() {
        QFETCH(double, value);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        QCOMPARE(formatReportNumber(value, picture), expected);
    }

    // Printed amounts and sums come from exact amounts: halves that a double cannot hold, sums of
    // many cents and of large amounts, 0.1 + 0.2, each as a field or an expression.
    void printedAmountsAreExact_data() {
        QTest::addColumn<bool>("field");  // a field element, else an expression
        QTest::addColumn<QString>("text");  // the field name or the expression
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a large amount's half") << true << "big" << "0.00" << 0 << "1234567890.22";
        QTest::newRow("half a cent") << true << "cent" << "0.00" << 1 << "0.01";
        // Unformatted, the stored amount prints in full, 1234567890.215.
        QTest::newRow("a large amount unformatted") << true << "big" << "" << 0 << "1234567890.215";
        QTest::newRow("sum of ten thousand cents") << false << "sum(cent)" << "" << -1 << "100";
        QTest::newRow("sum of ten thousand cents, grouped") << false << "sum(cent)" << "#,##0.00" << -1 << "100.00";
        QTest::newRow("sum of large amounts to four decimals") << false << "sum(big)" << "0.0000" << -1
                                                               << "699999999999.9993";
        QTest::newRow("sum of large amounts, unformatted") << false << "sum(big)" << "" << -1 << "699999999999.9993";
        // 0.1 + 0.2 must print as exactly 0.3 to seventeen decimals, where doubles give
        // 0.30000000000000004.
        QTest::newRow("0.1 + 0.2 to many decimals") << false << "format(0.1 + 0.2, '0.00000000000000000')" << ""
                                                    << -1 << "0.30000000000000000";
        QTest::newRow("a sum less a sum") << false << "sum(big) - sum(cent)" << "0.0000" << -1 << "699999999899.9993";
        QTest::newRow("a sum in words") << false << "words(sum(cent))" << "" << -1 << "壹佰元整";
    }
    void printedAmountsAreExact() {
        QFETCH(bool, field);
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(int, row);
        QFETCH(QString, expected);
        auto master = inboundHeader();
        // Seven large amounts with four decimals in the first rows, ten thousand cents in all rows.
        QVector<Row> rows;
        // Worked sums: seven times 99999999999.9999 is 699999999999.9993, and ten thousand times
        // 0.01 is 100. big is null from row 7 on. Amounts go in as decimal text.
        for (int i = 0; i < 10000; ++i) rows.append({i < 7 ? QVariant(QStringLiteral("99999999999.9999")) : QVariant(), QStringLiteral("0.01")});
        auto lines = makeData({cur("big"), cur("cent")}, rows);
        // The first row's big amount is a half no double holds; the sum above uses what it was.
        if (field && text == QLatin1String("big")) {
            lines->first();
            lines->edit();
            lines->setValue("big", QStringLiteral("1234567890.215"));
            QVERIFY(lines->post());
        }
        if (field && text == QLatin1String("cent")) {
            // Row 1's cent becomes 0.005, half a cent, which "0.00" must round up to 0.01.
            lines->setRow(1);
            lines->edit();
            lines->setValue("cent", QStringLiteral("0.005"));
            QVERIFY(lines->post());
        }
        ReportTemplate tpl;
        ReportElement e;
        e.kind = field ? ReportElementKind::Field : ReportElementKind::Expression;
        // The element reads BDE_Detail, so bare field names refer to the detail rows.
        e.pipeline = QStringLiteral("BDE_Detail");
        if (field) e.field = text;
        else e.expression = text;
        e.format = format;
        // Only expressions are compiled; field elements print their field directly.
        if (!field) tpl.compileElement(e);
        ReportEngine engine(tpl, master.get(), lines.get());
        QCOMPARE(engine.elementText(e, row), expected);
    }

    // Date pictures print as the grids show them: "mm" is the month unless it follows an hour,
    // "nn" the minutes, letters in either case, a single "m" a month.
    void datePictures_data() {
        QTest::addColumn<QString>("field");  // a field of the master row, or empty for the print date
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // "nn" means minutes; "mm" right after "hh" is minutes too, and otherwise the month.
        QTest::newRow("date-time with nn minutes") << "made" << "yyyy-mm-dd hh:nn" << "2026-03-07 09:45";
        QTest::newRow("date-time with mm after the hour") << "made" << "yyyy-mm-dd hh:mm:ss" << "2026-03-07 09:45:30";
        QTest::newRow("date in capitals") << "day" << "YYYY-MM-DD" << "2026-03-07";
        QTest::newRow("date with single letters") << "day" << "yyyy年m月d日" << "2026年3月7日";
        QTest::newRow("text date with single letters") << "recpdate" << "yyyy年m月d日" << "2026年3月7日";
        QTest::newRow("text date, plain") << "recpdate" << "yyyy-mm-dd" << "2026-03-07";
        // An empty field selects the print date, 2026-12-01, through date().
        QTest::newRow("print date with single letters") << "" << "yyyy年m月d日" << "2026年12月1日";
    }
    void datePictures() {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        auto master = makeData({{QStringLiteral("made"), FieldType::DateTime, 0}, {QStringLiteral("day"), FieldType::Date, 0},
                                text("recpdate")},
                               {{QDateTime(QDate(2026, 3, 7), QTime(9, 45, 30)), QDate(2026, 3, 7), QStringLiteral("2026-03-07")}});
        ReportTemplate tpl;
        ReportElement e;
        if (field.isEmpty()) {
            e.kind = ReportElementKind::Expression;
            e.expression = QStringLiteral("date('%1')").arg(format);
            tpl.compileElement(e);
        } else {
            e.kind = ReportElementKind::Field;
            e.field = field;
            e.format = format;
        }
        ReportEngine engine(tpl, master.get(), nullptr);
        engine.setPrintDate(QDate(2026, 12, 1));
        QCOMPARE(engine.elementText(e, -1), expected);
    }

    // Defaults where a template leaves them out, and a template that survives a save unchanged.
    void defaultsAndRoundTrip() {
        // A template with nothing but a detail band, so every other setting takes its default.
        const ReportTemplate bare = ReportTemplate::fromJson("{\"bands\":{\"detail\":{\"height\":5}}}");
        // A4 in millimetres when the template sets no page.
        QCOMPARE(bare.paperSize(), QSizeF(210, 297));
        QCOMPARE(bare.margins, QMarginsF(4.35, 0.65, 6.35, 6.35));
        QCOMPARE(bare.effectiveDocumentName(), QStringLiteral("出库结算单"));

        // For each template in the folder, the second serialization must equal the first byte for
        // byte, so a save neither loses nor reorders anything.
        for (const QString& name : QDir(templateDir()).entryList({QStringLiteral("*.rtm")})) {
            const ReportTemplate t = ReportTemplate::load(QDir(templateDir()).filePath(name));
            const QByteArray once = t.toJson();
            QCOMPARE(ReportTemplate::fromJson(once).toJson(), once);
        }

        // The default document name reaches the printer.
        writeFile(templateDir() + QStringLiteral("/RTM_Bare.rtm"), tinyTemplate(QStringLiteral("无名单据")));
        auto master = inboundHeader();
        print(master.get(), nullptr, 0, QStringLiteral("RTM_Bare"));
        // tinyTemplate sets no document name, so the default reaches the printer.
        QCOMPARE(m_ui->printed.value(0).documentName, QStringLiteral("出库结算单"));
        QFile::remove(templateDir() + QStringLiteral("/RTM_Bare.rtm"));
    }

    // A master band without detail data, page totals, and a band taller than the space left.
    void pageSumsAndBreaks() {
        const QByteArray json = "{\"page\":{\"paper\":\"Custom\",\"width\":100,\"height\":60,"
        "\"margins\":{\"top\":5,\"bottom\":5,\"left\":5,\"right\":5}},"
        "\"bands\":{"
        "\"pageHeader\":{\"height\":5,\"elements\":[{\"type\":\"expression\",\"name\":\"h\",\"expression\":\"'P' + page() + '/' + pages()\"}]},"
        "\"detail\":{\"height\":10,\"elements\":[{\"type\":\"field\",\"name\":\"d\",\"pipeline\":\"BDE_Detail\",\"field\":\"inassnum\"}]},"
        "\"pageFooter\":{\"height\":5,\"elements\":[{\"type\":\"expression\",\"name\":\"f\",\"expression\":\"'S' + pagesum(inassnum)\"}]}}}";
        const ReportTemplate tpl = ReportTemplate::fromJson(json);
        auto master = inboundHeader();
        auto lines = makeData({flt("inassnum")}, {{1.0}, {2.0}, {3.0}, {4.0}, {5.0}, {6.0}, {7.0}});
        ReportEngine engine(tpl, master.get(), lines.get());
        // 60 - 5 - 5 - 5 (footer) - 5 (header) = 40 mm: four rows a page.
        QCOMPARE(engine.pageCount(), 2);
        ReportTemplate t2 = tpl;
        const ReportElement* footer = t2.findElement(QStringLiteral("f"));
        // Page sums: rows 1 to 4 give 10 on page 0 and rows 5 to 7 give 18 on page 1. The third
        // argument selects the page.
        QCOMPARE(engine.elementText(*footer, -1, 0), QStringLiteral("S10"));
        QCOMPARE(engine.elementText(*footer, -1, 1), QStringLiteral("S18"));
        QCOMPARE(engine.elementText(*t2.findElement(QStringLiteral("h")), -1, 1), QStringLiteral("P2/2"));

        // With no detail dataset there is still one page, and page 0 renders to an image.
        ReportEngine empty(tpl, master.get(), nullptr);
        QCOMPARE(empty.pageCount(), 1);
        QVERIFY(!empty.renderPage(0, 50).isNull());
    }
};

// QTEST_MAIN builds the application object that the designer's widgets need.
QTEST_MAIN(TstPrint)
#include "tst_print.moc"
