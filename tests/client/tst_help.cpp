// The help button: function names from sys_productjoinfun, the help viewer over a compiled help
// file (keyword pages, the index on an unknown keyword, links, style sheets and pictures inside the
// file), a missing help file, and a missing or incomplete help reader library.

#include "client/common/Help.h"
#include "client/common/HelpViewer.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

// Path of the compiled help file used as the fixture; it is copied into a temporary host directory
// so the code under test reads a copy placed where a host install keeps it.
const QString kFixture = QStringLiteral(ARAP_SOURCE_DIR "/tests/client/fixtures/help/arap-test.chm");

// Page texts of the fixture, one per page.
const QString kOverviewText = QStringLiteral("本模块管理酒店和餐饮企业的应收款");
// Each constant is a sentence that appears only on its own page, so finding it in the browser text
// shows which page was loaded.
const QString kReceivableText = QStringLiteral("应收单记录客户欠企业的款项");
const QString kReceiptText = QStringLiteral("收款单登记从客户处收到的款项");  // a page stored in GBK

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The name pointer is kept, not copied, so it must outlive the object; every caller here
    // passes a string literal. Whether the variable was set is recorded before it is overwritten,
    // so an empty old value is told apart from an unset one.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    // Restores the earlier value if there was one and otherwise removes the variable, so a later
    // test sees the environment it started with.
    ~ScopedEnv() {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Encodes with GB18030, whose two-byte range matches GBK for these Chinese characters, to produce
// GBK bytes for the decoding tests.
QByteArray gbk(const QString& s) {
    QStringEncoder e("GB18030");
    return e(s);
}

}  // namespace

// QtTest runs initTestCase once, then init, one test function and cleanup for each data row, and
// cleanupTestCase at the end; the server, host directory and environment are shared, while the
// data module and window are rebuilt for each row.
class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void functionName_data();
    void functionName();
    void showHelpOpensTheKeywordsPage_data();
    void showHelpOpensTheKeywordsPage();
    void oneViewerPerFileOwnedByTheWindow();
    void pagesReadTheirStyleSheetsPicturesAndLinksFromTheFile();
    void unreadableHelpFileShowsAMessagePage_data();
    void unreadableHelpFileShowsAMessagePage();
    void missingHelpReaderRaises_data();
    void missingHelpReaderRaises();
    void parseSitemap_data();
    void parseSitemap();
    void decodeHelpText_data();
    void decodeHelpText();

private:
    // Searches the window's children recursively and returns the first help viewer found, or null
    // when none is open.
    THelpViewer* viewerOf(QWidget* w) const { return w->findChild<THelpViewer*>(); }

    std::unique_ptr<TestServer> srv;
    std::unique_ptr<TDMMain> dm;
    QTemporaryDir hostDir;
    // Sets ARAP_HOST_DIR for the whole run; it is released in cleanupTestCase, after the server.
    std::unique_ptr<ScopedEnv> hostEnv;
    std::unique_ptr<QWidget> window;
};

// Builds the host layout once: help/arap-test.chm is the real fixture and help/broken.chm is a
// plain text file, so tests can choose a readable or an unreadable help file by name alone.
void TestHelp::initTestCase() {
    QVERIFY(hostDir.isValid());
    QVERIFY(QDir(hostDir.path()).mkpath(QStringLiteral("help")));
    QVERIFY(QFile::copy(kFixture, hostDir.filePath(QStringLiteral("help/arap-test.chm"))));
    QFile broken(hostDir.filePath(QStringLiteral("help/broken.chm")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a compiled help file\n");
    broken.close();
    // QFile::encodeName turns the path into the local 8-bit file name form that the environment
    // holds.
    hostEnv = std::make_unique<ScopedEnv>("ARAP_HOST_DIR", QFile::encodeName(hostDir.path()));

    srv = std::make_unique<TestServer>();
    auto c = srv->connect();
    // Seeds the function names. Doubled quotes are SQL escapes: '70''01' stores the id 70'01 and
    // 'O''HOTEL' the product O'HOTEL. The name 找不到;应收单 holds two keywords separated by ';', and
    // only the second is in the help index.
    QVERIFY(exec(*c, QStringLiteral(
        "insert into system_tav..sys_productjoinfun (pk_product, funid, fun_name) values "
        "('HOTEL', '70300505', '应收单'), ('HOTEL', '70300515', '收款单'), ('HOTEL', '70300520', '不在索引中的功能'), "
        "('HOTEL', '70''01', 'receipt & SETTLEMENT'), ('HOTEL', '70300530', '审核'), "
        "('HOTEL', '70300540', '找不到;应收单'), ('OTHER', '70300505', '别的产品'), ('O''HOTEL', '70300505', '带引号的产品')")));
}

// Each test row gets a new data module pointed at the shared server, so the state of the scratch
// dataset does not carry from one row to the next.
void TestHelp::init() {
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = srv->address();
    dm->SC_Client->setConnected(true);
    sysInfo().ProductKey = QStringLiteral("HOTEL");
    // The backslash form is resolved to a path under the host directory;
    // oneViewerPerFileOwnedByTheWindow expects help/arap-test.chm with forward slashes.
    sysInfo().HtmlHelpFile = QStringLiteral("help\\arap-test.chm");  // hosts write Windows paths
    window = std::make_unique<QWidget>();
    window->show();
}

void TestHelp::cleanup() {
    // The window goes first, so the viewers it owns are deleted while the data module still
    // exists.
    window.reset();  // takes its help viewers with it
    dm.reset();
}

void TestHelp::cleanupTestCase() {
    srv.reset();
    hostEnv.reset();
}

void TestHelp::functionName_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("functionId");
    QTest::addColumn<QString>("name");
    QTest::newRow("found") << "HOTEL" << "70300505" << "应收单";
    QTest::newRow("same id, other product") << "OTHER" << "70300505" << "别的产品";
    // An id with no row gives an empty name rather than an error.
    QTest::newRow("unknown id") << "HOTEL" << "99999999" << "";
    QTest::newRow("empty id") << "HOTEL" << "" << "";
    // Matches the row inserted as '70''01', so the quote in the value reaches the query as data.
    QTest::newRow("quote in the id") << "HOTEL" << "70'01" << "receipt & SETTLEMENT";
    QTest::newRow("quote in the product") << "O'HOTEL" << "70300505" << "带引号的产品";
    // With the value pasted in unquoted this would match every row of the product.
    QTest::newRow("id that tries to widen the filter") << "HOTEL" << "x' or '1'='1" << "";
    // Expects no match; the table is checked afterwards by the lookup of 70300515 in functionName.
    QTest::newRow("id that tries a second statement") << "HOTEL" << "x'; delete from system_tav..sys_productjoinfun --" << "";
}

void TestHelp::functionName() {
    QFETCH(QString, product);
    QFETCH(QString, functionId);
    QFETCH(QString, name);
    // Each row sets its own product; it is put back to HOTEL below so the follow-up lookup uses
    // the seeded product.
    sysInfo().ProductKey = product;
    QCOMPARE(FunctionName(functionId), name);
    // The lookup goes through the shared scratch dataset; nothing was deleted along the way.
    QCOMPARE(dm->CDS_Public->fieldNames().value(0).toLower(), QStringLiteral("fun_name"));
    sysInfo().ProductKey = QStringLiteral("HOTEL");
    // A known name still comes back after every row, including the rows holding SQL-like ids, so
    // the table rows are still there.
    QCOMPARE(FunctionName(QStringLiteral("70300515")), QStringLiteral("收款单"));
}

void TestHelp::showHelpOpensTheKeywordsPage_data() {
    QTest::addColumn<QString>("functionId");
    QTest::addColumn<QString>("page");      // path of the page shown
    QTest::addColumn<QString>("fragment");  // anchor inside it
    QTest::addColumn<QString>("text");      // text the page shows
    QTest::addColumn<bool>("indexShown");   // the index with the name in its search box
    QTest::addColumn<QString>("search");

    QTest::newRow("keyword") << "70300505" << "/html/ysd.htm" << "" << kReceivableText << false << "";
    QTest::newRow("keyword of a GBK page") << "70300515" << "/html/skd.htm" << "" << kReceiptText << false << "";
    // The stored name receipt & SETTLEMENT differs in letter case from the index keyword Receipt &
    // settlement, and the test expects it to open skd.htm anyway.
    QTest::newRow("letter case and entity") << "70'01" << "/html/skd.htm" << "" << kReceiptText << false << "";
    // 审核 is a keyword whose target carries the anchor audit, so the page is ysd.htm with fragment
    // audit.
    QTest::newRow("sub-keyword with anchor") << "70300530" << "/html/ysd.htm" << "audit" << kReceivableText << false << "";
    // The first keyword in 找不到;应收单 is not in the index, so the second one, 应收单, chooses the page.
    QTest::newRow("first known of several") << "70300540" << "/html/ysd.htm" << "" << kReceivableText << false << "";
    // A name missing from the index opens the overview page and switches to the index tab with the
    // name in the search box.
    QTest::newRow("name not in the index") << "70300520" << "/html/index.htm" << "" << kOverviewText << true
                                           << "不在索引中的功能";
    // With no name found, the index tab is shown with an empty search box, so no entry is filtered
    // out.
    QTest::newRow("function without a name") << "99999999" << "/html/index.htm" << "" << kOverviewText << true << "";
}

void TestHelp::showHelpOpensTheKeywordsPage() {
    QFETCH(QString, functionId);
    QFETCH(QString, page);
    QFETCH(QString, fragment);
    QFETCH(QString, text);
    QFETCH(bool, indexShown);
    QFETCH(QString, search);

    ShowHelp(window.get(), functionId);
    THelpViewer* v = viewerOf(window.get());
    QVERIFY(v);
    QVERIFY(v->isVisible());
    QVERIFY(v->isFileOpen());
    QCOMPARE(v->title(), QStringLiteral("应收应付帮助（测试）"));
    // Keywords come in the order the file's index lists them, including the sub-keyword 审核 and the
    // entity-decoded Receipt & settlement.
    QCOMPARE(v->keywords(), (QStringList{QStringLiteral("应收单"), QStringLiteral("审核"), QStringLiteral("收款单"),
                                         QStringLiteral("Receipt & settlement"), QStringLiteral("概述")}));

    QTextBrowser* b = v->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    QVERIFY(b);
    // Pages are addressed by chm URLs whose path is the page's path inside the help file.
    QCOMPARE(b->source().scheme(), QStringLiteral("chm"));
    QCOMPARE(b->source().path(), page);
    QCOMPARE(b->source().fragment(), fragment);
    QVERIFY2(b->toPlainText().contains(text), qPrintable(b->toPlainText()));

    auto* tabs = v->findChild<QTabWidget*>(QStringLiteral("NavTabs"));
    auto* box = v->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    auto* list = v->findChild<QListWidget*>(QStringLiteral("IndexList"));
    QVERIFY(tabs && box && list);
    QCOMPARE(tabs->currentWidget()->objectName() == QLatin1String("IndexPage"), indexShown);
    QCOMPARE(box->text(), search);
    // Counts entries not hidden: an empty search leaves all of them, while a name not in the index
    // hides every one.
    int visible = 0;
    for (int r = 0; r < list->count(); ++r) visible += list->item(r)->isHidden() ? 0 : 1;
    QCOMPARE(visible, search.isEmpty() ? list->count() : 0);

    // The search box filters the index; Enter opens the first keyword left.
    if (indexShown) {
        // Setting the text filters at once; only 收款单 contains 收款, so one entry is left.
        box->setText(QStringLiteral("收款"));
        QStringList left;
        for (int r = 0; r < list->count(); ++r)
            if (!list->item(r)->isHidden()) left << list->item(r)->text().trimmed();
        QCOMPARE(left, QStringList{QStringLiteral("收款单")});
        // Return in the search box opens the first entry still visible, here skd.htm.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(b->source().path(), QStringLiteral("/html/skd.htm"));
        QVERIFY(b->toPlainText().contains(kReceiptText));
    }
}

void TestHelp::oneViewerPerFileOwnedByTheWindow() {
    ShowHelp(window.get(), QStringLiteral("70300505"));
    QPointer<THelpViewer> first = viewerOf(window.get());
    QVERIFY(first);
    // The viewer is a separate top-level window that still has the calling window as its parent,
    // so it is deleted with that window.
    QVERIFY(first->isWindow());
    QCOMPARE(first->parentWidget(), window.get());
    QVERIFY(!first->isModal());
    // The backslash path from init is resolved to the host directory with forward slashes.
    QCOMPARE(first->fileName(), QDir::cleanPath(hostDir.filePath(QStringLiteral("help/arap-test.chm"))));

    // Asking again reuses the open viewer, on the new keyword's page.
    ShowHelp(window.get(), QStringLiteral("70300515"));
    QCOMPARE(window->findChildren<THelpViewer*>().size(), 1);
    QCOMPARE(viewerOf(window.get()), first.data());
    QVERIFY(first->browser()->toPlainText().contains(kReceiptText));

    // Closing deletes it; the next request opens a new one.
    QVERIFY(first->close());
    // Closing only schedules deletion; flushing the DeferredDelete events runs it, so the QPointer
    // is cleared before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    ShowHelp(window.get(), QStringLiteral("70300505"));
    QCOMPARE(window->findChildren<THelpViewer*>().size(), 1);
    QVERIFY(viewerOf(window.get())->browser()->toPlainText().contains(kReceivableText));

    // Another help file gets a viewer of its own.
    sysInfo().HtmlHelpFile = QStringLiteral("help/broken.chm");
    ShowHelp(window.get(), QStringLiteral("70300505"));
    QCOMPARE(window->findChildren<THelpViewer*>().size(), 2);

    // Deleting the window takes its viewers with it.
    QPointer<THelpViewer> last = viewerOf(window.get());
    window.reset();
    QVERIFY(last.isNull());
}

void TestHelp::pagesReadTheirStyleSheetsPicturesAndLinksFromTheFile() {
    ShowHelp(window.get(), QStringLiteral("70300505"));
    THelpViewer* v = viewerOf(window.get());
    QVERIFY(v);
    THelpBrowser* b = v->browser();

    // The page's style sheet (html/style.css, linked as "style.css") colours its heading.
    const QTextBlock heading = b->document()->begin();
    QCOMPARE(heading.text(), QStringLiteral("应收单"));
    QCOMPARE(heading.charFormat().foreground().color(), QColor(QStringLiteral("#1f4e79")));

    // The overview names its picture "../images/logo.png", relative to html/.
    QVERIFY(v->showTopic(QStringLiteral("html/index.htm")));
    QString imageName;
    // Scans blocks until one holds an image and keeps the name as written in the page, before any
    // resolving.
    for (QTextBlock block = b->document()->begin(); block.isValid() && imageName.isEmpty(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) imageName = it.fragment().charFormat().toImageFormat().name();
    QCOMPARE(imageName, QStringLiteral("../images/logo.png"));
    // The relative name is resolved against the page's base /html/, giving /images/logo.png inside
    // the file.
    const QVariant picture = b->document()->resource(QTextDocument::ImageResource, QUrl(imageName));
    QVERIFY(picture.isValid());
    // The resource may be the raw bytes, beginning with the PNG signature, or a decoded image, so
    // either form passes.
    QVERIFY(picture.toByteArray().startsWith("\x89PNG") || !picture.value<QImage>().isNull());

    // Nothing outside the help file is read.
    QVERIFY(!b->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(kFixture)).isValid());
    // A chm URL for a page the file does not contain also gives an invalid result rather than an
    // empty page.
    QVERIFY(!b->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("chm:///html/none.htm"))).isValid());

    // A link of the page opens the page it names; the history goes back.
    Q_EMIT b->anchorClicked(b->source().resolved(QUrl(QStringLiteral("skd.htm"))));
    QCOMPARE(b->source().path(), QStringLiteral("/html/skd.htm"));
    QVERIFY(b->toPlainText().contains(kReceiptText));
    // An ms-its URL naming the file and a path after :: opens that page of the same file.
    Q_EMIT b->anchorClicked(QUrl(QStringLiteral("ms-its:arap-test.chm::/html/ysd.htm")));
    QCOMPARE(b->source().path(), QStringLiteral("/html/ysd.htm"));
    // History is index.htm, skd.htm, ysd.htm, so going back lands on skd.htm.
    b->backward();
    QCOMPARE(b->source().path(), QStringLiteral("/html/skd.htm"));
    QVERIFY(b->toPlainText().contains(kReceiptText));

    // Following a link from the keyboard: Tab to the page's first link, Enter.
    QVERIFY(v->showTopic(QStringLiteral("/html/skd.htm")));
    b->setFocus();
    // Tab gives focus to the first link on skd.htm and Return follows it; that link leads to the
    // overview.
    QTest::keyClick(b, Qt::Key_Tab);
    QTest::keyClick(b, Qt::Key_Return);
    QCOMPARE(b->source().path(), QStringLiteral("/html/index.htm"));
    QVERIFY(b->toPlainText().contains(kOverviewText));
}

void TestHelp::unreadableHelpFileShowsAMessagePage_data() {
    QTest::addColumn<QString>("helpFile");
    QTest::newRow("missing") << "help/absent.chm";
    QTest::newRow("not a help file") << "help/broken.chm";
    // An empty name resolves to the host directory itself, which cannot be read as a help file.
    QTest::newRow("no help file named") << "";
}

void TestHelp::unreadableHelpFileShowsAMessagePage() {
    QFETCH(QString, helpFile);
    sysInfo().HtmlHelpFile = helpFile;
    ShowHelp(window.get(), QStringLiteral("70300505"));
    THelpViewer* v = viewerOf(window.get());
    QVERIFY(v);
    // Even when the file cannot be read, a viewer opens and shows a message page instead of
    // raising an error.
    QVERIFY(v->isVisible());
    QVERIFY(!v->isFileOpen());
    QVERIFY(v->keywords().isEmpty());
    const QString shown = v->browser()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("无法打开帮助文件")), qPrintable(shown));
    QVERIFY2(shown.contains(helpFilePath()), qPrintable(shown));
    // The path is the host directory joined with the setting, for example <host>/help/absent.chm;
    // for an empty setting, cleanPath drops the trailing slash and leaves just <host>.
    QCOMPARE(helpFilePath(), QDir::cleanPath(hostDir.path() + QLatin1Char('/') + helpFile));
}

void TestHelp::missingHelpReaderRaises_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("error");
    // ARAP_CHMLIB names the reader library; one that cannot be loaded gives the not-installed
    // message, \r included.
    QTest::newRow("not installed") << QByteArray("arap-no-such-help-reader")
                                   << "HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!";
    // libc loads but lacks the reader's functions, which gives the second message.
    QTest::newRow("without the reader's functions") << QByteArray("libc.so.6") << "Function HTMLHELP cannot loaded!";
}

void TestHelp::missingHelpReaderRaises() {
    QFETCH(QByteArray, library);
    QFETCH(QString, error);
    {
        ScopedEnv reader("ARAP_CHMLIB", library);
        QString raised;
        try {
            ShowHelp(window.get(), QStringLiteral("70300505"));
        } catch (const AppError& e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        // On failure, no viewer is left under the window.
        QVERIFY(!viewerOf(window.get()));
    }
    // A failure is not remembered: with the real library help opens.
    ShowHelp(window.get(), QStringLiteral("70300505"));
    QVERIFY(viewerOf(window.get()));
    QVERIFY(viewerOf(window.get())->browser()->toPlainText().contains(kReceivableText));
}

void TestHelp::parseSitemap_data() {
    QTest::addColumn<QString>("html");
    // Each entry is flattened to depth, name, its page paths joined by commas, and the see-also
    // target.
    QTest::addColumn<QStringList>("entries");  // "depth|name|local,local|see also"

    // Depth is the UL nesting level, so A1 inside the inner list has depth 1.
    QTest::newRow("nested lists")
        << R"(<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="A"><param name="Local" value="a.htm"></OBJECT>
              <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="A1"><param name="Local" value="a.htm#x"></OBJECT></UL>
              <LI><OBJECT type="text/sitemap"><param name="Name" value="B"><param name="Local" value="b.htm"></OBJECT></UL>)"
        << QStringList{"0|A|a.htm|", "1|A1|a.htm#x|", "0|B|b.htm|"};
    // Tag names, attribute names and param names are matched in any letter case; values may be in
    // single quotes or without quotes, with spaces around the equals sign.
    QTest::newRow("lower case, single quotes, unquoted, spaces")
        << R"(<ul><li><object TYPE='text/sitemap'><PARAM NAME = 'name' VALUE = '应收单'><param name=local value=html/ysd.htm></object></ul>)"
        << QStringList{"0|应收单|html/ysd.htm|"};
    // Named, decimal and hex character references are decoded; &#25910; and &#x6b3e; give 收款.
    QTest::newRow("entities and quotes inside values")
        << R"(<UL><OBJECT type="text/sitemap"><param name="Name" value="R &amp; D &#25910;&#x6b3e; it's"><param name="Local" value="r&amp;d.htm"></OBJECT></UL>)"
        << QStringList{"0|R & D 收款 it's|r&d.htm|"};
    // The first Name becomes the keyword, and the later Name params only title the pages, so all
    // pages collect under K.
    QTest::newRow("several pages under one keyword")
        << R"(<UL><OBJECT type="text/sitemap"><param name="Name" value="K"><param name="Name" value="T1"><param name="Local" value="1.htm">
              <param name="Name" value="T2"><param name="Local" value="2.htm"></OBJECT></UL>)"
        << QStringList{"0|K|1.htm,2.htm|"};
    QTest::newRow("see also")
        << R"(<UL><OBJECT type="text/sitemap"><param name="Name" value="付款"><param name="See Also" value="付款单"></OBJECT></UL>)"
        << QStringList{"0|付款||付款单"};
    // Commented-out objects, objects of another type and objects without a Name produce no entry.
    QTest::newRow("properties, comments and nameless entries are skipped")
        << R"(<!-- <OBJECT type="text/sitemap"><param name="Name" value="hidden"></OBJECT> -->
              <OBJECT type="text/site properties"><param name="Name" value="props"></OBJECT>
              <UL><OBJECT type="text/sitemap"><param name="Local" value="x.htm"></OBJECT>
              <OBJECT type="text/sitemap"><param name="Name" value="shown"></OBJECT></UL>)"
        << QStringList{"0|shown||"};
    // An object cut off at the end of the text yields no entry.
    QTest::newRow("unclosed tag at the end") << R"(<UL><OBJECT type="text/sitemap"><param name="Name" value="x")"
                                             << QStringList{};
}

void TestHelp::parseSitemap() {
    QFETCH(QString, html);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const SitemapEntry& e : client::parseSitemap(html))
        got << QStringLiteral("%1|%2|%3|%4").arg(e.depth).arg(e.name, e.locals.join(QLatin1Char(',')), e.seeAlso);
    QCOMPARE(got, entries);
}

void TestHelp::decodeHelpText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString zh = QStringLiteral("收款单");
    QTest::newRow("utf-8, no charset") << zh.toUtf8() << zh;
    // GBK bytes with no declared charset are decoded with the file's code page.
    QTest::newRow("gbk, no charset: the file's code page") << gbk(zh) << zh;
    QTest::newRow("gbk labelled gb2312") << gbk(QStringLiteral("<meta charset=\"gb2312\">") + zh)
                                         << QStringLiteral("<meta charset=\"gb2312\">") + zh;
    // The UTF-8 byte-order mark is removed from the text.
    QTest::newRow("utf-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + zh.toUtf8() << zh;
    // C3 A9 is valid UTF-8 for é, but the declared iso-8859-1 is used, so each byte becomes its
    // own character: Ã©.
    QTest::newRow("charset wins over utf-8 validity")
        << QByteArray("<meta content=\"text/html; charset=iso-8859-1\">\xC3\xA9")
        << QStringLiteral("<meta content=\"text/html; charset=iso-8859-1\">Ã©");
}

void TestHelp::decodeHelpText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(client::decodeHelpText(bytes), text);
}

// QTEST_MAIN creates the application the widgets need; the moc include builds the Q_OBJECT class
// declared in this file.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
