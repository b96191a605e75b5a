#include "client/common/WindowStyle.h"

#include "client/common/uni_function.h"
#include "client/data/LoginContext.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

// Kinds and their look. The widgets are matched by their exact class:
//   panel      QFrame          status bar QStatusBar     tool bar QToolBar
//   scroll box QScrollArea     tree view  QTreeView, QTreeWidget
//   list box   QListWidget, QListView
//   splitter   QSplitter       page control QTabWidget   data grid arap::client::DataGrid
// Left out, having no counterpart here: the cool bar and the design surface (no such widgets), the
// flat scroll bars of scroll boxes (a drawing style only the original platform has), and the two
// further grid options that only the original grid platform's own drawing shows. The grid options
// of the look that Qt has no setting for (flat cells, multi-line titles, footer colour, the grid's
// own menu) are handed to the grid as properties (GridStyleProperty) for it to honour. The text
// grid of settlement tables (StringGrid) is not a data grid and keeps its own look.

namespace arap::client {

namespace {

enum class Kind { None, Surface, ScrollBox, Tree, List, Splitter, Pages, DataGrid };

Kind kindOf(const QWidget* w) {
    const QLatin1String name(w->metaObject()->className());
    if (name == QLatin1String("QFrame") || name == QLatin1String("QStatusBar") || name == QLatin1String("QToolBar"))
        return Kind::Surface;
    if (name == QLatin1String("QScrollArea")) return Kind::ScrollBox;
    if (name == QLatin1String("QTreeView") || name == QLatin1String("QTreeWidget")) return Kind::Tree;
    if (name == QLatin1String("QListWidget") || name == QLatin1String("QListView")) return Kind::List;
    if (name == QLatin1String("QSplitter")) return Kind::Splitter;
    if (name == QLatin1String("QTabWidget")) return Kind::Pages;
    if (name == QLatin1String("arap::client::DataGrid")) return Kind::DataGrid;
    return Kind::None;
}

void setColors(QWidget* w, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colors) {
    QPalette p = w->palette();
    for (const auto& [role, color] : colors) p.setColor(role, color);
    w->setPalette(p);
}

void styleSurface(QWidget* w) {
    setColors(w, {{QPalette::Window, WindowColors::Surface}});
    w->setAutoFillBackground(true);
}

void styleSplitter(QSplitter* s) {
    for (int i = 0; i < s->count(); ++i) {
        QSplitterHandle* h = s->handle(i);
        if (!h) continue;
        setColors(h, {{QPalette::Window, WindowColors::Splitter}});
        h->setAutoFillBackground(true);
    }
}

QString tabBarSheet() {
    auto rgb = [](const QColor& c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); };
    return QStringLiteral("QTabBar::tab { background: %1; border: 1px solid %2; padding: 3px 10px; }"
                          " QTabBar::tab:hover { background: %3; }"
                          " QTabBar::tab:selected { border-top: 3px solid %3; }")
        .arg(rgb(WindowColors::PageBackground), rgb(WindowColors::Splitter), rgb(WindowColors::HotTrack));
}

void stylePages(QTabWidget* t) {
    setColors(t, {{QPalette::Window, WindowColors::PageBackground}});
    t->setAutoFillBackground(true);
    // The tab bar's colours live in its style sheet alone; setting the same sheet again would
    // polish the bar anew, so an unchanged sheet is left as it is.
    if (QTabBar* bar = t->tabBar()) {
        const QString sheet = tabBarSheet();
        if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
    }
}

void styleDataGridImpl(QWidget* g) {
    namespace P = GridStyleProperty;
    g->setProperty(P::FixedColor, WindowColors::Surface);
    g->setProperty(P::Flat, true);
    g->setProperty(P::MultiLineTitles, true);
    g->setProperty(P::RowHeight, 16);
    g->setProperty(P::FooterColor, WindowColors::GridFooter);
    g->setProperty(P::AlternateRowColors, true);
    g->setProperty(P::OwnPopupMenu, false);
    auto* view = qobject_cast<QAbstractItemView*>(g);
    if (!view) return;
    view->setAlternatingRowColors(true);
    view->horizontalScrollBar()->setTracking(true);
    view->verticalScrollBar()->setTracking(true);
    if (auto* table = qobject_cast<QTableView*>(view)) {
        for (QHeaderView* h : {table->horizontalHeader(), table->verticalHeader()})
            setColors(h, {{QPalette::Button, WindowColors::Surface}, {QPalette::Window, WindowColors::Surface}});
        QHeaderView* rows = table->verticalHeader();
        rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), 16));
        rows->setDefaultSectionSize(16);
    }
}

void styleOne(QWidget* w, Kind kind) {
    switch (kind) {
    case Kind::None: break;
    case Kind::Surface:
    case Kind::ScrollBox: styleSurface(w); break;
    case Kind::Tree: setColors(w, {{QPalette::Base, WindowColors::Surface}, {QPalette::Text, Qt::black}}); break;
    case Kind::List:
        setColors(w, {{QPalette::Base, HostColor(sysInfo().TreeColor)}, {QPalette::Text, Qt::white}});
        break;
    case Kind::Splitter: styleSplitter(static_cast<QSplitter*>(w)); break;
    case Kind::Pages: stylePages(static_cast<QTabWidget*>(w)); break;
    case Kind::DataGrid: styleDataGridImpl(w); break;
    }
}

// Walks the widgets the window is made of. Windows of their own (dialogs, pop-up menus) and the
// inner parts of views and grids (headers, viewports, editors) are not the window's components;
// Qt's own inner widgets ("qt_..." names: a tab widget's page stack, a scroll area's viewport) are
// not styled but the window's widgets inside them are.
void styleChildren(QWidget* parent) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        const Kind kind = w->objectName().startsWith(QLatin1String("qt_")) ? Kind::None : kindOf(w);
        styleOne(w, kind);
        if (kind == Kind::DataGrid || qobject_cast<QAbstractItemView*>(w)) continue;
        styleChildren(w);
    }
}

}  // namespace

void ApplyWindowStyle(QWidget* window) {
    if (!window) return;
    styleChildren(window);
}

void ApplyDataGridStyle(QWidget* grid) {
    if (grid) styleDataGridImpl(grid);
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The calendar names its months and days in the users' language.
    d->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    d->setCalendarPopup(true);
    return d;
}

}  // namespace arap::client
