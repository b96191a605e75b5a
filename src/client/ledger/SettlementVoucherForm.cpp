/*
 * Runs the settlement voucher window shared by receipts and payments. A list of saved vouchers
 * (cds_fkd in DBGridEh2) sits above a settlement grid (sg1), whose money is held by
 * SettlementLines. Moving in the list shows the current voucher and its saved settlements, read
 * into ClientDataSet2. A new voucher instead loads a partner's open vouchers into the same data
 * set, each row marked and taking its balance. The amount box Edit7 shows the grid's total and,
 * when the user types into it, spreads the typed total back over the rows. Save, delete, audit and
 * un-audit each send statements from SettlementStatements in one transaction that rechecks status
 * or balances, then reread the list. m_editing, m_mode, m_gridAction and m_spreading decide which
 * handler acts, so a total written from the grid is not spread back.
 */
#include "client/ledger/SettlementVoucherForm.h"

#include "client/aging/AgingForm.h"
#include "client/ledger/SettlementLines.h"
#include "client/ledger/SettlementStatements.h"
#include "client/ledger/TitlePicture.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/Help.h"
#include "client/common/MoneyEdit.h"
#include "client/common/ServerTransaction.h"
#include "client/common/StringGrid.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowFlags.h"
#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_print.h"
#include "client/dialogs/u_pubtj.h"
#include "client/dialogs/uni_zk.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"


#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace arap::client {

namespace {

const QString kAsk = QStringLiteral("询问");
const QString kTip = QStringLiteral("提示");
const QString kOverBalance = QStringLiteral("付款金额不能大于余额！");

// A save refused inside its transaction with a message for the user (not a failure of the server).
// A save refused inside its transaction, told as its own message.
using SaveRefused = TransactionRefusal;

QString q(const QString& text) { return sqlQuote(text); }

// What a voucher's open balance adds to the balance a new voucher may settle: all of it when the
// voucher takes part (marked), else only a positive balance (a credit left out lowers nothing).
Money available(const SettlementLine& line, Money balance) {
    // An unmarked row with balance -20 adds 0, a marked one adds -20, and any row with balance 30
    // adds 30.
    return line.marked || !balance.isNegative() ? balance : Money();
}

QDate dateOf(const QString& text) {
    // Only the first ten characters are read, so a date followed by a time still reads. A text not
    // in yyyy-MM-dd form gives an invalid QDate.
    QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QToolButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

}  // namespace

// ================================================================================================
// Creation and layout

// What both settlement windows configure alike; the window fills in the rest.
TSettlementVoucherForm::TSettlementVoucherForm(const SettlementWindowConfig& config, QWidget* parent)
    : TLedgerVoucherForm(parent) {
    m_config.caption = config.caption;
    m_config.rightsFirst = config.rightsFirst;
    m_config.rightsSecond = config.rightsSecond;
    m_config.keyField = QStringLiteral("PK_GATHERING");
    // The three date kinds are listed in the same order as their three columns below.
    m_config.dateKinds = {QStringLiteral("单据日期"), QStringLiteral("制单日期"), QStringLiteral("审核日期")};
    m_config.dateColumns = {QStringLiteral("a.recpdate"), QStringLiteral("a.operatordate"),
                            QStringLiteral("a.auditordate")};
    m_config.defaultDateKind = 0;
    m_config.queryBarName = QStringLiteral("Panel1");
    m_config.findMenuName = QStringLiteral("PopupMenu3");
    m_config.outputMenuName = QStringLiteral("PopupMenu4");
    m_config.outputButtonName = QStringLiteral("tbOutput");
    m_config.designActionName = QStringLiteral("N5");
    m_config.filledBars = false;
    m_config.toolButtonsTakeFocus = true;
    m_config.queryBarMargin = 4;
    m_config.helpAndExitAlways = true;
    m_config.guardedRowChange = true;
    m_config.batchFollowsCursor = false;
    // The settlement configuration is copied once here. Tables, queries, messages and grid layout
    // are all read from it afterwards.
    m_settlement = config.settlement;
    resize(1000, 680);
    // This changes the shared login context for the whole client, not only this window.
    loginContext().IsChainCorp = false;
}

TSettlementVoucherForm::~TSettlementVoucherForm() = default;

void TSettlementVoucherForm::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    buildToolBar(root);
    tbOutput = outputButton();
    N5 = designAction();
    // The design action prints in mode 2, through N5Click.
    connect(N5, &QAction::triggered, this, [this] { guarded([this] { N5Click(); }); });

    // Title band: picture, centred title, audit stamp.
    imgTitle = new QLabel(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setFixedHeight(56);
    imgTitle->setScaledContents(true);
    // The title and the stamp are children of the picture, not of a layout, so placeTitle has to
    // position them after every size change.
    lblTitle = new QLabel(m_config.caption, imgTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf(QStringLiteral("宋体"));
    tf.setPointSize(20);
    tf.setBold(true);
    lblTitle->setFont(tf);
    lblTitle->adjustSize();
    imgCheckEx = new QLabel(imgTitle);
    imgCheckEx->setObjectName(QStringLiteral("imgCheckEx"));
    imgCheckEx->setVisible(false);
    root->addWidget(imgTitle);

    buildQueryBar(root);

    // Header form.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel2"));
    auto* hl = new QGridLayout(header);
    hl->setContentsMargins(6, 4, 6, 4);
    DateTimePicker1 = NewDatePicker(header, "DateTimePicker1");
    DateTimePicker2 = NewDatePicker(header, "DateTimePicker2");
    DateTimePicker3 = NewDatePicker(header, "DateTimePicker3");
    // The audit date is only ever filled from the list or from the server's date.
    DateTimePicker3->setEnabled(false);
    Edit1 = makeEdit(header, "Edit1");
    Edit2 = makeEdit(header, "Edit2");
    Edit3 = makeEdit(header, "Edit3");
    Edit4 = makeEdit(header, "Edit4");
    Edit5 = makeEdit(header, "Edit5");
    Edit6 = makeEdit(header, "Edit6");
    // Edit7 is the amount box. Each change of its text goes to Edit7Change, which decides whether
    // to spread it.
    Edit7 = new MoneyEdit(header);  // amountBox()
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Edit8 = makeEdit(header, "Edit8");
    Edit9 = makeEdit(header, "Edit9");
    Edit10 = makeEdit(header, "Edit10");
    // The number, the lookup boxes, the maker and the auditor take text from code only. The number
    // comes from NextBillNo, and the key filter below keeps typing out of the lookup boxes.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit8, Edit9}) e->setReadOnly(true);
    // The boxes take no more than their columns hold.
    Edit1->setMaxLength(30);    // recpcode varchar(30)
    Edit6->setMaxLength(30);    // factrecpcode varchar(30)
    Edit10->setMaxLength(255);  // remarks varchar(255)
    SpeedButton5 = makeButton(header, "SpeedButton5", QStringLiteral("..."));
    SpeedButton1 = makeButton(header, "SpeedButton1", QStringLiteral("..."));
    SpeedButton2 = makeButton(header, "SpeedButton2", QStringLiteral("..."));
    SpeedButton3 = makeButton(header, "SpeedButton3", QStringLiteral("..."));
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton5Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton3Click(); }); });

    auto caption = [header](const QString& text, bool required) {
        auto* l = new QLabel(text, header);
        // Required fields have blue captions.
        if (required) l->setStyleSheet(QStringLiteral("color: blue;"));
        return l;
    };
    auto withButton = [header](QLineEdit* e, QToolButton* b) {
        auto* w = new QWidget(header);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(e);
        l->addWidget(b);
        return w;
    };
    // The header is four rows of caption and box pairs over eight grid columns; the remarks box
    // spans the last seven.
    int r = 0;
    hl->addWidget(caption(QStringLiteral("单据日期"), true), r, 0);
    hl->addWidget(DateTimePicker1, r, 1);
    hl->addWidget(caption(QStringLiteral("单据号"), true), r, 2);
    hl->addWidget(Edit1, r, 3);
    hl->addWidget(caption(QStringLiteral("业务伙伴"), true), r, 4);
    hl->addWidget(withButton(Edit2, SpeedButton5), r, 5);
    hl->addWidget(caption(QStringLiteral("部门名称"), false), r, 6);
    hl->addWidget(withButton(Edit3, SpeedButton1), r, 7);
    ++r;
    hl->addWidget(caption(QStringLiteral("员工名称"), false), r, 0);
    hl->addWidget(withButton(Edit4, SpeedButton2), r, 1);
    hl->addWidget(caption(QStringLiteral("付款方式"), true), r, 2);
    hl->addWidget(withButton(Edit5, SpeedButton3), r, 3);
    hl->addWidget(caption(QStringLiteral("票据号"), false), r, 4);
    hl->addWidget(Edit6, r, 5);
    hl->addWidget(caption(m_settlement.amountCaption, true), r, 6);
    hl->addWidget(Edit7, r, 7);
    ++r;
    hl->addWidget(caption(QStringLiteral("制单人"), false), r, 0);
    hl->addWidget(Edit8, r, 1);
    hl->addWidget(caption(QStringLiteral("制单日期"), false), r, 2);
    hl->addWidget(DateTimePicker2, r, 3);
    hl->addWidget(caption(QStringLiteral("审核人"), false), r, 4);
    hl->addWidget(Edit9, r, 5);
    hl->addWidget(caption(QStringLiteral("审核日期"), false), r, 6);
    hl->addWidget(DateTimePicker3, r, 7);
    ++r;
    hl->addWidget(caption(QStringLiteral("备注"), false), r, 0);
    hl->addWidget(Edit10, r, 1, 1, 7);
    root->addWidget(header);

    // An emptied lookup box forgets its key.
    connectKeyClearing();
    // Emptying the payment box forgets its code, so a save cannot keep a code with no name shown.
    connect(Edit5, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_paymentCode.clear(); });
    connect(Edit7, &QLineEdit::textChanged, this, [this](const QString& t) { guarded([&] { Edit7Change(t); }); });

    // The list and the settlement grid.
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGridEh2 = new DataGrid(Splitter1);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setReadOnly(true);
    DBGridEh2->setAlternateRowColor(QColor(255, 251, 240));
    QString fmt = QStringLiteral("0.00");
    DecimalFormat(2, fmt);
    const QVector<QPair<QString, QString>> cols = {
        {QStringLiteral("单据号"), QStringLiteral("RECPCODE")},     {QStringLiteral("单据日期"), QStringLiteral("RECPDATE")},
        {QStringLiteral("业务伙伴"), QStringLiteral("VCNAME")},     {QStringLiteral("付款方式"), QStringLiteral("PAYMENTNAME")},
        {m_settlement.amountCaption, QStringLiteral("MNY")},                {QStringLiteral("制单人"), QStringLiteral("OPERATOR")},
        {QStringLiteral("制单日期"), QStringLiteral("OPERATORDATE")}, {QStringLiteral("审核人"), QStringLiteral("AUDITOR")},
        {QStringLiteral("审核日期"), QStringLiteral("AUDITORDATE")}, {QStringLiteral("部门名称"), QStringLiteral("DEPTNAME")},
        {QStringLiteral("员工名称"), QStringLiteral("NAME")},       {QStringLiteral("票据号"), QStringLiteral("FACTRECPCODE")},
        {QStringLiteral("备注"), QStringLiteral("REMARKS")}};
    for (const auto& c : cols) {
        GridColumn gc;
        gc.title = c.first;
        gc.fieldName = c.second;
        gc.readOnly = true;
        gc.width = 90;
        // Voucher numbers and partner names are read whole.
        gc.fitText = c.second == QStringLiteral("RECPCODE") || c.second == QStringLiteral("VCNAME");
        // Only the amount column shows a sum in the footer, in the money format.
        if (c.second == QStringLiteral("MNY")) {
            gc.footer = FooterKind::Sum;
            gc.displayFormat = fmt;
        }
        DBGridEh2->addColumn(gc);
    }
    DBGridEh2->setDataSet(cds_fkd);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N4 = PopupMenu1->addAction(QStringLiteral("批量审核"));
    N4->setObjectName(QStringLiteral("N4"));
    // Batch audit starts disabled.
    N4->setEnabled(false);
    addAgingCommand(this, PopupMenu1, m_settlement.ledgerTable);
    DBGridEh2->setContextMenu(PopupMenu1);
    connect(N4, &QAction::triggered, this, [this] { guarded([this] { N4Click(); }); });
    connect(DBGridEh2, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
        guarded([this] {
            // A list click shows the voucher only outside editing, so a voucher being entered is
            // never replaced.
            if (!m_editing && listClickMayShow() && cds_fkd->isActive() && !cds_fkd->isEmpty()) ShowCurrent();
        });
    });

    sg1 = new StringGrid(Splitter1);
    sg1->setObjectName(QStringLiteral("sg1"));
    // The grid starts with its title row and its total row. The lines are created after the grid
    // so they connect to its model.
    sg1->setColCount(m_settlement.gridColumns);
    sg1->setRowCount(2);
    sg1->setMarkColumn(cMark);
    m_lines = new SettlementLines(*sg1, kSgCols, this);
    // Whether a cell may be edited, and which keys it takes, are asked of the window for each
    // cell.
    sg1->setEditable([this](int col, int row) { return sg1Editable(col, row); });
    sg1->setKeyFilter([this](int col, int row, QKeyEvent* e) { return sg1KeyFilter(col, row, e); });
    connect(sg1, &StringGrid::cellClicked, this, [this](int c, int r) { sg1CellClicked(c, r); });
    connect(sg1, &StringGrid::editTextChanged, this, [this](int c, int r, const QString& t) { sg1EditText(c, r, t); });
    connect(sg1, &StringGrid::cellEdited, this, [this](int c, int r, const QString& t) { sg1CellEdited(c, r, t); });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N6 = PopupMenu2->addAction(QStringLiteral("折扣"));
    N6->setObjectName(QStringLiteral("N6"));
    sg1->setContextMenu(PopupMenu2);
    // 折扣 follows the grid's current row (updateWindowCommands).
    connect(sg1, &StringGrid::currentCellChanged, this, [this] { updateCommands(); });
    connect(N6, &QAction::triggered, this, [this] { guarded([this] { N6Click(); }); });
    Splitter1->addWidget(DBGridEh2);
    Splitter1->addWidget(sg1);
    root->addWidget(Splitter1, 1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(8);
    root->addWidget(Panel3);

    // The window sees keys first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each tick, every two seconds, sets handOver() to false.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer1->start();
}

void TSettlementVoucherForm::loadPictures() {
    // The title picture of the installation, else the built-in one; the stamp is built in.
    const QPixmap title = TitlePicture();
    QPixmap stamp(QStringLiteral(":/receivables/images/audited.png"));
    if (!title.isNull()) imgTitle->setPixmap(title);
    if (!stamp.isNull()) {
        // The stamp is scaled to the title band's height less 6 pixels, and never below 20 pixels.
        // Without the picture, a red bordered text stands in for it.
        imgCheckEx->setPixmap(stamp.scaledToHeight(qMax(20, imgTitle->height() - 6), Qt::SmoothTransformation));
    } else {
        imgCheckEx->setText(QStringLiteral("已审核"));
        imgCheckEx->setStyleSheet(QStringLiteral("color: red; border: 2px solid red; font-weight: bold; padding: 2px;"));
    }
    imgCheckEx->adjustSize();
    placeTitle();
}

void TSettlementVoucherForm::placeTitle() {
    if (!imgTitle) return;
    lblTitle->adjustSize();
    // The title is centred in the band, both across and down.
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
    placeAuditStamp(imgTitle);
}

void TSettlementVoucherForm::resizeEvent(QResizeEvent* event) {
    TLedgerVoucherForm::resizeEvent(event);
    // The title is placed again after every resize and every paint, so it stays centred as the
    // band changes size.
    placeTitle();
}

void TSettlementVoucherForm::paintEvent(QPaintEvent* event) {
    TLedgerVoucherForm::paintEvent(event);
    placeTitle();
}

void TSettlementVoucherForm::Timer1Timer() { handOver() = false; }

void TSettlementVoucherForm::setMoneyFormats() {
    QString fmt = QStringLiteral("0.00");
    DecimalFormat(2, fmt);
    // Each numeric field of the list is shown with the money format.
    for (int i = 0; i < cds_fkd->fieldCount(); ++i) {
        Field* f = cds_fkd->field(i);
        if (f->isNumeric()) f->setDisplayFormat(fmt);
    }
}

// ================================================================================================
// List, row change and the current voucher

QString TSettlementVoucherForm::listQuery() const { return m_settlement.listQuery + q(sysInfo().CorpKey); }

void TSettlementVoucherForm::openList(const QString& condition) {
    // Row changes are detached while the list is read, so reading the list does not show each row.
    // One explicit RowChange then shows the voucher the cursor lands on.
    detachRowChange();
    // The condition is appended after the corporation key, so it has to come in the form of
    // further clauses, as " and ...".
    OpenSQL(*cds_fkd, listQuery() + condition + dateCondition() + auditCondition() + m_settlement.order);
    setMoneyFormats();
    attachRowChange();
    RowChange();
}

void TSettlementVoucherForm::tbRefreshClick() { openList(QString()); }

void TSettlementVoucherForm::RowChange() {
    updateCommands();
    // While editing, only the commands follow the cursor; the voucher being entered stays on
    // screen.
    if (m_editing) return;
    ShowCurrent();
    setRowButtons();
}

void TSettlementVoucherForm::clearHeader() {
    clearCommonHeader();
    Edit5->clear();
    m_paymentCode.clear();
}

void TSettlementVoucherForm::ShowCurrent() {
    if (m_editing) return;
    // The grid and header are cleared first, so an empty list leaves both empty.
    clearGrid();
    clearHeader();
    // An empty list shows an empty voucher.
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) {
        // Closing the settlement data set keeps Edit7 read-only in enterEditing and makes a save
        // report that there are no open vouchers.
        ClientDataSet2->close();
        return;
    }
    const ClientDataSet& d = *cds_fkd;
    DateTimePicker1->setDate(dateOf(d.asString(QStringLiteral("RECPDATE"))));
    DateTimePicker2->setDate(dateOf(d.asString(QStringLiteral("OPERATORDATE"))));
    // A null audit date leaves that picker as it was.
    if (!d.isNull(QStringLiteral("AUDITORDATE"))) DateTimePicker3->setDate(dateOf(d.asString(QStringLiteral("AUDITORDATE"))));
    Edit1->setText(d.asString(QStringLiteral("RECPCODE")));
    Edit2->setText(d.asString(QStringLiteral("VCNAME")));
    Edit3->setText(d.asString(QStringLiteral("DEPTNAME")));
    Edit4->setText(d.asString(QStringLiteral("NAME")));
    Edit5->setText(d.asString(QStringLiteral("PAYMENTNAME")));
    m_partnerKey = d.asString(QStringLiteral("PK_VC"));
    m_deptKey = d.asString(QStringLiteral("PK_DEPT"));
    m_employeeKey = d.asString(QStringLiteral("PK_EMPLOYEE"));
    m_paymentCode = d.asString(QStringLiteral("PK_PAYMENT"));
    Edit9->setText(d.asString(QStringLiteral("AUDITOR")));
    Edit10->setText(d.asString(QStringLiteral("REMARKS")));
    Edit6->setText(d.asString(QStringLiteral("FACTRECPCODE")));
    // MNY is read as an exact raw currency value and shown with the money decimals.
    Edit7->setText(money(Money::fromRaw(d.asCurrencyRaw(QStringLiteral("MNY")))));
    Edit8->setText(d.asString(QStringLiteral("OPERATOR")));

    OpenSQL(*ClientDataSet2, m_settlement.savedSettlements + q(d.asString(QStringLiteral("PK_GATHERING"))) + m_settlement.order);
    if (!ClientDataSet2->isEmpty()) {
        // Saved settlements are shown unmarked, with their saved amounts.
        fillGridFromDataSet(false);
        computeTotals();
    }
}

// ================================================================================================
// Settlement grid

QString TSettlementVoucherForm::money(const Money& m) const { return m.toString(loginContext().MoneyDecimals); }

// lastRow is the total row's index, one below the row count.
int TSettlementVoucherForm::lastRow() const { return sg1->rowCount() - 1; }

void TSettlementVoucherForm::clearGrid() {
    // Forgetting the edit position keeps computeTotals from using the text of an edit that has
    // ended.
    m_editCol = m_editRow = -1;
    // The decimals are read again each time, so a change of the money setting shows at the next
    // clear.
    m_lines->setDecimals(loginContext().MoneyDecimals);
    m_lines->clear();
    updateCommands();
}

void TSettlementVoucherForm::fillGridFromDataSet(bool selectAll) {
    const ClientDataSet& d = *ClientDataSet2;
    QVector<SettlementRow> rows;
    rows.reserve(d.recordCount());
    for (int i = 0; i < d.recordCount(); ++i) {
        const int rec = d.recordAt(i);
        auto m = [&d, rec](const char* f) { return Money::fromRaw(d.recordCurrencyRaw(rec, QLatin1String(f))); };
        SettlementRow l;
        l.key = d.recordString(rec, QStringLiteral("pk_ar_ar"));
        l.code = d.recordString(rec, QStringLiteral("recpcode"));
        l.marked = selectAll;
        l.mny = m("mny");
        l.paid = m("balamny");
        l.discount = m("discount");
        // balamny is loaded as paid and ye as the open balance. With selectAll set, each row
        // applies its whole balance as read, and load then rounds it for display.
        l.balance = m("ye");
        l.amount.kind = AppliedAmount::Kind::Number;
        l.amount.value = selectAll ? l.balance : m("bcfk");
        rows.append(l);
    }
    m_lines->setDecimals(loginContext().MoneyDecimals);
    m_lines->load(rows);
    // The text columns are written straight to the grid. The lines read back only the mark and
    // amount columns, so these writes leave the money untouched.
    for (int i = 0; i < d.recordCount(); ++i) {
        const int rec = d.recordAt(i);
        const int row = i + 1;
        auto s = [&d, rec](const char* f) { return d.recordString(rec, QLatin1String(f)); };
        sg1->setCells(cPartner, row, s("vcname"));
        sg1->setCells(cCode, row, s("recpcode"));
        sg1->setCells(cDate, row, s("recpdate"));
        sg1->setCells(cAuditor, row, s("auditor"));
        sg1->setCells(cKey, row, s("pk_ar_ar"));
        fillExtraColumns(d, rec, row);
    }
    fitKeyColumns();
    updateCommands();
}

void TSettlementVoucherForm::updateWindowCommands() {
    if (!N6) return;  // before the grid exists
    // A discount is set on the voucher of the grid's current row while a voucher is entered.
    const int row = sg1->row();
    // A discount can be set only while editing, and only on a voucher row that has a key.
    N6->setEnabled(m_editing && m_lines->isVoucherRow(row) && !m_lines->at(row).key.isEmpty());
}

void TSettlementVoucherForm::fitKeyColumns() {
    // Voucher numbers and partner names are read in full: their columns are as wide as their
    // widest text (never narrower than they are).
    for (int col : {cPartner, cCode}) sg1->fitColWidth(col);
}

void TSettlementVoucherForm::computeTotals() {
    // With fewer than two rows there is no total row, and nothing is written.
    if (lastRow() < 1) return;
    // The live text counts only while an amount cell is being edited. Setting Edit7 here fires
    // Edit7Change, and the callers' guards keep that from spreading.
    const Money total = m_lines->writeTotals(m_editCol == cAmount ? m_editRow : -1, m_editText);
    Edit7->setText(money(total));
}

bool TSettlementVoucherForm::sg1Editable(int col, int row) const {
    // Cells can be edited only while adding, only on voucher rows (not the title or total row),
    // only from the amount column rightward, and only where the configuration allows.
    return m_editing && m_mode == VoucherMode::Add && row >= 1 && row < lastRow() && col >= cAmount &&
           settlementColumnEditable(col);
}

bool TSettlementVoucherForm::focusInGrid() const {
    QWidget* f = QApplication::focusWidget();
    // m_gridAction counts as focus in the grid, even when focus is elsewhere. Grid handlers set it
    // around computeTotals, so the Edit7 change they cause is not spread back.
    return m_gridAction || (f && (f == sg1 || sg1->isAncestorOf(f)));
}

void TSettlementVoucherForm::sg1CellClicked(int col, int row) {
    // Marks change by click only while a new voucher is being entered.
    if (!(m_editing && m_mode == VoucherMode::Add)) return;
    m_gridAction = true;
    m_lines->toggle(col, row);
    computeTotals();
    m_gridAction = false;
}

void TSettlementVoucherForm::sg1EditText(int col, int row, const QString& text) {
    m_editCol = col;
    m_editRow = row;
    // The live text is kept, so computeTotals can sum it before the cell is committed.
    m_editText = text;
    m_gridAction = true;
    computeTotals();
    m_gridAction = false;
}

void TSettlementVoucherForm::sg1CellEdited(int col, int row, const QString&) {
    // With the edit over, the totals use the amounts the lines hold.
    m_editCol = m_editRow = -1;
    m_gridAction = true;
    computeTotals();
    m_gridAction = false;
    Q_UNUSED(col);
    Q_UNUSED(row);
}

bool TSettlementVoucherForm::sg1KeyFilter(int col, int row, QKeyEvent* event) {
    return RefuseSettlementKey(*m_lines, kSgCols, col, row, event);
}

void TSettlementVoucherForm::Edit7Change(const QString& text) {
    // Only the user's own typing spreads: not outside editing, not during a hand-over, not when
    // the grid caused the change, and not during a spread.
    if (!m_editing || handOver() || focusInGrid() || m_spreading) return;
    spreadTotal(text);
}

void TSettlementVoucherForm::spreadTotal(const QString& text) {
    // m_spreading is up while the lines spread, so an Edit7 change made meanwhile is not spread
    // again.
    m_spreading = true;
    const SpreadOutcome outcome = m_lines->spread(text);
    m_spreading = false;
    // A total above the balance leaves the grid unchanged and sends the user back to the box.
    if (outcome == SpreadOutcome::AboveBalance) {
        ShowInfo(kOverBalance, kTip);
        Edit7->setFocus();
    }
}

// ================================================================================================
// Editing state

void TSettlementVoucherForm::setServerDates() {
    // The date is the server's, not the local clock's.
    const QDate today = ServerNow().date();
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3}) d->setDate(today);
}

void TSettlementVoucherForm::enterEditing(VoucherMode mode) {
    m_mode = mode;
    setEditing(true);
    // The partner can be chosen only for a new voucher, because a modified voucher keeps its
    // partner and settlements.
    SpeedButton5->setEnabled(mode == VoucherMode::Add);
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(true);
    Edit6->setReadOnly(false);
    // The total can be typed only in a new voucher that has open vouchers loaded.
    Edit7->setReadOnly(!(mode == VoucherMode::Add && ClientDataSet2->isActive() && !ClientDataSet2->isEmpty()));
}

void TSettlementVoucherForm::leaveEditing() {
    setEditing(false);
    for (QToolButton* b : {SpeedButton5, SpeedButton1, SpeedButton2, SpeedButton3}) b->setEnabled(false);
    Edit6->setReadOnly(true);
    Edit7->setReadOnly(true);
}

void TSettlementVoucherForm::tbEditClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    m_mode = VoucherMode::Modify;
    // The key is taken from the list's row; the modify save updates this key.
    m_currentKey = cds_fkd->asString(QStringLiteral("PK_GATHERING"));
    enterEditing(VoucherMode::Modify);
}

void TSettlementVoucherForm::SpeedButton1Click() {
    if (!m_editing) return;
    lookupDepartment();
}

void TSettlementVoucherForm::SpeedButton2Click() {
    if (!m_editing) return;
    lookupEmployee();
}

void TSettlementVoucherForm::SpeedButton3Click() {
    if (!m_editing) return;
    TDMMain* dm = DMMain();
    Tfrm_GGCZ dlg(this);
    const QStringList filters = {QStringLiteral("付款方式^paymenttype not in (2,6,11)")};
    if (!prepareLookup(dlg, QStringLiteral("付款方式"), dm->CDS_Public, &filters)) return;
    dlg.SetupList(dm->CDS_Public, false, QStringLiteral("付款方式参照"));
    ui().execDialog(&dlg);
    // Cancelling leaves the payment box and its code as they were.
    if (dlg.Cancelled) return;
    Edit5->setText(dlg.SelectedValue(QStringLiteral("paymentname")));
    m_paymentCode = dlg.SelectedValue(QStringLiteral("paymentcode"));
}

// ================================================================================================
// Save, cancel, delete

void TSettlementVoucherForm::showFailure(const QString& text) { ui().messageBox(this, text, kTip, MsgIcon::Error, MbOk); }

// ================================================================================================
// Advanced query, printing, export, help, exit

void TSettlementVoucherForm::N1Click() {
    Tw_pubtj dlg(this);
    const QStringList captions = {QStringLiteral("单据号"),   QStringLiteral("员工名称"), QStringLiteral("付款方式"),
                                  QStringLiteral("业务伙伴"), QStringLiteral("部门名称"), QStringLiteral("制单人"),
                                  QStringLiteral("审核人"),   QStringLiteral("票据号"),   m_settlement.amountCaption,
                                  QStringLiteral("备注")};
    dlg.ComboBox1->addItems(captions);
    if (ui().execDialog(&dlg) != QDialog::Accepted) return;
    ConditionFields fields = commonConditionFields(DBGridEh2);
    fields.expressions.insert(QStringLiteral("PAYMENTNAME"), QStringLiteral("[付款方式].PAYMENTNAME"));
    // openList detaches row changes before reading, so a refused condition reattaches them here
    // before the message.
    try {
        openList(bracketMixed(dlg.Compose(fields).where));
    } catch (const std::exception&) {
        attachRowChange();
        ShowInfo(QStringLiteral("条件设置有误，请重新设置条件！"), kTip);
    }
}

void TSettlementVoucherForm::printVoucher(int mode) {
    bool found = false;
    try {
        found = !Tfrm_PPrint::FindTemplate(m_settlement.printTemplate).isEmpty();
    } catch (const std::exception&) {
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
    // Printing goes ahead only when the configured template is found.
    if (found) printList(mode, m_settlement.printTemplate);
}

void TSettlementVoucherForm::N3Click() { printVoucher(0); }
void TSettlementVoucherForm::N2Click() { printVoucher(1); }
void TSettlementVoucherForm::N5Click() { printVoucher(2); }

void TSettlementVoucherForm::EXCEL1Click() {
    if (!cds_fkd->isActive()) return;
    if (cds_fkd->isEmpty()) {
        ShowInfo(QStringLiteral("没有可以操作的数据记录！"), kTip);
        return;
    }
    ExportGrid(DBGridEh2);
}

void TSettlementVoucherForm::tbExitClick() {
    // Leaving during editing needs confirmation; the timer is stopped before the dialog is done.
    if (m_editing && !AskYesNo(QStringLiteral("数据未保存，是否退出？"), kAsk)) return;
    handOver() = false;
    Timer1->stop();
    QDialog::done(QDialog::Rejected);
}

// Escape, through reject, goes the same way as 退出.
void TSettlementVoucherForm::reject() { guarded([this] { tbExitClick(); }); }

void TSettlementVoucherForm::closeEvent(QCloseEvent* event) {
    // Closing goes the way of 退出: it may be refused while a voucher is being entered.
    event->ignore();
    guarded([this] { tbExitClick(); });
}

// ================================================================================================
// Keyboard

bool TSettlementVoucherForm::keyAllowedInAmount(QKeyEvent* event) const { return IsAmountKey(event); }

void TSettlementVoucherForm::keyPressEvent(QKeyEvent* event) {
    // Keys sent to the window itself go through the same filter as its children's keys.
    if (eventFilter(this, event)) return;
    TLedgerVoucherForm::keyPressEvent(event);
}

bool TSettlementVoucherForm::eventFilter(QObject* watched, QEvent* event) {
    if (refusesInput(watched, event)) return true;
    if (event->type() != QEvent::KeyPress) return TLedgerVoucherForm::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    const int key = e->key();
    // Only Control, Shift and Alt count, so keypad and other modifiers do not stop typing.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    bool handled = false;
    guarded([&] {
        if (runWindowKey(e)) {
            handled = true;
            return;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const QString text = e->text();
        // Typing means a printable character without Control or Alt.
        const bool typing = !text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier));
        if (watched == Edit6) {
            // Enter in the bill number moves to the amount. Outside editing, edit keys are
            // swallowed.
            if (enter) {
                handled = true;
                Edit7->setFocus();
            } else if (!m_editing && (typing || key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
                handled = true;
            }
            return;
        }
        if (watched == Edit7) {
            const bool allowed = m_editing && m_mode == VoucherMode::Add && ClientDataSet2->isActive() &&
                                 !ClientDataSet2->isEmpty();
            // Enter saves when saving is enabled, before any check on the key.
            if (enter && actSave->isEnabled()) {
                handled = true;
                tbSaveClick();
                return;
            }
            if (typing || key == Qt::Key_Backspace || enter) {
                if (!allowed || !keyAllowedInAmount(e)) {
                    handled = true;
                    ui().beep();
                    return;
                }
                // An accepted Enter is consumed here. Accepted digits and Backspace go on to the
                // box, and keys not tested above (arrows, for example) pass.
                handled = enter;
            }
            return;
        }
        if (watched == Edit2 || watched == Edit3 || watched == Edit4 || watched == Edit5) {
            // In a lookup box, Delete clears it while editing, and the emptied box then forgets
            // its key. Typing and Backspace are swallowed, so the lookup buttons are the only way
            // to fill these boxes.
            if (key == Qt::Key_Delete) {
                handled = true;
                if (m_editing) static_cast<QLineEdit*>(watched)->clear();
            } else if (typing || key == Qt::Key_Backspace) {
                handled = true;
            }
            return;
        }
    });
    if (handled) return true;
    return TLedgerVoucherForm::eventFilter(watched, event);
}

// ================================================================================================
// Show

void TSettlementVoucherForm::FormShow() {
    // The key column is kept but given no width.
    sg1->setColWidth(cKey, 0);
    ReadChainFlag();
    isCompany->setVisible(false);
    ApplyWindowStyle(this);
    loadPictures();

    const QStringList& titles = m_settlement.gridTitles;
    for (int c = 0; c < titles.size(); ++c) sg1->setCells(c, 0, titles.at(c));
    setUpOwnColumns();

    updateCommands();
    for (QToolButton* b : {SpeedButton5, SpeedButton1, SpeedButton2, SpeedButton3}) b->setEnabled(false);
    Edit6->setReadOnly(true);
    Edit7->setReadOnly(true);

    const QDate today = ServerNow().date();
    // The query range's pickers take the server's date too.
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, sdate, edate}) d->setDate(today);

    if (handOver()) {
        // A hand-over opens straight into a new voucher that settles the handed-over voucher.
        m_mode = VoucherMode::Add;
        m_currentKey = DMMain()->SC_Client->GetPK(loginContext().LastServerError);
        QString number;
        NextBillNo(m_settlement.billPrefix, QStringLiteral("Y"), QString(), QString(), QString(), QString(), number);
        Edit1->setText(number);
        Edit8->setText(sysInfo().UserName);
        // The list stays closed while the handed-over voucher is entered, but keeps its column
        // titles: its columns are read once, without rows.
        if (cds_fkd->fieldCount() == 0) OpenSQL(*cds_fkd, listQuery() + QStringLiteral(" and 1=2"));
        cds_fkd->close();
        ClientDataSet2->close();
        enterEditing(VoucherMode::Add);
        setServerDates();
        const QString key = handedOverKey();
        // The open vouchers are read for that one key. When the configuration asks for it, only
        // that voucher is marked.
        loadOpenVouchers(QStringLiteral(" where a.pk_ar_ar=") + q(key), m_settlement.markOnlyHandedOver ? key : QString());
    } else {
        tbRefreshClick();
    }

    attachRowChange();
    setMoneyFormats();

    applyRights();
}

void TSettlementVoucherForm::loadOpenVouchers(const QString& where, const QString& onlyKey) {
    // The query is built from the open select, the caller's where clause, the configured
    // condition, the quoted corporation key and the order, in that order.
    OpenSQL(*ClientDataSet2, m_settlement.openSelect + where + m_settlement.openCondition + q(sysInfo().CorpKey) +
                                 m_settlement.order);
    if (ClientDataSet2->isEmpty()) {
        clearGrid();
    } else {
        fillGridFromDataSet(true);
        // Settling one handed-over voucher: only that one is marked and settled in full, any other row gets 0.
        if (!onlyKey.isEmpty()) {
            for (int r = 1; r <= m_lines->count(); ++r) {
                // Keys are compared without case.
                const bool mine = m_lines->at(r).key.compare(onlyKey, Qt::CaseInsensitive) == 0;
                m_lines->setMarked(r, mine);
                if (mine) m_lines->takeBalance(r);
                else m_lines->setAmount(r, Money());
            }
        }
    }
    computeTotals();
    // The amount box can be typed into only while adding with open vouchers loaded.
    Edit7->setReadOnly(!(m_editing && m_mode == VoucherMode::Add && !ClientDataSet2->isEmpty()));
}

void TSettlementVoucherForm::tbNewClick() {
    clearGrid();
    clearHeader();
    imgCheckEx->setVisible(false);
    m_mode = VoucherMode::Add;
    m_currentKey = DMMain()->SC_Client->GetPK(loginContext().LastServerError);
    QString number;
    NextBillNo(m_settlement.billPrefix, QStringLiteral("Y"), QString(), QString(), QString(), QString(), number);
    Edit1->setText(number);
    Edit8->setText(sysInfo().UserName);
    // Row changes are detached while both data sets close, so closing them does not show an empty
    // voucher over the new one.
    detachRowChange();
    cds_fkd->close();
    ClientDataSet2->close();
    attachRowChange();
    enterEditing(VoucherMode::Add);
    setServerDates();
}

// ---- lookups ----

void TSettlementVoucherForm::SpeedButton5Click() {
    if (!m_editing) return;
    lookupPartner();
    // Chosen or not, the partner's open vouchers are read again.
    handOver() = false;
    // The partner key may be empty when no partner is chosen; the query is still sent with it
    // quoted.
    loadOpenVouchers(QStringLiteral(" where a.pk_vc=") + q(m_partnerKey), QString());
}

void TSettlementVoucherForm::tbCancelClick() {
    if (!AskYesNo(QStringLiteral("数据未保存，是否取消？"), kAsk)) return;
    handOver() = false;
    // The hand-over is dropped and editing left before the list is read again, so RowChange shows
    // the list's voucher.
    leaveEditing();
    tbRefreshClick();
}

QStringList TSettlementVoucherForm::settlementsOf(const QString& voucherKey, QVector<Money>& amounts) {
    // The rows are copied out of the shared CDS_Public, whose next query replaces them. Keys and
    // amounts match by index.
    ClientDataSet& d = *DMMain()->CDS_Public;
    OpenSQL(d, settlementLinesQuery(m_settlement, voucherKey));
    QStringList keys;
    amounts.clear();
    for (int i = 0; i < d.recordCount(); ++i) {
        const int rec = d.recordAt(i);
        keys << d.recordString(rec, m_settlement.settleKey);
        amounts << Money::fromRaw(d.recordCurrencyRaw(rec, QStringLiteral("mny")));
    }
    return keys;
}

void TSettlementVoucherForm::requireStatus(const QString& key, bool audited) const {
    ClientDataSet& ds = *DMMain()->CDS_Public;
    OpenSQL(ds, settlementStatusQuery(m_settlement, key));
    ds.first();
    // A missing voucher and a wrong status both throw, which fails the transaction around the
    // call. Status 2 is the audited state, as in settlementAuditedQuery.
    if (ds.isEmpty()) throw AppError(QStringLiteral("单据不存在！"));
    if ((ds.asInteger(0) == 2) != audited)
        throw AppError(audited ? QStringLiteral("单据未审核！") : QStringLiteral("单据已审核！"));
}

void TSettlementVoucherForm::tbDeleteClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (!AskYesNo(m_settlement.deleteQuestion, kAsk)) return;
    const QString key = cds_fkd->asString(QStringLiteral("PK_GATHERING"));
    const QString number = Edit1->text();
    detachRowChange();
    // Order matters: the settlements are read after the voucher row is deleted but before their
    // own rows go, since each bill is lowered by the amount read back.
    const bool deleted = runInTransaction([&] {
        // An audited voucher keeps its settlements (someone may have audited it meanwhile).
        if (OpenSQLHasRows(*DMMain()->CDS_Public, settlementAuditedQuery(m_settlement, key)))
            throw AppError(QStringLiteral("audited"));
        ExecSQL(settlementDeleteStatement(m_settlement, key));
        QVector<Money> amounts;
        const QStringList keys = settlementsOf(key, amounts);
        for (int i = 0; i < keys.size(); ++i) ExecSQL(unsettledBillStatement(m_settlement, keys.at(i), amounts.at(i)));
        ExecSQL(settlementLinesDeleteStatement(m_settlement, key));
    }, QStringLiteral("删除数据失败！"), this);
    if (!deleted) {
        attachRowChange();
        return;
    }
    ShowInfo(QStringLiteral("删除数据成功！"), kTip);
    WriteOperateLog(QStringLiteral("删除"), QStringLiteral("删除单据") + number, windowTitle());
    tbRefreshClick();
}

// ================================================================================================
// Audit, un-audit, batch audit

namespace {

// Runs the audit procedure and adds the voucher's settlements to the ledger's detail table.
// Throws AppError with the procedure's refusal or the server's text.
void auditVoucher(const SettlementConfig& c, const QString& procedure, const QString& key) {
    TDMMain* dm = DMMain();
    const QDateTime now = ServerNow();
    QString& err = loginContext().LastServerError;
    // The batch's answer is the first field of its row, trimmed. Anything non-empty is the
    // procedure's refusal and is thrown.
    const ResultSet rs =
        dm->SC_Client->OpenQuery(0, settlementAuditStatement(procedure, key, sysInfo().UserName, now), err);
    dm->CDS_Public->loadPacket(rs, ClientDataSet::ClearFilter);
    dm->CDS_Public->first();
    const QString answer = dm->CDS_Public->isEmpty() || dm->CDS_Public->fieldCount() == 0
                               ? QString()
                               : dm->CDS_Public->asString(0).trimmed();
    if (!answer.isEmpty()) throw AppError(answer);
    ClientDataSet& d = *dm->CDS_Public;
    OpenSQL(d, settlementLinesQuery(c, key));
    // The settlements are copied out before any statement runs, because the shared data set is
    // reused.
    QVector<QPair<QString, Money>> rows;
    for (int i = 0; i < d.recordCount(); ++i) {
        const int rec = d.recordAt(i);
        rows.append({d.recordString(rec, c.settleKey),
                     Money::fromRaw(d.recordCurrencyRaw(rec, QStringLiteral("mny")))});
    }
    for (const auto& r : rows) ExecSQL(detailSettledStatement(c, r.first, r.second));
}

}  // namespace

void TSettlementVoucherForm::tbCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    const QString number = Edit1->text();
    if (!AskYesNo(QStringLiteral("确认审核单据") + number + QStringLiteral("吗？"), kAsk)) return;
    const QString key = cds_fkd->asString(QStringLiteral("PK_GATHERING"));
    detachRowChange();
    // The audit failed when anything threw, whatever text (none at all included) came with it.
    QString failure;
    // A throw of any kind, with or without text, counts as a failed audit.
    if (!inTransaction([&] { auditVoucher(m_settlement, m_settlement.checkProcedure, key); }, &failure)) {
        attachRowChange();
        RaiseMsgError(auditFailureText(failure.trimmed()));
    }
    tbRefreshClick();
    // After the list is read again, the cursor goes back to the audited voucher by key, and
    // RowChange shows it with its new state.
    cds_fkd->locate(QStringLiteral("PK_GATHERING"), key);
    RowChange();
    WriteOperateLog(QStringLiteral("审核"), QStringLiteral("审核单据") + number,
                    m_settlement.auditLogLabel.isEmpty() ? windowTitle() : m_settlement.auditLogLabel);
}

void TSettlementVoucherForm::tbUnCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (!AskYesNo(QStringLiteral("你确认弃审吗？"), kAsk)) return;
    const QString key = cds_fkd->asString(QStringLiteral("PK_GATHERING"));
    const QString number = Edit1->text();
    detachRowChange();
    const bool unAudited = runInTransaction([&] {
        // Another user may have un-audited it since the list was read: its settlements are taken
        // out of the detail ledger once only.
        requireStatus(key, true);
        // The status is reset and the voucher's own detail rows are removed before the settled
        // bills' detail rows are lowered.
        for (const QString& statement : settlementUnAuditStatements(m_settlement, key)) ExecSQL(statement);
        QVector<Money> amounts;
        const QStringList keys = settlementsOf(key, amounts);
        for (int i = 0; i < keys.size(); ++i) ExecSQL(detailUnsettledStatement(m_settlement, keys.at(i), amounts.at(i)));
    }, QStringLiteral("弃审单据失败！"), this);
    if (!unAudited) {
        attachRowChange();
        return;
    }
    tbRefreshClick();
    cds_fkd->locate(QStringLiteral("PK_GATHERING"), key);
    RowChange();
    WriteOperateLog(QStringLiteral("弃审"), QStringLiteral("弃审单据") + number, windowTitle());
}

void TSettlementVoucherForm::auditOne(const QString& key) {
    // The batch adds the settled amounts to the detail ledger as the single audit does,
    // so a later un-audit takes back exactly what was added.
    auditVoucher(m_settlement, m_settlement.batchCheckProcedure, key);
}

// ================================================================================================
// Discount of an open voucher from the settlement grid

void TSettlementVoucherForm::N6Click() {
    const int row = sg1->row();
    if (!m_editing || !m_lines->isVoucherRow(row) || m_lines->at(row).key.isEmpty()) return;
    const QString key = m_lines->at(row).key;
    Tfrm_zk dlg(this);
    // The dialog opens on the current discount, with the grid's decimals.
    dlg.edtzk->setMoney(m_lines->at(row).discount, m_lines->decimals());
    if (ui().execDialog(&dlg) != QDialog::Accepted) return;
    const QString typed = dlg.edtzk->text().trimmed();  // as the messages and the log tell it
    if (!AskYesNo(QStringLiteral("确认进行折扣吗？"), kAsk)) return;
    const std::optional<Money> typedDiscount = dlg.edtzk->money();
    if (!typedDiscount) {
        ShowInfo(QStringLiteral("折扣金额“%1”不是有效的数字，请重新输入！").arg(typed), kTip);
        return;
    }
    // The discount is checked for a valid number and for its decimals before any statement is
    // built.
    if (refuseExtraDecimals(typed)) return;
    const Money discount = *typedDiscount;
    const bool set = runInTransaction([&] {
        for (const QString& statement : settlementDiscountStatements(m_settlement, key, discount)) ExecSQL(statement);
    }, QStringLiteral("折扣设置失败！"), this);
    if (!set) return;
    // The new balance from the amounts as read, not from their rounded texts.
    m_lines->setDiscount(row, discount);
    // m_gridAction keeps the new total from spreading back over the rows.
    m_gridAction = true;
    computeTotals();
    m_gridAction = false;
    WriteOperateLog(QStringLiteral("修改"),
                    QStringLiteral("设置单据") + Edit1->text() + QStringLiteral("的折扣金额为") + typed,
                    windowTitle());
}

// ================================================================================================
// Save

void TSettlementVoucherForm::tbSaveClick() {
    if (!m_editing) return;
    // An amount still being typed in the settlement grid counts as entered.
    if (m_editCol >= 0) {
        // Each visible cell editor is committed, so a typed amount reaches the cell and the lines
        // before they are read.
        for (QLineEdit* editor : sg1->viewport()->findChildren<QLineEdit*>()) {
            if (!editor->isVisible()) continue;
            QMetaObject::invokeMethod(sg1, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        }
        m_editCol = m_editRow = -1;
    }
    // Focus leaves the grid and the amount box, and blank amounts become 0, so the rows below are
    // all Numbers unless a text is bad.
    DBGridEh2->setFocus();
    m_lines->zeroBlankAmounts();

    if (Edit1->text().isEmpty()) {
        ShowInfo(QStringLiteral("单据号不能为空！"), kTip);
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        ShowInfo(QStringLiteral("业务伙伴不能为空！"), kTip);
        Edit2->setFocus();
        return;
    }
    if (Edit5->text().isEmpty()) {
        ShowInfo(QStringLiteral("付款方式不能为空！"), kTip);
        Edit5->setFocus();
        return;
    }
    const QString failed = QStringLiteral("保存数据失败！");
    // The voucher as the boxes hold it, of the given amount.
    auto onScreen = [this](const Money& amount) {
        SettlementVoucher v;
        v.key = m_currentKey;
        v.corp = sysInfo().CorpKey;
        v.number = Edit1->text();
        v.partner = m_partnerKey;
        v.dept = m_deptKey;
        v.employee = m_employeeKey;
        v.date = DateTimePicker1->date();
        v.amount = amount;
        v.payment = m_paymentCode;
        v.factNumber = Edit6->text();
        v.maker = Edit8->text();
        v.madeOn = DateTimePicker2->date();
        v.remarks = Edit10->text();
        return v;
    };
    if (m_mode == VoucherMode::Modify) {
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
        const bool saved = runInTransaction([&] {
            // A voucher audited by another user meanwhile keeps what was audited.
            requireStatus(m_currentKey, false);
            // Only the header fields are updated; the Money() amount passed here is not written by
            // the update statement.
            ExecSQL(settlementUpdateStatement(m_settlement, onScreen(Money())));
        }, failed, this);
        if (!saved) return;
    } else {
        // The duplicate number check runs before the transaction, against any voucher of the
        // corporation.
        if (OpenSQLHasRows(*DMMain()->CDS_Public,
                           settlementNumberQuery(m_settlement, sysInfo().CorpKey, Edit1->text()))) {
            ShowInfo(QStringLiteral("该单据号已经存在，请重新输入！"), QStringLiteral("系统提示信息"));
            Edit1->setFocus();
            return;
        }
        if (!ClientDataSet2->isActive() || ClientDataSet2->isEmpty()) {
            ShowInfo(m_settlement.noOpenVouchersMessage, kTip);
            return;
        }
        // An empty box reads as 0, which is then refused as zero below.
        if (Edit7->text().isEmpty()) Edit7->setText(money(Money()));
        bool ok = true;
        const Money total = amountBox()->money(&ok);
        if (!ok) {
            refuseTotalText();
            Edit7->setFocus();
            return;
        }
        if (refuseExtraDecimals(Edit7->text(), Edit7)) return;
        if (total.isZero()) {
            ShowInfo(QStringLiteral("付款金额不能为零！"), kTip);
            return;
        }
        // Every amount is checked before any of them goes into a statement: one that is not a number is
        // refused at once with badAmountMessage, or without one fails the save inside its transaction,
        // so nothing is written; the amounts add up to the total.
        QVector<SettlementLine> lines;
        const int decimals = loginContext().MoneyDecimals;
        Money sum, exactTotal;
        bool allNumbers = true;
        for (int r = 1; r <= m_lines->count(); ++r) {
            const SettlementRow& row = m_lines->at(r);
            SettlementLine l;
            l.key = row.key;
            l.extra = settlementLineExtra(r);
            l.code = row.code;
            // The shown amount is what sum adds and compares with the typed total. exactTotal adds
            // the amounts sent to the server.
            l.amount = row.amount.value;
            l.number = row.amount.isNumber();
            l.marked = row.marked;
            if (!l.number) {
                if (!m_settlement.badAmountMessage.isEmpty()) {
                    ShowInfo(m_settlement.badAmountMessage.arg(l.code, row.amount.text), kTip);
                    return;
                }
                allNumbers = false;
            }
            if (l.number && refuseExtraDecimals(row.amount.text)) return;
            sum += l.amount;
            // The balance the voucher had when it was read (to the cent and below), not as shown.
            l.shownBalance = row.balance;
            // The whole balance as shown settles the whole balance as read.
            if (l.number && l.amount == row.balance.rounded(decimals)) l.amount = row.balance;
            exactTotal += l.amount;
            lines.append(l);
        }
        // The total may reach the open balance of the grid's vouchers, the balance its proposal is
        // made of: a voucher left out (not marked) adds its balance but never lowers it.
        Money settledBalance;
        // With balances 30, an unmarked -10, and a marked 20, the limit is 50. With the -10
        // marked, it is 40.
        for (const SettlementLine& l : lines) settledBalance += available(l, l.shownBalance);
        if (total > settledBalance.rounded(decimals)) {
            ShowInfo(kOverBalance, kTip);
            return;
        }
        // The sum is compared only when every row is a number. Otherwise the transaction below
        // fails the save.
        if (allNumbers && sum != total) {
            ShowInfo(m_settlement.sumMismatchMessage, kTip);
            return;
        }
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;

        detachRowChange();
        // A balance changed by another user is refused with its own message (TransactionRefusal).
        const bool saved = runInTransaction([&] {
            for (const SettlementLine& l : lines)
                if (!l.number) throw AppError(QStringLiteral("not a number: ") + l.code);
            // The balances as they stand now: another voucher may have settled them since they were listed.
            QStringList keys;
            for (const SettlementLine& l : lines) keys << l.key;
            OpenSQL(*DMMain()->CDS_Public, openBalancesQuery(m_settlement, keys));
            QHash<QString, QPair<bool, Money>> current;  // key -> audited, open balance
            ClientDataSet& cur = *DMMain()->CDS_Public;
            for (int i = 0; i < cur.recordCount(); ++i) {
                const int rec = cur.recordAt(i);
                auto m = [&cur, rec](const char* f) { return Money::fromRaw(cur.recordCurrencyRaw(rec, QLatin1String(f))); };
                // Keys are lowercased on both sides, so the match ignores case. The open balance
                // is mny less balamny less discount, as the bill stands now.
                current.insert(cur.recordString(rec, QStringLiteral("pk_ar_ar")).toLower(),
                               {m("status") == Money::fromUnits(2), m("mny") - m("balamny") - m("discount")});
            }
            Money open;
            for (const SettlementLine& l : lines) {
                const auto it = current.constFind(l.key.toLower());
                const bool audited = it != current.constEnd() && it->first;
                // Only audited bills add to the open balance. A row with a nonzero amount is
                // refused if its bill is missing, not audited, or changed since it was read. Rows
                // applying 0 are not checked.
                if (audited) open += available(l, it->second);
                if (l.amount.isZero()) continue;
                if (!audited || it->second != l.shownBalance)
                    throw SaveRefused(m_settlement.balanceChangedMessage.arg(l.code));
            }
            // The exact amounts must fit the balances as they stand now.
            if (exactTotal > open) throw SaveRefused(kOverBalance);

            // The voucher is written with the exact total, not the typed one.
            ExecSQL(settlementInsertStatement(m_settlement, onScreen(exactTotal)));
            // The settlements go to the server a few hundred statements at a time, still inside
            // the one transaction.
            StatementBatch batch;
            for (const SettlementLine& l : lines) {
                // Rows applying 0 get no settlement row, and their bills are not touched.
                if (l.amount.isZero()) continue;
                insertSettlement(l);
                ExecSQL(settledBillStatement(m_settlement, l.key, l.amount));
            }
            batch.flush();
        }, failed, this);
        if (!saved) {
            attachRowChange();
            return;
        }
    }

    ShowInfo(QStringLiteral("保存数据成功！"), kTip);
    const bool added = m_mode == VoucherMode::Add;
    if (added) handOver() = false;
    // Editing ends before the list is read again, so RowChange shows the saved voucher rather than
    // returning early.
    m_editing = false;  // the list below shows rows again
    // The list read again shows its current voucher, and a move to the saved one shows that one:
    // its settlements are read once.
    tbRefreshClick();
    attachRowChange();
    // The cursor moves to the saved voucher by its key; for a new voucher, that is the key taken
    // when it was created.
    cds_fkd->locate(QStringLiteral("PK_GATHERING"), m_currentKey);
    leaveEditing();
    setRowButtons();
}

}  // namespace arap::client
