/*
 * Runs a bill window for receivables or payables. It lists the company's bills, shows the current
 * row in the header boxes and its settlements in a second grid, and drives new, edit, save,
 * delete, audit, un-audit, discount, print and export. A BillWindowConfig supplies the table, the
 * captions and the behaviour flags, and BillStatements builds the SQL text. m_mode and isBrowsing
 * separate browsing from entering a bill. Row-change handling is detached while a list opens, and
 * rowChange is then called once by hand. Keyboard input to the header boxes is filtered in
 * eventFilter and headerKey.
 */
#include "client/ledger/BillVoucherForm.h"

#include "client/aging/AgingForm.h"
#include "client/ledger/BillStatements.h"
#include "client/ledger/TitlePicture.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/Help.h"
#include "client/common/MoneyEdit.h"
#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowFlags.h"
#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_print.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::client {

namespace {

// These two are the captions of the yes/no questions and of the information messages respectively.
const QString kAsk = QStringLiteral("询问");
const QString kTip = QStringLiteral("提示");

// This is the data module's socket connection; tbNewClick uses it to fetch a new bill key.
TSocketConnection& server() { return *DMMain()->SC_Client; }

// Currency fields are read as raw scaled integers, so amounts are compared and subtracted without
// floating-point rounding.
Money moneyOf(const ClientDataSet& ds, const char* field) { return Money::fromRaw(ds.asCurrencyRaw(field)); }

// The grid footers start from a two-decimal pattern, which is then passed through DecimalFormat
// before use.
QString moneyFormat() {
    QString f = QStringLiteral("0.00");
    DecimalFormat(2, f);
    return f;
}

// Each box is given an object name so that it can be found by name elsewhere.
QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

}  // namespace

// The window pictures are set up first; after that, the ledger and bill parts of the configuration
// are copied into the members that every later step reads.
TBillVoucherForm::TBillVoucherForm(const BillWindowConfig& config, QWidget* parent) : TLedgerVoucherForm(parent) {
    InitWindowPictures();
    m_config = config.ledger;
    m_bill = config.bill;
}

TBillVoucherForm::~TBillVoucherForm() = default;

// ---- statements --------------------------------------------------------------------------------

QColor TBillVoucherForm::RowColor(Money ye, Money balamny) {
    if (ye <= Money::fromRaw(10)) return QColor(Qt::darkGreen);  // at most 0.001 left: fully settled
    if (balamny.isZero()) return QColor(Qt::black);
    return QColor(Qt::blue);
}

namespace {

// An audit batch of one bill: the head, the procedure and its four arguments each followed by ", ",
// then the tail.
const QString kAuditHead = QStringLiteral("declare @tmp varchar(200) exec ");
// auditSeveral splits each single-bill batch on exactly this head and tail, so both must stay
// identical to what auditBatch produces.
const QString kAuditTail = QStringLiteral("@tmp output  select @tmp");

}  // namespace

// The result has the form "declare @tmp varchar(200) exec <procedure> '<key>', '<auditor>',
// '<date>', '<date time>', @tmp output  select @tmp". The procedure's refusal text, if there is
// one, comes back as the single value of the query.
QString TBillVoucherForm::auditBatch(const QString& procedure, const QString& key, const QString& auditor,
                                     const QDateTime& now) {
    QString sql = kAuditHead + procedure + QLatin1Char(' ');
    // There are four arguments: the key, the auditor, the day, and the full timestamp. Each ends
    // in ", ", which leaves the output variable as the last argument.
    for (const QString& v : {key, auditor, now.toString(QStringLiteral("yyyy-MM-dd")),
                             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))})
        sql += sqlQuote(v) + QStringLiteral(", ");
    return sql + kAuditTail;
}

// Sends one batch for many bills and returns the index of the first bill refused, or -1 when every
// bill was accepted. The refusal text is written to refusal.
int TBillVoucherForm::auditSeveral(const QStringList& keys, QString* refusal) {
    // With one key, or none, the base class's per-bill path is used.
    if (keys.size() < 2) return TLedgerVoucherForm::auditSeveral(keys, refusal);
    // Every bill in the batch shares the same server time and the same auditor.
    const QDateTime now = ServerNow();
    const QString auditor = sysInfo().UserName;
    // "declare @a0 varchar(200) exec <procedure and arguments>, @a0 output ... select @a0,@a1,...":
    // the calls of the window's own audit batches, each answering into its own variable.
    QString sql;
    QStringList answers;
    for (int i = 0; i < keys.size(); ++i) {
        // auditStatement can be overridden. Its result is folded in only when it has exactly the
        // head and tail that auditBatch produces.
        const QString one = auditStatement(keys.at(i), auditor, now);
        if (!one.startsWith(kAuditHead) || !one.endsWith(kAuditTail))
            return TLedgerVoucherForm::auditSeveral(keys, refusal);  // a batch of another shape: one by one
        // For keys K0 and K1, the batch becomes two lines, "declare @a0 varchar(200) exec
        // <procedure> 'K0', ..., @a0 output" and the same with @a1, followed by "select @a0,@a1".
        const QString var = QStringLiteral("@a%1").arg(i);
        sql += QStringLiteral("declare ") + var + QStringLiteral(" varchar(200) exec ") +
               one.mid(kAuditHead.size(), one.size() - kAuditHead.size() - kAuditTail.size()) + var +
               QStringLiteral(" output\n");
        answers << var;
    }
    sql += QStringLiteral("select ") + answers.join(QLatin1Char(','));
    QString& err = loginContext().LastServerError;
    // Any server error text is written into the shared LastServerError.
    const ResultSet rs = DMMain()->SC_Client->OpenQuery(0, sql, err);
    // With no first row, value(0) gives an empty row, which the size check below then rejects.
    const PacketRow row = rs.rows.value(0);
    // There must be exactly one answer per key, or the whole call fails with an error.
    if (row.size() != keys.size()) throw AppError(QStringLiteral("审核单据失败！"));
    for (int i = 0; i < keys.size(); ++i) {
        const QString answer = row.at(i).toString().trimmed();
        // An empty answer means the procedure accepted that bill; the first non-empty answer is
        // taken as the refusal.
        if (answer.isEmpty()) continue;
        if (refusal) *refusal = answer;
        return i;
    }
    return -1;
}

// This runs inside the save and delete transactions, so a bill audited by another user after the
// list was read is still refused.
void TBillVoucherForm::requireNotAudited(const QString& key) const {
    ClientDataSet& ds = *DMMain()->CDS_Public;
    // isnull makes a null status count as 0, which means not audited.
    OpenSQL(ds, QStringLiteral("select isnull(status,0) from ") + m_bill.table + QStringLiteral(" where pk_ar_ar=") +
                    sqlQuote(key));
    ds.first();
    // If the key is no longer in the table, the call throws, so the transaction around it writes
    // nothing.
    if (ds.isEmpty()) throw AppError(QStringLiteral("单据不存在！"));
    // Status 2 is refused here; the double-click check uses the same value to require an audited
    // bill.
    if (ds.asInteger(0) == 2) throw AppError(QStringLiteral("单据已审核！"));
}

QString TBillVoucherForm::AdvancedQueryCondition(const QVector<ConditionRow>& rows) const {
    // Only the where part of the composed condition is used; N1Click adds it in front of the date
    // and audit conditions.
    return bracketMixed(ComposeCondition(rows, AdvancedQueryFields()).where);
}

// ---- layout ------------------------------------------------------------------------------------

void TBillVoucherForm::onAction(QAction* a, const std::function<void()>& handler) {
    // Every action handler runs inside guarded, so an exception from one click does not escape the
    // Qt slot.
    connect(a, &QAction::triggered, this, [this, handler] { guarded(handler); });
}

// Builds the top of the window, in order: the toolbar, the find menu, the design action, and then
// the title band. The caller adds the query bar, the header and the grids below it.
QVBoxLayout* TBillVoucherForm::buildFrame() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    buildToolBar(root);
    PopupMenuFind = findMenu();
    // The design action prints in mode 2 (N9Click).
    N9 = designAction();
    onAction(N9, [this] { N9Click(); });

    // Title band: the picture, the title centred over it and the audit stamp.
    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    // The caption is set from the ledger configuration, and blueTitle decides its colour.
    lblTitle = MakeTitleCaption(imgTitle, m_config.caption, m_bill.blueTitle);
    lblTitle->adjustSize();
    imgCheckEx = new QLabel(imgTitle);
    imgCheckEx->setObjectName(QStringLiteral("imgCheckEx"));
    imgCheckEx->setPixmap(QPixmap(QStringLiteral(":/receivables/images/audited.png")));
    imgCheckEx->adjustSize();
    // The audit stamp stays hidden until some code shows it; tbNewClick hides it again.
    imgCheckEx->setVisible(false);
    root->addWidget(imgTitle);
    return root;
}

void TBillVoucherForm::buildQuery(QVBoxLayout* root) { PanelQuery = buildQueryBar(root); }

void TBillVoucherForm::buildLegend(QVBoxLayout* root, const QString& text) {
    LabelLegend = new QLabel(text, this);
    LabelLegend->setObjectName(QStringLiteral("LabelLegend"));
    root->addWidget(LabelLegend);
}

QGridLayout* TBillVoucherForm::buildHeaderPanel(QVBoxLayout* root) {
    PanelHeader = new QFrame(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    PanelHeader->setAutoFillBackground(true);
    auto* g = new QGridLayout(PanelHeader);
    g->setContentsMargins(8, 4, 8, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    root->addWidget(PanelHeader);
    return g;
}

// Labels are named Label1, Label2 and so on, in the order they are made, using the window's
// counter. A label for a required field gets blue text.
QLabel* TBillVoucherForm::caption(QWidget* parent, const QString& text, bool required) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label%1").arg(++m_labelNo));
    if (required) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
    }
    return l;
}

// The edit is moved into a small box next to a "…" button. Because the button never takes focus,
// Tab moves from one edit to the next without stopping on buttons.
QWidget* TBillVoucherForm::withButton(QLineEdit* edit, QToolButton*& button, const char* name) {
    auto* box = new QWidget(PanelHeader);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    edit->setParent(box);
    button = new QToolButton(box);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(edit);
    h->addWidget(button);
    return box;
}

// In Qt, the default tab order follows the order in which widgets are built. That is why
// maturityBeforeNumber creates DateTimePicker4 either before the fact-number box or after the
// amount box, and never both.
void TBillVoucherForm::createBillBoxes(bool maturityBeforeNumber) {
    DateTimePicker1 = NewDatePicker(PanelHeader, "DateTimePicker1");
    Edit1 = lineEdit(PanelHeader, "Edit1");
    Edit2 = lineEdit(PanelHeader, "Edit2");
    Edit3 = lineEdit(PanelHeader, "Edit3");
    Edit4 = lineEdit(PanelHeader, "Edit4");
    if (maturityBeforeNumber) DateTimePicker4 = NewDatePicker(PanelHeader, "DateTimePicker4");
    Edit6 = lineEdit(PanelHeader, "Edit6");
    auto* amount = new MoneyEdit(PanelHeader);
    amount->setObjectName(QStringLiteral("Edit7"));
    // Whether the amount box accepts exponents depends on amountRule; discountClick reads the
    // typed discount with the same rule.
    amount->setRule(amountRule());
    Edit7 = amount;
    if (!maturityBeforeNumber) DateTimePicker4 = NewDatePicker(PanelHeader, "DateTimePicker4");
    // The bill number always comes from NextBillNo and is never typed by the user.
    Edit1->setReadOnly(true);
    Edit1->setMaxLength(40);  // recpcode varchar(40)
    Edit6->setMaxLength(40);  // factrecpcode varchar(40)
    Edit7->setAlignment(Qt::AlignRight);
    Edit7->setContextMenuPolicy(Qt::NoContextMenu);
    // The partner, department and employee come from their lookups only: read-only boxes take no
    // typed, composed (input method), pasted or dropped text.
    for (QLineEdit* e : {Edit2, Edit3, Edit4}) {
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->setReadOnly(true);
    }
    // The bill number and the amount take input only while a bill is being entered or changed.
    setInputBoxesWritable(false);
}

// These boxes hold the maker, the date made, the auditor, the audit date and the remarks. The
// maker and auditor are filled only by code.
void TBillVoucherForm::createStampBoxes(QWidget* parent) {
    Edit8 = lineEdit(parent, "Edit8");
    DateTimePicker2 = NewDatePicker(parent, "DateTimePicker2");
    Edit9 = lineEdit(parent, "Edit9");
    DateTimePicker3 = NewDatePicker(parent, "DateTimePicker3");
    // The audit date comes only from the list row (ShowCurrent).
    DateTimePicker3->setReadOnly(true);
    Edit10 = lineEdit(parent, "Edit10");
    Edit10->setMaxLength(255);  // remarks varchar(255)
    Edit8->setReadOnly(true);
    Edit9->setReadOnly(true);
}

void TBillVoucherForm::connectLookups() {
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton5Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
}

// The upper grid lists the bills in cds_fkd. The lower grid shows the current bill's settlements
// from ClientDataSet2. A splitter divides the height between them 3 to 1.
void TBillVoucherForm::buildGrids(QVBoxLayout* root, std::initializer_list<Col> listColumns) {
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGridEh1 = new DataGrid(Splitter1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setHint(m_bill.listHint);
    const QString fmt = moneyFormat();
    // Summed columns get a footer total and the money display format. In the list, summed columns
    // are 90 pixels wide and the others 80; the settlement grid uses 110 throughout.
    auto addColumn = [&fmt](DataGrid* grid, const QString& field, const QString& title, bool sum, int width) {
        GridColumn col;
        col.fieldName = field;
        col.title = title;
        col.width = width;
        // Voucher numbers and partner names are read whole.
        col.fitText = field.compare(QLatin1String("RECPCODE"), Qt::CaseInsensitive) == 0 ||
                      field.compare(QLatin1String("VCNAME"), Qt::CaseInsensitive) == 0;
        if (sum) {
            col.footer = FooterKind::Sum;
            col.displayFormat = fmt;
        }
        grid->addColumn(col);
    };
    for (const Col& c : listColumns)
        addColumn(DBGridEh1, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.sum, c.sum ? 90 : 80);
    DBGridEh1->setDataSet(cds_fkd);
    // Row colour uses ye and balamny from RowColor. For example, with ye at raw 10 (0.001) a row
    // is green, with ye 50.00 and balamny 0 it is black, and with ye 50.00 and balamny 20.00 it is
    // blue.
    DBGridEh1->setRowColor([](const ClientDataSet& ds, int rec) {
        return RowColor(Money::fromRaw(ds.recordCurrencyRaw(rec, "ye")),
                        Money::fromRaw(ds.recordCurrencyRaw(rec, "balamny")));
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N4 = PopupMenu1->addAction(QStringLiteral("批量审核"));
    N4->setObjectName(QStringLiteral("N4"));
    // The aging command is added to the same context menu, for this bill table.
    addAgingCommand(this, PopupMenu1, m_bill.table);
    DBGridEh1->setContextMenu(PopupMenu1);
    // The command states are refreshed every time just before the menu appears, so they always
    // match the current row.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    onAction(N4, [this] { N4Click(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this] { guarded([this] { DBGridEh1CellClick(); }); });

    DBGridEh2 = new DataGrid(Splitter1);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setReadOnly(true);
    const Col settlementColumns[] = {
        {"vcname", "业务伙伴", false}, {"recpcode", "单据号", false}, {"recpdate", "单据日期", false},
        {"auditor", "审核人", false}};
    for (const Col& c : settlementColumns)
        addColumn(DBGridEh2, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.sum, 110);
    // The settled-amount column takes its title from the bill configuration and is the only summed
    // settlement column.
    addColumn(DBGridEh2, QStringLiteral("bcfk"), m_bill.settledColumnTitle, true, 110);
    DBGridEh2->setDataSet(ClientDataSet2);
    Splitter1->addWidget(DBGridEh1);
    Splitter1->addWidget(DBGridEh2);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
    root->addWidget(Splitter1, 1);
}

// Only widgets that exist at the time of the call get the filter, so this must run after every box
// and grid has been built.
void TBillVoucherForm::installKeyFilters() {
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// ---- show --------------------------------------------------------------------------------------

void TBillVoucherForm::FormShow() {
    // Row-change handling is kept off until the first list is open and shown, and only then
    // attached again.
    ReadChainFlag();
    isCompany->setVisible(false);
    ApplyWindowStyle(this);
    detachRowChange();
    // A negative dateKindOnShow keeps the combo box's own choice.
    if (m_bill.dateKindOnShow >= 0) ComboBox1->setCurrentIndex(m_bill.dateKindOnShow);
    imgTitle->setPixmap(TitlePicture());
    placeTitle();
    updateCommands();
    setLookupsEnabled(false);
    // The query range is set to today before the list opens, so the first list covers today's
    // bills.
    setServerDates(true);
    tbRefreshClick();
    attachRowChange();
    setMoneyFormats({DBGridEh1, DBGridEh2});
    applyRights();
}

// All four voucher dates are set to the server's date. withRange also resets the query range;
// tbNewClick leaves it alone by passing false.
void TBillVoucherForm::setServerDates(bool withRange) {
    const QDate today = ServerNow().date();
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4}) d->setDate(today);
    if (withRange) {
        sdate->setDate(today);
        edate->setDate(today);
    }
}

void TBillVoucherForm::placeTitle() {
    lblTitle->adjustSize();
    // The caption is centred on the title band. For a 600×80 band and a 200×30 caption, it is
    // moved to (200, 25).
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
    placeAuditStamp(imgTitle);
}

// This also runs on every paint and on every resize of the title band (eventFilter), so the
// caption and stamp follow any change of size.
void TBillVoucherForm::resizeEvent(QResizeEvent* e) {
    TLedgerVoucherForm::resizeEvent(e);
    placeTitle();
}

void TBillVoucherForm::paintEvent(QPaintEvent* e) {
    TLedgerVoucherForm::paintEvent(e);
    placeTitle();
}

// ---- list and row change -----------------------------------------------------------------------

bool TBillVoucherForm::isBrowsing() const { return !isEditing(); }

void TBillVoucherForm::openList(const QString& condition) {
    // The list statement ends just where the quoted company key goes; the extra condition follows
    // it, and the rows are ordered by date and then by number.
    OpenSQL(*cds_fkd, listStatement() + sqlQuote(sysInfo().CorpKey) + condition +
                          QStringLiteral(" order by a.recpdate,a.recpcode"));
    updateCommands();
}

// While the list opens, row-change handling is off, so no handler runs as each row arrives. Then a
// single rowChange shows the row the list landed on.
void TBillVoucherForm::tbRefreshClick() {
    {
        RowChangeDetached detached(this);
        openList(dateCondition() + auditCondition());
    }
    rowChange();  // the first row of the opened list
}

void TBillVoucherForm::rowChange() {
    // While a bill is being entered or changed, the header boxes keep what was typed and are never
    // overwritten by a row.
    if (!isBrowsing()) return;
    ShowCurrent();
    setRowButtons();
}

void TBillVoucherForm::DBGridEh1CellClick() {
    if (isBrowsing()) ShowCurrent();
}

// Fills the header from the current row of cds_fkd and opens that bill's settlements; with no rows
// it closes the settlement set instead.
void TBillVoucherForm::ShowCurrent() {
    if (!isBrowsing()) return;
    const bool rows = cds_fkd->isActive() && !cds_fkd->isEmpty();
    // An empty list shows an empty voucher.
    clearCommonHeader();
    if (!rows) {
        ClientDataSet2->close();
        return;
    }
    const ClientDataSet& ds = *cds_fkd;
    // Only the first ten characters ("yyyy-MM-dd") of each date text are read. A date that is
    // empty or cannot be parsed gives an invalid QDate, and setDate then leaves the picker as it
    // was.
    auto date = [&](const char* field) { return QDate::fromString(ds.asString(field).left(10), QStringLiteral("yyyy-MM-dd")); };
    auto setDate = [](QDateEdit* d, const QDate& v) { if (v.isValid()) d->setDate(v); };
    setDate(DateTimePicker1, date("RECPDATE"));
    setDate(DateTimePicker2, date("OPERATORDATE"));
    setDate(DateTimePicker4, date("MATUREDATE"));
    // When the bill has no audit date, the picker is left as it was.
    if (!ds.isNull("AUDITORDATE")) setDate(DateTimePicker3, date("AUDITORDATE"));
    Edit1->setText(ds.asString("RECPCODE"));
    Edit2->setText(ds.asString("VCNAME"));
    Edit3->setText(ds.asString("DEPTNAME"));
    Edit4->setText(ds.asString("NAME"));
    Edit9->setText(ds.asString("AUDITOR"));
    Edit10->setText(ds.asString("REMARKS"));
    Edit6->setText(ds.asString("FACTRECPCODE"));
    // The amount is shown using the login's money decimals.
    amountBox()->setMoney(moneyOf(ds, "MNY"), loginContext().MoneyDecimals);
    Edit8->setText(ds.asString("OPERATOR"));
    // The keys after the texts: a box set empty clears its key through its change handler.
    m_partnerKey = ds.asString("PK_VC");
    m_deptKey = ds.asString("PK_DEPT");
    m_employeeKey = ds.asString("PK_EMPLOYEE");
    // The settlements are keyed by the ledger key field of the same row.
    OpenSQL(*ClientDataSet2, settlementStatement(ds.asString(m_config.keyField)));
}

// If no row has that key, the list's current row is left wherever it was.
void TBillVoucherForm::locateKey(const QString& key) {
    if (cds_fkd->isActive()) cds_fkd->locate(m_config.keyField, key);
}

// ---- states ------------------------------------------------------------------------------------

void TBillVoucherForm::setLookupsEnabled(bool on) {
    // These are the partner, department and employee lookup buttons, in that order.
    for (QToolButton* b : {SpeedButton5, SpeedButton1, SpeedButton2}) b->setEnabled(on);
}

void TBillVoucherForm::setInputBoxesWritable(bool on) {
    Edit6->setReadOnly(!on);
    Edit7->setReadOnly(!on);
}

// partnerLookup decides whether the partner button is on; the department and employee buttons are
// always on while editing.
void TBillVoucherForm::enterEditing(bool partnerLookup) {
    setEditing(true);
    setLookupsEnabled(true);
    SpeedButton5->setEnabled(partnerLookup);
    setInputBoxesWritable(true);
}

// Leaving edit mode locks the lookups and the two typed boxes again. Callers set m_mode back to
// Browse themselves.
void TBillVoucherForm::leaveEditing() {
    setEditing(false);
    setLookupsEnabled(false);
    setInputBoxesWritable(false);
}

// ---- new, edit, cancel -------------------------------------------------------------------------

void TBillVoucherForm::tbNewClick() {
    clearCommonHeader();
    imgCheckEx->setVisible(false);
    m_mode = VoucherMode::Add;
    // A new bill gets its key from the server before anything is typed; insertStatement saves the
    // bill under this key.
    m_currentKey = server().GetPK(loginContext().LastServerError);
    QString number;
    // The next number for this bill type fills the read-only number box.
    NextBillNo(m_bill.billType, QStringLiteral("Y"), QString(), QString(), QString(), QString(), number);
    Edit1->setText(number);
    // makerIsUserName picks whether the maker box shows the user's name or code; insertStatement
    // reads the maker using the same flag.
    Edit8->setText(m_bill.makerIsUserName ? sysInfo().UserName : sysInfo().UserCode);
    // Both lists are closed, so no row stays on screen while the new bill is being entered.
    cds_fkd->close();
    ClientDataSet2->close();
    // A new bill always allows choosing the partner.
    enterEditing(true);
    // The voucher dates are reset, but the query range is kept for the refresh that follows the
    // save.
    setServerDates(false);
}

void TBillVoucherForm::tbEditClick() {
    // With no current row, nothing is edited.
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    m_mode = VoucherMode::Modify;
    m_currentKey = cds_fkd->asString(m_config.keyField);
    // When the partner is fixed on edit, its button stays off, which matches billUpdateStatement
    // leaving pk_vc out.
    enterEditing(!m_bill.partnerFixedOnEdit);
}

void TBillVoucherForm::tbCancelClick() {
    if (!AskYesNo(QStringLiteral("数据未保存，是否取消？"), kAsk)) return;
    leaveEditing();
    m_mode = VoucherMode::Browse;
    // Reloading the list and showing its first row throws away whatever was typed.
    tbRefreshClick();
}

// Returns false, after a message and after moving focus to the box at fault, when the number or
// the partner is blank, or when a name is present without the key its lookup gave. For example,
// partner text with an empty m_partnerKey is refused.
bool TBillVoucherForm::headerFilled() {
    if (Edit1->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("单据号不能为空！"), kTip);
        Edit1->setFocus();
        return false;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("业务伙伴不能为空！"), kTip);
        Edit2->setFocus();
        return false;
    }
    // A name is saved only with the key its lookup gave.
    const struct {
        QLineEdit* box;
        const QString& key;
        const char* message;
    } named[] = {{Edit2, m_partnerKey, "请通过参照选择业务伙伴！"},
                 {Edit3, m_deptKey, "请通过参照选择部门！"},
                 {Edit4, m_employeeKey, "请通过参照选择员工！"}};
    for (const auto& n : named) {
        if (!n.box->text().trimmed().isEmpty() && n.key.trimmed().isEmpty()) {
            ShowInfo(QString::fromUtf8(n.message), kTip);
            n.box->setFocus();
            return false;
        }
    }
    return true;
}

// ---- audit, discount, settle -----------------------------------------------------------------------------

void TBillVoucherForm::runAudit(const QString& key) {
    // A single bill is audited with the user's name and the server's current time.
    runAuditStatement(auditStatement(key, sysInfo().UserName, ServerNow()));
}

// The balance still to settle on the current bill is the settlement grid's rest.
Money TBillVoucherForm::restOfCurrent() const { return settlementRest(); }

void TBillVoucherForm::unAuditStatements(const QString& key, const QString& settledMessage, bool& settled) const {
    // A settlement saved by another user since the settlements were shown stops it too.
    if (OpenSQLHasRows(*DMMain()->CDS_Public, QStringLiteral("select 1 from ") + m_bill.settlementTable +
                                                  QStringLiteral(" where ") + m_bill.settlementBillColumn +
                                                  QLatin1Char('=') + sqlQuote(key))) {
        // settled tells the caller that the refusal came from settlements rather than from some
        // other failure. The throw stops the un-audit before either statement runs.
        settled = true;
        throw AppError(settledMessage);
    }
    // The head is reset first, then the detail rows are removed, in the order
    // billUnAuditStatements gives.
    for (const QString& statement : billUnAuditStatements(m_bill, key)) ExecSQL(statement);
}

// The discount is written to the bill head first and then to its detail rows.
void TBillVoucherForm::discountStatements(const QString& key, const Money& amount) const {
    for (const QString& statement : billDiscountStatements(m_bill, key, amount)) ExecSQL(statement);
}

// Returns true and the typed text only when there is a current row with a balance left, the dialog
// was accepted, and the text has no more decimals than allowed.
bool TBillVoucherForm::askDiscount(const QString& settledText, QString& typed) {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return false;
    if (restOfCurrent().isZero()) {
        ShowInfo(settledText, kTip);
        return false;
    }
    const Money balamny = moneyOf(*cds_fkd, "balamny");
    Tfrm_zk dlg(this);
    // The dialog starts at 0 when nothing is settled, and otherwise at MNY − balamny. For example,
    // 100.00 − 80.00 starts it at 20.
    dlg.edtzk->setText(balamny.isZero() ? QStringLiteral("0") : (moneyOf(*cds_fkd, "MNY") - balamny).toSqlLiteral());
    if (ui().execDialog(&dlg) != QDialog::Accepted) return false;
    typed = dlg.edtzk->text();
    return !refuseExtraDecimals(typed);
}

// Settling needs a current bill that is audited (status 2) and has a non-zero balance left.
void TBillVoucherForm::DBGridEh1DblClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (cds_fkd->asInteger("STATUS") != 2) {
        ShowInfo(QStringLiteral("单据尚未审核！"), kTip);
        return;
    }
    if (restOfCurrent().isZero()) {  // a negative balance still goes on
        ShowInfo(QStringLiteral("该单据已无余额！"), kTip);
        return;
    }
    settleCurrent();
}

// ---- advanced query, print, exit ---------------------------------------------------------------

void TBillVoucherForm::N1Click() {
    Tw_pubtj dlg(this);
    dlg.ComboBox1->addItems(advancedQueryCaptions());
    // A cancelled dialog leaves the list as it is.
    if (ui().execDialog(&dlg) != QDialog::Accepted) return;
    try {
        // The advanced condition goes first, followed by the date and audit conditions.
        const QString condition = AdvancedQueryCondition(dlg.Rows());
        {
            RowChangeDetached detached(this);
            openList(condition + dateCondition() + auditCondition());
        }
        rowChange();
    } catch (const std::exception&) {
        // Any exception while building the condition or opening the list is reported as a bad
        // condition, and the list is not changed.
        ShowInfo(QStringLiteral("条件设置有误，请重新设置条件！"), kTip);
    }
}

// Printing and the print menu depend on finding the template that the configuration names.
bool TBillVoucherForm::hasPrintTemplate() const {
    // Found whatever the letter case of the file's name.
    return !Tfrm_PPrint::FindTemplate(m_bill.printTemplate).isEmpty();
}

// With no template found, nothing happens and no message is shown.
void TBillVoucherForm::printVoucher(int mode) {
    if (!hasPrintTemplate()) return;
    printList(mode, m_bill.printTemplate);
}

// The three print commands differ only in mode: N3 uses 0, N2 uses 1, and N9 uses 2.
void TBillVoucherForm::N3Click() { printVoucher(0); }
void TBillVoucherForm::N2Click() { printVoucher(1); }
void TBillVoucherForm::N9Click() { printVoucher(2); }

void TBillVoucherForm::EXCEL1Click() {
    // When the list is closed, exportTellsClosedList decides between silence and the no-data
    // notice. An open but empty list always gives the notice.
    if (!cds_fkd->isActive() && !m_bill.exportTellsClosedList) return;
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) {
        ShowNotice(QStringLiteral("没有可以操作的数据记录！"));
        return;
    }
    ExportGrid(DBGridEh1);
}

void TBillVoucherForm::tbExitClick() { close(); }

// Escape or closing the window while editing asks first, and stays open if the answer is no.
void TBillVoucherForm::reject() {
    if (!isBrowsing() && !AskYesNo(QStringLiteral("数据未保存，是否退出？"), kAsk)) return;
    TLedgerVoucherForm::reject();
}

// ---- lookups -----------------------------------------------------------------------------------

void TBillVoucherForm::SpeedButton5Click() { lookupPartner(); }
void TBillVoucherForm::SpeedButton1Click() { lookupDepartment(); }
void TBillVoucherForm::SpeedButton2Click() { lookupEmployee(); }

// ---- keyboard ----------------------------------------------------------------------------------

void TBillVoucherForm::keyPressEvent(QKeyEvent* e) {
    if (runWindowKey(e)) return;
    TLedgerVoucherForm::keyPressEvent(e);
}

// Returns true when the key is consumed. The lookup boxes accept only Delete; the fact number
// moves on when Enter is pressed; the amount accepts digits, '.' and '-', and Enter saves.
bool TBillVoucherForm::headerKey(QLineEdit* edit, QKeyEvent* e) {
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    // A key that types a character (control characters of Ctrl+V and the like included).
    const bool typed = !e->text().isEmpty() && !enter && !moves;
    const bool editing = !isBrowsing();
    // Delete empties a lookup box while editing, and its change handler clears the key along with
    // the text. Typed keys and Backspace are dropped, so a name can only come from its lookup.
    if (edit == Edit2 || edit == Edit3 || edit == Edit4) {
        if (key == Qt::Key_Delete) {
            if (editing) edit->clear();  // the key goes with the text
            return true;
        }
        return typed || key == Qt::Key_Backspace;
    }
    if (edit == Edit6) {
        // While browsing, the fact number box drops typing and deletion; Enter and movement keys
        // still pass through.
        if (!editing) return typed || key == Qt::Key_Delete || key == Qt::Key_Backspace;
        if (enter) {
            Edit7->setFocus();
            return true;
        }
        return false;
    }
    // The amount box beeps on typing, Enter, Delete or Backspace while browsing.
    if (edit == Edit7) {
        if (!editing) {
            if (typed || enter || key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                ui().beep();
                return true;
            }
            return false;
        }
        // Enter saves only when the save action is enabled, and is consumed in either case.
        if (enter) {
            if (actSave->isEnabled()) actSave->trigger();
            return true;
        }
        if (key == Qt::Key_Backspace) return false;
        if (key == Qt::Key_Delete) {
            // amountDeleteBeeps decides whether Delete is refused in the amount box.
            if (!m_bill.amountDeleteBeeps) return false;
            ui().beep();
            return true;
        }
        if (!typed) return false;
        const QString t = e->text();
        const QChar c = t.at(0);
        // Only single characters pass. "5", "." and "-" reach the box, while "a" or the control
        // character of Ctrl+V beeps and is dropped.
        if (t.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                              c == QLatin1Char('-')))
            return false;
        ui().beep();
        return true;
    }
    return false;
}

// The order of checks matters: the title is placed on band resize, refused input is stopped,
// window keys go before any box handles them, and only then are the header boxes filtered.
bool TBillVoucherForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgTitle && event->type() == QEvent::Resize) placeTitle();
    // Events that refusesInput claims never reach the box at all.
    if (refusesInput(watched, event)) return true;
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        // Window keys are sent to keyPressEvent from whichever child has focus.
        if (isWindowKey(e)) {
            keyPressEvent(e);
            return true;
        }
        // Only the five header boxes named here are filtered; any other line edit gets its keys as
        // usual.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (edit == Edit2 || edit == Edit3 || edit == Edit4 || edit == Edit6 || edit == Edit7)
                return headerKey(edit, e);
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The window's keys must reach it before a box's own shortcuts (Ctrl+E, Ctrl+U ...).
        auto* e = static_cast<QKeyEvent*>(event);
        if (claimWindowKey(e)) return true;
    }
    return TLedgerVoucherForm::eventFilter(watched, event);
}

// ---- save, delete, audit, un-audit, discount ----------------------------------------------------

MoneyRule TBillVoucherForm::amountRule() const {
    // amountTakesExponent picks the rule that also accepts exponent forms.
    return m_bill.amountTakesExponent ? MoneyRule::Number : MoneyRule::Typed;
}

MsgIcon TBillVoucherForm::failureIcon() const {
    return m_bill.failuresAsErrors ? MsgIcon::Error : MsgIcon::Information;
}

// failuresAsErrors chooses an error box with an OK button over the usual information message, the
// same choice failureIcon makes for transactions.
void TBillVoucherForm::tellFailure(const QString& text) {
    if (m_bill.failuresAsErrors)
        ui().messageBox(this, text, kTip, MsgIcon::Error, MbOk);
    else
        ShowInfo(text, kTip);
}

// Reopens the list on the same conditions, moves to the key, and shows that row once.
void TBillVoucherForm::relistAt(const QString& key) {
    {
        RowChangeDetached detached(this);
        openList(dateCondition() + auditCondition());
        locateKey(key);
    }
    rowChange();
}

// Builds the statement from the header boxes and the lookup keys. The key is the one tbEditClick
// took from the row, and the amount must already be a checked literal.
QString TBillVoucherForm::updateStatement(const QString& amount) const {
    BillVoucher bill;
    bill.key = m_currentKey;
    bill.number = Edit1->text();
    bill.partner = m_partnerKey;
    bill.dept = m_deptKey;
    bill.employee = m_employeeKey;
    bill.amount = amount;
    bill.factNumber = Edit6->text();
    bill.remarks = Edit10->text();
    return billUpdateStatement(m_bill, bill);
}

// For a new bill, the statement uses the server key from tbNewClick, the company, and all three
// header dates.
QString TBillVoucherForm::insertStatement(const QString& amount) const {
    const SystemInfomation& si = sysInfo();
    BillVoucher bill;
    bill.key = m_currentKey;
    bill.corp = si.CorpKey;
    bill.number = Edit1->text();
    bill.partner = m_partnerKey;
    bill.dept = m_deptKey;
    bill.employee = m_employeeKey;
    bill.date = DateTimePicker1->date();
    bill.amount = amount;
    bill.matureDate = DateTimePicker4->date();
    bill.factNumber = Edit6->text();
    // When makerIsUserName is set, the maker box holds the user name from tbNewClick; otherwise
    // the user code is stored.
    bill.maker = m_bill.makerIsUserName ? Edit8->text() : si.UserCode;
    bill.madeOn = DateTimePicker2->date();
    bill.remarks = Edit10->text();
    return billInsertStatement(m_bill, bill);
}

void TBillVoucherForm::tbSaveClick() {
    // Focus leaves the header boxes before their texts are read.
    DBGridEh2->setFocus();
    if (!headerFilled()) return;
    const QString notANumber = m_bill.amountCaption + QStringLiteral("必须是数字！");
    const QString failed = QStringLiteral("保存数据失败！");
    // A changed bill needs a number amount with allowed decimals. The not-audited check is
    // repeated inside the transaction, so if another user audited the bill in the meantime,
    // nothing is written.
    if (m_mode == VoucherMode::Modify) {
        const std::optional<Money> typedAmount = amountBox()->money();
        if (!typedAmount) {
            ShowInfo(notANumber, kTip);
            Edit7->setFocus();
            return;
        }
        if (refuseExtraDecimals(Edit7->text(), Edit7)) return;
        const QString amount = typedAmount->toSqlLiteral();
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
        const QString statement = updateStatement(amount);
        const bool saved = runInTransaction(
            [&] {
                requireNotAudited(m_currentKey);
                ExecSQL(statement);
            },
            failed, this, failureIcon());
        if (!saved) return;
    } else {
        // A new bill's number must be unique within the company, or it is refused before anything
        // is written.
        if (OpenSQLHasRows(*DMMain()->CDS_Public, QStringLiteral("Select 1 from ") + m_bill.table +
                                                      QStringLiteral(" where pk_corp=") + sqlQuote(sysInfo().CorpKey) +
                                                      QStringLiteral(" and recpcode=") + sqlQuote(Edit1->text()))) {
            ShowInfo(QStringLiteral("该单据号已经存在，请重新输入！"), m_bill.duplicateNumberCaption);
            Edit1->setFocus();
            return;
        }
        // A blank amount becomes zero first, so it is reported as "cannot be zero" rather than as
        // not a number.
        if (Edit7->text().trimmed().isEmpty()) amountBox()->setMoney(Money(), loginContext().MoneyDecimals);
        const std::optional<Money> typedAmount = amountBox()->money();
        if (!typedAmount) {
            ShowInfo(notANumber, kTip);
            Edit7->setFocus();
            return;
        }
        if (refuseExtraDecimals(Edit7->text(), Edit7)) return;
        const QString amount = typedAmount->toSqlLiteral();
        if (typedAmount->isZero()) {
            ShowInfo(m_bill.amountCaption + QStringLiteral("不能为零！"), kTip);
            // zeroAmountFocusesAmount decides whether focus returns to the amount box.
            if (m_bill.zeroAmountFocusesAmount) Edit7->setFocus();
            return;
        }
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
        const QString statement = insertStatement(amount);
        bool saved = false;
        {
            // This scope only closes after the transaction ends, so no row change runs during the
            // insert.
            RowChangeDetached detached(this);  // inactive until the window browses again
            saved = runInTransaction([&] { ExecSQL(statement); }, failed, this, failureIcon());
        }
        if (!saved) return;
    }
    ShowInfo(QStringLiteral("保存数据成功！"), kTip);
    // Edit mode ends before the list reloads, because rowChange does nothing while editing.
    leaveEditing();
    // The key is copied so the saved bill can be found again once the refresh has opened the list.
    const QString key = m_currentKey;
    m_mode = VoucherMode::Browse;
    // The refresh shows the first row; the locate and rowChange that follow then move to the saved
    // bill and show it.
    tbRefreshClick();
    {
        RowChangeDetached detached(this);
        locateKey(key);
    }
    rowChange();
}

// Deletion is refused inside the transaction when the bill no longer exists or its status is 2.
void TBillVoucherForm::tbDeleteClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (!AskYesNo(QStringLiteral("确认删除该") + m_config.caption + QStringLiteral("吗？"), kAsk)) return;
    const QString key = cds_fkd->asString(m_config.keyField);
    // The number is taken before the refresh, so the log names the deleted bill.
    const QString number = Edit1->text();
    bool deleted = false;
    {
        RowChangeDetached detached(this);
        deleted = runInTransaction(
            [&] {
                requireNotAudited(key);
                ExecSQL(billDeleteStatement(m_bill, key));
            },
            QStringLiteral("删除数据失败！"), this, failureIcon());
    }
    if (!deleted) return;
    ShowInfo(QStringLiteral("删除数据成功！"), kTip);
    WriteOperateLog(QStringLiteral("删除"), QStringLiteral("删除单据") + number, m_config.caption);
    tbRefreshClick();
}

// The audit runs in a transaction. Only when it succeeds are the list reopened and the bill
// located, still with row change detached. The failure text is passed to auditFailureText.
void TBillVoucherForm::tbCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    const QString number = Edit1->text();
    if (!AskYesNo(QStringLiteral("确认审核单据") + number + QStringLiteral("吗？"), kAsk)) return;
    const QString key = cds_fkd->asString(m_config.keyField);
    QString failure;
    bool audited = false;
    {
        RowChangeDetached detached(this);
        audited = inTransaction([&] { runAudit(key); }, &failure);
        if (audited) {
            openList(dateCondition() + auditCondition());
            locateKey(key);
        }
    }
    if (!audited) RaiseMsgError(auditFailureText(failure));
    rowChange();
    WriteOperateLog(QStringLiteral("审核"), QStringLiteral("审核单据") + number, m_config.caption);
}

// Un-audit is stopped first when settlements are already shown, and then by the check on the
// server in unAuditStatements. settled is tested before unAudited, so that refusal gets the
// settled message rather than the general failure.
void TBillVoucherForm::tbUnCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (ClientDataSet2->isActive() && ClientDataSet2->recordCount() >= 1) {
        tellFailure(m_bill.settledMessage);
        return;
    }
    if (!AskYesNo(QStringLiteral("你确认弃审吗？"), kAsk)) return;
    const QString key = cds_fkd->asString(m_config.keyField);
    const QString number = Edit1->text();
    bool settled = false;
    bool unAudited = false;
    {
        RowChangeDetached detached(this);
        unAudited = inTransaction([&] { unAuditStatements(key, m_bill.settledMessage, settled); });
        if (unAudited) {
            openList(dateCondition() + auditCondition());
            locateKey(key);
        }
    }
    if (settled) {
        tellFailure(m_bill.settledMessage);
        return;
    }
    if (!unAudited) {
        tellFailure(QStringLiteral("弃审单据失败！"));
        return;
    }
    rowChange();
    WriteOperateLog(QStringLiteral("弃审"), m_bill.unAuditLogText + number, m_config.caption);
}

// The discount text is read with the same rule as the amount box. It is written to the head and
// the detail rows in one transaction, then the list is reopened on the same bill and the change is
// logged with the literal.
void TBillVoucherForm::discountClick() {
    QString typed;
    if (!askDiscount(m_bill.fullySettledMessage, typed)) return;
    const QString key = cds_fkd->asString(m_config.keyField);
    const QString number = cds_fkd->asString("RECPCODE");
    const std::optional<Money> amount = MoneyEdit::read(typed, amountRule());
    if (!amount) {
        ShowInfo(QStringLiteral("折扣金额必须是数字！"), kTip);
        return;
    }
    if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
    if (!runInTransaction([&] { discountStatements(key, *amount); }, m_bill.discountFailure, this, failureIcon()))
        return;
    relistAt(key);
    WriteOperateLog(QStringLiteral("修改"), QStringLiteral("设置单据") + number + QStringLiteral("的折扣金额为") + amount->toSqlLiteral(),
                    m_config.caption);
}

}  // namespace arap::client
