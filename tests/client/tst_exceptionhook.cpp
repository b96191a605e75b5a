// The application's exception handling: the standard box before the hook, "提示" boxes for
// EMsgError after it, other exceptions to the handler found first or dropped.

#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/data/Errors.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QtTest>

using namespace arap::client;
using arap::testing::ScriptedUi;

class TestExceptionHook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TSCM_SysParams::ResetExceptionHook(); }
    void beforeTheHookEveryExceptionShowsInTheStandardBox();
    void afterTheHookMessagesShowAsNotices();
    void otherExceptionsGoToTheFirstHandlerOrAreDropped();
    void busyMarks();
};

void TestExceptionHook::beforeTheHookEveryExceptionShowsInTheStandardBox() {
    ScriptedUi ui;
    guarded([] { throw AppError(QStringLiteral("连接失败")); });
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].text, QStringLiteral("连接失败"));
    QCOMPARE(ui.boxes[0].icon, MsgIcon::Error);
    QVERIFY(!TSCM_SysParams::HookInstalled());
}

void TestExceptionHook::afterTheHookMessagesShowAsNotices() {
    ScriptedUi ui;
    guarded([] { RaiseMsgError(QStringLiteral("该单据已审核！")); });
    QVERIFY(TSCM_SysParams::HookInstalled());
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("提示"));
    QCOMPARE(ui.boxes[0].text, QStringLiteral("该单据已审核！"));
    QCOMPARE(ui.boxes[0].icon, MsgIcon::Error);
    QCOMPARE(ui.boxes[0].buttons, int(MbOk));
    // A plain error with no handler before the hook: dropped without a message.
    guarded([] { throw AppError(QStringLiteral("x")); });
    QCOMPARE(ui.boxes.size(), 1);
}

void TestExceptionHook::otherExceptionsGoToTheFirstHandlerOrAreDropped() {
    ScriptedUi ui;
    QStringList seen;
    setApplicationExceptionHandler([&](const std::exception& e) { seen << QString::fromUtf8(e.what()); });
    TSCM_SysParams::InstallExceptionHook();
    TSCM_SysParams::InstallExceptionHook();  // re-asserting does not capture the hook itself
    guarded([] { throw std::runtime_error("disk full"); });
    QCOMPARE(seen, QStringList{QStringLiteral("disk full")});
    guarded([] { RaiseMsgError(QStringLiteral("提示文字")); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("提示"));
}

void TestExceptionHook::busyMarks() {
    TSCM_SysParams::SetBusyMark(QStringLiteral("frm_consign_CP"));
    TSCM_SysParams::SetBusyMark(QStringLiteral("frm_consign_CP"));
    QVERIFY(TSCM_SysParams::HasBusyMark(QStringLiteral("frm_consign_CP")));
    TSCM_SysParams::ClearBusyMark(QStringLiteral("frm_consign_CP"));
    QVERIFY(!TSCM_SysParams::HasBusyMark(QStringLiteral("frm_consign_CP")));  // set twice is one mark
    TSCM_SysParams::ClearBusyMark(QStringLiteral("never_set"));                // clearing an unset mark is harmless
    {
        BusyMark outer(QStringLiteral("w_CP"));
        QVERIFY(!outer.alreadyBusy());
        BusyMark inner(QStringLiteral("w_CP"));
        QVERIFY(inner.alreadyBusy());  // the handler's own change does not start it again
    }
    QVERIFY(!TSCM_SysParams::HasBusyMark(QStringLiteral("w_CP")));
    try {
        BusyMark m(QStringLiteral("f_CP"));
        throw AppError(QStringLiteral("失败"));
    } catch (const AppError&) {
    }
    QVERIFY(!TSCM_SysParams::HasBusyMark(QStringLiteral("f_CP")));  // cleared also when the handler fails
}

QTEST_MAIN(TestExceptionHook)
#include "tst_exceptionhook.moc"
