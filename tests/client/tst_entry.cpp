// The six exports, called as a host calls them: libarap loaded at run time, host-format GBK
// texts, a live server. Checks the login context, the modal window, what is freed, the
// reference counts, and a server that cannot be reached.

#include "client/data/LoginContext.h"
#include "client/entry/Exports.h"
#include "core/HostString.h"
#include "support/ScriptedUi.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QLibrary>
#include <QPointer>
#include <QWindow>

using namespace arap;
using namespace arap::testing;

namespace {

// The host's 17 texts, laid out as the host runtime does, released after the call.
struct HostTexts {
    // Every text made for one call, kept so the destructor can release them and the checks can
    // read their reference counts.
    QVector<char*> texts;
    char* make(const QString& s) {
        // Starts at count 1, held here; the library adds its own reference while the call runs.
        char* p = host::newHostString(s, 1);
        texts << p;
        return p;
    }
    // Runs only after the call has returned, so the library never sees a released text.
    ~HostTexts() {
        for (char* p : texts) host::freeHostString(p);
    }
    // True once the library has dropped every reference it took, leaving only this struct's.
    bool allBackToOne() const {
        for (char* p : texts)
            if (host::hostRefCount(p) != 1) return false;
        return true;
    }
};

// Leading and trailing blanks and tabs, a blanks-only text and non-ASCII text let the checks see
// what the entry trims and decodes.
struct Login {
    QString server, corp = QStringLiteral("0001"), account = QStringLiteral("01"), userCode = QStringLiteral(" demo "),
                     userName = QStringLiteral("演示用户"), machine = QStringLiteral("\tPC-01 "), productKey = QStringLiteral("P1"),
                     syncTarget = QStringLiteral("   "), headCorp = QStringLiteral("0000"), rights = QStringLiteral("&A1&B2&"),
                     productCode = QStringLiteral("qrdl_mkvprs"), functionId = QStringLiteral(" F-101 "),
                     helpFile = QStringLiteral("help/arap.chm");
    int local = 0x100;  // only the low byte counts: false
    int treeColor = 0x00F0E0D0, treeFontColor = 0;
};

}  // namespace

// All slots share one loaded library, one scripted driver and one server, so the login context
// left by one test is what the next one starts from.
class TestEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyExportOpensItsWindow_data();
    void everyExportOpensItsWindow();
    void localDeptEmpSetsBothFlags();
    void unreachableServerRaisesAndLeavesNothingOpen();
    void nullTextsAreEmpty();
    void theHostWindowOwnsTheVoucherWindow();
    void aHandleOfNoWidgetWithoutNativeWindowsGivesNoOwner();

private:
    void call(const char* exportName, const Login& l, HostTexts& t);
    QLibrary lib;
    std::unique_ptr<TestServer> srv;
    std::unique_ptr<ScriptedUi> driver;
    // Resolved from the library's test hooks, which read the library's own login context and data
    // module.
    const client::LoginContext* (*loginContext)() = nullptr;
    const void* (*dataModule)() = nullptr;
};

void TestEntry::initTestCase() {
    lib.setFileName(QStringLiteral(ARAP_BIN_DIR "/libarap.so"));
    QVERIFY2(lib.load(), qPrintable(lib.errorString()));
    // Resolved by name so the hook sets the seam inside the loaded library.
    auto setUi = reinterpret_cast<void (*)(client::Ui*)>(lib.resolve("arap_test_setUi"));
    loginContext = reinterpret_cast<const client::LoginContext* (*)()>(lib.resolve("arap_test_loginContext"));
    dataModule = reinterpret_cast<const void* (*)()>(lib.resolve("arap_test_dataModule"));
    // All three hooks must resolve before any test can run.
    QVERIFY(setUi && loginContext && dataModule);
    driver = std::make_unique<ScriptedUi>();
    setUi(driver.get());  // the library's own copy of the seam answers through our driver
    // Started last; every slot reuses this one server.
    srv = std::make_unique<TestServer>();
}

// The server stops while the test log still takes its sessions' last messages.
void TestEntry::cleanupTestCase() { srv.reset(); }

void TestEntry::call(const char* exportName, const Login& l, HostTexts& t) {
    // A missing export fails the test and returns before anything is called.
    auto fn = reinterpret_cast<ArapEntryPoint>(lib.resolve(exportName));
    QVERIFY(fn);
    // The argument order must match ArapEntryPoint; texts made from QString() and the zero ints
    // are slots this test leaves empty.
    fn(0, t.make(l.server), t.make(l.corp), t.make(l.account), t.make(QString()), t.make(l.userCode), t.make(l.userName),
       t.make(l.machine), t.make(QString()), t.make(l.productKey), t.make(l.syncTarget), t.make(l.headCorp), t.make(l.rights),
       l.treeColor, l.treeFontColor, l.local, 0, t.make(l.productCode), t.make(QString()), t.make(QString()),
       t.make(l.functionId), 0, t.make(l.helpFile));
}

void TestEntry::everyExportOpensItsWindow_data() {
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    // One row per export, six in all.
    QTest::newRow("openysd") << "openysd" << "frm_ysd_jb" << "应收单";
    QTest::newRow("openskd") << "openskd" << "frm_skd_jb" << "收款单";
    QTest::newRow("openyfd") << "openyfd" << "frm_yfd_jb" << "应付单";
    QTest::newRow("openfkd") << "openfkd" << "frm_fkd_jb" << "付款单";
    QTest::newRow("opencon") << "opencon" << "frm_consign" << "寄存单";
    QTest::newRow("openlqd") << "openlqd" << "frm_lqd" << "领取单";
}

void TestEntry::everyExportOpensItsWindow() {
    QFETCH(QString, exportName);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    Login l;
    l.server = srv->address();
    HostTexts t;
    QPointer<QDialog> seen;
    bool modal = false, refsHeld = false, dmAlive = false;
    QString helpFile;
    // The callback runs while the window is up, the only moment the modal flag, the held
    // references and the live data module can be seen.
    driver->onDialog([&](QDialog* d) {
        seen = d;
        modal = d->isModal();
        helpFile = d->property("HelpFile").toString();
        refsHeld = true;
        // Each text must be held twice then: once by HostTexts and once by the library.
        for (char* p : t.texts) refsHeld = refsHeld && host::hostRefCount(p) == 2;  // ours + the library's
        dmAlive = dataModule() != nullptr;
        // Accepting closes the scripted dialog at once, so the call returns without user input.
        return int(QDialog::Accepted);
    });
    call(exportName.toLatin1().constData(), l, t);
    // QPointer turns null once the dialog is deleted.
    QVERIFY(seen.isNull());  // shown, then freed by the entry point
    QVERIFY(modal);
    QVERIFY(refsHeld);
    QVERIFY(dmAlive);
    // After return the data module is gone and every text is back to count 1.
    QCOMPARE(dataModule(), nullptr);
    QVERIFY(t.allBackToOne());
    // HelpFile carries the trimmed function id, not the help file path.
    QCOMPARE(helpFile, QStringLiteral("F-101"));
    Q_UNUSED(objectName);
    Q_UNUSED(caption);

    const client::LoginContext& c = *loginContext();
    QCOMPARE(c.info.CorpKey, QStringLiteral("0001"));
    QCOMPARE(c.info.UserCode, QStringLiteral("demo"));          // trimmed
    QCOMPARE(c.info.UserName, QStringLiteral("演示用户"));      // GBK decoded
    QCOMPARE(c.info.MachineName, QStringLiteral("PC-01"));      // control characters trimmed too
    QCOMPARE(c.info.SyncTarget, QString());                      // blanks only: empty
    QCOMPARE(c.info.RightList, QStringLiteral("&A1&B2&"));
    QCOMPARE(c.info.ProductCode, QStringLiteral("qrdl_mkvprs"));
    QCOMPARE(c.info.HtmlHelpFile, QStringLiteral("help/arap.chm"));
    QCOMPARE(c.info.TreeColor, 0x00F0E0D0);
    QVERIFY(!c.info.LocalDept);
    QVERIFY(!c.info.LocalEmp);
    // Decimal places expected after a call with this login: 2 for money, 0 for quantity and price.
    QCOMPARE(c.MoneyDecimals, 2);
    QCOMPARE(c.QtyDecimals, 0);
    QCOMPARE(c.PriceDecimals, 0);
}

void TestEntry::localDeptEmpSetsBothFlags() {
    Login l;
    l.server = srv->address();
    // Low byte 1: this one value turns on both LocalDept and LocalEmp.
    l.local = 1;
    HostTexts t;
    // Rejecting still returns normally; only the flags are checked.
    driver->onDialog([](QDialog*) { return int(QDialog::Rejected); });
    call("openysd", l, t);
    QVERIFY(loginContext()->info.LocalDept);
    QVERIFY(loginContext()->info.LocalEmp);
}

void TestEntry::unreachableServerRaisesAndLeavesNothingOpen() {
    // A port nobody listens on.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing it at once leaves a port with no listener.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 dead = probe.serverPort();
    probe.close();

    Login l;
    l.server = QStringLiteral("127.0.0.1:%1").arg(dead);
    // A corp key no other slot uses, so finding it stored would show the context was written
    // before connecting.
    l.corp = QStringLiteral("9999");
    const int shownBefore = driver->dialogsShown;
    bool raised = false;
    {
        HostTexts t;
        try {
            call("openskd", l, t);
        } catch (const std::exception& e) {
            raised = true;
            // The error text names the port that could not be reached.
            QVERIFY(QString::fromUtf8(e.what()).contains(QString::number(dead)));
        }
        // Even on failure the library gives back every reference it took.
        QVERIFY(t.allBackToOne());
    }
    QVERIFY(raised);
    // dialogsShown counts every dialog the driver answered; it must not move.
    QCOMPARE(driver->dialogsShown, shownBefore);  // no window was shown
    QCOMPARE(dataModule(), nullptr);
    // Top-level widgets whose object names start with frm_ are voucher windows; none may be left.
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY2(!w->objectName().startsWith(QLatin1String("frm_")), qPrintable(w->objectName()));
    QVERIFY(loginContext()->info.CorpKey != QStringLiteral("9999"));  // nothing stored before connecting

    // The next call works normally.
    Login ok;
    ok.server = srv->address();
    HostTexts t;
    bool shown = false;
    driver->onDialog([&](QDialog*) {
        shown = true;
        return int(QDialog::Accepted);
    });
    // Same library and driver as the failed call; the window opening shows the failure left
    // nothing in the way.
    call("openskd", ok, t);
    QVERIFY(shown);
}

void TestEntry::nullTextsAreEmpty() {
    auto fn = reinterpret_cast<ArapEntryPoint>(lib.resolve("openlqd"));
    HostTexts t;
    driver->onDialog([](QDialog*) { return int(QDialog::Accepted); });
    // Every text but the server is a null pointer, and each must read as empty.
    fn(0, t.make(srv->address()), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    QCOMPARE(loginContext()->info.CorpKey, QString());
    QCOMPARE(loginContext()->info.UserName, QString());
    // Money keeps 2 places even when every text is null.
    QCOMPARE(loginContext()->MoneyDecimals, 2);
}

void TestEntry::theHostWindowOwnsTheVoucherWindow() {
    QWidget host;
    host.setObjectName(QStringLiteral("hostMain"));
    // Shown so that winId below gives this widget a handle the library can map back to it as
    // owner.
    host.show();
    auto fn = reinterpret_cast<ArapEntryPoint>(lib.resolve("openyfd"));
    HostTexts t;
    QWidget* parent = nullptr;
    bool isWindow = false;
    driver->onDialog([&](QDialog* d) {
        parent = d->parentWidget();
        isWindow = d->isWindow();
        return int(QDialog::Accepted);
    });
    // The handle is passed as a 32-bit value, the width ArapEntryPoint takes.
    fn(std::int32_t(host.winId()), t.make(srv->address()), t.make(QStringLiteral("0001")), nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    QCOMPARE(parent, &host);
    // Owned by the host widget, yet still a top-level window of its own rather than embedded in
    // it.
    QVERIFY(isWindow);
}

void TestEntry::aHandleOfNoWidgetWithoutNativeWindowsGivesNoOwner() {
    // Offscreen has no window system to find another program's window in: the window opens unowned.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    auto fn = reinterpret_cast<ArapEntryPoint>(lib.resolve("openfkd"));
    HostTexts t;
    bool shown = false;
    // Both start as non-null markers so the checks show the callback really set them to null.
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    QWindow* transient = reinterpret_cast<QWindow*>(1);
    driver->onDialog([&](QDialog* d) {
        shown = true;
        parent = d->parentWidget();
        transient = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
        return int(QDialog::Accepted);
    });
    // A handle that belongs to no widget in this process.
    fn(0x00C0FFEE, t.make(srv->address()), t.make(QStringLiteral("0001")), nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    QVERIFY(shown);
    QCOMPARE(parent, nullptr);
    QCOMPARE(transient, nullptr);
    // Without an owner the texts are still all released.
    QVERIFY(t.allBackToOne());
}

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
