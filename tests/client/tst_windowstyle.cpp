// The common look of the windows: colours by exact kind of widget, nothing else touched, and a
// second run changing nothing.

#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace arap::client;

// A panel of a kind of its own: derived kinds keep their look.
class DerivedFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

// A tree of a kind of its own.
class DerivedTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
};

namespace {

// Everything the style could change on one widget, as text.
QString describe(const QWidget* w) {
    // Builds one text fingerprint of a widget from every setting the style might touch: class,
    // object name, fill flag, style sheet, font, six palette roles in all three colour groups,
    // every dynamic property, and for item views the alternating-row and scroll-bar tracking flags
    // plus a table's default row height. Comparing two fingerprints of the same widget shows
    // whether any of these moved.
    QStringList parts;
    parts << QString::fromLatin1(w->metaObject()->className()) << w->objectName();
    parts << QStringLiteral("fill=%1").arg(w->autoFillBackground()) << QStringLiteral("sheet=") + w->styleSheet()
          << QStringLiteral("font=") + w->font().toString();
    const QPalette p = w->palette();
    // Colours are written with HexArgb so that a change in alpha alone still shows as a
    // difference.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole r : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                      QPalette::Button, QPalette::Highlight})
            parts << p.color(g, r).name(QColor::HexArgb);
    // Dynamic properties are part of the fingerprint, so settings kept as properties, like the
    // grid options in dataGridOptions, count as changes.
    for (const QByteArray& name : w->dynamicPropertyNames())
        parts << QString::fromLatin1(name) + QLatin1Char('=') + w->property(name).toString();
    if (const auto* v = qobject_cast<const QAbstractItemView*>(w)) {
        parts << QStringLiteral("alt=%1").arg(v->alternatingRowColors())
              << QStringLiteral("track=%1,%2").arg(v->horizontalScrollBar()->hasTracking()).arg(v->verticalScrollBar()->hasTracking());
        if (const auto* t = qobject_cast<const QTableView*>(v))
            parts << QStringLiteral("rows=%1").arg(t->verticalHeader()->defaultSectionSize());
    }
    return parts.join(QLatin1Char('|'));
}

// Every widget below the window (Qt's inner widgets too), keyed by its place in the tree.
QMap<QString, QString> snapshot(QWidget* window) {
    QMap<QString, QString> out;
    // Held in a std::function because the lambda calls itself for each child; a plain auto lambda
    // cannot name itself.
    std::function<void(QWidget*, const QString&)> walk = [&](QWidget* parent, const QString& path) {
        // The index counts only widget children, so layouts or other plain objects among the
        // children do not shift it; with class and name it gives each widget a key shaped like
        // "/<index>:<class>:<name>", distinct even for unnamed siblings of one class.
        int i = 0;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) continue;
            const QString key = path + QLatin1Char('/') + QString::number(i++) + QLatin1Char(':') +
                                QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName();
            // The widget is recorded before its children are walked, so the inner widgets Qt
            // creates (viewports, scroll bars, headers, splitter handles) are covered too.
            out.insert(key, describe(w));
            walk(w, key);
        }
    };
    // The path starts empty and only children are walked, so the window itself is not in the
    // snapshot.
    walk(window, QString());
    return out;
}

void compareSnapshots(const QMap<QString, QString>& a, const QMap<QString, QString>& b) {
    // Comparing the sorted key lists first makes a style that adds or removes widgets fail here,
    // before any single value is compared.
    QCOMPARE(a.keys(), b.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QString other = b.value(it.key());
        // The message carries the widget's path and both fingerprints, so a failure shows which
        // widget and which setting changed.
        QVERIFY2(other == it.value(), qPrintable(it.key() + QStringLiteral("\n  was ") + it.value() +
                                                 QStringLiteral("\n  now ") + other));
    }
}

// Creates a T under the given parent, or with no parent when a container will adopt it later, and
// names it so that findChild and snapshot keys can reach it.
template <class T>
T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A window holding one widget of every listed kind, some inside others, and some that must
// keep their own look.
std::unique_ptr<QDialog> makeWindow() {
    // Mixes direct children, widgets inside a panel, a scroll area's content, splitter panes, a
    // tab page, subclasses and a nested dialog; the tests look each one up by the names given
    // here.
    auto win = std::make_unique<QDialog>();
    win->setObjectName(QStringLiteral("frm"));
    auto* panel = named<QFrame>(win.get(), "Panel1");
    named<QLabel>(panel, "Label1");
    named<QTreeWidget>(panel, "TreeView1");
    named<QStatusBar>(win.get(), "StatusBar1");
    auto* bar = named<QToolBar>(win.get(), "ToolBar1");
    bar->addAction(QStringLiteral("新增"));

    auto* box = named<QScrollArea>(win.get(), "ScrollBox1");
    // Made without a parent; setWidget reparents it into the scroll area, so ListBox1 and Panel2
    // are reached only by a recursive findChild.
    auto* content = named<QWidget>(nullptr, "ScrollContent");
    named<QListWidget>(content, "ListBox1");
    named<QFrame>(content, "Panel2");
    box->setWidget(content);

    auto* split = named<QSplitter>(win.get(), "Splitter1");
    // addWidget reparents each parentless frame into the splitter and gives it a handle, which
    // coloursByKind checks.
    split->addWidget(named<QFrame>(nullptr, "Panel3"));
    split->addWidget(named<QFrame>(nullptr, "Panel4"));

    auto* pages = named<QTabWidget>(win.get(), "RzPageControl1");
    auto* page = named<QWidget>(nullptr, "TabSheet1");
    named<QFrame>(page, "Panel5");
    pages->addTab(page, QStringLiteral("列表"));

    named<QLabel>(win.get(), "TopLabel");
    named<DerivedFrame>(win.get(), "DerivedPanel");
    named<DerivedTree>(win.get(), "DerivedTree");
    named<QTableView>(win.get(), "PlainTable");
    named<QLineEdit>(win.get(), "Edit1");

    // Its panel is in otherKindsKeepTheirLook's untouched list, so styling the outer window must
    // not reach into this dialog.
    auto* owned = named<QDialog>(win.get(), "OwnedDialog");  // a window of its own
    named<QFrame>(owned, "OwnedPanel");
    return win;
}

// Reads the Active colour group only; Inactive and Disabled are compared through describe.
QColor role(QWidget* w, QPalette::ColorRole r) { return w->palette().color(QPalette::Active, r); }

}  // namespace

// The common look on windows built of every kind of widget.
class TestWindowStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void coloursByKind();
    void otherKindsKeepTheirLook();
    void twiceEqualsOnce_data();
    void twiceEqualsOnce();
    void windowWithoutListedKindsIsUnchanged();
    void dataGridOptions();
};

void TestWindowStyle::init() { sysInfo().TreeColor = 0x00FF8000; }  // blue-ish: red 0, green 128, blue 255

void TestWindowStyle::coloursByKind() {
    auto win = makeWindow();
    ApplyWindowStyle(win.get());
    // Stops the whole run with qFatal on a missing name, rather than handing a null pointer to
    // role().
    auto w = [&](const char* name) {
        QWidget* x = win->findChild<QWidget*>(QString::fromLatin1(name));
        if (!x) qFatal("no widget %s", name);
        return x;
    };
    const QColor surface(231, 231, 231);
    // Each listed container, nested ones included, is expected to get the grey (231,231,231) as
    // Window colour and to fill its background; without autoFillBackground the Window colour would
    // not be painted.
    for (const char* name : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "StatusBar1", "ToolBar1", "ScrollBox1"}) {
        QVERIFY2(role(w(name), QPalette::Window) == surface, name);
        QVERIFY2(w(name)->autoFillBackground(), name);
    }
    // The tree gets the same grey as its Base with black text, while the list below takes
    // TreeColor as set in init, with white text.
    QCOMPARE(role(w("TreeView1"), QPalette::Base), surface);
    QCOMPARE(role(w("TreeView1"), QPalette::Text), QColor(Qt::black));
    QCOMPARE(role(w("ListBox1"), QPalette::Base), QColor(0, 128, 255));
    QCOMPARE(role(w("ListBox1"), QPalette::Text), QColor(Qt::white));

    auto* split = static_cast<QSplitter*>(w("Splitter1"));
    for (int i = 0; i < split->count(); ++i) {
        // The loop starts at handle 0, which QSplitter keeps hidden, so every handle must carry
        // the colour and the fill.
        QCOMPARE(role(split->handle(i), QPalette::Window), QColor(145, 155, 156));
        QVERIFY(split->handle(i)->autoFillBackground());
    }

    auto* pages = static_cast<QTabWidget*>(w("RzPageControl1"));
    QCOMPARE(role(pages, QPalette::Window), QColor(247, 246, 245));
    // The tab colours are looked for as text in the tab bar's style sheet, so the expected
    // spelling "rgb(r,g,b)" without spaces must match what the style writes.
    QVERIFY(pages->tabBar()->styleSheet().contains(QLatin1String("rgb(255,199,60)")));
    QVERIFY(pages->tabBar()->styleSheet().contains(QLatin1String("rgb(145,155,156)")));
    QVERIFY(pages->styleSheet().isEmpty());  // the pages' own widgets keep the platform style
}

void TestWindowStyle::otherKindsKeepTheirLook() {
    auto win = makeWindow();
    // Covers a top-level label, subclasses of listed kinds, a QTableView, a QLineEdit, and the
    // nested dialog with its panel.
    const QStringList untouched = {"TopLabel", "DerivedPanel", "DerivedTree", "PlainTable", "Edit1", "OwnedPanel", "OwnedDialog"};
    QMap<QString, QString> before;
    // The fingerprints are taken before styling because ApplyWindowStyle changes the widgets in
    // place.
    for (const QString& n : untouched) before.insert(n, describe(win->findChild<QWidget*>(n)));
    ApplyWindowStyle(win.get());
    for (const QString& n : untouched) QCOMPARE(describe(win->findChild<QWidget*>(n)), before.value(n));
}

void TestWindowStyle::twiceEqualsOnce_data() {
    // The same check runs once on a hidden window and once after show().
    QTest::addColumn<bool>("shown");
    QTest::newRow("before the window is shown") << false;
    QTest::newRow("from the show handler") << true;
}

void TestWindowStyle::twiceEqualsOnce() {
    QFETCH(bool, shown);
    auto win = makeWindow();
    if (shown) win->show();
    const auto fresh = snapshot(win.get());
    ApplyWindowStyle(win.get());
    const auto once = snapshot(win.get());
    // The first run must change something; otherwise a style that does nothing would pass the
    // second comparison trivially.
    QVERIFY(once != fresh);
    ApplyWindowStyle(win.get());
    // The second run must leave every widget's fingerprint and the set of widgets exactly as the
    // first left them, so no style text may pile up and no widget may be added.
    compareSnapshots(once, snapshot(win.get()));
}

void TestWindowStyle::windowWithoutListedKindsIsUnchanged() {
    // Holds only kinds the style does not list, so the snapshot before and after must be
    // identical.
    QDialog win;
    named<QLabel>(&win, "Label1");
    named<QLineEdit>(&win, "Edit1");
    named<QPushButton>(&win, "Button1");
    named<DerivedFrame>(&win, "DerivedPanel");
    named<QTableView>(&win, "PlainTable");
    const auto before = snapshot(&win);
    ApplyWindowStyle(&win);
    compareSnapshots(before, snapshot(&win));
    // Passing no window must return without effect; the test only needs it not to crash.
    ApplyWindowStyle(nullptr);  // no window: nothing happens
}

void TestWindowStyle::dataGridOptions() {
    QTableView grid;
    const auto fresh = describe(&grid);
    ApplyDataGridStyle(&grid);
    const auto once = describe(&grid);
    // The fingerprint includes the dynamic properties checked below, so a grid style that sets
    // nothing fails here.
    QVERIFY(once != fresh);
    // The grid options are read back as dynamic properties keyed by the GridStyleProperty names.
    QCOMPARE(grid.property(GridStyleProperty::FixedColor).value<QColor>(), QColor(231, 231, 231));
    QCOMPARE(grid.property(GridStyleProperty::FooterColor).value<QColor>(), QColor(192, 220, 192));
    QCOMPARE(grid.property(GridStyleProperty::Flat).toBool(), true);
    QCOMPARE(grid.property(GridStyleProperty::MultiLineTitles).toBool(), true);
    QCOMPARE(grid.property(GridStyleProperty::RowHeight).toInt(), 16);
    QCOMPARE(grid.property(GridStyleProperty::AlternateRowColors).toBool(), true);
    QCOMPARE(grid.property(GridStyleProperty::OwnPopupMenu).toBool(), false);
    QVERIFY(grid.alternatingRowColors());
    QVERIFY(grid.horizontalScrollBar()->hasTracking());
    QVERIFY(grid.verticalScrollBar()->hasTracking());
    // The vertical header's row height matches the RowHeight property of 16.
    QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 16);
    QCOMPARE(role(grid.horizontalHeader(), QPalette::Button), QColor(231, 231, 231));
    QCOMPARE(role(grid.verticalHeader(), QPalette::Button), QColor(231, 231, 231));

    // The headers are fingerprinted on their own because describe of the grid does not include its
    // headers' palettes.
    const auto headersOnce = describe(grid.horizontalHeader()) + describe(grid.verticalHeader());
    ApplyDataGridStyle(&grid);
    QCOMPARE(describe(&grid), once);
    QCOMPARE(describe(grid.horizontalHeader()) + describe(grid.verticalHeader()), headersOnce);

    // A plain table in a window is not a data grid.
    QDialog win;
    auto* plain = named<QTableView>(&win, "PlainTable");
    ApplyWindowStyle(&win);
    // Styling a window must not turn a plain QTableView into a data grid: no FixedColor property
    // and no alternating rows.
    QVERIFY(!plain->property(GridStyleProperty::FixedColor).isValid());
    QVERIFY(!plain->alternatingRowColors());
}

QTEST_MAIN(TestWindowStyle)
#include "tst_windowstyle.moc"
