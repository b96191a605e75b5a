/*
 * Builds and runs the aging window for receivables or payables. The constructor creates two data
 * sets, and buildWindow lays out the command bar, the title band, the query panel and a splitter
 * that holds the partner grid above the voucher grid. FormShow loads the user's saved limits, sets
 * the as-of day to the server's date and runs the first query. tbQueryClick reads the open
 * vouchers into m_items and sums them per partner into cds_aging. showBucket filters m_items into
 * cds_vouchers for one partner and bucket, and the double-click, export and re-query paths share
 * m_shownPartner, m_shownBucket and m_lastGrid. OpenAgingWindow and addAgingCommand open the
 * window from a ledger menu after a rights check.
 */
#include "client/aging/AgingForm.h"
#include "client/aging/AgingParts.h"

#include "client/aging/StatementForm.h"
#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/GridPrint.h"
#include "client/common/Help.h"
#include "client/common/HelpViewer.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
#include "client/common/WindowSwap.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_GGCZt.h"
#include "client/ledger/TitlePicture.h"
#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "core/SqlText.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace arap::client {

namespace {

// Spin box for one bucket limit in days, from 1 to 9999. It does not check that the three limits
// increase; tbQueryClick does that through valid().
QSpinBox* limitBox(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(1, 9999);
    s->setSuffix(QStringLiteral("天"));
    return s;
}

// The filter boxes are read-only, so the name shown can only come from a picker button, which sets
// the matching key at the same time.
QLineEdit* filterBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumWidth(90);
    return e;
}

}  // namespace

// m_config is a reference member, so the AgingConfig passed in must outlive the window.
TAgingForm::TAgingForm(const AgingConfig& config, QWidget* parent) : TVoucherForm(parent), m_config(config) {
    setObjectName(config.objectName);
    setWindowTitle(config.caption);
    // Both data sets are parented to the form and are created before buildWindow, because the
    // grids are bound to them there.
    cds_aging = new ClientDataSet(this);
    cds_aging->setObjectName(QStringLiteral("cds_aging"));
    cds_vouchers = new ClientDataSet(this);
    cds_vouchers->setObjectName(QStringLiteral("cds_vouchers"));
    buildWindow();
    resize(980, 640);
}

TAgingForm::~TAgingForm() = default;

void TAgingForm::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Each entry ties an action, its button, their object names, a caption, an optional shortcut
    // and a handler. The F1 and Esc shortcuts are kept in m_keys, which keyPressEvent consults
    // first.
    ToolBar1 = buildCommandBar(
        this, root, m_keys,
        {{actQuery, tbQuery, "actQuery", "tbQuery", QStringLiteral("查询"), {}, [this] { tbQueryClick(); }},
         {actStatement, tbStatement, "actStatement", "tbStatement", QStringLiteral("对账单"), {},
          [this] { tbStatementClick(); }},
         {actPrint, tbPrint, "actPrint", "tbPrint", QStringLiteral("打印"), {}, [this] { tbPrintClick(); }},
         {actExport, tbExport, "actExport", "tbExport", QStringLiteral("输出至EXCEL"), {}, [this] { tbExportClick(); }},
         {actHelp, tbhelp, "actHelp", "tbhelp", QStringLiteral("帮助"), QKeySequence(Qt::Key_F1), [this] { tbhelpClick(); }},
         {actExit, tbExit, "actExit", "tbExit", QStringLiteral("退出"), QKeySequence(Qt::Key_Escape),
          [this] { tbExitClick(); }}});

    // The caption can only be centred once the band has a size, so FormShow and resizeEvent call
    // CentreTitleCaption.
    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    MakeTitleCaption(imgTitle, m_config.caption, false);
    root->addWidget(imgTitle);

    PanelQuery = new QFrame(this);
    PanelQuery->setObjectName(QStringLiteral("PanelQuery"));
    auto* q = new QHBoxLayout(PanelQuery);
    q->setContentsMargins(6, 4, 6, 4);
    dtAsOf = NewDatePicker(PanelQuery, "dtAsOf");
    edLimit1 = limitBox(PanelQuery, "edLimit1");
    edLimit2 = limitBox(PanelQuery, "edLimit2");
    edLimit3 = limitBox(PanelQuery, "edLimit3");
    edCategory = filterBox(PanelQuery, "edCategory");
    edDept = filterBox(PanelQuery, "edDept");
    edEmployee = filterBox(PanelQuery, "edEmployee");
    btnCategory = panelButton(PanelQuery, "btnCategory", QStringLiteral("..."));
    btnDept = panelButton(PanelQuery, "btnDept", QStringLiteral("..."));
    btnEmployee = panelButton(PanelQuery, "btnEmployee", QStringLiteral("..."));
    btnClear = panelButton(PanelQuery, "btnClear", QStringLiteral("清除条件"));
    q->addWidget(new QLabel(QStringLiteral("截止日期"), PanelQuery));
    q->addWidget(dtAsOf);
    q->addWidget(new QLabel(QStringLiteral("账龄区间"), PanelQuery));
    q->addWidget(edLimit1);
    q->addWidget(edLimit2);
    q->addWidget(edLimit3);
    q->addWidget(new QLabel(QStringLiteral("伙伴分类"), PanelQuery));
    q->addWidget(edCategory);
    q->addWidget(btnCategory);
    q->addWidget(new QLabel(QStringLiteral("部门"), PanelQuery));
    q->addWidget(edDept);
    q->addWidget(btnDept);
    q->addWidget(new QLabel(QStringLiteral("员工"), PanelQuery));
    q->addWidget(edEmployee);
    q->addWidget(btnEmployee);
    q->addWidget(btnClear);
    q->addStretch();
    root->addWidget(PanelQuery);

    // The stretch factors below give the partner grid three parts of the height and the voucher
    // grid two.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    DBGridEh1 = new DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setHint(QStringLiteral("双击金额列出该账龄区间的单据"));
    auto* lower = new QWidget(split);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lblVouchers = new QLabel(lower);
    lblVouchers->setObjectName(QStringLiteral("lblVouchers"));
    DBGridEh2 = new DataGrid(lower);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setReadOnly(true);
    DBGridEh2->setHint(QStringLiteral("双击打开单据"));
    lowerLayout->addWidget(lblVouchers);
    lowerLayout->addWidget(DBGridEh2, 1);
    split->addWidget(DBGridEh1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    auto column = [](DataGrid* g, const char* field, const QString& title, int width, bool money) {
        return addReportColumn(g, field, title, width, money, true);
    };
    column(DBGridEh1, "vccode", QStringLiteral("编码"), 80, false);
    column(DBGridEh1, "vcname", QStringLiteral("业务伙伴"), 160, false);
    // Bucket columns start with empty titles; setBucketTitles names them from the limits now and
    // again after each query.
    for (const char* f : kBucketFields) column(DBGridEh1, f, QString(), 95, true);
    column(DBGridEh1, "total", QStringLiteral("合计"), 100, true);
    DBGridEh1->setDataSet(cds_aging);

    column(DBGridEh2, "recpcode", QStringLiteral("单据号"), 130, false);
    column(DBGridEh2, "recpdate", QStringLiteral("单据日期"), 90, false);
    column(DBGridEh2, "maturedate", QStringLiteral("到期日"), 90, false);
    column(DBGridEh2, "days", QStringLiteral("逾期天数"), 70, false);
    column(DBGridEh2, "mny", m_config.amountTitle, 100, true);
    column(DBGridEh2, "settled", m_config.settledTitle, 100, true);
    column(DBGridEh2, "discount", QStringLiteral("折扣"), 90, true);
    column(DBGridEh2, "ye", m_config.openTitle, 100, true);
    DBGridEh2->setDataSet(cds_vouchers);

    // Binds a button to a member handler and runs the handler inside guarded, as the grid
    // double-click connections also do.
    auto on = [this](QToolButton* b, void (TAgingForm::*h)()) {
        connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    on(btnCategory, &TAgingForm::btnCategoryClick);
    on(btnDept, &TAgingForm::btnDeptClick);
    on(btnEmployee, &TAgingForm::btnEmployeeClick);
    on(btnClear, &TAgingForm::btnClearClick);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh2DblClick(); }); });
    // Export writes the list the user worked in last.
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this] { m_lastGrid = DBGridEh1; });
    connect(DBGridEh2, &QAbstractItemView::clicked, this, [this] { m_lastGrid = DBGridEh2; });
    // At this point m_limits holds its default values; FormShow replaces them with the user's
    // saved limits.
    setBucketTitles(m_limits);
}

// Each bucket column is found by its field name rather than its position, so moved columns still
// get the right title. A field with no column (c < 0) is skipped.
void TAgingForm::setBucketTitles(const AgingLimits& limits) {
    const QStringList titles = bucketTitles(limits);
    for (int i = 0; i < kBucketCount; ++i) {
        const int c = DBGridEh1->columnOfField(QString::fromLatin1(kBucketFields[i]));
        if (c >= 0) DBGridEh1->setColumnTitle(c, titles[i]);
    }
}

// The order matters: the limits and the date must be in their boxes before the closing
// tbQueryClick reads them.
void TAgingForm::FormShow() {
    ApplyWindowStyle(this);
    imgTitle->setPixmap(TitlePicture());
    CentreTitleCaption(imgTitle);
    // Limits are stored per user code, so each user keeps their own buckets.
    m_limits = loadAgingLimits(m_config, sysInfo().UserCode);
    edLimit1->setValue(m_limits.first);
    edLimit2->setValue(m_limits.second);
    edLimit3->setValue(m_limits.third);
    // The default as-of day comes from the server's clock, not the local one.
    dtAsOf->setDate(ServerNow().date());
    tbQueryClick();
}

AgingLimits TAgingForm::limits() const { return {edLimit1->value(), edLimit2->value(), edLimit3->value()}; }

// The fourth member is left empty here.
AgingFilter TAgingForm::filter() const { return {m_categoryKey, m_deptKey, m_employeeKey, QString()}; }

// ---- query -------------------------------------------------------------------------------------

void TAgingForm::tbQueryClick() {
    const AgingLimits l = limits();
    // If the limits fail valid(), the user is asked for increasing day counts and nothing is
    // queried, so the previous results stay on screen.
    if (!l.valid()) {
        ShowInfo(QStringLiteral("账龄区间的天数必须依次增大！"), QStringLiteral("提示"));
        edLimit1->setFocus();
        return;
    }
    // The limits are written back only when they differ from the stored ones, so repeating a query
    // with the same limits writes nothing.
    if (l != loadAgingLimits(m_config, sysInfo().UserCode)) saveAgingLimits(m_config, sysInfo().UserCode, l);
    m_limits = l;
    m_asOf = dtAsOf->date();
    ClientDataSet rows;
    // The statement is built from the side's config, the corporation key, the as-of day and the
    // filter. openItems then turns the raw rows into m_items, which showBucket filters later
    // without going back to the server.
    OpenSQL(rows, agingStatement(m_config, sysInfo().CorpKey, m_asOf, filter()));
    m_items = openItems(rows, m_asOf);
    setBucketTitles(m_limits);
    fillPartners(ageByPartner(m_items, m_limits));
    // The vouchers shown belong to the last query: list them again for the same partner and bucket.
    const int row = m_shownPartner.isEmpty() ? -1 : [this] {
        for (int r = 0; r < cds_aging->recordCount(); ++r)
            if (cds_aging->recordString(cds_aging->recordAt(r), QStringLiteral("pk_vc")) == m_shownPartner) return r;
        return -1;
    }();
    if (row >= 0) {
        showBucket(row, m_shownBucket);
    } else {
        // With no matching partner, the voucher list is closed and the partner is forgotten, so
        // the next query does not search for it again.
        cds_vouchers->close();
        lblVouchers->clear();
        m_shownPartner.clear();
    }
}

// The column list and the values appended to each row must stay in the same order: key, code,
// name, each bucket in kBucketFields order, then total. Money goes into Currency fields as the raw
// qint64 of Money.
void TAgingForm::fillPartners(const QVector<PartnerAging>& partners) {
    ResultSet rs;
    rs.columns = {{QStringLiteral("pk_vc"), FieldType::Text, 40}, {QStringLiteral("vccode"), FieldType::Text, 40},
                  {QStringLiteral("vcname"), FieldType::Text, 100}};
    for (const char* f : kBucketFields) rs.columns.append({QString::fromLatin1(f), FieldType::Currency, 0});
    rs.columns.append({QStringLiteral("total"), FieldType::Currency, 0});
    for (const PartnerAging& p : partners) {
        PacketRow row{p.partnerKey, p.partnerCode, p.partnerName};
        for (const Money& m : p.buckets) row.append(QVariant::fromValue<qint64>(m.raw()));
        row.append(QVariant::fromValue<qint64>(p.total.raw()));
        rs.rows.append(row);
    }
    cds_aging->loadPacket(std::move(rs));
    // Moving to the first row gives tbStatementClick a current partner as soon as there is data.
    cds_aging->first();
}

void TAgingForm::showBucket(int row, int bucket) {
    // An inactive data set or an out-of-range row leaves the voucher list unchanged.
    if (!cds_aging->isActive() || row < 0 || row >= cds_aging->recordCount()) return;
    // row is a position in the grid, and recordAt maps it to the record holding that partner.
    const int rec = cds_aging->recordAt(row);
    m_shownPartner = cds_aging->recordString(rec, QStringLiteral("pk_vc"));
    // Partner and bucket are remembered so that tbQueryClick can rebuild this list after a new
    // query.
    m_shownBucket = bucket;
    ResultSet rs;
    rs.columns = {{QStringLiteral("pk"), FieldType::Text, 40},        {QStringLiteral("recpcode"), FieldType::Text, 40},
                  {QStringLiteral("recpdate"), FieldType::Text, 10},  {QStringLiteral("maturedate"), FieldType::Text, 10},
                  {QStringLiteral("days"), FieldType::Integer, 0},    {QStringLiteral("mny"), FieldType::Currency, 0},
                  {QStringLiteral("settled"), FieldType::Currency, 0}, {QStringLiteral("discount"), FieldType::Currency, 0},
                  {QStringLiteral("ye"), FieldType::Currency, 0}};
    for (const OpenItem& it : m_items) {
        if (it.partnerKey != m_shownPartner) continue;
        // With bucket -1 the bucket test is skipped, so every open voucher of the partner is
        // listed.
        if (bucket >= 0 && agingBucket(it.daysPastDue, m_limits) != bucket) continue;
        // Dates are stored as yyyy-MM-dd text, which DBGridEh2DblClick parses back into a QDate.
        rs.rows.append({it.key, it.number, it.date.toString(QStringLiteral("yyyy-MM-dd")),
                        it.due.toString(QStringLiteral("yyyy-MM-dd")), QVariant::fromValue<qint64>(it.daysPastDue),
                        QVariant::fromValue<qint64>(it.amount.raw()), QVariant::fromValue<qint64>(it.settled.raw()),
                        QVariant::fromValue<qint64>(it.discount.raw()), QVariant::fromValue<qint64>(it.open().raw())});
    }
    cds_vouchers->loadPacket(std::move(rs));
    cds_vouchers->first();
    const QString name = cds_aging->recordString(rec, QStringLiteral("vcname"));
    // The label shows the bucket's title, or 全部 ("all") when bucket is -1.
    const QString range = bucket >= 0 ? bucketTitles(m_limits).at(bucket) : QStringLiteral("全部");
    lblVouchers->setText(QStringLiteral("%1　%2　截止%3").arg(name, range, m_asOf.toString(QStringLiteral("yyyy-MM-dd"))));
    // Listing vouchers makes the voucher grid the export target even before the user clicks in it.
    m_lastGrid = DBGridEh2;
}

void TAgingForm::DBGridEh1DblClick() {
    if (!cds_aging->isActive() || cds_aging->isEmpty()) return;
    // The cell's column is the model's (the field's); the bucket is the field's.
    const int modelColumn = DBGridEh1->currentIndex().column();
    int bucket = -1;
    for (int i = 0; i < kBucketCount; ++i)
        if (modelColumn >= 0 && modelColumn == cds_aging->fieldIndex(QString::fromLatin1(kBucketFields[i]))) bucket = i;
    showBucket(cds_aging->row(), bucket);
}

void TAgingForm::DBGridEh2DblClick() {
    if (!cds_vouchers->isActive() || cds_vouchers->isEmpty()) return;
    // Key and date are read from the current voucher row, which the double-click has just
    // selected.
    const QString key = cds_vouchers->asString("pk");
    const QDate date = QDate::fromString(cds_vouchers->asString("recpdate"), QStringLiteral("yyyy-MM-dd"));
    ClientDataSet ds;
    // Checking that the voucher still exists before opening it means a voucher deleted since the
    // query gives a message rather than a window.
    if (!OpenSQLHasRows(ds, QStringLiteral("select 1 from %1 where pk_ar_ar=%2").arg(m_config.billTable, sqlQuote(key)))) {
        ShowInfo(QStringLiteral("该单据已被删除，请刷新！"));
        return;
    }
    try {
        // The config's billWindowOn builds the voucher window for this side. If building or
        // showing it throws, handleException deals with it and the refresh below still runs.
        std::unique_ptr<TVoucherForm> window(m_config.billWindowOn(this, key, date));
        window->HelpFile = HelpFile;
        ShowModalChain(window, this);
    } catch (const std::exception& e) {
        handleException(e);
    }
    // What was done in the voucher window shows at once.
    tbQueryClick();
}

// ---- filters -----------------------------------------------------------------------------------

void TAgingForm::btnCategoryClick() {
    TFrm_GGCZt dlg(this);
    // If the type tree cannot be set up, the method returns without a message.
    if (!dlg.SetupTypeTree(11001, QStringLiteral("业务伙伴分类"))) return;
    ui().execDialog(&dlg);
    // A dialog closed without a choice leaves the previous category filter and text in place.
    if (!dlg.Chosen) return;
    m_categoryKey = dlg.ChosenKey;
    edCategory->setText(dlg.ChosenName);
}

void TAgingForm::btnDeptClick() {
    // The department picker uses the shared CDS_Temp of the main data module as its row source.
    // PrepareReference fills it, and reports failure when it cannot.
    ClientDataSet* rows = DMMain()->CDS_Temp;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("部门档案"), rows)) {
        ShowInfo(QStringLiteral("无法读取“部门档案”的参照数据，请检查参照设置！"), QStringLiteral("提示"));
        return;
    }
    dlg.SetupWithTree(rows, false, QStringLiteral("depttypecode"), 4, QStringLiteral("部门档案参照"));
    ui().execDialog(&dlg);
    // Cancelling keeps the previous department filter.
    if (dlg.Cancelled) return;
    m_deptKey = dlg.SelectedValue(QStringLiteral("pk_dept"));
    edDept->setText(dlg.SelectedValue(QStringLiteral("deptname")));
}

void TAgingForm::btnEmployeeClick() {
    // Employees are shown as a flat list from CDS_Public, not as a tree like departments.
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("员工档案"), rows)) {
        ShowInfo(QStringLiteral("无法读取“员工档案”的参照数据，请检查参照设置！"), QStringLiteral("提示"));
        return;
    }
    dlg.SetupList(rows, false, QStringLiteral("员工档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    m_employeeKey = dlg.SelectedValue(QStringLiteral("pk_record"));
    edEmployee->setText(dlg.SelectedValue(QStringLiteral("name")));
}

// Clearing does not re-query: the emptied filter takes effect at the next 查询 (query).
void TAgingForm::btnClearClick() {
    m_categoryKey.clear();
    m_deptKey.clear();
    m_employeeKey.clear();
    for (QLineEdit* e : {edCategory, edDept, edEmployee}) e->clear();
}

// ---- statement, output, help, exit -------------------------------------------------------------

void TAgingForm::tbStatementClick() {
    // The statement needs a current partner row in cds_aging.
    if (!cds_aging->isActive() || cds_aging->isEmpty()) {
        ShowInfo(QStringLiteral("请先选择一个业务伙伴！"), QStringLiteral("提示"));
        return;
    }
    // The statement uses the as-of day of the last query, or the picker's day if no query has run
    // yet. For an as-of day of the 18th, the period runs from the 1st of that month to the 18th.
    const QDate to = m_asOf.isValid() ? m_asOf : dtAsOf->date();
    auto w = std::make_unique<TStatementForm>(m_config, this);
    w->HelpFile = HelpFile;
    w->preset(cds_aging->asString("pk_vc"), cds_aging->asString("vcname"), QDate(to.year(), to.month(), 1), to,
              m_limits);
    ui().execDialog(w.get());
}

// Only the partner grid is printed, with the as-of day of the last query as its subtitle.
void TAgingForm::tbPrintClick() {
    if (!cds_aging->isActive() || cds_aging->isEmpty()) {
        ShowInfo(QStringLiteral("没有可以操作的数据记录！"), QStringLiteral("提示"));
        return;
    }
    PrintList(DBGridEh1, m_config.caption,
              QStringLiteral("截止日期：%1").arg(m_asOf.toString(QStringLiteral("yyyy-MM-dd"))), QString(), false);
}

// The voucher grid is exported only when it was used last and its data set is open. Otherwise the
// partner grid is exported, including when m_lastGrid is still null.
void TAgingForm::tbExportClick() { ExportGrid(m_lastGrid == DBGridEh2 && cds_vouchers->isActive() ? DBGridEh2 : DBGridEh1); }

void TAgingForm::tbhelpClick() {
    // The viewer is opened on the help file, then moved to this side's keyword.
    THelpViewer* viewer = THelpViewer::open(this, helpFilePath(), helpReader());
    viewer->showKeyword(m_config.helpKeyword);
}

void TAgingForm::tbExitClick() { close(); }

// If the band has no lblTitle child, nothing happens. adjustSize runs first so the label's width
// fits its text before it is centred.
void CentreTitleCaption(QLabel* band) {
    auto* t = band->findChild<QLabel*>(QStringLiteral("lblTitle"));
    if (!t) return;
    t->adjustSize();
    t->move((band->width() - t->width()) / 2, (band->height() - t->height()) / 2);
}

void TAgingForm::resizeEvent(QResizeEvent* e) {
    // The base class runs first so the band already has its new width when the caption is centred.
    TVoucherForm::resizeEvent(e);
    CentreTitleCaption(imgTitle);
}

void TAgingForm::keyPressEvent(QKeyEvent* e) {
    // m_keys gets the key first, for the F1 and Esc commands; any key it does not handle goes to
    // the base form.
    if (m_keys.dispatch(e)) return;
    TVoucherForm::keyPressEvent(e);
}

// ---- opening -----------------------------------------------------------------------------------

void OpenAgingWindow(const AgingConfig& config, QWidget* parent) {
    // The right is checked before any window is built, and the message names the side's bill.
    if (!hasAgingRight(config)) {
        ShowInfo(QStringLiteral("你没有查看%1的权限！").arg(config.billName), QStringLiteral("提示"));
        return;
    }
    auto w = std::make_unique<TAgingForm>(config, parent);
    // When the parent is a voucher form, the aging window takes over its help file.
    if (auto* voucher = qobject_cast<TVoucherForm*>(parent)) w->HelpFile = voucher->HelpFile;
    ui().execDialog(w.get());
}

QAction* addAgingCommand(QWidget* window, QMenu* menu, const QString& billTable) {
    // Any table name other than the payables bill table (compared case-insensitively), including
    // an empty one, gets the receivables config.
    const AgingConfig& config =
        billTable.compare(kPayableAging.billTable, Qt::CaseInsensitive) == 0 ? kPayableAging : kReceivableAging;
    menu->addSeparator();
    QAction* a = menu->addAction(QStringLiteral("账龄分析"));
    a->setObjectName(QStringLiteral("NAging"));
    // Rights are known once the window is shown; the item follows them whenever the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, a, [a, &config] { a->setVisible(hasAgingRight(config)); });
    // The lambdas hold a reference to one of the two shared configs, not a copy. Triggering opens
    // the aging window over `window` inside guarded.
    QObject::connect(a, &QAction::triggered, window, [window, &config] {
        guarded([window, &config] { OpenAgingWindow(config, window); });
    });
    return a;
}

}  // namespace arap::client
