// Calling an entry point the way arap-host does: the 23 parameters, the host strings' reference
// counts, exceptions escaping the export, and the host window's menu driving it.

#include "core/HostString.h"
#include "host/HostCall.h"
#include "host/HostWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <stdexcept>

using namespace arap::host;

namespace {

// What a fake export saw during the call.
struct Received {
    // Counts how often fakeExport ran; the tests expect 1 for a single call, 2 after a failed and
    // a good call, and kFunctionCount after every menu entry has been triggered.
    int calls = 0;
    // Every array is indexed by parameter number from 1 to kParamCount, with slot 0 unused, so a
    // slot matches the numbering the test rows use.
    std::array<std::int32_t, kParamCount + 1> ints{};
    std::array<const char*, kParamCount + 1> pointers{};
    std::array<QByteArray, kParamCount + 1> bytes{};
    // Read after fakeExport has taken its own reference on every text, so a text held by the host
    // and the library reads 2 here.
    std::array<std::int32_t, kParamCount + 1> refCounts{};  // while the library holds its reference
};
// A global, because fakeExport is called through a plain function pointer with no context; init()
// clears it before each test.
Received g_received;

// Behaves like the library: a reference on every text for the call, released on the way out,
// whether the call returns or raises.
enum class Behaviour { Return, Throw, ThrowOther, KeepUserName };
// Chooses how fakeExport ends; init() puts it back to Return, so only the tests that set it see a
// throw or a kept reference.
Behaviour g_behaviour = Behaviour::Return;

// Has the same 23-parameter signature as the real entry points, so callExport and HostWindow can
// call it in their place.
void fakeExport(std::int32_t p1, const char* p2, const char* p3, const char* p4, const char* p5, const char* p6,
                const char* p7, const char* p8, const char* p9, const char* p10, const char* p11, const char* p12,
                const char* p13, std::int32_t p14, std::int32_t p15, std::int32_t p16, std::int32_t p17,
                const char* p18, const char* p19, const char* p20, const char* p21, std::int32_t p22,
                const char* p23) {
    // Places each text pointer at its parameter number and nullptr at the integer positions 1, 14
    // to 17 and 22, so the loops from 1 to kParamCount can treat every slot the same way.
    const std::array<const char*, kParamCount + 1> texts{nullptr, nullptr, p2, p3, p4, p5, p6, p7, p8,
                                                        p9, p10, p11, p12, p13, nullptr, nullptr, nullptr,
                                                        nullptr, p18, p19, p20, p21, nullptr, p23};
    // Each reference lives in a unique_ptr, so it is released when the function returns and also
    // while a throw unwinds the stack; the exception test relies on this to find no unbalanced
    // texts.
    std::vector<std::unique_ptr<HostStringRef>> refs;
    for (int i = 1; i <= kParamCount; ++i)
        if (texts[i]) refs.push_back(std::make_unique<HostStringRef>(texts[i]));
    Received& r = g_received;
    ++r.calls;
    // Integers are stored at their parameter positions and 0 elsewhere, matching the texts layout.
    r.ints = {0, p1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, p14, p15, p16, p17, 0, 0, 0, 0, p22, 0};
    for (int i = 1; i <= kParamCount; ++i) {
        r.pointers[i] = texts[i];
        // The temporary HostStringRef used to read the bytes is destroyed at the end of this
        // statement, so it does not show in the count read on the next line.
        r.bytes[i] = texts[i] ? HostStringRef(texts[i]).bytes() : QByteArray();
        r.refCounts[i] = hostRefCount(texts[i]);
    }
    switch (g_behaviour) {
    case Behaviour::Return: break;
    // A std::exception whose message the host must pass on unchanged, as r.error and as the text
    // in the window's error sink.
    case Behaviour::Throw: throw std::runtime_error("连接被拒绝");
    // A thrown int, which is not a std::exception, so only the host's catch-all can handle it; the
    // test expects that path's generic error text.
    case Behaviour::ThrowOther: throw 42;
    // The extra reference outlives the call, so callExport must report parameter 7 as unbalanced
    // and must not free that text.
    case Behaviour::KeepUserName: new HostStringRef(p7); break;  // never released: a leaked reference
    }
}

// Settings with a distinct value in every parameter, so a parameter in the wrong place shows.
HostSettings distinctSettings() {
    // Starts from the defaults, so any field not set below keeps its default value.
    HostSettings s = HostSettings::defaults();
    s.serverHost = QStringLiteral("10.0.0.9:2110");
    s.corpKey = QStringLiteral("0002");
    s.accountId = QStringLiteral("03");
    s.userCode = QStringLiteral("lihong");
    s.userName = QStringLiteral("李红");
    s.machineName = QStringLiteral("前台");
    s.productKey = QStringLiteral("PK");
    s.syncTarget = QStringLiteral("总部");
    s.headCorpKey = QStringLiteral("0009");
    s.rightList = QStringLiteral("&A&B&");
    // The two tree colours come back as integer parameters 14 and 15, as integerParameters checks.
    s.treeColor = 0x00112233;
    s.treeFontColor = 0x00445566;
    // This flag appears as 1 in the low byte of parameter 16.
    s.localDeptEmp = true;
    s.productCode = QStringLiteral("PC");
    s.htmlHelpFile = QStringLiteral("help/帮助.chm");
    return s;
}

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in some rows only
// group the bytes.
QByteArray gbk(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

// Host-side calls of an entry point.
class HostCallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so no test sees the calls or the behaviour left by an
    // earlier one.
    void init() {
        g_received = Received{};
        g_behaviour = Behaviour::Return;
    }

    // One row for each text parameter that has a non-empty value in distinctSettings: its number
    // and the exact bytes the host must lay out.
    void textParameters_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("2 ServerHost") << 2 << QByteArray("10.0.0.9:2110");
        QTest::newRow("3 CorpKey") << 3 << QByteArray("0002");
        QTest::newRow("4 AccountId") << 4 << QByteArray("03");
        QTest::newRow("6 UserCode") << 6 << QByteArray("lihong");
        QTest::newRow("7 UserName") << 7 << gbk("c0eeba ec");
        QTest::newRow("8 MachineName") << 8 << gbk("c7b0 cca8");
        QTest::newRow("10 ProductKey") << 10 << QByteArray("PK");
        QTest::newRow("11 SyncTarget") << 11 << gbk("d7dc b2bf");
        QTest::newRow("12 HeadCorpKey") << 12 << QByteArray("0009");
        QTest::newRow("13 RightList") << 13 << QByteArray("&A&B&");
        QTest::newRow("18 ProductCode") << 18 << QByteArray("PC");
        QTest::newRow("21 FunctionId") << 21 << QByteArray("70300510");
        QTest::newRow("23 HtmlHelpFile") << 23 << (QByteArray("help/") + gbk("b0ef d6fa") + ".chm");
    }
    void textParameters() {
        QFETCH(int, param);
        QFETCH(QByteArray, expected);
        QVERIFY(isTextParam(param));
        // The third argument becomes integer parameter 1, as integerParameters shows with
        // 0x1234567.
        HostCallArgs args(distinctSettings(), functionIndex("openyfd"), 77);
        const char* p = args.text(param);
        QVERIFY(p);
        // Before any call the host holds the only reference.
        QCOMPARE(hostRefCount(p), 1);
        // The stored length counts only the bytes, without the terminating zero that the next
        // lines check at p[length].
        QCOMPARE(hostLength(p), expected.size());
        QCOMPARE(QByteArray(p, hostLength(p)), expected);
        QCOMPARE(p[hostLength(p)], '\0');
    }

    void demoOperatorNameInGbk() {
        HostCallArgs args(HostSettings::defaults(), 0, 1);
        QCOMPARE(QByteArray(args.text(7), hostLength(args.text(7))), gbk("d1ddcabe d3c3bba7"));  // 演示用户
    }

    void integerParameters() {
        HostSettings s = distinctSettings();
        // The value given as the third constructor argument comes back unchanged as parameter 1.
        HostCallArgs args(s, 0, 0x1234567);
        QCOMPARE(args.integer(1), 0x1234567);
        QCOMPARE(args.integer(14), 0x00112233);
        QCOMPARE(args.integer(15), 0x00445566);
        // Only the low byte of parameter 16 is compared; its other bytes are not checked here.
        QCOMPARE(args.integer(16) & 0xFF, 1);
        QCOMPARE(args.integer(17), 0);
        QCOMPARE(args.integer(22), 0);
        s.localDeptEmp = false;
        HostCallArgs off(s, 0, 1);
        QCOMPARE(off.integer(16) & 0xFF, 0);
    }

    void functionIdFollowsTheMenuEntry() {
        const HostSettings s = HostSettings::defaults();
        for (int i = 0; i < kFunctionCount; ++i) {
            HostCallArgs args(s, i, 1);
            // QByteArray(const char*) reads up to the terminating zero, so parameter 21 must equal
            // that entry's defaultFunctionId exactly, for each of the kFunctionCount entries.
            QCOMPARE(QByteArray(args.text(21)), QByteArray(hostFunctions()[i].defaultFunctionId));
        }
    }

    void emptyTexts_data() {
        QTest::addColumn<bool>("asNull");
        QTest::newRow("null pointer") << true;
        QTest::newRow("allocated") << false;
    }
    void emptyTexts() {
        QFETCH(bool, asNull);
        HostSettings s = HostSettings::defaults();
        // Clearing these two fields makes parameters 11 and 12 empty, alongside 5, 9, 19 and 20.
        s.syncTarget.clear();
        s.headCorpKey.clear();
        // The EmptyText mode decides whether an empty text is passed as a null pointer or as an
        // allocated block with length 0.
        HostCallArgs args(s, 0, 1, asNull ? EmptyText::Null : EmptyText::Allocated);
        for (int param : {5, 9, 11, 12, 19, 20}) {
            const char* p = args.text(param);
            if (asNull) {
                QVERIFY2(!p, qPrintable(paramName(param)));
            } else {
                QVERIFY2(p, qPrintable(paramName(param)));
                QCOMPARE(hostLength(p), 0);
                QCOMPARE(hostRefCount(p), 1);
                QCOMPARE(p[0], '\0');
            }
        }
        QVERIFY(args.text(3));  // a non-empty text is always passed
        // Right after construction every text still has only the host's reference, so none is
        // reported.
        QVERIFY(args.unbalancedTexts().isEmpty());
    }

    void callPassesEveryParameterInOrder() {
        // The opencon entry, so parameter 21 must carry that entry's function id, the one checked
        // in the list below.
        const CallResult r = callExport(&fakeExport, distinctSettings(), functionIndex("opencon"), 4242);
        QVERIFY(r.ok);
        QVERIFY(r.unbalanced.isEmpty());
        const Received& got = g_received;
        QCOMPARE(got.calls, 1);
        QCOMPARE(got.ints[1], 4242);
        QCOMPARE(got.ints[14], 0x00112233);
        QCOMPARE(got.ints[15], 0x00445566);
        QCOMPARE(got.ints[16] & 0xFF, 1);
        const QList<QPair<int, QByteArray>> texts{
            {2, "10.0.0.9:2110"}, {3, "0002"}, {4, "03"}, {6, "lihong"}, {7, gbk("c0eebaec")},
            {8, gbk("c7b0cca8")}, {10, "PK"}, {11, gbk("d7dcb2bf")}, {12, "0009"}, {13, "&A&B&"},
            {18, "PC"}, {21, "70300525"}, {23, "help/" + gbk("b0efd6fa") + ".chm"}};
        for (const auto& [param, bytes] : texts) {
            QCOMPARE(got.bytes[param], bytes);
            QCOMPARE(got.refCounts[param], 2);  // the host's reference and the library's
        }
        // These parameters are empty in distinctSettings and, in the default mode, are passed as
        // null pointers.
        for (int param : {5, 9, 19, 20}) QVERIFY(!got.pointers[param]);
    }

    void referenceKeptByTheLibraryIsReportedAndNotFreed() {
        g_behaviour = Behaviour::KeepUserName;
        // The test expects a warning naming the parameter, and fails if that warning is not
        // emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("parameter 7 \\(UserName\\)"));
        const CallResult r = callExport(&fakeExport, distinctSettings(), 0, 1);
        QVERIFY(r.ok);
        QCOMPARE(r.unbalanced, QList<int>{7});
        // The host dropped only its own reference: the text is still alive for its last holder.
        const char* kept = g_received.pointers[7];
        // The count of 1 is the library's kept reference; the host released only its own.
        QCOMPARE(hostRefCount(kept), 1);
        QCOMPARE(QByteArray(kept, hostLength(kept)), gbk("c0eebaec"));
        // The test drops the kept reference itself, so the block is freed before the test ends.
        freeHostString(const_cast<char*>(kept));
    }

    void exceptionEscapingTheExport_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("error");
        QTest::newRow("std::exception") << int(Behaviour::Throw) << QStringLiteral("连接被拒绝");
        QTest::newRow("anything else") << int(Behaviour::ThrowOther) << QStringLiteral("未知错误");
    }
    void exceptionEscapingTheExport() {
        QFETCH(int, behaviour);
        QFETCH(QString, error);
        g_behaviour = Behaviour(behaviour);
        const CallResult r = callExport(&fakeExport, distinctSettings(), 0, 1);
        QVERIFY(!r.ok);
        QCOMPARE(r.error, error);
        QVERIFY(r.unbalanced.isEmpty());  // the library's references were released while unwinding
        // Recorded before the throw, so it shows the library did hold a reference during the call.
        QCOMPARE(g_received.refCounts[3], 2);
    }

    // The window: menu, tool bar, which export each entry calls and with what.
    void menuAndToolBar() {
        QTemporaryDir dir;
        // The fields given are the settings file, the library path and a server for this run; an
        // empty library path falls back to the default library, and an empty server means the
        // saved one is used.
        HostWindow w({dir.filePath("host.ini"), {}, {}});
        QCOMPARE(w.windowTitle(), QStringLiteral("arap 主程序"));
        auto* menu = w.menuBar()->findChild<QMenu*>("mnuBusiness");
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("业务"));
        QStringList items;
        for (QAction* a : menu->actions()) items << a->text();
        QCOMPARE(items, QStringList({"应收单", "收款单", "应付单", "付款单", "寄存单", "领取单"}));
        QStringList tools;
        for (QAction* a : w.findChild<QToolBar*>("tbMain")->actions())
            if (!a->isSeparator()) tools << a->text();
        QCOMPARE(tools, items + QStringList({"登录设置...", "退出"}));
    }

    void eachEntryCallsItsExport() {
        QTemporaryDir dir;
        HostWindow w({dir.filePath("host.ini"), {}, QStringLiteral("127.0.0.1:2110")});
        QStringList asked;
        // The resolver takes the place of the library lookup: it records each export name it is
        // asked for and hands back fakeExport.
        w.setResolver([&](const char* name, QString*) {
            asked << QLatin1String(name);
            return &fakeExport;
        });
        QStringList errors;
        w.setErrorSink([&](const QString& t) { errors << t; });
        for (int i = 0; i < kFunctionCount; ++i) {
            w.functionAction(i)->trigger();
            // Checked after each trigger, so every action must pass its own function index rather
            // than a shared one.
            QCOMPARE(g_received.bytes[21], QByteArray(hostFunctions()[i].defaultFunctionId));
        }
        QCOMPARE(asked, QStringList({"openysd", "openskd", "openyfd", "openfkd", "opencon", "openlqd"}));
        QCOMPARE(g_received.calls, kFunctionCount);
        // Parameter 1 carries the window's native id, cast to 32 bits.
        QCOMPARE(g_received.ints[1], std::int32_t(w.winId()));
        QCOMPARE(g_received.bytes[2], QByteArray("127.0.0.1:2110"));  // this run's server
        QCOMPARE(g_received.bytes[3], QByteArray("0001"));
        QVERIFY(errors.isEmpty());
    }

    void serverFailureIsShownAndTheHostStaysUsable() {
        QTemporaryDir dir;
        HostWindow w({dir.filePath("host.ini"), {}, {}});
        w.setResolver([](const char*, QString*) { return &fakeExport; });
        QStringList errors;
        w.setErrorSink([&](const QString& t) { errors << t; });
        g_behaviour = Behaviour::Throw;
        w.functionAction(0)->trigger();
        // The message shown is the export's own message after a fixed prefix.
        QCOMPARE(errors, QStringList{QStringLiteral("无法连接应用服务器：连接被拒绝")});
        // A failed call must not leave any action disabled.
        for (int i = 0; i < kFunctionCount; ++i) QVERIFY(w.functionAction(i)->isEnabled());
        g_behaviour = Behaviour::Return;
        w.functionAction(1)->trigger();
        QCOMPARE(g_received.calls, 2);
        // The second call succeeded and added no error.
        QCOMPARE(errors.size(), 1);
    }

    void missingLibraryOrExport() {
        QTemporaryDir dir;
        // The library path names a file that does not exist, so the first trigger must report a
        // load failure.
        HostWindow w({dir.filePath("host.ini"), dir.filePath("no-such-lib.so"), {}});
        QCOMPARE(w.libraryPath(), dir.filePath("no-such-lib.so"));
        QStringList errors;
        w.setErrorSink([&](const QString& t) { errors << t; });
        w.functionAction(0)->trigger();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("无法加载应用程序库")), qPrintable(errors[0]));

        // A resolver that finds nothing fills in the error text, and the window must show that
        // text unchanged.
        w.setResolver([](const char* name, QString* error) -> ArapEntryPoint {
            *error = QStringLiteral("没有 ") + QLatin1String(name);
            return nullptr;
        });
        w.functionAction(4)->trigger();
        QCOMPARE(errors.value(1), QStringLiteral("没有 opencon"));
        // Neither failure reached the export.
        QCOMPARE(g_received.calls, 0);
    }

    void libraryBesideTheExecutableByDefault() {
        QTemporaryDir dir;
        HostWindow w({dir.filePath("host.ini"), {}, {}});
        // With no library path given, the window looks for libarap.so beside the test executable.
        QCOMPARE(QFileInfo(w.libraryPath()).absolutePath(), QCoreApplication::applicationDirPath());
        QCOMPARE(QFileInfo(w.libraryPath()).fileName(), QStringLiteral("libarap.so"));
    }

    void settingsWithAServerForThisRun() {
        QTemporaryDir dir;
        const QString path = dir.filePath("host.ini");
        HostWindow w({path, {}, QStringLiteral("127.0.0.1:2110")});
        // The run's server takes priority over the address saved in the file.
        QCOMPARE(w.effectiveSettings().serverHost, QStringLiteral("127.0.0.1:2110"));

        // Saving the form with the run's server untouched keeps the saved address.
        HostSettings edited = w.effectiveSettings();
        edited.userCode = QStringLiteral("lihong");
        w.applySettings(edited);
        HostSettings saved = HostSettings::load(*openSettingsFile(path));
        // Leaving the run's server untouched writes the file's own address back, not the run's
        // one.
        QCOMPARE(saved.serverHost, QStringLiteral("127.0.0.1:211"));
        QCOMPARE(saved.userCode, QStringLiteral("lihong"));
        QCOMPARE(w.effectiveSettings().serverHost, QStringLiteral("127.0.0.1:2110"));

        // A server typed into the form is saved and used from then on.
        edited.serverHost = QStringLiteral("10.0.0.1:211");
        w.applySettings(edited);
        saved = HostSettings::load(*openSettingsFile(path));
        QCOMPARE(saved.serverHost, QStringLiteral("10.0.0.1:211"));
        QCOMPARE(w.effectiveSettings().serverHost, QStringLiteral("10.0.0.1:211"));

        // A new window reads what was saved.
        HostWindow again({path, {}, {}});
        // Compares every field at once, so any field that was not saved or not read back fails the
        // test.
        QVERIFY(again.effectiveSettings() == saved);
    }
};

// QTEST_MAIN gives the tests a full application object, which the HostWindow widgets need.
QTEST_MAIN(HostCallTest)
#include "tst_host_call.moc"
