#include "client/receivables/uni_ysd.h"

#include "client/common/DataGrid.h"
#include "client/common/GridExport.h"
#include "client/common/Help.h"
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
#include "client/receivables/Uni_hisaccount.h"
#include "client/receivables/uni_skd.h"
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

#include <memory>

// The window's built-in pictures live in a static library: their resources are registered once,
// by name, outside any namespace.
static void initReceivablesResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(receivables);
        return true;
    }();
    Q_UNUSED(done);
}

namespace arap::client {

namespace {

const QString kCaption = QStringLiteral("应收单");
const QString kAsk = QStringLiteral("询问");
const QString kTip = QStringLiteral("提示");
const QString kSettledMessage = QStringLiteral("该应收单已关联了收款单，你必须先删除对应的收款单后方能弃审该单据！");

TSocketConnection& server() { return *DMMain()->SC_Client; }

// An amount typed into the window as the plain number that goes into a statement; false for a
// text that is not a number.
bool amountLiteral(const QString& typed, QString& literal) {
    bool ok = false;
    literal = sqlNumber(typed, &ok);
    return ok;
}

// Inside a write transaction (which holds the database's write lock): the receivable must still be
// there and not audited, whatever another user did since the list was read.
void requireNotAudited(const QString& key) {
    ClientDataSet& ds = *DMMain()->CDS_Public;
    OpenSQL(ds, QStringLiteral("select isnull(status,0) from pr_ar_ar where pk_ar_ar=") + sqlQuote(key));
    ds.first();
    if (ds.isEmpty()) throw AppError(QStringLiteral("单据不存在！"));
    if (ds.asInteger(0) == 2) throw AppError(QStringLiteral("单据已审核！"));
}

Money moneyOf(const ClientDataSet& ds, const char* field) { return Money::fromRaw(ds.asCurrencyRaw(field)); }

QString moneyFormat() {
    QString f = QStringLiteral("0.00");
    DecimalFormat(2, f);
    return f;
}

bool isVxb() { return sysInfo().ProductCode.toUpper().contains(QLatin1String("VXB")); }

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// ---- statements --------------------------------------------------------------------------------

QString Tfrm_ysd_jb::ListQuery() {
    return QStringLiteral(
        "SELECT  a.write_record,a.buy_record,a.assure_record,isnull(a.discount,0) discount,A.STATUS, A.PK_CORP, "
        "A.PK_AR_AR, A.RECPTYPECODE, isnull(A.BALAMNY,0) balamny,a.mny-isnull(a.balamny,0)-isnull(a.discount,0) ye, "
        "A.RECPCODE, A.RECPDATE,[DEPTNAME]= [部门档案].DEPTNAME,[DEPTCODE]= [部门档案].DEPTCODE, A.PK_DEPT,[CODE]= "
        "[员工档案].CODE,[NAME]= [员工档案].NAME, A.PK_EMPLOYEE,[VCCODE]= [业务伙伴].VCCODE,[VCNAME]= "
        "[业务伙伴].VCNAME, A.PK_VC, A.FACTRECPCODE, A.MNY, A.MATUREDATE, tt.name OPERATOR, A.OPERATORDATE, "
        "A.AUDITOR, A.AUDITORDATE, A.REMARKS, A.VCDEF1, A.VCDEF2, A.VCDEF3, A.VCDEF4, A.VCDEF5 FROM PR_ar_ar A  "
        "LEFT OUTER JOIN BD_DEPT [部门档案]  ON A.PK_DEPT =[部门档案].PK_DEPT AND A.PK_CORP=[部门档案].PK_CORP  "
        "LEFT OUTER JOIN BD_EMPLOYEE [员工档案]  ON A.PK_EMPLOYEE =[员工档案].PK_RECORD AND "
        "A.PK_CORP=[员工档案].PK_CORP left join system_tav..pub_operator tt on a.operator=tt.operatorid  LEFT "
        "OUTER JOIN BD_VENDORCLIENT [业务伙伴]  ON A.PK_VC =[业务伙伴].PK_VC  WHERE A.PK_CORP=");
}

QString Tfrm_ysd_jb::SettlementQuery(const QString& receivableKey) {
    return QStringLiteral(
               "select b.vcname,d.recpcode,d.recpdate,isnull(d.auditor,'') auditor,c.mny bcfk from pr_gather_ar c "
               "left join pr_ar_ar a on c.pk_ar_ar=a.pk_ar_ar left join pr_ar_gathering d on "
               "d.pk_gathering=c.pk_gathering left join BD_VENDORCLIENT b on a.pk_vc=b.pk_vc where c.pk_ar_ar=") +
           sqlQuote(receivableKey) + QStringLiteral(" order by d.recpdate,d.recpcode");
}

QString Tfrm_ysd_jb::AuditStatement(const QString& receivableKey, const QString& auditor, const QDateTime& now) {
    QString sql = QStringLiteral("declare @tmp varchar(200) exec bs_pr_r3_check ");
    for (const QString& v : {receivableKey, auditor, now.toString(QStringLiteral("yyyy-MM-dd")),
                             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))})
        sql += sqlQuote(v) + QStringLiteral(", ");
    return sql + QStringLiteral("@tmp output ") + QStringLiteral(" select @tmp");
}

QColor Tfrm_ysd_jb::RowColor(Money ye, Money balamny) {
    if (ye <= Money::fromRaw(10)) return QColor(Qt::darkGreen);  // at most 0.001 left: fully received
    if (balamny.isZero()) return QColor(Qt::black);
    return QColor(Qt::blue);
}

QStringList Tfrm_ysd_jb::AdvancedQueryCaptions() {
    return {QStringLiteral("单据号"),   QStringLiteral("员工名称"), QStringLiteral("业务伙伴"), QStringLiteral("部门名称"),
            QStringLiteral("制单人"),   QStringLiteral("审核人"),   QStringLiteral("票据号"),   QStringLiteral("应收金额"),
            QStringLiteral("已收金额"), QStringLiteral("余额"),     QStringLiteral("备注")};
}

ConditionFields Tfrm_ysd_jb::AdvancedQueryFields() const {
    ConditionFields f = commonConditionFields(DBGridEh1);
    f.expressions.insert(QStringLiteral("ye"), QStringLiteral("(a.mny-isnull(a.balamny,0))"));
    f.expressions.insert(QStringLiteral("OPERATOR"), QStringLiteral("tt.name"));
    f.expressions.insert(QStringLiteral("balamny"), QStringLiteral("isnull(a.balamny,0)"));
    f.numericExpressions = {QStringLiteral("a.MNY"), QStringLiteral("isnull(a.balamny,0)"),
                            QStringLiteral("(a.mny-isnull(a.balamny,0))")};
    return f;
}

QString Tfrm_ysd_jb::AdvancedQueryCondition(const QVector<ConditionRow>& rows) const {
    return bracketMixed(ComposeCondition(rows, AdvancedQueryFields()).where);
}

// ---- construction ------------------------------------------------------------------------------

Tfrm_ysd_jb::Tfrm_ysd_jb(QWidget* parent) : TLedgerVoucherForm(parent) {
    initReceivablesResources();
    m_config.caption = kCaption;
    m_config.keyField = QStringLiteral("PK_AR_AR");
    m_config.rightsFirst = QStringLiteral("70300505");
    m_config.rightsSecond = QStringLiteral("M5600105");
    m_config.dateKinds = {QStringLiteral("单据日期"), QStringLiteral("制单日期"), QStringLiteral("审核日期"),
                          QStringLiteral("到期日")};
    m_config.dateColumns = {QStringLiteral("a.recpdate"), QStringLiteral("a.operatordate"),
                            QStringLiteral("a.auditordate"), QStringLiteral("a.maturedate")};
    m_config.defaultDateKind = 1;
    m_config.queryBarName = QStringLiteral("PanelQuery");
    m_config.findMenuName = QStringLiteral("PopupMenuFind");
    m_config.outputMenuName = QStringLiteral("PopupMenuPrint");
    m_config.outputButtonName = QStringLiteral("tbPrint");
    m_config.designActionName = QStringLiteral("N9");
    m_config.filledBars = true;
    m_config.toolButtonsTakeFocus = false;
    m_config.queryBarMargin = 6;
    m_config.batchFollowsCursor = true;
    setObjectName(QStringLiteral("frm_ysd_jb"));
    setWindowTitle(kCaption);
    resize(1000, 680);
    loginContext().IsChainCorp = false;
    buildLayout();
}

Tfrm_ysd_jb::~Tfrm_ysd_jb() { detachRowChange(); }

void Tfrm_ysd_jb::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    buildToolBar(root);
    tbPrint = outputButton();
    PopupMenuFind = findMenu();
    PopupMenuPrint = outputMenu();
    N9 = designAction();
    connect(N9, &QAction::triggered, this, [this] { guarded([this] { N9Click(); }); });
    auto on = [this](QToolButton* b, void (Tfrm_ysd_jb::*h)()) {
        connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    auto onAction = [this](QAction* a, void (Tfrm_ysd_jb::*h)()) {
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };

    // Title band: the picture, the title centred over it and the audit stamp.
    imgTitle = new QLabel(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setFixedHeight(56);
    imgTitle->setScaledContents(true);
    imgTitle->setPixmap(QPixmap(QStringLiteral(":/receivables/images/title.png")));
    lblTitle = new QLabel(kCaption, imgTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = lblTitle->font();
    tf.setPointSize(18);
    tf.setBold(true);
    lblTitle->setFont(tf);
    lblTitle->adjustSize();
    imgCheckEx = new QLabel(imgTitle);
    imgCheckEx->setObjectName(QStringLiteral("imgCheckEx"));
    imgCheckEx->setPixmap(QPixmap(QStringLiteral(":/receivables/images/audited.png")));
    imgCheckEx->adjustSize();
    imgCheckEx->setVisible(false);
    root->addWidget(imgTitle);

    PanelQuery = buildQueryBar(root);

    // Header form; captions of the required fields in blue.
    PanelHeader = new QFrame(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    PanelHeader->setAutoFillBackground(true);
    auto* g = new QGridLayout(PanelHeader);
    g->setContentsMargins(8, 4, 8, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    int labelNo = 0;
    auto caption = [&](const QString& text, bool required) {
        auto* l = new QLabel(text, PanelHeader);
        l->setObjectName(QStringLiteral("Label%1").arg(++labelNo));
        if (required) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::blue);
            l->setPalette(p);
        }
        return l;
    };
    auto withButton = [&](QLineEdit* edit, QToolButton*& button, const char* name) {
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
    };
    DateTimePicker1 = datePicker(PanelHeader, "DateTimePicker1");
    Edit1 = lineEdit(PanelHeader, "Edit1");
    Edit2 = lineEdit(PanelHeader, "Edit2");
    Edit3 = lineEdit(PanelHeader, "Edit3");
    Edit4 = lineEdit(PanelHeader, "Edit4");
    Edit6 = lineEdit(PanelHeader, "Edit6");
    Edit7 = lineEdit(PanelHeader, "Edit7");
    DateTimePicker4 = datePicker(PanelHeader, "DateTimePicker4");
    Edit8 = lineEdit(PanelHeader, "Edit8");
    DateTimePicker2 = datePicker(PanelHeader, "DateTimePicker2");
    Edit9 = lineEdit(PanelHeader, "Edit9");
    DateTimePicker3 = datePicker(PanelHeader, "DateTimePicker3");
    DateTimePicker3->setReadOnly(true);
    Edit10 = lineEdit(PanelHeader, "Edit10");
    Edit1->setReadOnly(true);
    Edit8->setReadOnly(true);
    Edit9->setReadOnly(true);
    Edit7->setAlignment(Qt::AlignRight);
    Edit7->setContextMenuPolicy(Qt::NoContextMenu);
    for (QLineEdit* e : {Edit2, Edit3, Edit4}) e->setContextMenuPolicy(Qt::NoContextMenu);

    g->addWidget(caption(QStringLiteral("单据日期"), true), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    g->addWidget(caption(QStringLiteral("单据号"), true), 0, 2);
    g->addWidget(Edit1, 0, 3);
    g->addWidget(caption(QStringLiteral("业务伙伴"), true), 0, 4);
    g->addWidget(withButton(Edit2, SpeedButton5, "SpeedButton5"), 0, 5);
    g->addWidget(caption(QStringLiteral("部门名称"), false), 1, 0);
    g->addWidget(withButton(Edit3, SpeedButton1, "SpeedButton1"), 1, 1);
    g->addWidget(caption(QStringLiteral("员工名称"), false), 1, 2);
    g->addWidget(withButton(Edit4, SpeedButton2, "SpeedButton2"), 1, 3);
    g->addWidget(caption(QStringLiteral("票据号"), false), 1, 4);
    g->addWidget(Edit6, 1, 5);
    g->addWidget(caption(QStringLiteral("应收金额"), true), 2, 0);
    g->addWidget(Edit7, 2, 1);
    g->addWidget(caption(QStringLiteral("到期日"), false), 2, 2);
    g->addWidget(DateTimePicker4, 2, 3);
    g->addWidget(caption(QStringLiteral("制单人"), false), 2, 4);
    g->addWidget(Edit8, 2, 5);
    g->addWidget(caption(QStringLiteral("制单日期"), false), 3, 0);
    g->addWidget(DateTimePicker2, 3, 1);
    g->addWidget(caption(QStringLiteral("审核人"), false), 3, 2);
    g->addWidget(Edit9, 3, 3);
    g->addWidget(caption(QStringLiteral("审核日期"), false), 3, 4);
    g->addWidget(DateTimePicker3, 3, 5);
    g->addWidget(caption(QStringLiteral("备注"), false), 4, 0);
    g->addWidget(Edit10, 4, 1, 1, 5);
    root->addWidget(PanelHeader);

    on(SpeedButton5, &Tfrm_ysd_jb::SpeedButton5Click);
    on(SpeedButton1, &Tfrm_ysd_jb::SpeedButton1Click);
    on(SpeedButton2, &Tfrm_ysd_jb::SpeedButton2Click);
    connectKeyClearing();

    // The list, the legend and the settlements, split.
    LabelLegend = new QLabel(QStringLiteral("黑色：尚未收款，绿色：已全部收款，蓝色：款项尚未收完"), this);
    LabelLegend->setObjectName(QStringLiteral("LabelLegend"));
    root->addWidget(LabelLegend);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGridEh1 = new DataGrid(Splitter1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setHint(QStringLiteral("双击可对单据收款"));
    const QString fmt = moneyFormat();
    struct Col {
        const char* field;
        const char* title;
        bool sum;
    };
    const Col listColumns[] = {{"RECPCODE", "单据号", false},     {"RECPDATE", "单据日期", false},
                               {"VCNAME", "业务伙伴", false},      {"write_record", "签单人", false},
                               {"assure_record", "担保人", false}, {"DEPTNAME", "部门名称", false},
                               {"NAME", "员工名称", false},        {"FACTRECPCODE", "票据号", false},
                               {"MNY", "应收金额", true},          {"balamny", "已收金额", true},
                               {"discount", "折扣", true},         {"ye", "余额", true},
                               {"OPERATOR", "制单人", false},      {"OPERATORDATE", "制单日期", false},
                               {"AUDITOR", "审核人", false},       {"AUDITORDATE", "审核日期", false},
                               {"MATUREDATE", "到期日", false},    {"REMARKS", "备注", false}};
    auto addColumn = [&fmt](DataGrid* grid, const Col& c, int width) {
        GridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = width;
        if (c.sum) {
            col.footer = FooterKind::Sum;
            col.displayFormat = fmt;
        }
        grid->addColumn(col);
    };
    for (const Col& c : listColumns) addColumn(DBGridEh1, c, c.sum ? 90 : 80);
    DBGridEh1->setDataSet(cds_fkd);
    DBGridEh1->setRowColor([](const ClientDataSet& ds, int rec) {
        return RowColor(Money::fromRaw(ds.recordCurrencyRaw(rec, "ye")),
                        Money::fromRaw(ds.recordCurrencyRaw(rec, "balamny")));
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N4 = PopupMenu1->addAction(QStringLiteral("批量审核"));
    N4->setObjectName(QStringLiteral("N4"));
    N5 = PopupMenu1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N7 = PopupMenu1->addAction(QStringLiteral("折扣"));
    N7->setObjectName(QStringLiteral("N7"));
    N8 = PopupMenu1->addSeparator();
    N8->setObjectName(QStringLiteral("N8"));
    N6 = PopupMenu1->addAction(QStringLiteral("查看消费明细"));
    N6->setObjectName(QStringLiteral("N6"));
    DBGridEh1->setContextMenu(PopupMenu1);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { updateContextMenu(); });
    onAction(N4, &Tfrm_ysd_jb::N4Click);
    onAction(N7, &Tfrm_ysd_jb::N7Click);
    onAction(N6, &Tfrm_ysd_jb::N6Click);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGridEh1DblClick(); }); });
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this] { guarded([this] { DBGridEh1CellClick(); }); });

    DBGridEh2 = new DataGrid(Splitter1);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setReadOnly(true);
    const Col settlementColumns[] = {{"vcname", "业务伙伴", false},
                                     {"recpcode", "单据号", false},
                                     {"recpdate", "单据日期", false},
                                     {"auditor", "审核人", false},
                                     {"bcfk", "本次收款", true}};
    for (const Col& c : settlementColumns) addColumn(DBGridEh2, c, 110);
    DBGridEh2->setDataSet(ClientDataSet2);
    Splitter1->addWidget(DBGridEh1);
    Splitter1->addWidget(DBGridEh2);
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 1);
    root->addWidget(Splitter1, 1);

    PanelFooter = new QFrame(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    PanelFooter->setAutoFillBackground(true);
    PanelFooter->setFixedHeight(8);
    root->addWidget(PanelFooter);

    // The window sees keys first; the header boxes have their own key filters.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// ---- show --------------------------------------------------------------------------------------

void Tfrm_ysd_jb::FormShow() {
    ReadChainFlag();
    isCompany->setVisible(false);
    ApplyWindowStyle(this);
    detachRowChange();
    ComboBox1->setCurrentIndex(1);  // 制单日期
    const QString picture = hostProgramFolder() + QStringLiteral("/file/bmp/main.jpg");
    if (QFile::exists(picture)) {
        QPixmap pm(picture);
        if (!pm.isNull()) imgTitle->setPixmap(pm);
    }
    placeTitle();
    tbSave->setEnabled(false);
    tbCancel->setEnabled(false);
    setLookupsEnabled(false);
    setServerDates(true);
    tbRefreshClick();
    attachRowChange();
    setMoneyFormats({DBGridEh1, DBGridEh2});
    applyRights();
}

void Tfrm_ysd_jb::setServerDates(bool withRange) {
    const QDate today = ServerNow().date();
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4}) d->setDate(today);
    if (withRange) {
        sdate->setDate(today);
        edate->setDate(today);
    }
}

void Tfrm_ysd_jb::placeTitle() {
    lblTitle->adjustSize();
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
    imgCheckEx->move(imgTitle->width() - 100, (imgTitle->height() - imgCheckEx->height()) / 2);
}

void Tfrm_ysd_jb::resizeEvent(QResizeEvent* e) {
    TLedgerVoucherForm::resizeEvent(e);
    placeTitle();
}

void Tfrm_ysd_jb::paintEvent(QPaintEvent* e) {
    TLedgerVoucherForm::paintEvent(e);
    placeTitle();
}

// ---- list and row change -----------------------------------------------------------------------

bool Tfrm_ysd_jb::isBrowsing() const { return tbNew->isEnabled(); }

void Tfrm_ysd_jb::openList(const QString& condition) {
    OpenSQL(*cds_fkd, ListQuery() + sqlQuote(sysInfo().CorpKey) + condition +
                          QStringLiteral(" order by a.recpdate,a.recpcode"));
    updateContextMenu();
}

void Tfrm_ysd_jb::tbRefreshClick() {
    {
        RowChangeDetached detached(this);
        openList(dateCondition() + auditCondition());
    }
    rowChange();  // the first row of the opened list
}

void Tfrm_ysd_jb::rowChange() {
    if (!isBrowsing()) return;
    ShowCurrent();
    setRowButtons();
    updateContextMenu();
}

void Tfrm_ysd_jb::updateContextMenu() {
    const bool rows = cds_fkd->isActive() && !cds_fkd->isEmpty();
    for (QAction* a : {N4, N7, N6}) a->setEnabled(rows);
    const bool vxb = isVxb();
    N8->setVisible(!vxb);
    N6->setVisible(!vxb);
}

void Tfrm_ysd_jb::DBGridEh1CellClick() {
    if (isBrowsing()) ShowCurrent();
}

void Tfrm_ysd_jb::clearHeader() {
    clearCommonHeader();
}

void Tfrm_ysd_jb::ShowCurrent() {
    if (!isBrowsing() || !cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    clearHeader();
    const ClientDataSet& ds = *cds_fkd;
    auto date = [&](const char* field) { return QDate::fromString(ds.asString(field).left(10), QStringLiteral("yyyy-MM-dd")); };
    auto setDate = [](QDateEdit* d, const QDate& v) { if (v.isValid()) d->setDate(v); };
    setDate(DateTimePicker1, date("RECPDATE"));
    setDate(DateTimePicker2, date("OPERATORDATE"));
    setDate(DateTimePicker4, date("MATUREDATE"));
    if (!ds.isNull("AUDITORDATE")) setDate(DateTimePicker3, date("AUDITORDATE"));
    Edit1->setText(ds.asString("RECPCODE"));
    Edit2->setText(ds.asString("VCNAME"));
    Edit9->setText(ds.asString("AUDITOR"));
    Edit10->setText(ds.asString("REMARKS"));
    Edit3->setText(ds.asString("DEPTNAME"));
    Edit4->setText(ds.asString("NAME"));
    Edit6->setText(ds.asString("FACTRECPCODE"));
    Edit7->setText(moneyOf(ds, "MNY").toString(loginContext().MoneyDecimals));
    Edit8->setText(ds.asString("OPERATOR"));
    // The keys after the texts: a box set empty clears its key through its change handler.
    m_partnerKey = ds.asString("PK_VC");
    m_deptKey = ds.asString("PK_DEPT");
    m_employeeKey = ds.asString("PK_EMPLOYEE");
    OpenSQL(*ClientDataSet2, SettlementQuery(ds.asString("PK_AR_AR")));
}

void Tfrm_ysd_jb::locateKey(const QString& key) {
    if (cds_fkd->isActive()) cds_fkd->locate(QStringLiteral("PK_AR_AR"), key);
}

// ---- states ------------------------------------------------------------------------------------

void Tfrm_ysd_jb::setLookupsEnabled(bool on) {
    for (QToolButton* b : {SpeedButton5, SpeedButton1, SpeedButton2}) b->setEnabled(on);
}

void Tfrm_ysd_jb::enterEditing() {
    setEditingButtons(true);
    setLookupsEnabled(true);
}

void Tfrm_ysd_jb::leaveEditing() {
    setEditingButtons(false);
    setLookupsEnabled(false);
}

// ---- new, edit, save, cancel, delete -----------------------------------------------------------

void Tfrm_ysd_jb::tbNewClick() {
    clearHeader();
    imgCheckEx->setVisible(false);
    m_mode = QStringLiteral("add");
    m_currentKey = server().GetPK(loginContext().LastServerError);
    QString number;
    NextBillNo(QStringLiteral("R3"), QStringLiteral("Y"), QString(), QString(), QString(), QString(), number);
    Edit1->setText(number);
    Edit8->setText(sysInfo().UserCode);
    cds_fkd->close();
    ClientDataSet2->close();
    enterEditing();
    updateContextMenu();
    setServerDates(false);
}

void Tfrm_ysd_jb::tbEditClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    m_mode = QStringLiteral("mod");
    m_currentKey = cds_fkd->asString("PK_AR_AR");
    enterEditing();
}

void Tfrm_ysd_jb::tbSaveClick() {
    DBGridEh2->setFocus();
    if (Edit1->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("单据号不能为空！"), kTip);
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("业务伙伴不能为空！"), kTip);
        Edit2->setFocus();
        return;
    }
    const SystemInfomation& si = sysInfo();
    QString statement;
    if (m_mode == QLatin1String("mod")) {
        QString amount;
        if (!amountLiteral(Edit7->text(), amount)) {
            ShowInfo(QStringLiteral("应收金额必须是数字！"), kTip);
            Edit7->setFocus();
            return;
        }
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
        statement = QStringLiteral("update pr_ar_ar set pk_vc=") + sqlQuote(m_partnerKey) +
                    QStringLiteral(",recpcode=") + sqlQuote(Edit1->text()) + QStringLiteral(",pk_dept=") +
                    sqlQuote(m_deptKey) + QStringLiteral(",pk_employee=") + sqlQuote(m_employeeKey) +
                    QStringLiteral(",mny=") + amount + QStringLiteral(",FACTRECPCODE=") + sqlQuote(Edit6->text()) +
                    QStringLiteral(",remarks=") + sqlQuote(Edit10->text()) + QStringLiteral(" where pk_ar_ar=") +
                    sqlQuote(m_currentKey);
        const QString failure = inTransaction([&] {
            requireNotAudited(m_currentKey);
            ExecSQL(statement);
        });
        if (!failure.isEmpty()) {
            ShowInfo(QStringLiteral("保存数据失败！"), kTip);
            return;
        }
    } else {
        if (OpenSQLHasRows(*DMMain()->CDS_Public, QStringLiteral("Select 1 from pr_ar_ar where pk_corp=") +
                                                      sqlQuote(si.CorpKey) + QStringLiteral(" and recpcode=") +
                                                      sqlQuote(Edit1->text()))) {
            ShowInfo(QStringLiteral("该单据号已经存在，请重新输入！"), kTip);
            Edit1->setFocus();
            return;
        }
        if (Edit7->text().trimmed().isEmpty()) Edit7->setText(Money().toString(loginContext().MoneyDecimals));
        QString amount;
        if (!amountLiteral(Edit7->text(), amount)) {
            ShowInfo(QStringLiteral("应收金额必须是数字！"), kTip);
            Edit7->setFocus();
            return;
        }
        if (Money::parse(amount).isZero()) {
            ShowInfo(QStringLiteral("应收金额不能为零！"), kTip);
            return;
        }
        if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
        const QStringList before = {m_currentKey,
                               si.CorpKey,
                               Edit1->text(),
                               QStringLiteral("R3"),
                               m_partnerKey,
                               m_deptKey,
                               m_employeeKey,
                               dateText(DateTimePicker1->date())};
        const QStringList after = {dateText(DateTimePicker4->date()), Edit6->text(), si.UserCode,
                               dateText(DateTimePicker2->date()), QStringLiteral("0"), Edit10->text()};
        statement = QStringLiteral(
            "insert into pr_ar_ar (bizcode,pk_ar_ar,pk_corp,recpcode,recptypecode,pk_vc,pk_dept,pk_employee,recpdate,mny,"
            "maturedate,factrecpcode,operator,operatordate,status,remarks) values(''");
        for (const QString& s : before) statement += QLatin1Char(',') + sqlQuote(s);
        statement += QLatin1Char(',') + amount;
        for (const QString& s : after) statement += QLatin1Char(',') + sqlQuote(s);
        statement += QLatin1Char(')');
        detachRowChange();
        const QString failure = inTransaction([&] { ExecSQL(statement); });
        attachRowChange();  // inactive until the window browses again
        if (!failure.isEmpty()) {
            ShowInfo(QStringLiteral("保存数据失败！"), kTip);
            return;
        }
    }
    ShowInfo(QStringLiteral("保存数据成功！"), kTip);
    leaveEditing();
    const QString key = m_currentKey;
    m_mode.clear();
    tbRefreshClick();
    locateKey(key);
}

void Tfrm_ysd_jb::tbCancelClick() {
    if (!AskYesNo(QStringLiteral("数据未保存，是否取消？"), kAsk)) return;
    leaveEditing();
    m_mode.clear();
    tbRefreshClick();
}

void Tfrm_ysd_jb::tbDeleteClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (!AskYesNo(QStringLiteral("确认删除该应收单吗？"), kAsk)) return;
    const QString key = cds_fkd->asString("PK_AR_AR");
    const QString number = Edit1->text();
    RowChangeDetached detached(this);
    const QString failure = inTransaction([&] {
        requireNotAudited(key);
        ExecSQL(QStringLiteral("delete pr_ar_ar where pk_ar_ar=") + sqlQuote(key));
    });
    if (!failure.isEmpty()) {
        ShowInfo(QStringLiteral("删除数据失败！"), kTip);
        return;
    }
    ShowInfo(QStringLiteral("删除数据成功！"), kTip);
    WriteOperateLog(QStringLiteral("删除"), QStringLiteral("删除单据") + number, windowTitle());
    tbRefreshClick();
}

// ---- audit, un-audit, batch audit --------------------------------------------------------------

void Tfrm_ysd_jb::runAudit(const QString& key) {
    runAuditStatement(AuditStatement(key, sysInfo().UserName, ServerNow()));
}

void Tfrm_ysd_jb::tbCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    const QString number = Edit1->text();
    if (!AskYesNo(QStringLiteral("确认审核单据") + number + QStringLiteral("吗？"), kAsk)) return;
    const QString key = cds_fkd->asString("PK_AR_AR");
    QString failure;
    {
        RowChangeDetached detached(this);
        failure = inTransaction([&] { runAudit(key); });
        if (failure.isEmpty()) tbRefreshClick();
    }
    if (!failure.isEmpty()) RaiseMsgError(failure);
    locateKey(key);
    WriteOperateLog(QStringLiteral("审核"), QStringLiteral("审核单据") + number, windowTitle());
}

void Tfrm_ysd_jb::tbUnCheckClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (ClientDataSet2->isActive() && ClientDataSet2->recordCount() >= 1) {
        ShowInfo(kSettledMessage, kTip);
        return;
    }
    if (!AskYesNo(QStringLiteral("你确认弃审吗？"), kAsk)) return;
    const QString key = cds_fkd->asString("PK_AR_AR");
    const QString number = Edit1->text();
    QString failure;
    bool settled = false;
    {
        RowChangeDetached detached(this);
        failure = inTransaction([&] {
            // A receipt saved by another user since the settlements were shown stops it too.
            if (OpenSQLHasRows(*DMMain()->CDS_Public,
                               QStringLiteral("select 1 from pr_gather_ar where pk_ar_ar=") + sqlQuote(key))) {
                settled = true;
                throw AppError(kSettledMessage);
            }
            ExecSQL(QStringLiteral("update pr_ar_ar set Status=0,Auditor=null,auditorDate=null,balamny=0,gatheringmny=0,"
                                   "gatheringmnyone=0,balamnyone=0 where pk_ar_ar=") +
                    sqlQuote(key));
            ExecSQL(QStringLiteral("delete from pr_ar_ardetail where pk_recp=") + sqlQuote(key));
        });
        if (failure.isEmpty()) tbRefreshClick();
    }
    if (settled) {
        ShowInfo(kSettledMessage, kTip);
        return;
    }
    if (!failure.isEmpty()) {
        ShowInfo(QStringLiteral("弃审单据失败！"), kTip);
        return;
    }
    locateKey(key);
    WriteOperateLog(QStringLiteral("弃审"), QStringLiteral("弃核单据") + number, windowTitle());
}

// ---- discount, receive, consumption detail -----------------------------------------------------

Money Tfrm_ysd_jb::restOfCurrent() const {
    return settlementRest();
}

void Tfrm_ysd_jb::N7Click() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (restOfCurrent().isZero()) {
        ShowInfo(QStringLiteral("该单据已收款完毕，不能再进行折扣操作！"), kTip);
        return;
    }
    const QString key = cds_fkd->asString("PK_AR_AR");
    const QString number = cds_fkd->asString("RECPCODE");
    const Money balamny = moneyOf(*cds_fkd, "balamny");
    Tfrm_zk dlg(this);
    dlg.edtzk->setText(balamny.isZero() ? QStringLiteral("0") : (moneyOf(*cds_fkd, "MNY") - balamny).toSqlLiteral());
    if (ui().execDialog(&dlg) != QDialog::Accepted) return;
    QString amount;
    if (!amountLiteral(dlg.edtzk->text(), amount)) {
        ShowInfo(QStringLiteral("折扣金额必须是数字！"), kTip);
        return;
    }
    if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
    const QString failure = inTransaction([&] {
        ExecSQL(QStringLiteral("update pr_ar_ar set discount=") + amount + QStringLiteral(" where pk_ar_ar=") +
                sqlQuote(key));
        ExecSQL(QStringLiteral("update pr_ar_ardetail set discount=") + amount + QStringLiteral(" where pk_recp=") +
                sqlQuote(key));
    });
    if (!failure.isEmpty()) {
        ShowInfo(QStringLiteral("扣设置失败！"), kTip);
        return;
    }
    tbRefreshClick();
    locateKey(key);
    WriteOperateLog(QStringLiteral("修改"), QStringLiteral("设置单据") + number + QStringLiteral("的折扣金额为") + amount,
                    windowTitle());
}

void Tfrm_ysd_jb::DBGridEh1DblClick() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (cds_fkd->asInteger("STATUS") != 2) {
        ShowInfo(QStringLiteral("单据尚未审核！"), kTip);
        return;
    }
    if (restOfCurrent().isZero()) {
        ShowInfo(QStringLiteral("该单据已无余额！"), kTip);
        return;
    }
    const ClientDataSet& ds = *cds_fkd;
    auto receipt = std::make_unique<Tfrm_skd_jb>(this);
    receipt->HelpFile = HelpFile;
    ReceiptFromReceivable() = true;
    receipt->ReceiveFromReceivable(ds.asString("VCNAME"), ds.asString("DEPTNAME"), ds.asString("NAME"),
                                   ds.asString("PK_VC"), ds.asString("PK_DEPT"), ds.asString("PK_EMPLOYEE"),
                                   ds.asString("PK_AR_AR"));
    ui().execDialog(receipt.get());
}

void Tfrm_ysd_jb::N6Click() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    OpenConsumptionDetail(this, cds_fkd->asString("RECPCODE"));
}

// ---- advanced query, print, export, help, exit -------------------------------------------------

void Tfrm_ysd_jb::N1Click() {
    Tw_pubtj dlg(this);
    dlg.ComboBox1->addItems(AdvancedQueryCaptions());
    if (ui().execDialog(&dlg) != QDialog::Accepted) return;
    try {
        const QString condition = AdvancedQueryCondition(dlg.Rows());
        {
            RowChangeDetached detached(this);
            openList(condition + dateCondition() + auditCondition());
        }
        rowChange();
    } catch (const std::exception&) {
        ShowInfo(QStringLiteral("条件设置有误，请重新设置条件！"), kTip);
    }
}

void Tfrm_ysd_jb::printVoucher(int mode) {
    const QString path = hostProgramFolder() +
                         (isVxb() ? QStringLiteral("/RTM/RTM_R3.rtm") : QStringLiteral("/report/RTM/RTM_R3.rtm"));
    if (!QFile::exists(path)) return;
    printList(mode, QStringLiteral("RTM_r3"));
}

void Tfrm_ysd_jb::N3Click() { printVoucher(0); }
void Tfrm_ysd_jb::N2Click() { printVoucher(1); }
void Tfrm_ysd_jb::N9Click() { printVoucher(2); }

void Tfrm_ysd_jb::EXCEL1Click() {
    if (!cds_fkd->isActive()) return;
    if (cds_fkd->isEmpty()) {
        ShowNotice(QStringLiteral("没有可以操作的数据记录！"));
        return;
    }
    ExportGrid(DBGridEh1);
}

void Tfrm_ysd_jb::tbExitClick() { close(); }

void Tfrm_ysd_jb::reject() {
    if (!isBrowsing() && !AskYesNo(QStringLiteral("数据未保存，是否退出？"), kAsk)) return;
    TLedgerVoucherForm::reject();
}

// ---- lookups -----------------------------------------------------------------------------------

void Tfrm_ysd_jb::SpeedButton5Click() { lookupPartner(); }

void Tfrm_ysd_jb::SpeedButton1Click() { lookupDepartment(); }

void Tfrm_ysd_jb::SpeedButton2Click() { lookupEmployee(); }

// ---- keyboard ----------------------------------------------------------------------------------

void Tfrm_ysd_jb::keyPressEvent(QKeyEvent* e) {
    if (runWindowKey(e)) return;
    TLedgerVoucherForm::keyPressEvent(e);
}

bool Tfrm_ysd_jb::headerKey(QLineEdit* edit, QKeyEvent* e) {
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    // A key that types a character (control characters of Ctrl+V and the like included).
    const bool typed = !e->text().isEmpty() && !enter && !moves;
    const bool editing = !isBrowsing();
    if (edit == Edit2 || edit == Edit3 || edit == Edit4) {
        if (key == Qt::Key_Delete) {
            if (editing) edit->clear();  // the key goes with the text
            return true;
        }
        return typed || key == Qt::Key_Backspace;
    }
    if (edit == Edit6) {
        if (!editing) return typed || key == Qt::Key_Delete || key == Qt::Key_Backspace;
        if (enter) {
            Edit7->setFocus();
            return true;
        }
        return false;
    }
    if (edit == Edit7) {
        if (!editing) {
            if (typed || enter || key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                ui().beep();
                return true;
            }
            return false;
        }
        if (enter) {
            if (tbSave->isEnabled()) guarded([this] { tbSaveClick(); });
            return true;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) return false;
        if (!typed) return false;
        const QString t = e->text();
        const QChar c = t.at(0);
        if (t.size() == 1 && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                              c == QLatin1Char('-')))
            return false;
        ui().beep();
        return true;
    }
    return false;
}

bool Tfrm_ysd_jb::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgTitle && event->type() == QEvent::Resize) placeTitle();
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (isWindowKey(e)) {
            keyPressEvent(e);
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (edit == Edit2 || edit == Edit3 || edit == Edit4 || edit == Edit6 || edit == Edit7)
                return headerKey(edit, e);
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The window's keys must reach it before a box's own shortcuts (Ctrl+E, Ctrl+U ...).
        auto* e = static_cast<QKeyEvent*>(event);
        if (isWindowKey(e)) {
            e->accept();
            return true;
        }
    }
    return TLedgerVoucherForm::eventFilter(watched, event);
}

}  // namespace arap::client
