/*
 * Shows the purchase inbound vouchers (type H4 of ic_recp) of the login's company: a card page
 * with one voucher's header boxes, lines and stock figures, and a list page that queries vouchers
 * by a date range and an audit state. cds_main holds the headers and cds_mx the current header's
 * lines. A move in cds_main runs headerMoved, which reloads the lines, buttons, print count and
 * navigation. A move in cds_mx refreshes the stock boxes. Either reaction is skipped while
 * m_headerHandler or m_linesHandler is off during a reopen or print. Editing stays disabled; the
 * window signs, unsigns, audits, un-audits, prints, lists and exports.
 */
#include "client/payables/uni_cgrkd.h"
#include "client/ledger/TitlePicture.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/GridPrint.h"
#include "client/common/Help.h"
#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_print.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QApplication>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace arap::client {

namespace {

const QString kCaption = QStringLiteral("采购入库单");
const QString kAsk = QStringLiteral("询问");
const QString kPrinterMessage = QStringLiteral("打印机无法执行该操作，请确认打印机已联机！");
const QString kClosedMessage = QStringLiteral("该单据已作月结，不能进行反审操作！");

// The server procedures of the four status steps. StatusBatch compares the procedure name against
// kSign and kAudit to choose the separator before the final select, so these names also decide the
// batch text.
const char* const kSign = "bs_ic_recp_check_arap";
const char* const kUnsign = "bs_ic_recp_uncheck_arap";
const char* const kAudit = "bs_ic_recp_check_arap_1";
const char* const kUnaudit = "bs_ic_recp_uncheck_arap_1";

// One column of a grid of this window.
struct InboundColumn {
    const char* field;
    const char* title;
    int width;
    // sum gives the grid column a sum footer; visible false starts the column hidden.
    bool sum = false;
    bool visible = true;
};

// The lines grids of both views.
const InboundColumn kLineColumns[] = {
    {.field = "codebars", .title = "条形码", .width = 90, .visible = false},
    {.field = "itemmnecode", .title = "助记码", .width = 70},
    {.field = "itemcode", .title = "物料编码", .width = 80},
    {.field = "itemname", .title = "物料名称", .width = 140},
    {.field = "itemsp", .title = "规格", .width = 70},
    {.field = "unitname", .title = "单位", .width = 50},
    {.field = "islargess", .title = "是否赠送", .width = 60, .visible = false},
    {.field = "inassnum", .title = "数量", .width = 70, .sum = true},
    {.field = "ts", .title = "条数", .width = 50},
    {.field = "taxprice", .title = "含税单价", .width = 80},
    {.field = "taxrate", .title = "税率", .width = 50},
    {.field = "taxmny", .title = "税额", .width = 80, .sum = true},
    {.field = "itemdisrate", .title = "折扣率", .width = 60},
    {.field = "discountmny", .title = "折扣额", .width = 80, .sum = true},
    {.field = "summny", .title = "价税合计", .width = 90, .sum = true},
    {.field = "validate", .title = "生产日期", .width = 80, .visible = false},
    {.field = "orderno", .title = "订单号", .width = 90, .visible = false},
    {.field = "rowremarks", .title = "备注", .width = 150},
};

// The voucher grid of the list view.
const InboundColumn kVoucherColumns[] = {
    {.field = "recpcode", .title = "单据号", .width = 100},
    {.field = "recpdate", .title = "单据日期", .width = 80},
    {.field = "vcname", .title = "业务伙伴", .width = 140},
    {.field = "whsname", .title = "仓库名称", .width = 90},
    {.field = "deptname", .title = "部门名称", .width = 90},
    {.field = "name", .title = "业务员", .width = 70},
    {.field = "taxrate", .title = "税率%", .width = 50},
    {.field = "taxmny", .title = "税额", .width = 80, .sum = true},
    {.field = "taxpricemny", .title = "价税合计", .width = 90, .sum = true},
    {.field = "discount", .title = "折扣率%", .width = 60},
    {.field = "operator", .title = "制单人", .width = 70},
    {.field = "operatordate", .title = "制单日期", .width = 80},
    {.field = "auditor", .title = "签字人", .width = 70},
    {.field = "auditordate", .title = "签字日期", .width = 80},
    {.field = "register", .title = "审核人", .width = 70},
    {.field = "accountdate", .title = "审核日期", .width = 80},
    {.field = "billno", .title = "票据号码", .width = 80},
    {.field = "invno", .title = "发票号码", .width = 80},
    {.field = "paymentname", .title = "付款方式", .width = 80},
    {.field = "paydate", .title = "付款日期", .width = 80},
    {.field = "paymny", .title = "付款金额", .width = 80, .sum = true},
    {.field = "directnessincflag", .title = "直拨入库", .width = 60},
    {.field = "transflag", .title = "红蓝标志", .width = 60},
    {.field = "remarks", .title = "备注", .width = 150},
};

// Header and footer boxes: caption and column.
struct BoxDef {
    const char* caption;
    const char* field;
};
// buildCard lays these out four to a row, each taking a label cell and a box cell. The 15 boxes
// fill rows 0 to 2 and columns 0 to 5 of row 3, so the two check boxes that follow land at index
// 15, row 3, columns 6 and 7.
const BoxDef kHeaderBoxes[] = {
    {"单据日期", "recpdate"},   {"单据号", "recpcode"},      {"业务伙伴", "vcname"},   {"仓库名称", "whsname"},
    {"部门名称", "deptname"},   {"业务员", "name"},          {"税率%", "taxrate"},     {"税额", "taxmny"},
    {"价税合计", "taxpricemny"}, {"折扣率%", "discount"},     {"票据号码", "billno"},   {"发票号码", "invno"},
    {"付款方式", "paymentname"}, {"付款日期", "paydate"},     {"付款金额", "paymny"},
};
// Seven boxes, so buildCard fills a row of four and a row of three.
const BoxDef kFooterBoxes[] = {
    {"制单人", "operator"}, {"制单日期", "operatordate"}, {"签字人", "auditor"},
    {"签字日期", "auditordate"}, {"审核人", "register"}, {"审核日期", "accountdate"}, {"备注", "remarks"},
};

// Date only; the full timestamp form is built where the status batch needs it.
QString dateText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd")); }

// The display picture of a numeric column by its name; empty for other names.
QString formatByName(const QString& name) {
    const QString n = name.toLower();
    int kind = -1;
    // The order of the tests decides the kind when a name has more than one part. "inassnum" gives
    // 0, "taxmny" and "discountmny" give 2 because "mny" is tested before "discount", and
    // "taxprice" and "itemdisrate" give 1.
    if (n.contains(QLatin1String("num"))) kind = 0;
    else if (n.contains(QLatin1String("mny"))) kind = 2;
    else if (n.contains(QLatin1String("price")) || n.contains(QLatin1String("rate")) ||
             n.contains(QLatin1String("discount")))
        kind = 1;
    QString format;
    // DecimalFormat fills the picture for the kind. A name matching none of the parts returns an
    // empty picture, which applyFormats skips.
    if (kind >= 0) DecimalFormat(kind, format);
    return format;
}

void applyFormats(ClientDataSet& ds) {
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field* f = ds.field(i);
        // Only numeric fields get a picture. The window calls this after each open of cds_main or
        // cds_mx and on the print copy of the header.
        if (!f->isNumeric()) continue;
        // The name is taken from fieldNames() at the same index as field(i), so the two lists are
        // read as being in the same order.
        const QString format = formatByName(ds.fieldNames().at(i));
        if (!format.isEmpty()) f->setDisplayFormat(format);
    }
}

QString sysParam(const QString& code) {
    QString v;
    TSCM_SysParams::ReadSysInit(code, v, QString());
    // Trimmed and upper-cased so a stored " y " still compares equal to "Y". Callers treat every
    // other value as off.
    return v.trimmed().toUpper();
}

QString rightCode(const char* first, const char* second) {
    // The product code is compared without regard to case. For example, rightCode("7080", "M580")
    // gives "M580" under QRDL_MKVPRS and "7080" under any other product.
    return QString::fromLatin1(sysInfo().ProductCode.toUpper() == QLatin1String("QRDL_MKVPRS") ? second : first);
}

// A negative decimal count from the login is clamped to 0, so quantities then show as whole
// numbers.
QString quantityText(double v) { return QString::number(v, 'f', qMax(0, loginContext().QtyDecimals)); }

QString newKey() {
    QString err;
    const QString key = DMMain()->SC_Client->GetPK(err).trimmed();
    // An empty key is refused here, so no insert is built with an empty primary key. The server's
    // error text is shown when it gave one.
    if (key.isEmpty()) throw AppError(err.isEmpty() ? QStringLiteral("无法取得主键！") : err);
    return key;
}

// Every column and the grid itself are read-only, because this window never edits in its grids.
// Columns marked sum get a sum footer.
void setupGrid(DataGrid* grid, ClientDataSet* ds, const InboundColumn* cols, int count) {
    grid->setDataSet(ds);
    QVector<GridColumn> columns;
    for (int i = 0; i < count; ++i) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(cols[i].field);
        c.title = QString::fromUtf8(cols[i].title);
        c.width = cols[i].width;
        c.visible = cols[i].visible;
        c.readOnly = true;
        c.displayFormat = formatByName(c.fieldName);
        if (cols[i].sum) c.footer = FooterKind::Sum;
        columns << c;
    }
    grid->setColumns(columns);
    grid->setReadOnly(true);
}

}  // namespace

// ---- statements --------------------------------------------------------------------------------

QString Tfrm_cgrkd::HeaderSelect(bool topOne) {
    // The select ends after its joins with a trailing space, so callers append a where-clause
    // directly. topOne adds "top 1 " for opening one voucher by number. The invoice type's name
    // comes from pub_columnvalues of the class 采购发票类型.
    return QStringLiteral("SELECT ") + (topOne ? QStringLiteral("top 1 ") : QString()) +
           QStringLiteral(
               "recpid,a.pk_corp,biztype,recptypecode,recpcode,recpdate,b.whsname,g.columnname,c.deptname,d.name,"
               "e.vcname,f.paymentname,a.pk_whscode,a.pk_deptcode,a.operator,operatordate,register,accountdate,"
               "auditor,auditordate,a.pk_vcid,a.employeecode,a.status,transflag,rdflag,invno,invtype,a.discount,"
               "taxrate,taxmny,taxpricemny,pk_payment,paydate,billno,paymny,freecustflag,directnessincflag,a.remarks "
               "FROM ic_recp a left join bd_whs b on a.pk_whscode=b.pk_whs left join bd_dept c on "
               "a.pk_deptcode=c.pk_dept left join bd_employee d on a.employeecode=d.pk_record left join "
               "bd_vendorclient e on a.pk_vcid=e.pk_vc left join bd_payment f on a.pk_payment=f.paymentcode and "
               "a.pk_corp=f.pk_corp left join pub_columnvalues g on a.invtype=g.columncode and "
               "g.columnclass='采购发票类型' ");
}

// With an empty number the condition is 1<>1: cds_main opens active but empty, so the card shows
// no voucher and setButtons falls to NoVoucher.
QString Tfrm_cgrkd::OneVoucherQuery(const QString& number) {
    // The company condition keeps another company's voucher with the same number out.
    return HeaderSelect(true) + QStringLiteral("where ") +
           (number.isEmpty() ? QStringLiteral("1<>1") : QStringLiteral(" recpcode=") + sqlQuote(number)) +
           QStringLiteral(" and a.recptypecode='H4'") + QStringLiteral(" and a.pk_corp=") + sqlQuote(sysInfo().CorpKey);
}

QString Tfrm_cgrkd::LinesQuery(const QString& recpid) {
    // The item and unit come through left joins, so a line whose item or unit row is missing still
    // appears, with empty names. Lines come in row-number order.
    return QStringLiteral(
               "select maxcgprice,ts,orderdetailid,b.itemmnecode,b.itemcode,b.itemname,b.itemsp,b.codebars,c.unitname,"
               "a.pk_item,validate,asunitcode,innum,inassnum,price,mny,islargess,rowremarks,rowno,itemdisrate,"
               "a.taxrate,taxprice,taxmny,summny,discountmny,price2,mny2,orderno, difmny from ic_recpdetail a left "
               "join bd_item b on a.pk_item=b.pk_item left join bd_unit c on a.asunitcode=c.unitcode and "
               "a.pk_corp=c.pk_corp where a.recpid=") +
           sqlQuote(recpid) + QStringLiteral(" order by a.rowno");
}

QString Tfrm_cgrkd::PrintCountQuery(const QString& recpid) {
    // Counts the print-log rows of this voucher in this company with primaryvalue3 '0'.
    // printVoucher writes exactly such a row after each print, so each print raises the count by
    // one.
    return QStringLiteral("select count(primaryvalue1) from scm_vouchprintflag where primaryvalue1 =") +
           sqlQuote(recpid) + QStringLiteral(" and primaryvalue3 =  '0'  and pk_corp=") + sqlQuote(sysInfo().CorpKey);
}

QString Tfrm_cgrkd::StatusBatch(const QString& procedure, const QString& recpid, const QString& user,
                                const QDateTime& now) {
    // The procedure takes the voucher key, the user, the date and the full timestamp, in that
    // order, each quoted and followed by ", ", and writes its answer into @tmp.
    QString sql = QStringLiteral("declare @tmp varchar(200) exec ") + procedure + QLatin1Char(' ');
    for (const QString& v : {recpid, user, dateText(now), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))})
        sql += sqlQuote(v) + QStringLiteral(", ");
    sql += QStringLiteral("@tmp output ");
    // Sign and audit batches end in a space before "select @tmp", the other two in CRLF. Both
    // separate the statements, and the batch returns @tmp as a one-row result that runStatus reads
    // as the refusal text.
    const bool check = procedure == QLatin1String(kSign) || procedure == QLatin1String(kAudit);
    return sql + (check ? QStringLiteral(" select @tmp") : QStringLiteral("\r\nselect @tmp"));
}

QString Tfrm_cgrkd::RedStockCheck(const QString& recpid) {
    // Lists the items of the voucher whose warehouse stock plus the line's quantity falls below
    // -0.001, counting a missing stock row as 0 and matching batches with NULL read as ''. Only
    // items allowed neither negative stock (isnegallowed empty) nor isnoconallowed 'Y' are listed.
    // For example, stock 5 with innum -8 gives -3 and is listed; a result of exactly 0 passes.
    return QStringLiteral(
               "select h.itemname from ic_recp z inner join ic_recpdetail x on x.recpid=z.recpid inner join bd_item h "
               "on h.pk_item=x.pk_item left join ic_whsnumber_fact k on k.pk_corp=") +
           sqlQuote(sysInfo().CorpKey) +
           QStringLiteral(" and k.pk_whscode=x.pk_whscode and k.pk_item=x.pk_item and isnull(k.batchid, '')=isnull(x.batch, '') "
                          "where z.recpid=") +
           sqlQuote(recpid) +
           QStringLiteral(" and isnull(k.number, 0)+isnull(x.innum,0)<-0.001 and isnull(h.isnegallowed, '')='' and "
                          "isnull(h.isnoconallowed,'N')<>'Y'");
}

// ---- opening -----------------------------------------------------------------------------------

void OpenPurchaseInbound(QWidget* parent, const QString& recpcode) {
    // The unique_ptr deletes the window once the modal dialog returns, so each call builds a fresh
    // window. VoucherNumber is read by FormShow's first open.
    auto w = std::make_unique<Tfrm_cgrkd>(parent);
    w->StateMarker = QStringLiteral("browse");
    w->VoucherNumber = recpcode;
    // The help file is taken from the parent's HelpFile property, which tbhelpClick passes to
    // ShowHelp.
    if (parent) w->HelpFile = parent->property("HelpFile").toString();
    ui().execDialog(w.get());
}

// ---- construction ------------------------------------------------------------------------------

Tfrm_cgrkd::Tfrm_cgrkd(QWidget* parent) : TVoucherForm(parent) {
    InitWindowPictures();
    setObjectName(QStringLiteral("frm_cgrkd"));
    setWindowTitle(kCaption);
    resize(1000, 680);
    // Both data sets are children of the window and die with it.
    cds_main = new ClientDataSet(this);
    cds_main->setObjectName(QStringLiteral("cds_main"));
    cds_mx = new ClientDataSet(this);
    cds_mx->setObjectName(QStringLiteral("cds_mx"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Pages = new QStackedWidget(this);
    root->addWidget(Pages);
    // buildCard must run before buildList: the list's third grid is bound to cds_mx too, and the
    // card's boxes and grids must exist before applyRightsAndFormats.
    buildCard();
    buildList();
    // The card is added first, so it is page 0; applyRightsAndFormats also selects it explicitly.
    Pages->addWidget(PageCard);
    Pages->addWidget(PageList);

    // Code that reopens or edits cds_main turns m_headerHandler off and calls headerMoved itself
    // once afterwards, so the card is not rebuilt for every intermediate move.
    connect(cds_main, &ClientDataSet::afterScroll, this, [this] {
        if (m_headerHandler) guarded([this] { headerMoved(); });
    });
    // Moving along the lines refreshes the stock figures of the line now current, unless
    // m_linesHandler is off during a reopen or print.
    connect(cds_mx, &ClientDataSet::afterScroll, this, [this] {
        if (m_linesHandler) guarded([this] { refreshStock(); });
    });

    // applyRightsAndFormats reads the header boxes and grid columns, so it must follow buildCard
    // and buildList.
    applyRightsAndFormats();
    buildKeys();
}

Tfrm_cgrkd::~Tfrm_cgrkd() {
    // Covers a window destroyed without done(): the caller's chain flag saved by FormShow is put
    // back unless done() already did so.
    if (m_chainSaved && !m_restored) loginContext().IsChainCorp = m_callerChainCorp;
}

void Tfrm_cgrkd::buildCard() {
    PageCard = new QWidget(this);
    PageCard->setObjectName(QStringLiteral("PageCard"));
    auto* v = new QVBoxLayout(PageCard);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    imgTitle = MakeTitleBand(PageCard, QStringLiteral("imgTitle"));
    lblTitle = MakeTitleCaption(imgTitle, kCaption, true);
    lblHint = new QLabel(QStringLiteral("提示：如果选择了部门将自动选择直拨入库"), imgTitle);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    // The signed and audited stamps sit on the title band and start hidden. setButtons shows the
    // one matching the status, and placeTitle puts them at the right edge.
    auto stamp = [this](const char* name, const QString& text, const QColor& color) {
        auto* l = new QLabel(text, imgTitle);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setPointSize(16);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color:%1;border:2px solid %1;padding:2px;").arg(color.name()));
        l->adjustSize();
        l->hide();
        return l;
    };
    imgqz = stamp("imgqz", QStringLiteral("已签字"), QColor(Qt::darkGreen));
    imgsh = stamp("imgsh", QStringLiteral("已审核"), QColor(Qt::red));
    isCompany = new QCheckBox(QStringLiteral("是否连锁公司"), imgTitle);
    isCompany->setObjectName(QStringLiteral("isCompany"));
    v->addWidget(imgTitle);

    // Tool bar: each command is an action shown by a button.
    auto* bar = new QFrame(PageCard);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    // Each command is an action plus a tool button named from it: mid(3) drops "act", so "actNew"
    // gives the button "tbNew". A menu, when given, pops up at once on click.
    auto command = [this, bar, h](QAction*& a, const char* name, const QString& text, QMenu* menu = nullptr) {
        a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        auto* b = new QToolButton(bar);
        b->setObjectName(QStringLiteral("tb") + QString::fromLatin1(name).mid(3));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (menu) {
            a->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        h->addWidget(b);
    };
    // The handler takes the window pointer, so a stateless lambda can call a member with its own
    // arguments, such as printVoucher(1).
    auto item = [this](QMenu* m, QAction*& a, const char* name, const QString& text, auto handler) {
        a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { handler(this); }); });
    };
    auto* outputMenu = new QMenu(this);
    item(outputMenu, actPrint, "actPrint", QStringLiteral("打印(&P)"), [](Tfrm_cgrkd* w) { w->printVoucher(0); });
    item(outputMenu, actPreview, "actPreview", QStringLiteral("预览(&V)"), [](Tfrm_cgrkd* w) { w->printVoucher(1); });
    item(outputMenu, actDesign, "actDesign", QStringLiteral("设计(&D)"), [](Tfrm_cgrkd* w) { w->printVoucher(2); });
    auto* navMenu = new QMenu(this);
    item(navMenu, actFirst, "actFirst", QStringLiteral("最前"), [](Tfrm_cgrkd* w) { w->navigate(0); });
    item(navMenu, actPrior, "actPrior", QStringLiteral("上一条"), [](Tfrm_cgrkd* w) { w->navigate(1); });
    item(navMenu, actNext, "actNext", QStringLiteral("下一条"), [](Tfrm_cgrkd* w) { w->navigate(2); });
    item(navMenu, actLast, "actLast", QStringLiteral("最后"), [](Tfrm_cgrkd* w) { w->navigate(3); });
    auto* rowMenu = new QMenu(this);
    actAddRow = rowMenu->addAction(QStringLiteral("增加一行(F6)"));
    actDelRow = rowMenu->addAction(QStringLiteral("删除一行(F8)"));

    command(actNew, "actNew", QStringLiteral("新增"));
    command(actEdit, "actEdit", QStringLiteral("修改"));
    command(actDelete, "actDelete", QStringLiteral("删除"));
    command(actSave, "actSave", QStringLiteral("保存"));
    command(actCancel, "actCancel", QStringLiteral("取消"));
    command(actSign, "actSign", QStringLiteral("签字"));
    command(actUnsign, "actUnsign", QStringLiteral("弃签"));
    command(actAudit, "actAudit", QStringLiteral("审核"));
    command(actUnaudit, "actUnaudit", QStringLiteral("反审"));
    command(actSync, "actSync", QStringLiteral("生成"));
    command(actRefresh, "actRefresh", QStringLiteral("刷新"));
    command(actOutput, "actOutput", QStringLiteral("输出"), outputMenu);
    command(actList, "actList", QStringLiteral("列表"));
    command(actNav, "actNav", QStringLiteral("导航"), navMenu);
    command(actRow, "actRow", QStringLiteral("行操作"), rowMenu);
    command(actHelp, "actHelp", QStringLiteral("帮助"));
    command(actOrder, "actOrder", QStringLiteral("选择订单"));
    command(actExit, "actExit", QStringLiteral("退出"));
    h->addStretch(1);
    v->addWidget(bar);

    auto on = [this](QAction* a, auto handler) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { handler(this); }); });
    };
    on(actSign, [](Tfrm_cgrkd* w) { w->tbSignClick(); });
    on(actUnsign, [](Tfrm_cgrkd* w) { w->tbUnsignClick(); });
    on(actAudit, [](Tfrm_cgrkd* w) { w->tbAuditClick(); });
    on(actUnaudit, [](Tfrm_cgrkd* w) { w->tbUnauditClick(); });
    on(actRefresh, [](Tfrm_cgrkd* w) { w->tbRefreshClick(); });
    on(actList, [](Tfrm_cgrkd* w) { w->tbListClick(); });
    on(actHelp, [](Tfrm_cgrkd* w) { w->tbhelpClick(); });
    // Exit goes through close(), so closeEvent's unsaved-data question applies.
    on(actExit, [](Tfrm_cgrkd* w) { w->close(); });

    // Header.
    auto* header = new QFrame(PageCard);
    header->setObjectName(QStringLiteral("PanelHeader"));
    auto* g = new QGridLayout(header);
    // Every box is read-only and is stored in boxes under its field name. showHeader fills each
    // box from the cds_main field of the same name.
    auto addBox = [this](QWidget* parent, QGridLayout* grid, const BoxDef& d, int row, int col) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(d.field));
        e->setReadOnly(true);
        grid->addWidget(new QLabel(QString::fromUtf8(d.caption), parent), row, col);
        grid->addWidget(e, row, col + 1);
        boxes.insert(QString::fromLatin1(d.field), e);
    };
    int i = 0;
    for (const BoxDef& d : kHeaderBoxes) {
        // i / 4 is the row and (i % 4) * 2 the label column. For example, i = 6 goes to row 1,
        // column 4, with its box in column 5.
        addBox(header, g, d, i / 4, (i % 4) * 2);
        ++i;
    }
    chkDirect = new QCheckBox(QStringLiteral("直拨入库"), header);
    chkDirect->setObjectName(QStringLiteral("directnessincflag"));
    chkRed = new QCheckBox(QStringLiteral("红蓝标志"), header);
    chkRed->setObjectName(QStringLiteral("transflag"));
    // After the loop i is 15, which gives row 3, column 6 for chkDirect and column 7 for chkRed,
    // the cells the header boxes left free.
    g->addWidget(chkDirect, i / 4, (i % 4) * 2);
    g->addWidget(chkRed, i / 4, (i % 4) * 2 + 1);
    v->addWidget(header);

    // Lines and stock panel.
    DBGridEh1 = new DataGrid(PageCard);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The card's lines grid and the list page's DBGridEh3 share cds_mx, so both show the lines of
    // cds_main's current row.
    setupGrid(DBGridEh1, cds_mx, kLineColumns, int(std::size(kLineColumns)));
    v->addWidget(DBGridEh1, 1);

    auto* stock = new QFrame(PageCard);
    stock->setObjectName(QStringLiteral("PanelStock"));
    auto* sh = new QHBoxLayout(stock);
    // Read-only boxes, at most 90 pixels wide, filled by refreshStock from the current line's item
    // and the header's warehouse.
    auto stockBox = [stock, sh](QLineEdit*& e, const char* name, const QString& caption) {
        sh->addWidget(new QLabel(caption, stock));
        e = new QLineEdit(stock);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setMaximumWidth(90);
        sh->addWidget(e);
    };
    stockBox(edtStock, "edtStock", QStringLiteral("现存量"));
    stockBox(edtAvail, "edtAvail", QStringLiteral("可用量"));
    stockBox(edtMax, "edtMax", QStringLiteral("最高库存"));
    stockBox(edtMin, "edtMin", QStringLiteral("最低库存"));
    stockBox(edtSafe, "edtSafe", QStringLiteral("安全库存"));
    sh->addStretch(1);
    sh->addWidget(new QLabel(QStringLiteral("此单据共打印："), stock));
    // refreshPrintCount sets the number and its colour.
    lblPrintCount = new QLabel(QStringLiteral("0"), stock);
    lblPrintCount->setObjectName(QStringLiteral("lblPrintCount"));
    sh->addWidget(lblPrintCount);
    sh->addWidget(new QLabel(QStringLiteral("次"), stock));
    v->addWidget(stock);

    auto* footer = new QFrame(PageCard);
    footer->setObjectName(QStringLiteral("PanelFooter"));
    auto* fg = new QGridLayout(footer);
    i = 0;
    for (const BoxDef& d : kFooterBoxes) {
        addBox(footer, fg, d, i / 4, (i % 4) * 2);
        ++i;
    }
    v->addWidget(footer);
}

void Tfrm_cgrkd::buildList() {
    PageList = new QWidget(this);
    PageList->setObjectName(QStringLiteral("PageList"));
    auto* v = new QVBoxLayout(PageList);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    imgTitle2 = MakeTitleBand(PageList, QStringLiteral("imgTitle2"));
    v->addWidget(imgTitle2);

    auto* bar = new QFrame(PageList);
    bar->setObjectName(QStringLiteral("ToolBar2"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 2, 4, 2);
    // These buttons get no object names; only their actions are named.
    auto button = [this, bar, h](QAction* a, QMenu* menu = nullptr) {
        auto* b = new QToolButton(bar);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (menu) {
            a->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        h->addWidget(b);
    };
    // A null handler leaves the action unconnected here. Print, preview and the four moves are
    // connected just below, because their handlers need an argument.
    auto action = [this](QAction*& a, const char* name, const QString& text, void (Tfrm_cgrkd::*handler)()) {
        a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    auto* outputMenu = new QMenu(this);
    action(actListPrint, "actListPrint", QStringLiteral("打印(&P)"), nullptr);
    action(actListPreview, "actListPreview", QStringLiteral("预览(&V)"), nullptr);
    action(actListExport, "actListExport", QStringLiteral("输出(&E)"), &Tfrm_cgrkd::listExport);
    connect(actListPrint, &QAction::triggered, this, [this] { guarded([this] { listPrint(true); }); });
    connect(actListPreview, &QAction::triggered, this, [this] { guarded([this] { listPrint(false); }); });
    outputMenu->addActions({actListPrint, actListPreview, actListExport});
    auto* queryMenu = new QMenu(this);
    action(actCondition, "actCondition", QStringLiteral("条件"), nullptr);
    actCondition->setEnabled(false);
    action(actQuery, "actQuery", QStringLiteral("查询"), &Tfrm_cgrkd::listQuery);
    action(actAll, "actAll", QStringLiteral("所有记录"), &Tfrm_cgrkd::listAllRecords);
    queryMenu->addActions({actCondition, actQuery, actAll});
    // These two actions carry no handler; their buttons only open the output and query menus.
    QAction* listOutput = new QAction(QStringLiteral("输出"), this);
    QAction* listQueryButton = new QAction(QStringLiteral("查询"), this);
    action(actLFirst, "actLFirst", QStringLiteral("最前"), nullptr);
    action(actLPrior, "actLPrior", QStringLiteral("向前"), nullptr);
    action(actLNext, "actLNext", QStringLiteral("向后"), nullptr);
    action(actLLast, "actLLast", QStringLiteral("最后"), nullptr);
    connect(actLFirst, &QAction::triggered, this, [this] { guarded([this] { navigate(0); }); });
    connect(actLPrior, &QAction::triggered, this, [this] { guarded([this] { navigate(1); }); });
    connect(actLNext, &QAction::triggered, this, [this] { guarded([this] { navigate(2); }); });
    connect(actLLast, &QAction::triggered, this, [this] { guarded([this] { navigate(3); }); });
    action(actLHelp, "actLHelp", QStringLiteral("帮助"), &Tfrm_cgrkd::tbhelpClick);
    // On the list page, exit returns to the card instead of closing the window.
    action(actLExit, "actLExit", QStringLiteral("退出"), &Tfrm_cgrkd::backToCard);
    button(listOutput, outputMenu);
    button(listQueryButton, queryMenu);
    for (QAction* a : {actLFirst, actLPrior, actLNext, actLLast, actLHelp, actLExit}) button(a);
    h->addStretch(1);
    v->addWidget(bar);

    auto* query = new QFrame(PageList);
    query->setObjectName(QStringLiteral("PanelQuery"));
    auto* q = new QHBoxLayout(query);
    cbDateKind = new QComboBox(query);
    cbDateKind->setObjectName(QStringLiteral("cbDateKind"));
    // The index of this box chooses the date column in listQuery, so the order of these four texts
    // must match kColumns there.
    cbDateKind->addItems({QStringLiteral("单据日期"), QStringLiteral("制单日期"), QStringLiteral("签字日期"),
                          QStringLiteral("审核日期")});
    auto date = [query](const char* name) {
        auto* d = new QDateEdit(query);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
        return d;
    };
    dtFrom = date("dtFrom");
    dtTo = date("dtTo");
    cbAudit = new QComboBox(query);
    cbAudit->setObjectName(QStringLiteral("cbAudit"));
    // listQuery compares these texts literally, so renaming an item changes the filter.
    cbAudit->addItems({QStringLiteral("全部单据"), QStringLiteral("已审核单据"), QStringLiteral("未审核单据")});
    q->addWidget(cbDateKind);
    q->addWidget(new QLabel(QStringLiteral("从"), query));
    q->addWidget(dtFrom);
    q->addWidget(new QLabel(QStringLiteral("到"), query));
    q->addWidget(dtTo);
    q->addWidget(cbAudit);
    q->addStretch(1);
    v->addWidget(query);

    auto* split = new QSplitter(Qt::Vertical, PageList);
    DBGridEh2 = new DataGrid(split);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    setupGrid(DBGridEh2, cds_main, kVoucherColumns, int(std::size(kVoucherColumns)));
    DBGridEh3 = new DataGrid(split);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    setupGrid(DBGridEh3, cds_mx, kLineColumns, int(std::size(kLineColumns)));
    split->addWidget(DBGridEh2);
    split->addWidget(DBGridEh3);
    v->addWidget(split, 1);
    // Returns only when there is a voucher. The card already shows the double-clicked row, because
    // moving in cds_main ran headerMoved.
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this] {
        if (cds_main->isActive() && !cds_main->isEmpty()) backToCard();
    });
    StatusBar1 = new QStatusBar(PageList);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    v->addWidget(StatusBar1);
}

// Create: what the window shows before it is shown.
void Tfrm_cgrkd::applyRightsAndFormats() {
    // The sync command appears only when a sync target is configured; setButtons still keeps it
    // disabled.
    actSync->setVisible(!sysInfo().SyncTarget.trimmed().isEmpty());
    actOrder->setVisible(false);

    // Without this right the two header amounts are still filled but drawn in white text, and the
    // price and total columns of all three grids are hidden.
    m_priceRight = HasRight(rightCode("7080", "M580"));
    if (!m_priceRight) {
        for (const char* f : {"taxpricemny", "paymny"}) {
            QLineEdit* e = boxes.value(QString::fromLatin1(f));
            QPalette p = e->palette();
            p.setColor(QPalette::Text, Qt::white);
            e->setPalette(p);
        }
    }
    // Sets the column's visibility either way and skips a field the grid does not have.
    auto hide = [](DataGrid* grid, const char* field, bool visible) {
        const int c = grid->columnOfField(QString::fromLatin1(field));
        if (c >= 0) grid->setColumnVisible(c, visible);
    };
    hide(DBGridEh2, "taxpricemny", m_priceRight);
    hide(DBGridEh2, "paymny", m_priceRight);
    for (DataGrid* grid : {DBGridEh1, DBGridEh3}) {
        hide(grid, "taxprice", m_priceRight);
        hide(grid, "summny", m_priceRight);
    }

    imgqz->hide();
    imgsh->hide();
    Pages->setCurrentWidget(PageCard);

    // The seven commands take the rights base plus A to G in the order of bound. For example, new
    // needs "70201005A" and un-audit "70201005G", or "M5100105A" and "M5100105G" under
    // QRDL_MKVPRS.
    const QString base = rightCode("70201005", "M5100105");
    QAction* const bound[] = {actNew, actEdit, actDelete, actSign, actUnsign, actAudit, actUnaudit};
    // Hiding a command also stops its key, because windowKey only triggers visible, enabled
    // actions.
    for (int k = 0; k < 7; ++k) bound[k]->setVisible(HasRight(base + QChar(QLatin1Char(char('A' + k)))));
    setButtons();
}

// ---- show --------------------------------------------------------------------------------------

void Tfrm_cgrkd::FormShow() {
    // The chain flag is off while this window is open; the caller's value comes back when it closes.
    isCompany->setVisible(false);
    m_callerChainCorp = loginContext().IsChainCorp;
    m_chainSaved = true;
    loginContext().IsChainCorp = false;

    ApplyWindowStyle(this);
    // The installed band picture, when there is one, replaces the built-in one on both pages'
    // bands, and the caption is then placed over it.
    const QPixmap title = TitlePicture();
    imgTitle->setPixmap(title);
    imgTitle2->setPixmap(title);
    placeTitle();

    // Boxes and flags are locked again on every show, since this window never edits a voucher.
    for (QLineEdit* e : boxes) e->setReadOnly(true);
    for (QCheckBox* c : {chkDirect, chkRed}) c->setEnabled(false);

    // The server's date for the list's query bar.
    const QDate today = ServerNow().date();
    dtFrom->setDate(today);
    dtTo->setDate(today);

    // Only the first show opens the voucher named by VoucherNumber; a later show keeps whatever
    // list is loaded.
    if (!cds_main->isActive()) {
        // The flag is off so the open does not run headerMoved mid-way. A failed open puts the
        // flag back before the error goes on.
        m_headerHandler = false;
        try {
            OpenSQL(*cds_main, OneVoucherQuery(VoucherNumber.trimmed()));
        } catch (...) {
            m_headerHandler = true;
            throw;
        }
        m_headerHandler = true;
        applyFormats(*cds_main);
        headerMoved();
        StatusBar1->showMessage(QStringLiteral("记录数：") + QString::number(cds_main->recordCount()));
    }
    setButtons();
    DBGridEh1->setTitleSort(false);

    // With ARAP_H4_CGANDTH set to Y, the red-blue flag is hidden on the card and in the list grid.
    const bool oneFlag = sysParam(QStringLiteral("ARAP_H4_CGANDTH")) == QLatin1String("Y");
    chkRed->setVisible(!oneFlag);
    const int c = DBGridEh2->columnOfField(QStringLiteral("transflag"));
    if (c >= 0) DBGridEh2->setColumnVisible(c, !oneFlag);
    TSCM_SysParams::ReadSysInit(QStringLiteral("ARAP_IscgPrice"), m_isCgPrice, QString());

    // The strip-count column of both lines grids shows only when ARAP_Showts is Y.
    const bool showTs = sysParam(QStringLiteral("ARAP_Showts")) == QLatin1String("Y");
    for (DataGrid* grid : {DBGridEh1, DBGridEh3}) {
        const int t = grid->columnOfField(QStringLiteral("ts"));
        if (t >= 0) grid->setColumnVisible(t, showTs);
    }
}

void Tfrm_cgrkd::placeTitle() {
    lblTitle->adjustSize();
    // Centres the caption on the band. For example, with a band 1000 by 56 and a caption 200 by
    // 30, it goes to (400, 13).
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
    lblHint->adjustSize();
    // The hint sits at the band's bottom-left, 8 pixels in and 2 up.
    lblHint->move(8, imgTitle->height() - lblHint->height() - 2);
    // The stamps are placed against the window's width with a 20-pixel margin and centred
    // vertically on the band.
    for (QLabel* s : {imgqz, imgsh}) s->move(width() - s->width() - 20, (imgTitle->height() - s->height()) / 2);
}

void Tfrm_cgrkd::resizeEvent(QResizeEvent* e) {
    TVoucherForm::resizeEvent(e);
    // The band stretches with the window, so the title, hint and stamps are placed again on each
    // resize.
    placeTitle();
}

// ---- the current voucher -----------------------------------------------------------------------

void Tfrm_cgrkd::openHeader(const QString& where) {
    // Same pattern as FormShow: no per-row reaction during the open, the flag restored on failure,
    // then one headerMoved for the first row.
    m_headerHandler = false;
    try {
        OpenSQL(*cds_main, HeaderSelect(false) + where);
    } catch (...) {
        m_headerHandler = true;
        throw;
    }
    m_headerHandler = true;
    applyFormats(*cds_main);
    StateMarker = QStringLiteral("browse");
    headerMoved();
    // The record count reflects the query just run.
    StatusBar1->showMessage(QStringLiteral("记录数：") + QString::number(cds_main->recordCount()));
}

void Tfrm_cgrkd::headerMoved() {
    // The order matters: loadLines reads the current header's recpid, and setButtons and
    // setNavigation read the header now current.
    showHeader();
    loadLines();
    setButtons();
    refreshPrintCount();
    setNavigation();
}

void Tfrm_cgrkd::showHeader() {
    const bool any = cds_main->isActive() && !cds_main->isEmpty();
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        it.value()->setText(any && cds_main->fieldIndex(it.key()) >= 0 ? cds_main->displayText(it.key()) : QString());
    // The flags count as set only for 'Y' after trimming, in either case; any other value clears
    // the check box.
    chkDirect->setChecked(any && cds_main->asString("directnessincflag").trimmed().toUpper() == QLatin1String("Y"));
    chkRed->setChecked(any && cds_main->asString("transflag").trimmed().toUpper() == QLatin1String("Y"));
}

void Tfrm_cgrkd::loadLines() {
    // With no header the lines are reopened with an empty key, so the lines grids are refreshed
    // rather than left showing the previous voucher.
    const QString recpid = cds_main->isEmpty() ? QString() : cds_main->asString("recpid");
    m_linesHandler = false;
    try {
        OpenSQL(*cds_mx, LinesQuery(recpid));
    } catch (...) {
        m_linesHandler = true;
        throw;
    }
    m_linesHandler = true;
    applyFormats(*cds_mx);
    // Called directly because the afterScroll reaction was off during the open.
    refreshStock();
}

void Tfrm_cgrkd::refreshStock() {
    // The boxes are cleared first, so they stay empty when there is no line, no voucher, or no
    // bd_item row.
    for (QLineEdit* e : {edtStock, edtAvail, edtMax, edtMin, edtSafe}) e->clear();
    if (!cds_mx->isActive() || cds_mx->isEmpty() || cds_main->isEmpty()) return;
    const QString item = cds_mx->asString("pk_item");
    ClientDataSet& ds = *DMMain()->CDS_Temp;
    // Sums the stock rows across all batches for the header's warehouse and the current line's
    // item. An empty result shows 0, and the available box shows the same figure.
    OpenSQL(ds, QStringLiteral("select sum(isnull(number, 0)) from ic_whsnumber_fact where pk_whscode=") +
                    sqlQuote(cds_main->asString("pk_whscode")) + QStringLiteral(" and pk_item=") + sqlQuote(item));
    ds.first();
    const QString stock = quantityText(ds.isEmpty() ? 0.0 : ds.asDouble(0));
    edtStock->setText(stock);
    edtAvail->setText(stock);
    // CDS_Temp is shared and reopened here. The three boxes take the three selected columns in
    // order.
    OpenSQL(ds, QStringLiteral("select MaxLevel, MinLevel, planprice from bd_item where pk_item=") + sqlQuote(item));
    ds.first();
    if (ds.isEmpty()) return;
    edtMax->setText(quantityText(ds.asDouble(0)));
    edtMin->setText(quantityText(ds.asDouble(1)));
    edtSafe->setText(quantityText(ds.asDouble(2)));
}

void Tfrm_cgrkd::refreshPrintCount() {
    const QString recpid = cds_main->isEmpty() ? QString() : cds_main->asString("recpid");
    m_printCount = 0;
    if (!recpid.isEmpty()) {
        ClientDataSet& ds = *DMMain()->CDS_Temp;
        OpenSQL(ds, PrintCountQuery(recpid));
        ds.first();
        // With no voucher, or an empty result, the count is 0.
        m_printCount = ds.isEmpty() ? 0 : int(ds.asInteger(0));
    }
    lblPrintCount->setText(QString::number(m_printCount));
    QPalette p = lblPrintCount->palette();
    // A voucher never printed shows its count in the palette's shadow colour, a printed one in
    // blue.
    p.setColor(QPalette::WindowText, m_printCount < 1 ? palette().color(QPalette::Shadow) : QColor(0, 102, 204));
    lblPrintCount->setPalette(p);
}

void Tfrm_cgrkd::setButtons() {
    const bool any = cds_main->isActive() && !cds_main->isEmpty();
    const int status = any ? int(cds_main->asInteger("status")) : 0;
    // Status 3 is signed and 4 is audited; any other value, such as 2 after an unsign, counts as
    // entered. An empty or closed cds_main gives NoVoucher, which enables none of the four status
    // commands.
    m_state = !any ? InboundState::NoVoucher
              : status == 3 ? InboundState::Signed
              : status == 4 ? InboundState::Audited
                            : InboundState::Entered;
    imgqz->setVisible(m_state == InboundState::Signed);
    imgsh->setVisible(m_state == InboundState::Audited);
    // Editing purchase inbound vouchers is not done in this window: its commands stay off.
    for (QAction* a : {actNew, actEdit, actDelete, actSave, actCancel, actSync, actRow, actOrder}) a->setEnabled(false);
    // The status commands follow one path: sign from entered, then audit from signed; un-audit
    // from audited, then unsign from signed.
    actSign->setEnabled(m_state == InboundState::Entered);
    actUnsign->setEnabled(m_state == InboundState::Signed);
    actAudit->setEnabled(m_state == InboundState::Signed);
    actUnaudit->setEnabled(m_state == InboundState::Audited);
    actOutput->setEnabled(any);
    for (QAction* a : {actRefresh, actList, actNav}) a->setEnabled(true);
    DBGridEh1->setReadOnly(true);
}

void Tfrm_cgrkd::setNavigation() {
    const int n = cds_main->isActive() ? cds_main->recordCount() : 0;
    const int at = cds_main->row();
    // For example, with 5 records and the first current (row 0), first and prior are off while
    // next and last are on. The card's and the list's moves share the same state.
    const bool notFirst = n > 0 && at > 0;
    const bool notLast = n > 0 && at < n - 1;
    for (QAction* a : {actFirst, actPrior, actLFirst, actLPrior}) a->setEnabled(notFirst);
    for (QAction* a : {actNext, actLast, actLNext, actLLast}) a->setEnabled(notLast);
}

void Tfrm_cgrkd::navigate(int move) {
    if (!cds_main->isActive() || cds_main->isEmpty()) return;
    switch (move) {
    // Moving in cds_main fires afterScroll, which rebuilds the card through headerMoved.
    case 0: cds_main->first(); break;
    case 1: cds_main->prior(); break;
    case 2: cds_main->next(); break;
    default: cds_main->last(); break;
    }
    setNavigation();
}

// ---- status changes ----------------------------------------------------------------------------

void Tfrm_cgrkd::runStatus(const QString& procedure, const QString& recpid, const QDateTime& now) {
    QString refusal;
    try {
        // The transaction is committed only when the procedure returned no text. When t goes out
        // of scope without commit(), the status change is not committed.
        ServerTransaction t;
        ClientDataSet& ds = *DMMain()->CDS_Public;
        OpenSQL(ds, StatusBatch(procedure, recpid, sysInfo().UserName, now));
        ds.first();
        // A non-empty @tmp is the server's refusal. No result row, or no column, counts as
        // success.
        refusal = ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0).trimmed();
        if (refusal.isEmpty()) t.commit();
    } catch (const AppError& e) {
        refusal = e.message();
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    // The error is raised after the transaction's scope has ended, so the message is shown with
    // the transaction already closed.
    if (!refusal.isEmpty()) RaiseMsgError(refusal);
}

void Tfrm_cgrkd::setHeaderValues(const QVector<QPair<QString, QVariant>>& values) {
    // The server already changed the row. Here only the local copy is updated so the card matches
    // it without a requery, and the flag keeps the edit from reloading the lines.
    m_headerHandler = false;
    cds_main->edit();
    for (const auto& v : values) cds_main->setValue(v.first, v.second);
    cds_main->post();
    m_headerHandler = true;
    StateMarker = QStringLiteral("browse");
    showHeader();
    // setButtons reads the new status, so the next command of the path is enabled at once.
    setButtons();
}

void Tfrm_cgrkd::requestOrderFiles() {
    // Only with a sync target: asks for the data files of the order lines this voucher's lines
    // came from.
    if (sysInfo().SyncTarget.trimmed().isEmpty()) return;
    RequestDataFileFor(QStringLiteral("po_orderdetail"),
                       QStringLiteral(" where purorderdetailid in (select orderdetailid from ic_recpdetail where recpid=") +
                           sqlQuote(cds_main->asString("recpid")) + QStringLiteral(")"),
                       QStringLiteral("Y"), QStringLiteral("0"), sysInfo().CorpKey);
}

void Tfrm_cgrkd::tbSignClick(bool byProgram) {
    // byProgram skips the confirmation. The stock question below is still asked.
    if (m_state != InboundState::Entered) return;
    if (!byProgram && !AskYesNo(QStringLiteral("确认签字吗？"), kAsk)) return;
    const QString recpid = cds_main->asString("recpid");
    // The stock check runs only for a red voucher (transflag Y) when both ARAP_outwhshint and
    // SCM_IC_whsnumber_fact are Y; the user may go on despite the shortage.
    if (cds_main->asString("transflag").trimmed().toUpper() == QLatin1String("Y") &&
        sysParam(QStringLiteral("SCM_IC_whsnumber_fact")) == QLatin1String("Y") &&
        sysParam(QStringLiteral("ARAP_outwhshint")) == QLatin1String("Y")) {
        ClientDataSet& ds = *DMMain()->CDS_Temp;
        OpenSQL(ds, RedStockCheck(recpid));
        QStringList names;
        // The isEmpty test lets an empty result end the loop without reading a row.
        for (ds.first(); !ds.isEmpty() && !ds.eof(); ds.next()) names << ds.asString(0);
        if (!names.isEmpty() &&
            !AskYesNo(QStringLiteral("物料 ") + names.join(QStringLiteral("、")) +
                          QStringLiteral(" 库存数量不足，是否继续进行操作？"),
                      kAsk))
            return;
    }
    const QDateTime now = ServerNow();
    runStatus(QLatin1String(kSign), recpid, now);
    requestOrderFiles();
    setHeaderValues({{QStringLiteral("status"), 3},
                     {QStringLiteral("auditor"), sysInfo().UserName},
                     {QStringLiteral("auditordate"), dateText(now)}});
    // After setHeaderValues the state is Signed, so tbAuditClick(true) passes its own check. It
    // audits without a question when the audit command is visible and ARAP_AUTOACC is Y.
    if (actAudit->isVisible() && sysParam(QStringLiteral("ARAP_AUTOACC")) == QLatin1String("Y")) tbAuditClick(true);
    refreshStock();
}

void Tfrm_cgrkd::tbUnsignClick() {
    if (m_state != InboundState::Signed) return;
    if (!AskYesNo(QStringLiteral("确认弃签吗？"), kAsk)) return;
    const QDateTime now = ServerNow();
    runStatus(QLatin1String(kUnsign), cds_main->asString("recpid"), now);
    requestOrderFiles();
    // Unsigning returns the voucher to status 2 and clears the signer and the signing date.
    setHeaderValues({{QStringLiteral("status"), 2}, {QStringLiteral("auditor"), QString()}, {QStringLiteral("auditordate"), QVariant()}});
    refreshStock();
}

namespace {

// The linked voucher of a direct inbound one ("H6"): its key, or empty.
QString linkedVoucher(const QString& recpid) {
    // A local data set, so the lookup does not disturb the shared CDS_Temp or CDS_Public. Only the
    // first H6 voucher whose sourrecpid is this key is used.
    ClientDataSet ds;
    OpenSQL(ds, QStringLiteral("select recpid from ic_recp where recptypecode='H6' and sourrecpid=") + sqlQuote(recpid));
    ds.first();
    return ds.isEmpty() ? QString() : ds.asString(0);
}

// The linked voucher's step in its own transaction; its failure does not undo the voucher's own
// step and is not shown, only written to the trace file.
void runLinkedStep(const QString& procedure, const QString& recpid, const QDateTime& now, const QString& logMemo) {
    QString linked;
    QString failure;
    try {
        linked = linkedVoucher(recpid);
        // With no linked voucher nothing is run and nothing is traced.
        if (linked.isEmpty()) return;
        ServerTransaction t;
        ClientDataSet& ds = *DMMain()->CDS_Public;
        OpenSQL(ds, Tfrm_cgrkd::StatusBatch(procedure, linked, sysInfo().UserName, now));
        ds.first();
        failure = ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0).trimmed();
        if (failure.isEmpty()) {
            // The operation log is written only when a memo is given, and inside the transaction,
            // so it is committed together with the step.
            if (!logMemo.isEmpty()) WriteOperateLog(QStringLiteral("反审"), logMemo, kCaption);
            t.commit();
        }
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        TraceFailure(procedure + QLatin1Char(' ') + (linked.isEmpty() ? recpid : linked) + QStringLiteral(" -> ") + failure);
}

}  // namespace

void Tfrm_cgrkd::tbAuditClick(bool byProgram) {
    if (m_state != InboundState::Signed) return;
    const QString recpid = cds_main->asString("recpid");
    // The direct flag is read before the status change and the row edit.
    const bool direct = cds_main->asString("directnessincflag").trimmed().toUpper() == QLatin1String("Y");
    if (!byProgram && !AskYesNo(QStringLiteral("确认审核吗？"), kAsk)) return;
    const QDateTime now = ServerNow();
    // The voucher's own audit goes first. If it raises, the linked voucher is not touched.
    runStatus(QLatin1String(kAudit), recpid, now);
    setHeaderValues({{QStringLiteral("status"), 4},
                     {QStringLiteral("register"), sysInfo().UserName},
                     {QStringLiteral("accountdate"), dateText(now)}});
    if (direct) runLinkedStep(QLatin1String(kAudit), recpid, now, QString());
}

void Tfrm_cgrkd::tbUnauditClick() {
    if (m_state != InboundState::Audited) return;
    // A voucher dated in a closed period is refused before any question is asked.
    if (IsInClosedPeriod(cds_main->asDate("recpdate"))) RaiseMsgError(kClosedMessage);
    const QString recpid = cds_main->asString("recpid");
    const QString number = cds_main->asString("recpcode");
    const bool direct = cds_main->asString("directnessincflag").trimmed().toUpper() == QLatin1String("Y");
    if (!AskYesNo(QStringLiteral("确认反审该单据吗？"), kAsk)) return;
    const QDateTime now = ServerNow();
    runStatus(QLatin1String(kUnaudit), recpid, now);
    setHeaderValues({{QStringLiteral("status"), 3}, {QStringLiteral("register"), QString()}, {QStringLiteral("accountdate"), QVariant()}});
    // The linked un-audit is logged with the current row's number. The log below uses
    // VoucherNumber, the number the window was opened with.
    if (direct) runLinkedStep(QLatin1String(kUnaudit), recpid, now, QStringLiteral("反审单据") + number);
    WriteOperateLog(QStringLiteral("反记帐"), kCaption + QStringLiteral("(") + VoucherNumber + QStringLiteral(")"),
                    QStringLiteral("库存管理"));
}

// ---- printing ----------------------------------------------------------------------------------

void Tfrm_cgrkd::printVoucher(int mode) {
    if (!cds_main->isActive() || cds_main->isEmpty()) return;
    // Off while printing, so any move through cds_mx during the print does not query stock for
    // each row.
    m_linesHandler = false;
    try {
        // The template prints the amount in words where the warehouse key stands; the header goes
        // to the print window as a copy whose warehouse column is wide enough for the words, so
        // neither the window's row nor the database changes.
        ResultSet rs = cds_main->toResultSet(true);
        const int w = rs.columnIndex(QStringLiteral("pk_whscode"));
        QString words;
        MoneyInWords(cds_main->asDouble("taxpricemny"), words);
        const int row = cds_main->row();
        PacketRow current = rs.rows.value(row);
        // Only the current row goes to the print window, so a multi-row list prints just the
        // voucher on the card.
        rs.rows = {current};
        if (w >= 0) {
            rs.columns[w].size = 0;
            rs.rows[0][w] = words;
        }
        ClientDataSet header;
        header.loadPacket(rs, ClientDataSet::ClearFilter);
        applyFormats(header);
        header.first();
        Tfrm_PPrint print(this);
        // Mode 0 prints, 1 previews and 2 opens the template designer, all with the RTM_H4
        // template.
        print.PrintVoucher(&header, cds_mx, mode, QStringLiteral("RTM_H4"));

        // The print-log row is written after the call whatever the mode, so previews and design
        // sessions also raise the print count.
        ExecSQL(QStringLiteral("insert into scm_vouchprintflag (pk_corp,pk_vouchprintflag,recptypecode,primaryvalue1,"
                               "primaryvalue2,primaryvalue3,printdate,printpsn)             values (") +
                QStringList{sqlQuote(sysInfo().CorpKey), sqlQuote(newKey()), sqlQuote(QStringLiteral("H4")),
                            sqlQuote(cds_main->asString("recpid")), sqlQuote(cds_main->asString("recpcode")),
                            sqlQuote(QStringLiteral("0")), sqlQuote(dateText(ServerNow())),
                            sqlQuote(sysInfo().UserName)}
                    .join(QLatin1Char(',')) +
                QStringLiteral(")"));
    } catch (const std::exception&) {
        m_linesHandler = true;
        RaiseMsgError(kPrinterMessage);
    }
    m_linesHandler = true;
    // Reread so the label shows the row just logged.
    refreshPrintCount();
}

// ---- list view ---------------------------------------------------------------------------------

void Tfrm_cgrkd::tbListClick() { Pages->setCurrentWidget(PageList); }

void Tfrm_cgrkd::backToCard() { Pages->setCurrentWidget(PageCard); }

void Tfrm_cgrkd::listQuery() {
    static const char* const kColumns[] = {" recpdate ", " operatordate ", " auditordate ", " accountdate "};
    // qBound keeps the date column in range. For example, index 2 filters on auditordate, and an
    // index of -1 (nothing chosen) falls back to recpdate.
    QString where = QStringLiteral("where ") + QString::fromLatin1(kColumns[qBound(0, cbDateKind->currentIndex(), 3)]) +
                    QStringLiteral(" between ") + sqlQuote(dtFrom->date().toString(QStringLiteral("yyyy-MM-dd"))) +
                    QStringLiteral(" and ") + sqlQuote(dtTo->date().toString(QStringLiteral("yyyy-MM-dd"))) +
                    QStringLiteral(" and a.recptypecode='H4'") + QStringLiteral(" and a.pk_corp=") +
                    sqlQuote(sysInfo().CorpKey);
    // The audit state is judged by the audit date: set means audited, NULL means not audited; 全部单据
    // adds no condition.
    if (cbAudit->currentText() == QStringLiteral("已审核单据")) where += QStringLiteral(" and a.accountdate is not null ");
    else if (cbAudit->currentText() == QStringLiteral("未审核单据")) where += QStringLiteral(" and a.accountdate is null ");
    openHeader(where + QStringLiteral(" order by a.recpdate,a.recpcode"));
}

void Tfrm_cgrkd::listAllRecords() {
    // Every H4 voucher of the company, with no date range and no order clause.
    openHeader(QStringLiteral("where a.recptypecode='H4' and a.pk_corp=") + sqlQuote(sysInfo().CorpKey));
}

void Tfrm_cgrkd::tbRefreshClick() {
    // The current voucher's key is kept so it can be found again in the new list.
    const QString current = cds_main->isEmpty() ? QString() : cds_main->asString("recpid");
    const QDate today = ServerNow().date();
    const QString d = sqlQuote(today.toString(QStringLiteral("yyyy-MM-dd")));
    // Reloads the vouchers dated today by the server, ordered by number, and resets the list's
    // date pickers to that day.
    openHeader(QStringLiteral("where a.recpdate between ") + d + QStringLiteral(" and ") + d +
               QStringLiteral(" and a.recptypecode='H4'") + QStringLiteral(" and a.pk_corp=") +
               sqlQuote(sysInfo().CorpKey) + QStringLiteral(" order by recpcode"));
    // When the previous voucher is among today's, it becomes current again; otherwise the first
    // row stays current.
    if (!current.isEmpty() && cds_main->locate(QStringLiteral("recpid"), current)) setNavigation();
    dtFrom->setDate(today);
    dtTo->setDate(today);
}

void Tfrm_cgrkd::listPrint(bool printNow) {
    // Off while printing or exporting, since going through cds_main row by row would otherwise
    // rebuild the card for each row.
    m_headerHandler = false;
    try {
        PrintList(DBGridEh2, kCaption, QString(), QString(), printNow);
    } catch (...) {
        m_headerHandler = true;
        throw;
    }
    m_headerHandler = true;
}

void Tfrm_cgrkd::listExport() {
    m_headerHandler = false;
    try {
        ExportGrid(DBGridEh2);
    } catch (...) {
        m_headerHandler = true;
        throw;
    }
    m_headerHandler = true;
}

// ---- keys, help, close -------------------------------------------------------------------------

void Tfrm_cgrkd::tbhelpClick() { ShowHelp(this, HelpFile); }

void Tfrm_cgrkd::buildKeys() {
    // The window's keys reach it from whichever of its boxes or grids has the focus.
    qApp->installEventFilter(this);
}

bool Tfrm_cgrkd::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses aimed at a widget of this window count, and none while a popup such as a
    // menu or combo list is open; a handled key is consumed.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !QApplication::activePopupWidget() &&
        windowKey(static_cast<QKeyEvent*>(event)))
        return true;
    return TVoucherForm::eventFilter(watched, event);
}

bool Tfrm_cgrkd::windowKey(QKeyEvent* e) {
    auto runIfOn = [](QAction* a) {
        if (a->isVisible() && a->isEnabled()) a->trigger();
    };
    // Only Shift, Control, Alt and Meta are kept, so for example the keypad modifier does not stop
    // a shortcut. Ctrl+Shift+S is not Ctrl alone and is not handled.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        guarded([this] { tbhelpClick(); });
        return true;
    }
    // Any other Ctrl letter is passed on.
    if (mods != Qt::ControlModifier) return false;
    switch (e->key()) {
    // The key is consumed even when its command is hidden or disabled, so the focused widget never
    // receives these letters.
    case Qt::Key_D: runIfOn(actDelete); return true;
    case Qt::Key_E: runIfOn(actEdit); return true;
    case Qt::Key_N: runIfOn(actNew); return true;
    case Qt::Key_S: runIfOn(actSave); return true;
    case Qt::Key_U: runIfOn(actCancel); return true;
    // Ctrl+H signs when signing is possible, else unsigns.
    case Qt::Key_H:
        if (actSign->isVisible() && actSign->isEnabled()) actSign->trigger();
        else runIfOn(actUnsign);
        return true;
    default: return false;
    }
}

void Tfrm_cgrkd::closeEvent(QCloseEvent* e) {
    // Asks only while the save command is enabled; ignoring the event keeps the window open.
    if (actSave->isEnabled() && !AskYesNo(QStringLiteral("数据未保存，是否退出？"), kAsk)) {
        e->ignore();
        return;
    }
    TVoucherForm::closeEvent(e);
}

void Tfrm_cgrkd::done(int r) {
    // The caller's chain flag comes back once. m_restored stops the destructor from writing it
    // again.
    if (m_chainSaved && !m_restored) {
        loginContext().IsChainCorp = m_callerChainCorp;
        m_restored = true;
    }
    TVoucherForm::done(r);
}

}  // namespace arap::client
