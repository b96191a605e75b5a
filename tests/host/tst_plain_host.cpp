// A host without Qt (plain_host) runs every export against a live server (after one call to a
// server that cannot be reached), with the library loaded once and with the library loaded and
// unloaded around each call, and must end normally: exit status 0, no crash in the exit handlers,
// every reference count back to 1. With a display
// (ARAP_PLAINHOST_DISPLAY=required, set when CTest runs this under xvfb-run) each voucher window
// must also be transient for the host's own X window.

#include "support/TestServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QRegularExpression>

using namespace arap::testing;

class TestPlainHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyExportThenANormalExit_data();
    void everyExportThenANormalExit();

private:
    std::unique_ptr<TestServer> srv;
    bool withDisplay = false;
};

void TestPlainHost::initTestCase() {
    withDisplay = qEnvironmentVariable("ARAP_PLAINHOST_DISPLAY") == QLatin1String("required");
    if (withDisplay) {
#if !defined(ARAP_PLAINHOST_X11)
        QSKIP("plain_host was built without X11 (libx11-dev missing): the window owner cannot be checked");
#endif
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "no DISPLAY: run under xvfb-run");
    }
    srv = std::make_unique<TestServer>();
}

void TestPlainHost::everyExportThenANormalExit_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("library loaded once, unloaded by the exit") << "once";
    QTest::newRow("library loaded and unloaded around each call") << "reload";
}

void TestPlainHost::everyExportThenANormalExit() {
    QFETCH(QString, mode);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (withDisplay) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
    }
    // A port nobody listens on, for the first call.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    QProcess host;
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(ARAP_BIN_DIR "/plain_host"),
               {QStringLiteral(ARAP_BIN_DIR "/libarap.so"), srv->address(), mode, dead});
    QVERIFY2(host.waitForStarted(), qPrintable(host.errorString()));
    QVERIFY2(host.waitForFinished(240000), "plain_host did not end");
    const QString out = QString::fromUtf8(host.readAll());
    QVERIFY2(host.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed:\n") + out));
    QVERIFY2(host.exitCode() == 0, qPrintable(out));

    // The call to the unreachable server raised, showed nothing and released every text.
    QVERIFY2(out.contains(QLatin1String("openysd unreachable raised=1 shown=0 refs-back-to-1=1")), qPrintable(out));

    // One line per export: shown once, texts held during the call and released after it.
    for (const char* name : {"openysd", "openskd", "openyfd", "openfkd", "opencon", "openlqd"}) {
        const QRegularExpression line(QStringLiteral("^%1 shown=1 held=1 refs-back-to-1=1(.*)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1 missing or wrong:\n%2").arg(QLatin1String(name), out)));
        if (withDisplay) {
            const QRegularExpression owner(QStringLiteral(" transient-for=(0x[0-9a-f]+) host=(0x[0-9a-f]+)"));
            const QRegularExpressionMatch o = owner.match(m.captured(1));
            QVERIFY2(o.hasMatch(), qPrintable(out));
            QCOMPARE(o.captured(1), o.captured(2));
        }
    }
    QVERIFY2(!out.contains(QLatin1String("message ")), qPrintable(out));  // no window complained on show
    QVERIFY(out.contains(QLatin1String("\ndone\n")));
}

QTEST_GUILESS_MAIN(TestPlainHost)
#include "tst_plain_host.moc"
