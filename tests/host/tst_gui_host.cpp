// A Qt host whose application object cannot show widgets (a QCoreApplication, as a console or
// Qt Quick host has): the call raises a clear error instead of aborting the host, releases the
// host's texts, and the host goes on.

#include "client/entry/Exports.h"
#include "core/HostString.h"
#include "support/TestServer.h"

#include <QLibrary>

using namespace arap;
using namespace arap::testing;

class TestGuiHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCallWithoutQApplicationRaisesAndTheHostGoesOn();
};

void TestGuiHost::aCallWithoutQApplicationRaisesAndTheHostGoesOn() {
    TestServer srv;
    QLibrary lib(QStringLiteral(ARAP_BIN_DIR "/libarap.so"));
    QVERIFY2(lib.load(), qPrintable(lib.errorString()));
    auto fn = reinterpret_cast<ArapEntryPoint>(lib.resolve("openysd"));
    QVERIFY(fn);
    char* server = host::newHostString(srv.address());
    char* corp = host::newHostString(QStringLiteral("0001"));
    QString error;
    try {
        fn(0, server, corp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
           0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(QLatin1String("QApplication")), qPrintable(error));
    QCOMPARE(host::hostRefCount(server), 1);
    QCOMPARE(host::hostRefCount(corp), 1);
    QCOMPARE(srv.sessionCount(), 0);  // nothing was connected
    host::freeHostString(server);
    host::freeHostString(corp);
    QVERIFY(QCoreApplication::instance());  // the host's application is untouched
}

QTEST_GUILESS_MAIN(TestGuiHost)
#include "tst_gui_host.moc"
