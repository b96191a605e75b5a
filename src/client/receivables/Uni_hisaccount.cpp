/*
 * A dialog that looks up a checkout by number and shows its consumption accounts: header fields,
 * items, payment lines and money totals. It also lets the user change the guest, salesperson and
 * waiter, and add, delete or change payment lines; item deletion stays hidden until the title is
 * double-clicked with a particular right. Each change goes through runAction, which runs the SQL
 * from hisaccount inside a ServerTransaction and then reloads everything with ShowCheckout,
 * whether the work committed or failed. After a payment line is deleted or an item is removed,
 * settleTotals writes the close amount and the checkout totals back. Find and closing are both
 * refused while the close amount and the payment lines' total do not balance. m_cashHandler stops
 * the data set's afterScroll from reloading while a reload is already in progress.
 */
#include "client/receivables/Uni_hisaccount.h"

#include "client/common/Commands.h"
#include "client/common/DataGrid.h"
#include "client/common/MoneyEdit.h"
#include "client/common/ServerTransaction.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/ledger/TitlePicture.h"
#include "client/receivables/HisAccountStatements.h"
#include "core/ClientDataSet.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace arap::client {

using namespace hisaccount;

namespace {

const QString kCaption = QStringLiteral("项目消费明细");
// Every operation log entry of this window is written under this type.
const QString kOperateType = QStringLiteral("历史账单调整");
const QString kUnbalanced = QStringLiteral("结账金额和付款方式结账金额不等,请修改付款方式金额与结账金额平衡！");
const QString kBadAmount = QStringLiteral("请输入正确的金额！");

// One column of a grid of this window.
struct Column {
    // The field name in the data set, the column caption and the column width. The footer settings
    // are what the grid shows below the column.
    const char* field;
    const char* title;
    int width;
    FooterKind footer = FooterKind::None;
    const char* footerText = "";
};

// consourcename is filled on the client by statusText in ShowCheckout, not taken as the server
// sent it.
const Column kItemColumns[] = {
    {"conscode", "编码", 70},
    {"consname", "名称", 130},
    {"unitname", "单位", 45},
    {"amount", "数量", 60},
    {"price", "单价", 70},
    {"discount", "折扣率", 55},
    {"consourcename", "状态", 50},
    {"summomney", "合计金额", 80, FooterKind::Sum},
    {"addmoney", "附加金额", 70},
    {"recordname", "点单员", 70},
    {"remarks", "备注", 120},
};

// The 合计 label sits under the method name, and the sum sits under the amount.
const Column kPaymentColumns[] = {
    {"paymentname", "付款方式", 110, FooterKind::Text, "[合计]"},
    {"money", "付款金额", 90, FooterKind::Sum},
    {"cardno", "卡号", 110},
    {"bank", "银行", 110},
    {"accounts", "帐号", 110},
};

// The status of an item by its consource, as the grid shows it; other codes show nothing.
QString statusText(const QString& consource) {
    // Each status accepts three codes: the plain digit, the same digit after 1, and after 10.
    // Example: "14" and "104" both show 赠送, while "3" or "24" show nothing.
    static const struct {
        int codes[3];
        const char* text;
    } kPairs[] = {
        {{0, 10, 100}, "点单"}, {{1, 11, 101}, "加单"}, {{2, 12, 102}, "退单"},
        {{4, 14, 104}, "赠送"}, {{5, 15, 105}, "加赠"},
    };
    bool ok = false;
    const int code = consource.trimmed().toInt(&ok);
    // Text that is not an integer, including a blank consource, shows no status.
    if (!ok) return QString();
    for (const auto& p : kPairs)
        for (int c : p.codes)
            if (c == code) return QString::fromUtf8(p.text);
    return QString();
}

void setupGrid(DataGrid* grid, ClientDataSet* ds, const Column* cols, int count) {
    grid->setDataSet(ds);
    QVector<GridColumn> columns;
    for (int i = 0; i < count; ++i) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(cols[i].field);
        c.title = QString::fromUtf8(cols[i].title);
        c.width = cols[i].width;
        // Every column is read-only and sorting by clicking the title is off, so the grid only
        // displays and selects rows.
        c.readOnly = true;
        c.footer = cols[i].footer;
        c.footerText = QString::fromUtf8(cols[i].footerText);
        columns << c;
    }
    grid->setColumns(columns);
    grid->setReadOnly(true);
    grid->setTitleSort(false);
}

// An amount of the current row, exactly; null is 0.
Money moneyOf(const ClientDataSet& ds, const char* field) { return Money::fromRaw(ds.asCurrencyRaw(field)); }

// Amounts are shown with the money decimals of the login context, so the shown text may have fewer
// digits than the stored value.
QString moneyText(Money m) { return m.toString(loginContext().MoneyDecimals); }

// A shown amount, "," removed; a text that is not an amount raises with the standard message.
Money shownMoney(const QLineEdit* box) {
    QString t = box->text();
    t.remove(QLatin1Char(','));
    return Money::parse(t);
}

// A key that is blank after trimming raises AppError, with the server's message if it gave one.
// Inside runAction this rolls back the transaction.
QString newKey() {
    QString err;
    const QString key = DMMain()->SC_Client->GetPK(err).trimmed();
    if (key.isEmpty()) throw AppError(err.isEmpty() ? QStringLiteral("无法取得主键！") : err);
    return key;
}

// The amount dialog of a payment line: one box, 确定 and 取消.
class AmountDialog : public QDialog {
public:
    AmountDialog(QWidget* parent, const QString& title, const QString& caption, const QString& proposed)
        : QDialog(parent) {
        setObjectName(QStringLiteral("dlgAmount"));
        setWindowTitle(title);
        auto* v = new QVBoxLayout(this);
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(caption, this));
        edtAmount = new MoneyEdit(this);
        edtAmount->setObjectName(QStringLiteral("edtAmount"));
        edtAmount->setText(proposed);
        // Any text may be typed; one that is not an amount is refused when 确定 is pressed.
        edtAmount->setKeysFiltered(false);
        edtAmount->setBlankRefused(true);
        edtAmount->selectAll();
        h->addWidget(edtAmount);
        h->addWidget(new QLabel(QStringLiteral("元"), this));
        v->addLayout(h);
        auto* buttons = new QDialogButtonBox(this);
        auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("btnOK"));
        auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        v->addWidget(buttons);
    }
    MoneyEdit* edtAmount;
};

}  // namespace

// ---- opening -----------------------------------------------------------------------------------

void OpenConsumptionDetail(QWidget* parent, const QString& checkoutNumber) {
    // The window is owned here and destroyed when this function returns. If Find raises, the
    // window is destroyed before it is ever shown.
    auto w = std::make_unique<TFrm_hisaccount>(parent);
    if (parent) w->HelpFile = parent->property("HelpFile").toString();
    // On a fresh window both balance texts are blank, and both read as 0, so this first Find
    // always passes the balance check.
    w->Find(checkoutNumber);
    ui().execDialog(w.get());
}

// ---- construction ------------------------------------------------------------------------------

TFrm_hisaccount::TFrm_hisaccount(QWidget* parent) : TVoucherForm(parent) {
    InitWindowPictures();
    setObjectName(QStringLiteral("Frm_hisaccount"));
    setWindowTitle(kCaption);
    resize(980, 660);
    // The three data sets must exist before buildWindow, because setupGrid binds two of them to
    // their grids.
    cds_shopping = new ClientDataSet(this);
    cds_shopping->setObjectName(QStringLiteral("cds_shopping"));
    cds_so_consume = new ClientDataSet(this);
    cds_so_consume->setObjectName(QStringLiteral("cds_so_consume"));
    cds_cashtype = new ClientDataSet(this);
    cds_cashtype->setObjectName(QStringLiteral("cds_cashtype"));
    buildWindow();

    // A scroll reloads the window only while m_cashHandler is true. Find and runAction clear it
    // around their own open or reload, so a reload does not start a second one inside itself.
    connect(cds_shopping, &ClientDataSet::afterScroll, this, [this] {
        if (m_cashHandler) guarded([this] { ShowCheckout(); });
    });

    // The matching exit entry is written in done, but only when the window actually closes.
    WriteOperateLog(kOperateType, QStringLiteral("进入历史账单调整"), QStringLiteral("进入"));
}

TFrm_hisaccount::~TFrm_hisaccount() = default;

void TFrm_hisaccount::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    imgTitle->setPixmap(TitlePicture());
    lblTitle = MakeTitleCaption(imgTitle, kCaption, true);
    // Double-clicks on the title band and its caption reach eventFilter, which routes them to
    // TitleDblClick.
    imgTitle->installEventFilter(this);
    lblTitle->installEventFilter(this);
    root->addWidget(imgTitle);

    // Tool bar.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* th = new QHBoxLayout(bar);
    th->setContentsMargins(4, 2, 4, 2);
    // A command without a key and the button that shows it (the buttons take the focus by Tab).
    auto command = [this](QAction*& a, const char* name, const QString& text, QToolButton*& button, QWidget* parent,
                          const char* buttonName, void (TFrm_hisaccount::*handler)()) {
        // The command has no key sequence, so it runs only from its button.
        a = newCommand(this, name, text, QKeySequence(), Qt::WidgetShortcut, [this, handler] { (this->*handler)(); });
        button = commandButton(parent, a, buttonName, /*takesFocus=*/true);
    };
    actClose = new QAction(QStringLiteral("退出"), this);
    actClose->setObjectName(QStringLiteral("actClose"));
    // close() leads to done, where an unbalanced checkout keeps the window open.
    connect(actClose, &QAction::triggered, this, [this] { close(); });
    tbClose = new QToolButton(bar);
    tbClose->setObjectName(QStringLiteral("tbClose"));
    tbClose->setDefaultAction(actClose);
    tbClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    th->addWidget(tbClose);
    th->addStretch(1);
    root->addWidget(bar);

    // Header: four rows of read-only boxes.
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    auto* g = new QGridLayout(header);
    g->setContentsMargins(8, 6, 8, 2);
    struct BoxDef {
        QLineEdit** box;
        const char* name;
        const char* caption;
    };
    // Each header row has up to five label and box pairs. The empty entries are skipped, and pair
    // c takes grid columns c*2 and c*2+1.
    const BoxDef rows[4][5] = {
        {{&edtshopping, "edtshopping", "买单员："}, {&edtguestname, "edtguestname", "宾客："},
         {&edtsalename, "edtsalename", "营销员："}, {&edtcashnum, "edtcashnum", "收银单号："}, {}},
        {{&edtresname, "edtresname", "包厢费："}, {&edtguestcou, "edtguestcou", "人数："},
         {&Editwaiter, "Editwaiter", "服务员："}, {&edtearnest, "edtearnest", "预订金："},
         {&edtpk_disscheme, "edtpk_disscheme", "折扣方案："}},
        {{&edthandbrand, "edthandbrand", "手工号："}, {&edtclscode, "edtclscode", "班次："},
         {&edtrecordname, "edtrecordname", "收银员："}, {&edtcashtime, "edtcashtime", "收银时间："}, {}},
        {{&edtremarks, "edtremarks", "备注："}, {&edtengage_code, "edtengage_code", "预订单："},
         {&edtconsume_accountnum, "edtconsume_accountnum", "帐单号："}, {}, {}},
    };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const BoxDef& d = rows[r][c];
            if (!d.box) continue;
            auto* e = new QLineEdit(header);
            e->setObjectName(QString::fromLatin1(d.name));
            e->setReadOnly(true);
            g->addWidget(new QLabel(QString::fromUtf8(d.caption), header), r, c * 2, Qt::AlignRight);
            g->addWidget(e, r, c * 2 + 1);
            *d.box = e;
        }
    }
    // Only these three boxes react to a double-click, which opens a picker and writes the choice
    // to the database.
    for (QLineEdit* e : {edtguestname, edtsalename, Editwaiter}) {
        e->installEventFilter(this);
        e->setToolTip(QStringLiteral("双击修改"));
    }
    root->addWidget(header);

    // Money panel.
    auto* money = new QFrame(this);
    money->setObjectName(QStringLiteral("PanelMoney"));
    money->setFrameShape(QFrame::StyledPanel);
    auto* mg = new QGridLayout(money);
    mg->setContentsMargins(8, 4, 8, 4);
    const struct {
        QLineEdit** box;
        const char* name;
        const char* caption;
    } amounts[] = {
        {&edtconmoney, "edtconmoney", "消费："},       {&edtserfeemoney, "edtserfeemoney", "服务："},
        {&edtdismoney, "edtdismoney", "折扣："},       {&edtpremoney, "edtpremoney", "赠送："},
        {&edtinvaddmoney, "edtinvaddmoney", "税金："}, {&edtothmoney, "edtothmoney", "其它："},
        {&edtclose, "edtclose", "结帐："},             {&edtdismantissa, "edtdismantissa", "抹零："},
        {&edtresmoney, "edtresmoney", "包厢费："},
    };
    int i = 0;
    for (const auto& a : amounts) {
        auto* e = new QLineEdit(money);
        e->setObjectName(QString::fromLatin1(a.name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(110);
        // The nine amounts fill rows of five, and each takes three grid columns: label, box and 元.
        // Example: i = 7 (抹零) goes to row 1, columns 6 to 8. Row 1 ends after i = 8, at columns 9
        // to 11, so LabelJZ takes columns 12 to 14.
        const int r = i / 5, c = (i % 5) * 3;
        mg->addWidget(new QLabel(QString::fromUtf8(a.caption), money), r, c, Qt::AlignRight);
        mg->addWidget(e, r, c + 1);
        mg->addWidget(new QLabel(QStringLiteral("元"), money), r, c + 2);
        *a.box = e;
        ++i;
    }
    mg->addWidget(new QLabel(QStringLiteral("付款方式结帐："), money), 1, 12, Qt::AlignRight);
    LabelJZ = new QLabel(money);
    LabelJZ->setObjectName(QStringLiteral("LabelJZ"));
    LabelJZ->setMinimumWidth(90);
    LabelJZ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = LabelJZ->font();
    bold.setBold(true);
    LabelJZ->setFont(bold);
    mg->addWidget(LabelJZ, 1, 13);
    mg->addWidget(new QLabel(QStringLiteral("元"), money), 1, 14);
    root->addWidget(money);

    // Items.
    dbg_so_consume = new DataGrid(this);
    dbg_so_consume->setObjectName(QStringLiteral("dbg_so_consume"));
    setupGrid(dbg_so_consume, cds_so_consume, kItemColumns, int(std::size(kItemColumns)));
    root->addWidget(dbg_so_consume, 3);
    auto* itemBar = new QFrame(this);
    itemBar->setObjectName(QStringLiteral("PanelItems"));
    auto* ih = new QHBoxLayout(itemBar);
    ih->setContentsMargins(8, 2, 8, 2);
    ih->addWidget(new QLabel(QStringLiteral("明细--"), itemBar));
    command(actItemDelete, "actItemDelete", QStringLiteral("删除"), SpeedButton7, itemBar, "SpeedButton7",
            &TFrm_hisaccount::SpeedButton7Click);
    ih->addWidget(SpeedButton7);
    ih->addStretch(1);
    // Deleting items stays hidden until TitleDblClick reveals it.
    SpeedButton7->hide();
    actItemDelete->setVisible(false);
    root->addWidget(itemBar);

    // Payment lines.
    auto* payRow = new QFrame(this);
    auto* ph = new QHBoxLayout(payRow);
    ph->setContentsMargins(0, 0, 0, 0);
    grdcashtype = new DataGrid(payRow);
    grdcashtype->setObjectName(QStringLiteral("grdcashtype"));
    setupGrid(grdcashtype, cds_cashtype, kPaymentColumns, int(std::size(kPaymentColumns)));
    QString moneyFormat = QStringLiteral("0.00");
    DecimalFormat(2, moneyFormat);
    // Only the payment amount column gets a fixed display format here. The item grid is formatted
    // in applyItemFormats after each load.
    grdcashtype->setColumnDisplayFormat(grdcashtype->columnOfField(QStringLiteral("money")), moneyFormat);
    grdcashtype->setSelectionBehavior(QAbstractItemView::SelectRows);
    ph->addWidget(grdcashtype, 1);
    auto* payButtons = new QFrame(payRow);
    payButtons->setObjectName(QStringLiteral("PanelPayments"));
    auto* pv = new QVBoxLayout(payButtons);
    pv->addWidget(new QLabel(QStringLiteral("付款方式--"), payButtons));
    command(actPayDelete, "actPayDelete", QStringLiteral("删除"), SpeedButton6, payButtons, "SpeedButton6",
            &TFrm_hisaccount::SpeedButton6Click);
    command(actPayChange, "actPayChange", QStringLiteral("修改金额"), SpeedButton8, payButtons, "SpeedButton8",
            &TFrm_hisaccount::SpeedButton8Click);
    command(actPayAdd, "actPayAdd", QStringLiteral("增加"), SpeedButton9, payButtons, "SpeedButton9",
            &TFrm_hisaccount::SpeedButton9Click);
    for (QToolButton* b : {SpeedButton6, SpeedButton8, SpeedButton9}) pv->addWidget(b);
    pv->addStretch(1);
    ph->addWidget(payButtons);
    root->addWidget(payRow, 2);
}

// ---- find and show -----------------------------------------------------------------------------

QString TFrm_hisaccount::accountList() const { return AccountList(m_accountKeys); }

void TFrm_hisaccount::Find(const QString& checkoutNumber) {
    // The user cannot move to another checkout while the one on screen is unbalanced.
    if (!BalanceCheck()) return;
    m_cashHandler = false;
    try {
        // m_cashHandler is false while the query opens, so the afterScroll it causes does not
        // reload. The catch restores the flag before passing the error on.
        OpenSQL(*cds_shopping, CheckoutQuery(checkoutNumber.trimmed(), sysInfo().CorpKey));
    } catch (...) {
        m_cashHandler = true;
        throw;
    }
    m_cashHandler = true;
    // The reload is started here directly, after the flag is set back.
    cds_shopping->first();
    ShowCheckout();
}

void TFrm_hisaccount::clearHeader() {
    // Only the boxes laid out in PanelHeader are cleared. The money panel boxes are overwritten
    // later by loadMoneyPanel.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (e->parentWidget() && e->parentWidget()->objectName() == QLatin1String("PanelHeader")) e->clear();
    }
}

void TFrm_hisaccount::ShowCheckout() {
    // With no checkout, the key is empty and the account list becomes "''". Every query below then
    // returns no rows or zero sums, and the loops do not run.
    const bool any = cds_shopping->isActive() && !cds_shopping->isEmpty();
    m_cashKey = any ? cds_shopping->asString("pk_cash") : QString();
    m_accountKeys.clear();
    m_cashNumber.clear();
    clearHeader();

    // 1. The account list.
    ClientDataSet& tmp = *DMMain()->CDS_Temp;
    if (any) {
        OpenSQL(tmp, AccountKeysQuery(m_cashKey));
        // The isEmpty check stops the loop on an empty result even if eof were not yet set.
        for (tmp.first(); !tmp.isEmpty() && !tmp.eof(); tmp.next()) m_accountKeys << tmp.asString(0);
    }
    const QString L = accountList();

    // 2. The header.
    ClientDataSet head;
    OpenSQL(head, HeaderQuery(L));
    QStringList rooms, guests;
    Money earnest;
    qint64 guestCount = 0;
    // Rooms are collected for every account, repeats included. Guest names are kept once each,
    // while deposit and guest count are summed over all accounts. Example: two accounts in room A
    // with guests X and X show "A,A" and "X".
    for (head.first(); !head.isEmpty() && !head.eof(); head.next()) {
        const QString room = head.asString("resname");
        rooms << room;
        const QString guest = head.asString("guestname");
        if (!guests.contains(guest)) guests << guest;
        earnest += moneyOf(head, "earnest");
        guestCount += head.asInteger("guestcou");
    }
    // Every other header box shows the first account's values, and the joined texts are cut to 254
    // characters.
    if (!head.isEmpty()) {
        head.first();
        edtresname->setText(rooms.join(QLatin1Char(',')).left(254));
        edtguestname->setText(guests.join(QLatin1Char(',')).left(254));
        edtearnest->setText(moneyText(earnest));
        edtguestcou->setText(QString::number(guestCount));
        edtremarks->setText(head.asString("remarks"));
        edtsalename->setText(head.asString("salename"));
        Editwaiter->setText(head.asString("waitername"));
        edtclscode->setText(head.asString("clsname"));
        edthandbrand->setText(head.asString("handbrand"));
        edtengage_code->setText(head.asString("engage_code"));
        edtrecordname->setText(head.asString("cashname"));
        edtconsume_accountnum->setText(head.asString("consume_accountnum"));
        edtcashtime->setText(head.asString("cashtime"));
        edtpk_disscheme->setText(head.asString("pk_disscheme"));
        edtshopping->setText(head.asString("def2"));
    }
    if (any) {
        OpenSQL(tmp, CashNumberQuery(m_cashKey));
        tmp.first();
        // An empty result leaves the checkout number blank. That number also starts every
        // operation log memo.
        m_cashNumber = tmp.isEmpty() ? QString() : tmp.asString(0);
    }
    edtcashnum->setText(m_cashNumber);

    // 3. The items, their status shown by the consource pairs.
    ClientDataSet items;
    OpenSQL(items, ItemQuery(L));
    ResultSet rs = items.toResultSet();
    const int source = rs.columnIndex(QStringLiteral("consource"));
    const int status = rs.columnIndex(QStringLiteral("consourcename"));
    if (source >= 0 && status >= 0) {
        rs.columns[status].size = 0;
        // The SQL status column is replaced by statusText, computed from the raw consource of each
        // row.
        for (PacketRow& row : rs.rows) row[status] = statusText(row[source].toString());
    }
    // The packet replaces the grid's rows and clears any filter.
    cds_so_consume->loadPacket(rs, ClientDataSet::ClearFilter);
    applyItemFormats();

    // 4.-6. Payments, tax and the money panel.
    loadPayments();
    loadMoneyPanel(true);
}

void TFrm_hisaccount::loadPayments() {
    OpenSQL(*cds_cashtype, PaymentQuery(m_cashKey, sysInfo().CorpKey));
    ClientDataSet& tmp = *DMMain()->CDS_Temp;
    OpenSQL(tmp, PaymentTotalQuery(m_cashKey));
    tmp.first();
    // A checkout without payment lines gets a null sum and leaves LabelJZ blank. BalanceCheck
    // reads that blank as 0.
    LabelJZ->setText(tmp.isEmpty() || tmp.isNull(0) ? QString() : moneyText(Money::fromRaw(tmp.asCurrencyRaw(0))));
}

Money TFrm_hisaccount::paymentTotal() const {
    QString t = LabelJZ->text();
    // The payment total is read back from the label text, so it carries only the shown money
    // decimals.
    return Money::parse(t.remove(QLatin1Char(',')));
}

Money TFrm_hisaccount::closeAmount() const { return shownMoney(edtclose); }

// withTax decides whether 结帐 is paymoney plus tax or paymoney alone. recompute passes false, and
// settleTotals then writes the sum with tax.
void TFrm_hisaccount::loadMoneyPanel(bool withTax) {
    ClientDataSet& tmp = *DMMain()->CDS_Temp;
    Money tax;
    if (!m_cashKey.isEmpty()) {
        OpenSQL(tmp, TaxQuery(m_cashKey));
        tmp.first();
        // Without a checkout, or when no row is found, the tax shows as 0.
        if (!tmp.isEmpty()) tax = moneyOf(tmp, "invaddmoney");
    }
    edtinvaddmoney->setText(moneyText(tax));
    OpenSQL(tmp, MoneyTotalsQuery(accountList()));
    tmp.first();
    const bool rows = !tmp.isEmpty();
    // If the totals query returns no row, every box shows 0.
    auto total = [&](const char* f) { return rows ? moneyOf(tmp, f) : Money(); };
    edtconmoney->setText(moneyText(total("conmoney")));
    edtresmoney->setText(moneyText(total("resmoney")));
    edtpremoney->setText(moneyText(total("premoney")));
    edtserfeemoney->setText(moneyText(total("serfeemoney")));
    edtdismantissa->setText(moneyText(total("dismantissa")));
    edtothmoney->setText(moneyText(total("othmoney")));
    edtdismoney->setText(moneyText(total("dismoney")));
    edtclose->setText(moneyText(withTax ? total("paymoney") + tax : total("paymoney")));
}

void TFrm_hisaccount::applyItemFormats() {
    TSocketConnection& conn = *DMMain()->SC_Client;
    const LoginContext& lc = loginContext();
    const struct {
        const char* field;
        int decimals;
    } kinds[] = {{"amount", lc.QtyDecimals}, {"price", lc.PriceDecimals}, {"summomney", lc.MoneyDecimals},
                 {"addmoney", lc.MoneyDecimals}};
    for (const auto& k : kinds) {
        int decimals = k.decimals;
        const QString format = conn.Display_Format(decimals);
        const int c = dbg_so_consume->columnOfField(QString::fromLatin1(k.field));
        if (c >= 0) dbg_so_consume->setColumnDisplayFormat(c, format);
    }
}

void TFrm_hisaccount::FormShow() {
    ApplyWindowStyle(this);
    imgTitle->setPixmap(TitlePicture());
    // The title picture is set again and re-centred when the window is shown.
    placeTitle();
}

// ---- the balance check and closing -------------------------------------------------------------

bool TFrm_hisaccount::BalanceCheck() {
    // A blank close amount or payment total is read as "0". Example: blank and blank balance;
    // "1,234.50" and "1234.5" balance once the commas are removed.
    const QString close = edtclose->text().trimmed().isEmpty() ? QStringLiteral("0") : edtclose->text();
    const QString paid = LabelJZ->text().trimmed().isEmpty() ? QStringLiteral("0") : LabelJZ->text();
    if (Balanced(close, paid)) return true;
    ShowWarning(kUnbalanced);
    return false;
}

void TFrm_hisaccount::done(int r) {
    // An unbalanced checkout keeps the window open. The warning is shown and done returns without
    // closing.
    if (!BalanceCheck()) return;
    WriteOperateLog(kOperateType, QStringLiteral("退出历史账单调整"), QStringLiteral("退出"));
    TVoucherForm::done(r);
}

// ---- title and double-clicks -------------------------------------------------------------------

bool TFrm_hisaccount::eventFilter(QObject* watched, QEvent* event) {
    // A handled double-click returns true, so it goes no further. All other events pass to the
    // base filter.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edtguestname) {
            guarded([this] { edtguestnameDblClick(); });
            return true;
        }
        if (watched == edtsalename) {
            guarded([this] { edtsalenameDblClick(); });
            return true;
        }
        if (watched == Editwaiter) {
            guarded([this] { EditwaiterDblClick(); });
            return true;
        }
        if (watched == imgTitle || watched == lblTitle) {
            guarded([this] { TitleDblClick(); });
            return true;
        }
    }
    return TVoucherForm::eventFilter(watched, event);
}

void TFrm_hisaccount::TitleDblClick() {
    // Item deletion is revealed only when sysInfo().RightList equals the exact value compared
    // here. Any other value leaves the double-click with no effect.
    if (sysInfo().RightList != QLatin1String("WQMH")) return;
    actItemDelete->setVisible(true);
    SpeedButton7->show();
}

void TFrm_hisaccount::placeTitle() {
    // The caption is resized to its text and centred on the title band, both on show and on each
    // resize.
    lblTitle->adjustSize();
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
}

void TFrm_hisaccount::resizeEvent(QResizeEvent* e) {
    TVoucherForm::resizeEvent(e);
    placeTitle();
}

// ---- actions -----------------------------------------------------------------------------------

void TFrm_hisaccount::runAction(const std::function<void()>& work) {
    std::exception_ptr failure;
    // If work raises, commit is never reached, so the transaction ends without committing.
    try {
        ServerTransaction t;
        work();
        t.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    // What the database holds now, committed or rolled back.
    try {
        m_cashHandler = false;
        ShowCheckout();
        m_cashHandler = true;
    } catch (...) {
        m_cashHandler = true;
        // If the work already failed, a reload error is dropped and the work's own error is raised
        // instead.
        if (!failure) throw;
    }
    if (failure) std::rethrow_exception(failure);
}

bool TFrm_hisaccount::pickFrom(ClientDataSet& rows, const QString& caption, const QString& keyColumn, QString* key,
                               const QString& nameColumn, QString* name) {
    Tfrm_GGCZ dlg(this);
    dlg.SetupList(&rows, false, caption);
    ui().execDialog(&dlg);
    // A pick counts only when the dialog was not cancelled and the chosen key is not blank after
    // trimming.
    if (dlg.Cancelled) return false;
    *key = dlg.SelectedValue(keyColumn).trimmed();
    *name = dlg.SelectedValue(nameColumn);
    return !key->isEmpty();
}

void TFrm_hisaccount::edtguestnameDblClick() {
    // Without a checkout there are no accounts to change, so the double-click does nothing.
    if (m_cashKey.isEmpty()) return;
    QString& err = loginContext().LastServerError;
    ClientDataSet& rows = *DMMain()->CDS_Public;
    // The guest list comes from the server call with the company key and ",,64" as its argument.
    // It is loaded into the shared public data set, which replaces that set's previous rows.
    rows.loadPacket(DMMain()->SC_Client->GetProResult(0, 0, QStringLiteral("base"),
                                                      sysInfo().CorpKey + QStringLiteral(",,64"), err),
                    ClientDataSet::ClearFilter);
    QString key, name;
    if (!pickFrom(rows, QStringLiteral("宾客参照"), QStringLiteral("宾客主键"), &key, QStringLiteral("宾客名称"), &name))
        return;
    const QString L = accountList();
    const QString cash = m_cashKey;
    // One text updates the guest of every account in the checkout and the guest name on the
    // checkout row.
    runAction([&] { ExecSQL(GuestUpdate(key, name, L, cash)); });
}

void TFrm_hisaccount::edtsalenameDblClick() {
    if (m_cashKey.isEmpty()) return;
    QString& err = loginContext().LastServerError;
    ClientDataSet& rows = *DMMain()->CDS_Public;
    // The salesperson and waiter pickers load the same employee list, using the same base call
    // with 62.
    rows.loadPacket(DMMain()->SC_Client->GetBase(sysInfo().CorpKey, 0, 62, err), ClientDataSet::ClearFilter);
    QString key, name;
    if (!pickFrom(rows, QStringLiteral("营销员参照"), QStringLiteral("职员主键"), &key, QStringLiteral("姓名"), &name))
        return;
    const QString L = accountList();
    // Only the accounts change; the checkout row keeps no salesperson.
    runAction([&] { ExecSQL(SalespersonUpdate(key, L)); });
}

void TFrm_hisaccount::EditwaiterDblClick() {
    if (m_cashKey.isEmpty()) return;
    QString& err = loginContext().LastServerError;
    ClientDataSet& rows = *DMMain()->CDS_Public;
    rows.loadPacket(DMMain()->SC_Client->GetBase(sysInfo().CorpKey, 0, 62, err), ClientDataSet::ClearFilter);
    QString key, name;
    if (!pickFrom(rows, QStringLiteral("服务员参照"), QStringLiteral("职员主键"), &key, QStringLiteral("姓名"), &name))
        return;
    const QString L = accountList();
    runAction([&] { ExecSQL(WaiterUpdate(key, L)); });
}

void TFrm_hisaccount::SpeedButton6Click() {
    if (!cds_cashtype->isActive() || cds_cashtype->isEmpty()) return;
    if (AskQuestion(QStringLiteral("确认删除该付款方式吗？")) != MbYes) return;
    // The line key and the memo are read before runAction, whose reload replaces the current row.
    const QString line = cds_cashtype->asString("pk_cash_b");
    const QString memo = m_cashNumber + QStringLiteral(":") + QStringLiteral("删除付款方式[") +
                         cds_cashtype->asString("paymentname") + QStringLiteral("],金额为") +
                         cds_cashtype->asString("money");
    runAction([&] {
        WriteOperateLog(kOperateType, memo, QStringLiteral("付款方式调整"));
        ExecSQL(PaymentLineDelete(line));
        // The payment total is reloaded inside the transaction so that settleTotals reads the
        // totals after the delete.
        loadPayments();
        settleTotals();
    });
}

void TFrm_hisaccount::SpeedButton7Click() {
    if (!cds_so_consume->isActive() || cds_so_consume->isEmpty()) return;
    if (AskQuestion(QStringLiteral("确认删除该项目吗？")) != MbYes) return;
    // The item key and the memo are read before runAction, whose reload replaces the current row.
    const QString item = cds_so_consume->asString("pk_consume");
    const QString memo = m_cashNumber + QStringLiteral(":") + QStringLiteral("删除明细项目[") +
                         cds_so_consume->asString("consname") + QStringLiteral("],金额为") +
                         cds_so_consume->asString("summomney");
    runAction([&] {
        WriteOperateLog(kOperateType, memo, QStringLiteral("明细调整"));
        ExecSQL(ItemDelete(item));
        // recompute rebuilds each account's totals from its remaining items, then settles the
        // checkout, all in the same transaction.
        recompute();
    });
}

bool TFrm_hisaccount::askAmount(const QString& title, const QString& caption, Money proposed, Money* amount) {
    AmountDialog dlg(this, title, caption, moneyText(proposed));
    // Cancelling returns false and leaves *amount unchanged.
    if (ui().execDialog(&dlg) != QDialog::Accepted) return false;
    const std::optional<Money> m = dlg.edtAmount->money();
    // Text that is not an amount gives a notice instead of an exception, and nothing is written.
    if (!m) {
        ShowNotice(kBadAmount);
        return false;
    }
    *amount = *m;
    return true;
}

void TFrm_hisaccount::SpeedButton8Click() {
    if (!cds_cashtype->isActive() || cds_cashtype->isEmpty()) return;
    const QString line = cds_cashtype->asString("pk_cash_b");
    const QString name = cds_cashtype->asString("paymentname");
    const Money old = moneyOf(*cds_cashtype, "money");
    // Proposed: the amount that balances the payment lines with the close amount.
    Money amount;
    // The proposed amount is the one that would balance. Example: the line holds 100, 结帐 is 350
    // and the lines total 300, so 100 + 350 - 300 = 150 is proposed, bringing the total to 350.
    if (!askAmount(QStringLiteral("修改付款金额"), name + QStringLiteral("付款金额："), old + closeAmount() - paymentTotal(),
                   &amount))
        return;
    const QString memo = m_cashNumber + QStringLiteral(":") + QStringLiteral("修改付款方式[") + name +
                         QStringLiteral("],金额由") + moneyText(old) + QStringLiteral("改为") + moneyText(amount);
    runAction([&] {
        WriteOperateLog(kOperateType, memo, QStringLiteral("付款方式调整"));
        // Only the line changes. No totals are settled, and the reload in runAction refreshes the
        // payment total.
        ExecSQL(PaymentLineAmountUpdate(line, amount));
    });
}

void TFrm_hisaccount::SpeedButton9Click() {
    if (m_cashKey.isEmpty()) return;
    ClientDataSet methods;
    Tfrm_GGCZ dlg(this);
    // If PrepareReference fails, no dialog is shown and nothing is added.
    if (!dlg.PrepareReference(QStringLiteral("付款方式"), &methods)) return;
    dlg.SetupList(&methods, false, QStringLiteral("付款方式参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    const QString code = dlg.SelectedValue(QStringLiteral("paymentcode")).trimmed();
    const QString name = dlg.SelectedValue(QStringLiteral("paymentname"));
    if (code.isEmpty()) return;
    Money amount;
    // The proposed amount is what is still missing. Example: 结帐 is 350 and the lines total 300, so
    // 50 is proposed.
    if (!askAmount(QStringLiteral("增加付款方式"), name + QStringLiteral("付款金额："), closeAmount() - paymentTotal(),
                   &amount))
        return;
    const QString memo = m_cashNumber + QStringLiteral(":") + QStringLiteral("增加付款方式[") + name +
                         QStringLiteral("],金额为") + moneyText(amount);
    const QString cash = m_cashKey;
    runAction([&] {
        WriteOperateLog(kOperateType, memo, QStringLiteral("付款方式调整"));
        // The new line's key is fetched inside the transaction. If no key comes back, the logged
        // entry and the insert are rolled back together.
        ExecSQL(PaymentLineInsert(newKey(), cash, code, amount));
    });
}

// ---- recompute and settle ----------------------------------------------------------------------

void TFrm_hisaccount::recompute() {
    // 1. Each account from its items; short lists go as one statement text.
    const bool oneText = accountList().size() < 500;
    for (const QString& k : m_accountKeys) {
        const QStringList s = RecomputeStatements(k);
        if (oneText) {
            // Within one account the statements keep their order, so paymoney is computed from the
            // conmoney and premoney just written.
            ExecSQL(s[0] + QLatin1Char(' ') + s[1] + s[2]);
        } else {
            ExecSQL(s[0]);
            ExecSQL(s[1]);
            ExecSQL(s[2]);
        }
    }
    // 2. The payments and the money panel; 结帐 holds the amounts to pay alone until settled.
    loadPayments();
    // 结帐 holds paymoney alone here, and settleTotals adds the tax.
    loadMoneyPanel(false);
    // 3. Settle.
    settleTotals();
}

void TFrm_hisaccount::settleTotals() {
    const QString L = accountList();
    ClientDataSet& tmp = *DMMain()->CDS_Temp;
    // 1.-2. The difference between the shown other amount and the stored one, shared equally.
    OpenSQL(tmp, OtherSumQuery(L));
    tmp.first();
    // With no row, the stored other amount counts as 0.
    const Money storedOther = tmp.isEmpty() ? Money() : moneyOf(tmp, "othmoney");
    // The gap between the shown other amount and the stored one is shared equally over the
    // accounts. Example: shown 10.00 and stored 9.99 over 3 accounts gives "          0.00333333"
    // for each. With no accounts the share is 0 and the list "''" updates nothing.
    const QString share = ShareText(shownMoney(edtothmoney) - storedOther, int(m_accountKeys.size()));
    ExecSQL(ShareOtherUpdate(share, L));
    // 3. The close amount: the amounts to pay and the tax.
    OpenSQL(tmp, SettleSumsQuery(L));
    tmp.first();
    const Money toPay = tmp.isEmpty() ? Money() : moneyOf(tmp, "paymoney");
    OpenSQL(tmp, InvoiceTaxQuery(m_cashKey));
    tmp.first();
    const Money tax = tmp.isEmpty() ? Money() : moneyOf(tmp, "invaddmoney");
    // The close amount is read again after the share update, so any added share counts in it.
    edtclose->setText(moneyText(toPay + tax));
    // 4. The checkout's totals as shown.
    CheckoutTotals t;
    t.conmoney = shownMoney(edtconmoney);
    t.discount = shownMoney(edtdismoney);
    t.premoney = shownMoney(edtpremoney);
    t.dismant = shownMoney(edtdismantissa);
    // accmoney takes the close amount that has just been written to 结帐, while the other totals
    // come from the boxes as currently shown.
    t.accmoney = shownMoney(edtclose);
    t.serfeemoney = shownMoney(edtserfeemoney);
    t.othmoney = shownMoney(edtothmoney);
    t.resmoney = shownMoney(edtresmoney);
    ExecSQL(CheckoutTotalsUpdate(t, m_cashKey));
}

}  // namespace arap::client
