/*
 * The statement window for one partner. It has a tool bar, a query panel for the partner and date
 * range, a label of balances, and two read-only grids: statement lines on top, the partner's aging
 * buckets below. tbQueryClick runs the bill, settlement, aging and partner queries, builds the
 * statement, and loads both grids from ResultSets it assembles. Printing and export later read
 * what it leaves in cds_lines, m_statement and m_buckets. preset, called before the window is
 * shown, fills the partner, dates and limits so FormShow queries at once. Double-clicking a line
 * opens its voucher and queries again afterward.
 */
#include "client/aging/StatementForm.h"

#include "client/aging/AgingForm.h"
#include "client/aging/AgingParts.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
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
#include "client/common/SysParams.h"
#include "client/dialogs/Uni_print.h"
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
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace arap::client {

namespace {

// Currency goes into packets as the Money's raw integer, so no double is involved.
QVariant raw(const Money& m) { return QVariant::fromValue<qint64>(m.raw()); }
// Unlike the SQL helper in AgingReport, this date text is not quoted, because it is for display
// and printing.
QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString moneyText(const Money& m) { return m.toString(loginContext().MoneyDecimals); }

}  // namespace

TStatementForm::TStatementForm(const AgingConfig& config, QWidget* parent) : TVoucherForm(parent), m_config(config) {
    setObjectName(config.statementObjectName);
    setWindowTitle(config.statementCaption);
    // Both data sets belong to the window and exist before buildWindow binds the grids to them.
    cds_lines = new ClientDataSet(this);
    cds_lines->setObjectName(QStringLiteral("cds_lines"));
    cds_buckets = new ClientDataSet(this);
    cds_buckets->setObjectName(QStringLiteral("cds_buckets"));
    buildWindow();
    resize(940, 620);
}

TStatementForm::~TStatementForm() = default;

void TStatementForm::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The print command has no handler, so its button only drops down the print menu built below.
    // F1 and Escape are the keyed commands, and keyPressEvent dispatches them through m_keys.
    ToolBar1 = buildCommandBar(
        this, root, m_keys,
        {{actQuery, tbQuery, "actQuery", "tbQuery", QStringLiteral("查询"), {}, [this] { tbQueryClick(); }},
         {actPrint, tbPrint, "actPrint", "tbPrint", QStringLiteral("打印"), {}, nullptr},
         {actExport, tbExport, "actExport", "tbExport", QStringLiteral("输出至EXCEL"), {}, [this] { tbExportClick(); }},
         {actHelp, tbhelp, "actHelp", "tbhelp", QStringLiteral("帮助"), QKeySequence(Qt::Key_F1), [this] { tbhelpClick(); }},
         {actExit, tbExit, "actExit", "tbExit", QStringLiteral("退出"), QKeySequence(Qt::Key_Escape),
          [this] { tbExitClick(); }}});
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("PopupMenuPrint"));
    N1 = printMenu->addAction(QStringLiteral("打印"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = printMenu->addAction(QStringLiteral("预览"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = printMenu->addAction(QStringLiteral("设计"));
    N3->setObjectName(QStringLiteral("N3"));
    tbPrint->setMenu(printMenu);
    // InstantPopup makes a click on the print button open the menu directly.
    tbPrint->setPopupMode(QToolButton::InstantPopup);

    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    MakeTitleCaption(imgTitle, m_config.statementCaption, false);
    root->addWidget(imgTitle);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelQuery"));
    auto* q = new QHBoxLayout(panel);
    q->setContentsMargins(6, 4, 6, 4);
    edPartner = new QLineEdit(panel);
    edPartner->setObjectName(QStringLiteral("edPartner"));
    edPartner->setReadOnly(true);
    edPartner->setMinimumWidth(180);
    btnPartner = panelButton(panel, "btnPartner", QStringLiteral("..."));
    dtFrom = NewDatePicker(panel, "dtFrom");
    dtTo = NewDatePicker(panel, "dtTo");
    q->addWidget(new QLabel(QStringLiteral("业务伙伴"), panel));
    q->addWidget(edPartner);
    q->addWidget(btnPartner);
    q->addWidget(new QLabel(QStringLiteral("从"), panel));
    q->addWidget(dtFrom);
    q->addWidget(new QLabel(QStringLiteral("到"), panel));
    q->addWidget(dtTo);
    q->addStretch();
    root->addWidget(panel);

    lblBalances = new QLabel(this);
    lblBalances->setObjectName(QStringLiteral("lblBalances"));
    lblBalances->setContentsMargins(8, 2, 8, 2);
    root->addWidget(lblBalances);

    auto* split = new QSplitter(Qt::Vertical, this);
    DBGridEh1 = new DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setHint(QStringLiteral("双击打开单据"));
    DBGridEh2 = new DataGrid(split);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setReadOnly(true);
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2);
    // The lines grid takes five parts of the height for the bucket grid's one.
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    // No footer sums are asked for, because the closing row already carries the period totals.
    auto column = [](DataGrid* g, const char* field, const QString& title, int width, bool money) {
        addReportColumn(g, field, title, width, money);
    };
    column(DBGridEh1, "recpdate", QStringLiteral("日期"), 90, false);
    column(DBGridEh1, "kindname", QStringLiteral("单据类型"), 70, false);
    column(DBGridEh1, "recpcode", QStringLiteral("单据号"), 130, false);
    column(DBGridEh1, "memo", QStringLiteral("摘要"), 200, false);
    column(DBGridEh1, "debit", m_config.amountTitle, 100, true);
    column(DBGridEh1, "credit", m_config.paymentAmountTitle + QStringLiteral("/折扣"), 110, true);
    column(DBGridEh1, "balance", QStringLiteral("余额"), 110, true);
    DBGridEh1->setDataSet(cds_lines);
    // The bucket columns are added first and left untitled; tbQueryClick titles them from the
    // limits in use.
    for (int i = 0; i < kBucketCount; ++i) column(DBGridEh2, kBucketFields[i], QString(), 100, true);
    column(DBGridEh2, "total", QStringLiteral("合计"), 110, true);
    DBGridEh2->setDataSet(cds_buckets);

    auto on = [this](QToolButton* b, void (TStatementForm::*h)()) {
        // Every button, menu item and the double-click runs its handler inside guarded.
        connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    auto onAction = [this](QAction* a, void (TStatementForm::*h)()) {
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    on(btnPartner, &TStatementForm::btnPartnerClick);
    onAction(N1, &TStatementForm::N1Click);
    onAction(N2, &TStatementForm::N2Click);
    onAction(N3, &TStatementForm::N3Click);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });
}

// Call this before the window is shown. It sets m_preset so FormShow keeps these dates, and a
// non-empty partner key makes FormShow query at once. Invalid limits let FormShow load the user's
// saved limits instead.
void TStatementForm::preset(const QString& partnerKey, const QString& partnerName, const QDate& from, const QDate& to,
                            const AgingLimits& limits) {
    m_partnerKey = partnerKey;
    edPartner->setText(partnerName);
    dtFrom->setDate(from);
    dtTo->setDate(to);
    m_limits = limits;
    m_preset = true;
}

void TStatementForm::FormShow() {
    ApplyWindowStyle(this);
    imgTitle->setPixmap(TitlePicture());
    CentreTitleCaption(imgTitle);
    // Limits from preset take precedence; otherwise the user's remembered limits for this side are
    // used.
    if (!m_limits.valid()) m_limits = loadAgingLimits(m_config, sysInfo().UserCode);
    if (!m_preset) {
        const QDate today = ServerNow().date();
        dtTo->setDate(today);
        // Without a preset, the range runs from the first of the current month to today, by the
        // server's clock.
        dtFrom->setDate(QDate(today.year(), today.month(), 1));
    }
    if (!m_partnerKey.isEmpty()) tbQueryClick();
}

void TStatementForm::btnPartnerClick() {
    // The main data module's temporary data set receives the reference rows that the dialog then
    // shows.
    ClientDataSet* rows = DMMain()->CDS_Temp;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("业务伙伴"), rows)) {
        ShowInfo(QStringLiteral("无法读取“业务伙伴”的参照数据，请检查参照设置！"), QStringLiteral("提示"));
        return;
    }
    dlg.SetupWithTree(rows, false, QStringLiteral("vctypecode"), 11001, QStringLiteral("业务伙伴参照"));
    ui().execDialog(&dlg);
    // Cancelling leaves the previous partner and its text as they were; a choice does not start a
    // query.
    if (dlg.Cancelled) return;
    m_partnerKey = dlg.SelectedValue(QStringLiteral("pk_vc"));
    edPartner->setText(dlg.SelectedValue(QStringLiteral("vcname")));
}

// ---- the statement -----------------------------------------------------------------------------

void TStatementForm::tbQueryClick() {
    if (m_partnerKey.isEmpty()) {
        ShowInfo(QStringLiteral("业务伙伴不能为空！"), QStringLiteral("提示"));
        return;
    }
    const QDate from = dtFrom->date();
    const QDate to = dtTo->date();
    // Equal dates are allowed and give a one-day statement.
    if (from > to) {
        ShowInfo(QStringLiteral("开始日期不能晚于结束日期！"), QStringLiteral("提示"));
        return;
    }
    const QString corp = sysInfo().CorpKey;
    // These data sets live only for this call; what must outlast it is copied into m_statement,
    // m_buckets and the two window data sets.
    ClientDataSet bills, settlements, open, partner;
    OpenSQL(bills, statementBillsStatement(m_config, corp, m_partnerKey, to));
    OpenSQL(settlements, statementSettlementsStatement(m_config, corp, m_partnerKey, to));
    m_statement = buildStatement(m_config, bills, settlements, from, to);
    AgingFilter f;
    f.partnerKey = m_partnerKey;
    // The aging is taken as of `to` and filtered to this partner, so at most one PartnerAging
    // comes back. If none comes back, nothing is open and every bucket is zero.
    OpenSQL(open, agingStatement(m_config, corp, to, f));
    const QVector<PartnerAging> aged = ageByPartner(openItems(open, to), m_limits);
    m_buckets = aged.isEmpty() ? std::array<Money, kBucketCount>{} : aged.first().buckets;
    OpenSQL(partner, QStringLiteral("select vccode,vcname from bd_vendorclient where pk_vc=") + sqlQuote(m_partnerKey));
    // The stored name replaces whatever the reference or preset showed. If the partner row is
    // missing, the code is cleared and the shown name is kept.
    m_partnerCode = partner.isEmpty() ? QString() : partner.asString("vccode");
    if (!partner.isEmpty()) edPartner->setText(partner.asString("vcname"));

    ResultSet rs;
    rs.columns = {{QStringLiteral("kind"), FieldType::Integer, 0},     {QStringLiteral("pk"), FieldType::Text, 40},
                  {QStringLiteral("recpdate"), FieldType::Text, 10},   {QStringLiteral("kindname"), FieldType::Text, 10},
                  {QStringLiteral("recpcode"), FieldType::Text, 40},   {QStringLiteral("memo"), FieldType::Text, 255},
                  {QStringLiteral("debit"), FieldType::Currency, 0},   {QStringLiteral("credit"), FieldType::Currency, 0},
                  {QStringLiteral("balance"), FieldType::Currency, 0}};
    // A kind of -1 marks the opening row and -2 the closing row. Real kinds are 0 to 2, so the
    // double-click and printing both skip these two rows.
    rs.rows.append({-1, QString(), day(from), QString(), QString(), QStringLiteral("期初余额"), QVariant(), QVariant(),
                    raw(m_statement.opening)});
    for (const StatementLine& l : m_statement.lines) {
        const QString kindName = l.kind == StatementLine::Settlement ? m_config.paymentName
                                 : l.kind == StatementLine::Discount ? QStringLiteral("折扣")
                                                                     : m_config.billName;
        // Zero debits and credits go in as null so those cells stay blank, while every row shows
        // its balance.
        rs.rows.append({int(l.kind), l.key, day(l.date), kindName, l.number, l.memo,
                        l.debit == Money() ? QVariant() : raw(l.debit), l.credit == Money() ? QVariant() : raw(l.credit),
                        raw(l.balance)});
    }
    // The closing row puts the period totals beside the closing balance: an opening of 70 with
    // debits of 50 and credits of 20 gives 100.
    rs.rows.append({-2, QString(), day(to), QString(), QString(), QStringLiteral("期末余额"), raw(m_statement.debitTotal),
                    raw(m_statement.creditTotal), raw(m_statement.closing)});
    cds_lines->loadPacket(std::move(rs));
    cds_lines->first();

    ResultSet b;
    Money total;
    PacketRow row;
    // The single row holds the five bucket fields, named as in kBucketFields, plus their total.
    for (int i = 0; i < kBucketCount; ++i) {
        b.columns.append({QString::fromLatin1(kBucketFields[i]), FieldType::Currency, 0});
        row.append(raw(m_buckets[size_t(i)]));
        total += m_buckets[size_t(i)];
    }
    b.columns.append({QStringLiteral("total"), FieldType::Currency, 0});
    row.append(raw(total));
    b.rows.append(row);
    cds_buckets->loadPacket(std::move(b));
    const QStringList titles = bucketTitles(m_limits);
    // Column i of DBGridEh2 is bucket i because buildWindow added the bucket columns first.
    for (int i = 0; i < kBucketCount; ++i) DBGridEh2->setColumnTitle(i, titles[i]);

    lblBalances->setText(QStringLiteral("期初余额：%1　　本期%2：%3　　本期%4/折扣：%5　　期末余额：%6")
                             .arg(moneyText(m_statement.opening), m_config.amountTitle, moneyText(m_statement.debitTotal),
                                  m_config.paymentAmountTitle, moneyText(m_statement.creditTotal),
                                  moneyText(m_statement.closing)));
    // Printing and preview are refused until this flag is set.
    m_read = true;
}

void TStatementForm::DBGridEh1DblClick() {
    if (!cds_lines->isActive() || cds_lines->isEmpty()) return;
    const int kind = int(cds_lines->asInteger("kind"));
    if (kind < 0) return;  // the opening and closing rows
    const QString key = cds_lines->asString("pk");
    const QDate date = QDate::fromString(cds_lines->asString("recpdate"), QStringLiteral("yyyy-MM-dd"));
    // Discount lines carry the bill's key, so they open the bill window just as bill lines do.
    const bool settlement = kind == StatementLine::Settlement;
    const QString table = settlement ? m_config.paymentTable : m_config.billTable;
    const QString keyColumn = settlement ? QStringLiteral("pk_gathering") : QStringLiteral("pk_ar_ar");
    ClientDataSet ds;
    // The voucher is looked up again so that a line deleted since the query shows a message
    // instead of opening a window.
    if (!OpenSQLHasRows(ds, QStringLiteral("select 1 from %1 where %2=%3").arg(table, keyColumn, sqlQuote(key)))) {
        ShowInfo(QStringLiteral("该单据已被删除，请刷新！"));
        return;
    }
    try {
        // The unique_ptr owns the window from the moment it is created.
        std::unique_ptr<TVoucherForm> window(settlement ? m_config.paymentWindowOn(this, key, date)
                                                        : m_config.billWindowOn(this, key, date));
        window->HelpFile = HelpFile;
        ShowModalChain(window, this);
    } catch (const std::exception& e) {
        handleException(e);
    }
    // The query runs again after the window closes, even after an error, so changes to the voucher
    // show in the lines and balances.
    tbQueryClick();
}

// ---- print and export --------------------------------------------------------------------------

void TStatementForm::printData(ClientDataSet& master, ClientDataSet& detail) const {
    // master gets one row of header fields plus a title and an amount per bucket (t0/b0 through
    // t4/b4). detail gets the statement lines from cds_lines without the opening and closing rows,
    // copied column by column by name.
    const SystemInfomation& si = sysInfo();
    ResultSet m;
    m.columns = {{QStringLiteral("caption"), FieldType::Text, 40},    {QStringLiteral("vccode"), FieldType::Text, 40},
                 {QStringLiteral("vcname"), FieldType::Text, 100},    {QStringLiteral("datefrom"), FieldType::Text, 10},
                 {QStringLiteral("dateto"), FieldType::Text, 10},     {QStringLiteral("opening"), FieldType::Currency, 0},
                 {QStringLiteral("debittotal"), FieldType::Currency, 0}, {QStringLiteral("credittotal"), FieldType::Currency, 0},
                 {QStringLiteral("closing"), FieldType::Currency, 0}, {QStringLiteral("debittitle"), FieldType::Text, 20},
                 {QStringLiteral("credittitle"), FieldType::Text, 20}, {QStringLiteral("operator"), FieldType::Text, 40}};
    PacketRow row{m_config.statementCaption, m_partnerCode, edPartner->text(), day(dtFrom->date()), day(dtTo->date()),
                  raw(m_statement.opening), raw(m_statement.debitTotal), raw(m_statement.creditTotal),
                  raw(m_statement.closing), m_config.amountTitle, m_config.paymentAmountTitle + QStringLiteral("/折扣"),
                  si.UserName};
    const QStringList titles = bucketTitles(m_limits);
    for (int i = 0; i < kBucketCount; ++i) {
        m.columns.append({QStringLiteral("t%1").arg(i), FieldType::Text, 20});
        m.columns.append({QString::fromLatin1(kBucketFields[i]), FieldType::Currency, 0});
        row.append(titles[i]);
        row.append(raw(m_buckets[size_t(i)]));
    }
    m.rows.append(row);
    master.loadPacket(std::move(m));
    master.first();

    ResultSet d;
    d.columns = {{QStringLiteral("recpdate"), FieldType::Text, 10}, {QStringLiteral("kindname"), FieldType::Text, 10},
                 {QStringLiteral("recpcode"), FieldType::Text, 40}, {QStringLiteral("memo"), FieldType::Text, 255},
                 {QStringLiteral("debit"), FieldType::Currency, 0}, {QStringLiteral("credit"), FieldType::Currency, 0},
                 {QStringLiteral("balance"), FieldType::Currency, 0}};
    for (int r = 0; r < cds_lines->recordCount(); ++r) {
        const int rec = cds_lines->recordAt(r);
        // Negative kinds are the opening and closing rows, whose values are already in the master
        // row.
        if (cds_lines->recordDouble(rec, QStringLiteral("kind")) < 0) continue;
        PacketRow line;
        // Values are copied raw, so currency stays in its raw form in the print data.
        for (const PacketColumn& c : d.columns) line.append(cds_lines->recordRawValue(rec, c.name));
        d.rows.append(line);
    }
    detail.loadPacket(std::move(d));
}

void TStatementForm::print(int mode) {
    // Mode 2 (design) works without a statement, but print (0) and preview (1) need a query to
    // have run first.
    if (mode != 2 && !m_read) {
        ShowInfo(QStringLiteral("没有可以打印的对账单！"), QStringLiteral("提示"));
        return;
    }
    try {
        ClientDataSet master, detail;
        printData(master, detail);
        Tfrm_PPrint p(this);
        p.PrintVoucher(&master, &detail, mode, kStatementTemplate);
    } catch (const std::exception&) {
        // Any standard exception raised while preparing or printing is reported as the printer
        // failing.
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
}

void TStatementForm::N1Click() { print(0); }
void TStatementForm::N2Click() { print(1); }
void TStatementForm::N3Click() { print(2); }

// Only the lines grid is exported, including its opening and closing rows.
void TStatementForm::tbExportClick() { ExportGrid(DBGridEh1); }

void TStatementForm::tbhelpClick() {
    THelpViewer* viewer = THelpViewer::open(this, helpFilePath(), helpReader());
    viewer->showKeyword(m_config.helpKeyword);
}

void TStatementForm::tbExitClick() { close(); }

void TStatementForm::resizeEvent(QResizeEvent* e) {
    TVoucherForm::resizeEvent(e);
    // Keeps the caption centred on the title band at every size.
    CentreTitleCaption(imgTitle);
}

void TStatementForm::keyPressEvent(QKeyEvent* e) {
    // The tool bar's keyed commands (F1 and Escape) are handled here first, and any other key goes
    // to the base form.
    if (m_keys.dispatch(e)) return;
    TVoucherForm::keyPressEvent(e);
}

}  // namespace arap::client
