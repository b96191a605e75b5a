/*
 * Voucher list for storage documents: one generic window whose SQL texts, columns, filter items
 * and voucher-window factory all come from a StorageListConfig. The first page shows vouchers in
 * DBGridEh1 with the current voucher's lines in DBGridEh2 below; the second page shows all lines
 * in DBGridEh3. tbFindClick builds one statement from the chosen filter field, the typed text and
 * the company key, then opens the dataset of the visible page. An afterScroll connection on
 * cds_list keeps the lines grid in step with the current voucher. That connection is cut whenever
 * the voucher list is reopened or repositioned, and restored afterwards. Double-click and exit
 * open voucher windows created by the config's factory; after a modal voucher closes, the last
 * voucher query is run again.
 */
#include "client/storage/StorageListForm.h"
#include "client/ledger/TitlePicture.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/GridPrint.h"
#include "client/common/Help.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
#include "client/common/WindowSwap.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/storage/StorageVoucherForm.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace arap::client {

namespace {

// The alternate row colour of every grid. kGreen marks rows that have been picked up in full.
const QColor kCream(0xFF, 0xFB, 0xF0);
const QColor kGreen(0, 128, 0);

// The colour of a row by how much of it has been picked up: black nothing, green all, blue part.
QColor pickUpColour(const ClientDataSet& ds, int rec) {
    // Returns an invalid colour when the dataset lacks either column, leaving such rows
    // uncoloured. Null and zero picked counts both mean nothing has been picked up. The comparison
    // uses raw currency values, so a picked count of 5.00 against a number of 5.00 is green, while
    // 2.00 against 5.00 is blue.
    if (ds.fieldIndex(QStringLiteral("lqnumber")) < 0 || ds.fieldIndex(QStringLiteral("number")) < 0) return QColor();
    const qint64 picked = ds.recordCurrencyRaw(rec, "lqnumber");
    if (ds.recordIsNull(rec, "lqnumber") || picked == 0) return QColor(Qt::black);
    if (picked == ds.recordCurrencyRaw(rec, "number")) return kGreen;
    return QColor(Qt::blue);
}

}  // namespace

// Datasets are created before buildWindow, because the grids are bound to them there and
// attachScroll connects to cds_list. All three are children of this window.
TStorageListForm::TStorageListForm(const StorageListConfig& config, QWidget* parent)
    : TVoucherForm(parent), m_config(config) {
    InitWindowPictures();
    setObjectName(QString::fromLatin1(config.objectName));
    setWindowTitle(QString::fromUtf8(config.caption));
    cds_list = new ClientDataSet(this);
    cds_list->setObjectName(QStringLiteral("cds_list"));
    cds_mx = new ClientDataSet(this);
    cds_mx->setObjectName(QStringLiteral("cds_mx"));
    cds_detail = new ClientDataSet(this);
    cds_detail->setObjectName(QStringLiteral("cds_detail"));
    resize(1000, 680);
    setWindowState(windowState() | Qt::WindowMaximized);
    buildWindow();
}

// The afterScroll connection is cut first, so that no scroll on cds_list during teardown reaches
// loadCurrentLines.
TStorageListForm::~TStorageListForm() { detachScroll(); }

QString TStorageListForm::LikePattern(const QString& typed) {
    // "[" opens a character class in the dialect's like: written as the class of itself.
    QString text = typed;
    // Only "[" is rewritten, and the result is wrapped in % on both sides, so the pattern matches
    // the typed text anywhere in the column. For example, "A[1" becomes '%A[[]1%'. Empty input
    // gives '%%', which matches every non-null value.
    text.replace(QLatin1Char('['), QStringLiteral("[[]"));
    return sqlQuote(QLatin1Char('%') + text + QLatin1Char('%'));
}

// ---- layout ------------------------------------------------------------------------------------

DataGrid* TStorageListForm::makeGrid(QWidget* parent, const char* name, const QVector<ListColumn>& columns,
                                     ClientDataSet* ds) {
    auto* g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setReadOnly(true);
    g->setAlternateRowColors(true);
    g->setAlternateRowColor(kCream);
    for (const ListColumn& c : columns) {
        GridColumn col;
        col.fieldName = QString::fromUtf8(c.field);
        // A column without a title shows its field name instead.
        col.title = c.title ? QString::fromUtf8(c.title) : col.fieldName;
        col.width = c.width;
        // Voucher numbers, dates and names are read whole: their columns widen to their text.
        static const QStringList wholeText{QStringLiteral("recpcode"), QStringLiteral("recpcode_1"),
                                           QStringLiteral("consigndate"), QStringLiteral("invailddate"),
                                           QStringLiteral("lqrq"), QStringLiteral("vcname")};
        // The field-name match ignores case, so "RecpCode" widens as well.
        col.fitText = wholeText.contains(col.fieldName, Qt::CaseInsensitive);
        if (c.quantity) col.displayFormat = QStringLiteral("0.00");
        if (c.sum) col.footer = FooterKind::Sum;
        // Count is assigned after sum, so a column that sets both flags ends up with a count
        // footer.
        if (c.count) col.footer = FooterKind::Count;
        g->addColumn(col);
    }
    g->setDataSet(ds);
    return g;
}

void TStorageListForm::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    root->addWidget(imgTitle);

    // Tool bar.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(4, 2, 4, 2);
    // Makes one text-only tool button that never takes focus. A null handler leaves the button
    // without a click connection; the output button relies on its menu, and help has no action.
    // Every connected handler runs through guarded.
    auto button = [this, bar](QToolButton*& b, const char* name, const QString& text, void (TStorageListForm::*handler)()) {
        b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        if (handler) connect(b, &QToolButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    button(tbOutput, "tbOutput", QStringLiteral("输出"), nullptr);
    auto* outputMenu = new QMenu(this);
    outputMenu->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = outputMenu->addAction(QStringLiteral("打印(&P)"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = outputMenu->addAction(QStringLiteral("预览(&V)"));
    N2->setObjectName(QStringLiteral("N2"));
    outputMenu->addSeparator();
    N3 = outputMenu->addAction(QStringLiteral("输出(&E)"));
    N3->setObjectName(QStringLiteral("N3"));
    tbOutput->setMenu(outputMenu);
    tbOutput->setPopupMode(QToolButton::InstantPopup);
    // Print, preview and export all act on the grid of the visible page (see activeGrid).
    for (auto [a, h] : {std::pair{N1, &TStorageListForm::N1Click}, std::pair{N2, &TStorageListForm::N2Click},
                        std::pair{N3, &TStorageListForm::N3Click}})
        connect(a, &QAction::triggered, this, [this, h = h] { guarded([this, h] { (this->*h)(); }); });
    button(tbFind, "tbFind", QStringLiteral("查询"), &TStorageListForm::tbFindClick);
    button(tbFirst, "tbFirst", QStringLiteral("最前"), &TStorageListForm::tbFirstClick);
    button(tbPrior, "tbPrior", QStringLiteral("向前"), &TStorageListForm::tbPriorClick);
    button(tbNext, "tbNext", QStringLiteral("向后"), &TStorageListForm::tbNextClick);
    button(tbLast, "tbLast", QStringLiteral("最后"), &TStorageListForm::tbLastClick);
    button(tbhelp, "tbhelp", QStringLiteral("帮助"), nullptr);  // no action
    button(tbExit, "tbExit", QStringLiteral("退出"), &TStorageListForm::tbExitClick);
    bar->addStretch();
    root->addWidget(ToolBar1);

    // Filter row.
    PanelFilter = new QFrame(this);
    PanelFilter->setObjectName(QStringLiteral("PanelFilter"));
    auto* f = new QHBoxLayout(PanelFilter);
    f->setContentsMargins(8, 4, 8, 4);
    f->addWidget(new QLabel(QStringLiteral("查询条件："), PanelFilter));
    ComboBox1 = new QComboBox(PanelFilter);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // At first only items with a voucher column are listed, which matches the voucher page shown
    // at start. PageControl1Change adds the other items on the line page.
    for (const ListFilterItem& item : m_config.filterItems)
        if (item.voucherColumn) ComboBox1->addItem(QString::fromUtf8(item.title));
    ComboBox1->setCurrentIndex(0);
    f->addWidget(ComboBox1);
    f->addWidget(new QLabel(QStringLiteral("查询值："), PanelFilter));
    Edit1 = new QLineEdit(PanelFilter);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(140);
    f->addWidget(Edit1);
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { guarded([this] { tbFindClick(); }); });
    if (m_config.daysFilter) {
        CheckBox1 = new QCheckBox(QStringLiteral("领取有效天数"), PanelFilter);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        CheckBox1->setChecked(false);
        f->addWidget(CheckBox1);
        ComboBox2 = new QComboBox(PanelFilter);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        ComboBox2->addItems({QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=")});
        ComboBox2->setCurrentIndex(0);
        f->addWidget(ComboBox2);
        // The validator admits digits only, and the nine-character limit keeps the value inside
        // the qint64 read by tbFindClick. An empty field still passes the validator, so
        // tbFindClick checks for that itself. CheckBox1, ComboBox2 and Edit2 exist only when
        // daysFilter is set.
        Edit2 = new QLineEdit(QStringLiteral("30"), PanelFilter);
        Edit2->setObjectName(QStringLiteral("Edit2"));
        Edit2->setMaximumWidth(60);
        Edit2->setMaxLength(9);
        Edit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit2));
        f->addWidget(Edit2);
        connect(Edit2, &QLineEdit::returnPressed, this, [this] { guarded([this] { tbFindClick(); }); });
    }
    if (m_config.coloured) {
        Label3 = new QLabel(QStringLiteral("黑色：尚未领取，绿色：全部领取，蓝色：部分领取"), PanelFilter);
        Label3->setObjectName(QStringLiteral("Label3"));
        f->addSpacing(12);
        f->addWidget(Label3);
    }
    f->addStretch();
    root->addWidget(PanelFilter);

    // Pages.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* p1 = new QVBoxLayout(TabSheet1);
    p1->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, TabSheet1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Vouchers and the current voucher's lines share the first page in a 3:2 split. The lines grid
    // is refreshed by loadCurrentLines rather than by its own query.
    DBGridEh1 = makeGrid(Splitter1, "DBGridEh1", m_config.voucherColumns, cds_list);
    DBGridEh2 = makeGrid(Splitter1, "DBGridEh2", m_config.currentLineColumns, cds_mx);
    Splitter1->addWidget(DBGridEh1);
    Splitter1->addWidget(DBGridEh2);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
    p1->addWidget(Splitter1);
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* p2 = new QVBoxLayout(TabSheet2);
    p2->setContentsMargins(0, 0, 0, 0);
    DBGridEh3 = makeGrid(TabSheet2, "DBGridEh3", m_config.lineColumns, cds_detail);
    p2->addWidget(DBGridEh3);
    PageControl1->addTab(TabSheet1, QStringLiteral("单据列表"));
    PageControl1->addTab(TabSheet2, QStringLiteral("明细列表"));
    root->addWidget(PageControl1, 1);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { guarded([this] { PageControl1Change(); }); });
    if (m_config.coloured) {
        // The lines under the vouchers stay uncoloured.
        DBGridEh1->setRowColor(pickUpColour);
        DBGridEh3->setRowColor(pickUpColour);
    }
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    root->addWidget(StatusBar1);

    attachScroll();
}

// The page is set to the voucher page before the first search, so tbFindClick always starts with
// the voucher query and fills the lines grid through loadCurrentLines.
void TStorageListForm::FormShow() {
    ApplyWindowStyle(this);
    imgTitle->setPixmap(TitlePicture());
    PageControl1->setCurrentIndex(0);
    tbFindClick();
}

// ---- pages and the field drop-down -------------------------------------------------------------

bool TStorageListForm::linesPage() const { return PageControl1->currentIndex() == 1; }

// Navigation, print and export follow whichever page is visible: the line page uses cds_detail and
// DBGridEh3, the voucher page uses cds_list and DBGridEh1.
ClientDataSet* TStorageListForm::activeDataSet() const { return linesPage() ? cds_detail : cds_list; }

DataGrid* TStorageListForm::activeGrid() const { return linesPage() ? DBGridEh3 : DBGridEh1; }

void TStorageListForm::PageControl1Change() {
    // The line page's own items come after the others: appended there, removed on the voucher page.
    int shared = 0;
    for (const ListFilterItem& item : m_config.filterItems)
        if (item.voucherColumn) ++shared;
    // For example, five filter items of which four have a voucher column give four entries on the
    // voucher page and five on the line page. Items with a voucher column must come first in
    // filterItems, because entries are added by index.
    const int wanted = linesPage() ? int(m_config.filterItems.size()) : shared;
    // A removed item that was chosen gives way to the first item.
    if (ComboBox1->currentIndex() >= wanted) ComboBox1->setCurrentIndex(0);
    while (ComboBox1->count() > wanted) ComboBox1->removeItem(ComboBox1->count() - 1);
    // Entries past the shared ones are added by their position in filterItems, so combo index i
    // always names filterItems[i].
    for (int i = ComboBox1->count(); i < wanted; ++i) ComboBox1->addItem(QString::fromUtf8(m_config.filterItems[i].title));
    if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(0);
}

// ---- Find --------------------------------------------------------------------------------------

void TStorageListForm::attachScroll() {
    // The check on m_scroll keeps repeated calls from adding a second connection, which would load
    // the lines twice for each scroll.
    if (!m_scroll) m_scroll = connect(cds_list, &ClientDataSet::afterScroll, this, [this] { loadCurrentLines(); });
}

void TStorageListForm::detachScroll() {
    if (m_scroll) disconnect(m_scroll);
    m_scroll = {};
}

void TStorageListForm::reportFailure() {
    // The statement is in the trace already (OpenSQL writes it there); the user learns that the
    // rows shown are not the answer to the query.
    StatusBar1->showMessage(QStringLiteral("查询失败：") + loginContext().LastServerError);
}

void TStorageListForm::tbFindClick() {
    const bool lines = linesPage();
    // The index is clamped, so an empty selection (-1) searches by the first filter item.
    const int item = qBound(0, ComboBox1->currentIndex(), int(m_config.filterItems.size()) - 1);
    const ListFilterItem& f = m_config.filterItems[item];
    const QString column = QString::fromUtf8(lines ? f.lineColumn : f.voucherColumn);
    QString tail;
    if (m_config.tmpBatch) {
        // The line page has a temporary table of its own name, so that the server never answers one
        // page's "select *" with the columns it prepared for the other page's table.
        const QString table = lines ? QStringLiteral("#tmpmx") : QStringLiteral("#tmp");
        tail = QStringLiteral(" select * from ") + table;
        if (CheckBox1 && CheckBox1->isChecked()) {
            // Only digits can be typed; an emptied text is refused rather than sent without a number.
            const QString days = Edit2->text().trimmed();
            bool number = false;
            // A value read as a number but negative is refused just as non-numeric text is.
            const qint64 n = days.toLongLong(&number);
            if (!number || n < 0) {
                ShowInfo(QStringLiteral("请输入领取有效天数！"));
                Edit2->setFocus();
                return;
            }
            // With "<" and 30, the tail becomes " select * from #tmp where 领取有效期<>'领取完毕' and
            // 领取有效期<30 drop table #tmp". Rows marked 领取完毕 are excluded whenever the days filter is
            // on.
            tail += QStringLiteral(" where 领取有效期<>'领取完毕' and 领取有效期") + ComboBox2->currentText() +
                    QString::number(n);
        }
        tail += QStringLiteral(" drop table ") + table;
    }
    // The order is: the configured select, which ends where the company key belongs; the quoted
    // key; the like condition on the chosen column; the configured order; and the temporary-table
    // tail.
    const QString sql = QString::fromUtf8(lines ? m_config.lineSelect : m_config.voucherSelect) +
                        sqlQuote(sysInfo().CorpKey) + QStringLiteral(" and ") + column + QStringLiteral(" like ") +
                        LikePattern(Edit1->text()) + QString::fromUtf8(m_config.order) + tail;
    // A line-page search opens cds_detail only and leaves m_lastQuery unchanged, so the refresh
    // after a voucher window always repeats the last voucher search.
    if (lines) {
        try {
            OpenSQL(*cds_detail, sql);
            StatusBar1->clearMessage();
        } catch (const AppError&) {
            reportFailure();
        }
        return;
    }
    // m_lastQuery is kept only after a successful open. Lines are loaded explicitly here because
    // the scroll connection was detached while the list was opened.
    if (!loadVouchers(sql)) return;
    m_lastQuery = sql;
    loadCurrentLines();
}

bool TStorageListForm::loadVouchers(const QString& sql) {
    // Detached during the open, so the list's scrolling while it fills does not trigger a lines
    // query per record. The connection is restored even when the open fails.
    detachScroll();
    bool ok = true;
    try {
        OpenSQL(*cds_list, sql);
        StatusBar1->clearMessage();
    } catch (const AppError&) {
        reportFailure();
        ok = false;
    }
    attachScroll();
    return ok;
}

void TStorageListForm::loadCurrentLines() {
    // With no current voucher the lines dataset is closed, so the lines of a voucher no longer
    // listed are not left on screen.
    if (!cds_list->isActive() || cds_list->isEmpty()) {
        cds_mx->close();
        return;
    }
    try {
        // Lines are selected by the current voucher's recpid, appended quoted to the configured
        // text.
        OpenSQL(*cds_mx, QString::fromUtf8(m_config.currentLines) + sqlQuote(cds_list->asString("recpid")));
    } catch (const AppError&) {
        cds_mx->close();
        reportFailure();
    }
}

QString TStorageListForm::currentKey() const {
    // An empty key signals "no current voucher" to the double-click and exit handlers.
    return cds_list->isActive() && !cds_list->isEmpty() ? cds_list->asString("recpid") : QString();
}

// ---- navigation --------------------------------------------------------------------------------

void TStorageListForm::tbFirstClick() {
    // An unopened dataset is left alone. Moving cds_list fires afterScroll, which also reloads the
    // lines grid.
    if (activeDataSet()->isActive()) activeDataSet()->first();
}
void TStorageListForm::tbPriorClick() {
    if (activeDataSet()->isActive()) activeDataSet()->prior();
}
void TStorageListForm::tbNextClick() {
    if (activeDataSet()->isActive()) activeDataSet()->next();
}
void TStorageListForm::tbLastClick() {
    if (activeDataSet()->isActive()) activeDataSet()->last();
}

// ---- opening vouchers --------------------------------------------------------------------------

void TStorageListForm::showOnTop(const std::function<TVoucherForm*()>& make, const QString& returnTo) {
    // Exceptions from creating or showing the voucher window are handled here, so the list is
    // refreshed even when the window failed.
    try {
        std::unique_ptr<TVoucherForm> window(make());
        ShowModalChain(window, this);
    } catch (const std::exception& e) {
        handleException(e);
    }
    // Without an earlier successful voucher search there is nothing to repeat, so the list stays
    // as it is.
    if (m_lastQuery.isEmpty()) return;
    if (!loadVouchers(m_lastQuery)) return;
    // loadVouchers has just reattached the scroll connection, so it is cut again while the cursor
    // moves back to returnTo. The lines are then loaded once for the final row. If the voucher is
    // gone, or no key was given, the cursor goes to the first row.
    detachScroll();
    if (returnTo.isEmpty() || !cds_list->locate(QStringLiteral("recpid"), returnTo)) cds_list->first();
    attachScroll();
    loadCurrentLines();
}

void TStorageListForm::DBGridEh1DblClick() {
    const QString key = currentKey();
    if (key.isEmpty()) return;
    ClientDataSet ds;
    // The voucher is checked on the server before a window is made, so a row deleted since the
    // last search only shows a message.
    if (!OpenSQLHasRows(ds, QString::fromUtf8(m_config.existsStatement) + sqlQuote(key))) {
        ShowInfo(QStringLiteral("该单据已被删除，请刷新！"));
        return;
    }
    const auto make = m_config.newVoucherWindow;
    showOnTop(
        [this, make, key]() -> TVoucherForm* {
            // The window stays owned by the unique_ptr until ShowVoucher has succeeded. If
            // ShowVoucher throws, the window is freed and showOnTop handles the exception.
            std::unique_ptr<TStorageVoucherForm> w(make(this));
            w->HelpFile = HelpFile;
            w->setOpenedFromList(true);
            w->ShowVoucher(key);
            return w.release();
        },
        key);
}

void TStorageListForm::tbExitClick() {
    // The list gives its place to a voucher window: the current voucher, or an empty window.
    const QString key = currentKey();
    const auto make = m_config.newVoucherWindow;
    const QString help = HelpFile;
    // The key, factory and help file are captured by value, so the factory does not touch this
    // window when it runs for the new owner. If the voucher cannot be shown, the successor opens
    // empty.
    HandOver(this, [make, key, help](QWidget* owner) -> TVoucherForm* {
        TStorageVoucherForm* w = make(owner);
        w->HelpFile = help;
        if (!key.isEmpty()) {
            try {
                w->ShowVoucher(key);
            } catch (const std::exception&) {
                // Gone or unreadable: the window opens empty.
            }
        }
        return w;
    });
    // If the list refuses to close, TakeSuccessor is called with this window.
    if (!close()) TakeSuccessor(this);
}

// ---- output ------------------------------------------------------------------------------------

void TStorageListForm::printActive(bool now) { PrintList(activeGrid(), windowTitle(), QString(), QString(), now); }

// N1 prints at once; N2 passes false to printActive, showing a preview instead.
void TStorageListForm::N1Click() { printActive(true); }
void TStorageListForm::N2Click() { printActive(false); }
void TStorageListForm::N3Click() { ExportGrid(activeGrid()); }

}  // namespace arap::client
