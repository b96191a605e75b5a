// The tool-bar commands of the four ledger windows, in every state a window can be in: each
// command's action is enabled and shown exactly when its button is, the buttons are the ones the
// state allows, and a command's key runs it only when it is enabled and its button shown (help and
// exit of the receipt and payment windows also while their buttons are hidden), typed in a text box
// or anywhere in the window. The aging and statement windows' buttons show their commands, and F1
// and Esc run help and exit there whatever has the focus.

#include "client/aging/AgingForm.h"
#include "client/aging/StatementForm.h"
#include "client/common/WindowFlags.h"
#include "client/data/LoginContext.h"
#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "core/ClientDataSet.h"
#include "support/LedgerWindowFixture.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

using namespace arap;
using namespace arap::client;
using namespace arap::testing;

namespace {

enum class Kind { Receivable, Receipt, Payable, Payment };

struct WindowCase {
    const char* name;
    Kind kind;
    const char* table;       // the window's vouchers
    const char* keyColumn;   // their key
    const char* typeColumn;  // their voucher type
    const char* typeCode;
    bool helpAndExitAlways;  // F1 and Esc run while their buttons are hidden
};
const WindowCase kWindows[] = {
    {"receivable", Kind::Receivable, "pr_ar_ar", "pk_ar_ar", "recptypecode", "R3", false},
    {"receipt", Kind::Receipt, "pr_ar_gathering", "pk_gathering", "vccptypecode", "R5", true},
    {"payable", Kind::Payable, "pr_ap_ap", "pk_ar_ar", "recptypecode", "R4", false},
    {"payment", Kind::Payment, "pr_ap_gathering", "pk_gathering", "vccptypecode", "R6", true},
};

// The window's state before the commands are looked at.
enum class State { EmptyList, EnteredRow, AuditedRow, Adding, Changing, EnteredRowWithoutRights };
struct StateCase {
    const char* name;
    State state;
    // Letters of the enabled commands: N new, E edit, D delete, S save, C cancel, A audit,
    // U un-audit, F find, O output, H help, X exit.
    const char* enabled;
    const char* hidden;  // letters of the commands hidden (no right)
};
const StateCase kStates[] = {
    {"browsing an empty list", State::EmptyList, "NFOHX", ""},
    {"browsing an entered voucher", State::EnteredRow, "NEDAFOHX", ""},
    {"browsing an audited voucher", State::AuditedRow, "NUFOHX", ""},
    {"adding", State::Adding, "SCHX", ""},
    {"changing", State::Changing, "SCHX", ""},
    {"browsing without rights", State::EnteredRowWithoutRights, "FOHX", "NEDAU"},
};

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

class TestLedgerCommands : public QObject, private LedgerWindowFixture<TLedgerVoucherForm, ScriptedUi> {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { stopSession(); }
    void commandsFollowTheState_data();
    void commandsFollowTheState();
    void agingWindowsRunHelpAndExitFromTheirKeys_data();
    void agingWindowsRunHelpAndExitFromTheirKeys();

private:
    struct Command {
        char letter;
        QAction* action;
        QToolButton* button;
        QKeySequence key;
    };
    QVector<Command> commands() const;
    void seed(const WindowCase& wc, bool audited);
    void openWindow(Kind kind);
};

QVector<TestLedgerCommands::Command> TestLedgerCommands::commands() const {
    const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
    return {{'N', w->actNew, w->tbNew, ctrl(Qt::Key_N)},
            {'E', w->actEdit, w->tbEdit, ctrl(Qt::Key_E)},
            {'D', w->actDelete, w->tbDelete, ctrl(Qt::Key_D)},
            {'S', w->actSave, w->tbSave, ctrl(Qt::Key_S)},
            {'C', w->actCancel, w->tbCancel, ctrl(Qt::Key_U)},
            {'A', w->actCheck, w->tbCheck, {}},
            {'U', w->actUnCheck, w->tbUnCheck, {}},
            {'F', w->actFind, w->tbFind, {}},
            {'O', w->actOutput, w->findChild<QToolButton*>(w->config().outputButtonName), {}},
            {'H', w->actHelp, w->tbhelp, QKeySequence(Qt::Key_F1)},
            {'X', w->actExit, w->tbExit, QKeySequence(Qt::Key_Escape)}};
}

void TestLedgerCommands::seed(const WindowCase& wc, bool audited) {
    sql(QStringLiteral("insert into %1 (%2,pk_corp,recpcode,%3,pk_vc,recpdate,mny,operator,operatordate,status) "
                       "values('K1','0001','A001','%4','VC1','%5',50,'u01','%5',%6)")
            .arg(QLatin1String(wc.table), QLatin1String(wc.keyColumn), QLatin1String(wc.typeColumn),
                 QLatin1String(wc.typeCode), today(), audited ? QStringLiteral("2") : QStringLiteral("0")));
}

void TestLedgerCommands::openWindow(Kind kind) {
    switch (kind) {
    case Kind::Receivable: w.reset(new Tfrm_ysd_jb); break;
    case Kind::Receipt: w.reset(new Tfrm_skd_jb); break;
    case Kind::Payable: w.reset(new Tfrm_yfd_jb); break;
    case Kind::Payment: w.reset(new Tfrm_fkd_jb); break;
    }
    w->show();
}

void TestLedgerCommands::commandsFollowTheState_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("state");
    for (int i = 0; i < int(std::size(kWindows)); ++i)
        for (int s = 0; s < int(std::size(kStates)); ++s)
            QTest::addRow("%s, %s", kWindows[i].name, kStates[s].name) << i << s;
}

void TestLedgerCommands::commandsFollowTheState() {
    QFETCH(int, window);
    QFETCH(int, state);
    const WindowCase& wc = kWindows[window];
    const StateCase& sc = kStates[state];
    startServer(true);
    logIn(QStringLiteral("张三"), QStringLiteral("ARAP"));
    if (sc.state == State::EnteredRowWithoutRights) sysInfo().RightList = QStringLiteral("&0");
    loginContext().MoneyDecimals = 2;
    ReceiptFromReceivable() = false;
    PayFromPayable() = false;
    sql(QStringLiteral("insert into pub_operator (operatorid,name) values('u01','张三')"));
    sql(QStringLiteral("insert into bd_vendorclient (pk_vc,pk_corp,vccode,vcname,vcflag,sealflag) values "
                       "('VC1','0001','C01','海丰水产','C','N')"));
    if (sc.state != State::EmptyList && sc.state != State::Adding) seed(wc, sc.state == State::AuditedRow);
    openWindow(wc.kind);
    QCOMPARE(w->cds_fkd->recordCount(), sc.state == State::EmptyList || sc.state == State::Adding ? 0 : 1);
    if (sc.state == State::Adding) click(w->tbNew);
    if (sc.state == State::Changing) click(w->tbEdit);
    QCOMPARE(w->isEditing(), sc.state == State::Adding || sc.state == State::Changing);

    // What the state shows: the action and its button agree, and they are the state's.
    const QVector<Command> all = commands();
    for (const Command& c : all) {
        const QByteArray what = QByteArray(1, c.letter) + ' ' + c.button->objectName().toLatin1();
        QVERIFY2(c.button->defaultAction() == c.action, what);
        QVERIFY2(c.action->isEnabled() == c.button->isEnabled(), what);
        QVERIFY2(c.action->isVisible() == !c.button->isHidden(), what);
        QVERIFY2(c.button->isEnabled() == (strchr(sc.enabled, c.letter) != nullptr), what);
        QVERIFY2(c.button->isHidden() == (strchr(sc.hidden, c.letter) != nullptr), what);
    }

    // What the keys do: the window's handlers are cut off, so only the commands' triggers count.
    for (const Command& c : all) QObject::disconnect(c.action, &QAction::triggered, w.get(), nullptr);
    auto fires = [this](const Command& c, QWidget* at) {
        QSignalSpy spy(c.action, &QAction::triggered);
        QTest::keyClick(at, Qt::Key(c.key[0].key()), c.key[0].keyboardModifiers());
        return spy.count();
    };
    for (const Command& c : all) {
        if (c.key.isEmpty()) continue;
        const QByteArray what = c.key.toString().toLatin1();
        const int expected = c.button->isEnabled() && !c.button->isHidden() ? 1 : 0;
        const QString remarks = w->Edit10->text();
        QVERIFY2(fires(c, w->Edit10) == expected, what + " in the remarks");
        QCOMPARE(w->Edit10->text(), remarks);  // the key was the window's, not the box's
        QVERIFY2(fires(c, w->Edit7) == expected, what + " in the amount");
        QVERIFY2(fires(c, w.get()) == expected, what + " in the window");
    }
    // A hidden button's key runs nothing; help and exit of the receipt and payment windows run still.
    for (const Command& c : all) {
        if (c.key.isEmpty()) continue;
        c.button->setVisible(false);
        const bool always = wc.helpAndExitAlways && (c.letter == 'H' || c.letter == 'X');
        QVERIFY2(fires(c, w->Edit10) == (always ? 1 : 0), c.key.toString().toLatin1() + " with its button hidden");
    }
}

void TestLedgerCommands::agingWindowsRunHelpAndExitFromTheirKeys_data() {
    QTest::addColumn<bool>("statement");
    QTest::newRow("aging") << false;
    QTest::newRow("statement") << true;
}

void TestLedgerCommands::agingWindowsRunHelpAndExitFromTheirKeys() {
    QFETCH(bool, statement);
    startServer(false);
    logIn(QStringLiteral("张三"), QStringLiteral("ARAP"));
    std::unique_ptr<TVoucherForm> window;
    if (statement) window = std::make_unique<TStatementForm>(kReceivableAging);
    else window = std::make_unique<TAgingForm>(kReceivableAging);
    window->show();
    QVector<QAction*> actions;
    for (QToolButton* b : window->findChild<QFrame*>(QStringLiteral("ToolBar1"))->findChildren<QToolButton*>()) {
        QVERIFY2(b->defaultAction(), qPrintable(b->objectName()));
        QVERIFY(b->isEnabled() && b->defaultAction()->isEnabled());
        actions << b->defaultAction();
        QObject::disconnect(b->defaultAction(), &QAction::triggered, window.get(), nullptr);
    }
    QAction* help = window->findChild<QAction*>(QStringLiteral("actHelp"));
    QAction* exit = window->findChild<QAction*>(QStringLiteral("actExit"));
    QVERIFY(help && exit && actions.contains(help) && actions.contains(exit));
    QSignalSpy helps(help, &QAction::triggered);
    QSignalSpy exits(exit, &QAction::triggered);
    QDateEdit* date = window->findChildren<QDateEdit*>().value(0);
    QVERIFY(date);
    for (QWidget* at : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(date)}) {
        QTest::keyClick(at, Qt::Key_F1);
        QTest::keyClick(at, Qt::Key_Escape);
    }
    QCOMPARE(helps.count(), 2);
    QCOMPARE(exits.count(), 2);
    QVERIFY(window->isVisible());  // the exit handler was cut off: nothing else closed the window
}

QTEST_MAIN(TestLedgerCommands)
#include "tst_ledger_commands.moc"
