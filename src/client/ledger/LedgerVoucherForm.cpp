#include "client/ledger/LedgerVoucherForm.h"

#include "client/common/DataGrid.h"
#include "client/common/Help.h"
#include "client/common/Progress.h"
#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_print.h"
#include "client/dialogs/u_pubtj.h"
#include "core/ClientDataSet.h"
#include "core/Money.h"
#include "core/SqlText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::client {

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, bool takesFocus) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (!takesFocus) b->setFocusPolicy(Qt::NoFocus);
    return b;
}


}  // namespace

TLedgerVoucherForm::TLedgerVoucherForm(QWidget* parent) : TVoucherForm(parent) {
    cds_fkd = new ClientDataSet(this);
    cds_fkd->setObjectName(QStringLiteral("cds_fkd"));
    ClientDataSet2 = new ClientDataSet(this);
    ClientDataSet2->setObjectName(QStringLiteral("ClientDataSet2"));
}

TLedgerVoucherForm::~TLedgerVoucherForm() { detachRowChange(); }

// ---- building ----------------------------------------------------------------------------------

QDateEdit* TLedgerVoucherForm::datePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The calendar names its months and days in the users' language.
    d->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    d->setCalendarPopup(true);
    return d;
}

void TLedgerVoucherForm::buildToolBar(QVBoxLayout* root) {
    const bool focus = m_config.toolButtonsTakeFocus;
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    if (m_config.filledBars) ToolBar1->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(4, 2, 4, 2);
    tbNew = toolButton(ToolBar1, "tbNew", QStringLiteral("新增"), focus);
    tbEdit = toolButton(ToolBar1, "tbEdit", QStringLiteral("修改"), focus);
    tbDelete = toolButton(ToolBar1, "tbDelete", QStringLiteral("删除"), focus);
    tbSave = toolButton(ToolBar1, "tbSave", QStringLiteral("保存"), focus);
    tbCancel = toolButton(ToolBar1, "tbCancel", QStringLiteral("取消"), focus);
    tbCheck = toolButton(ToolBar1, "tbCheck", QStringLiteral("审核"), focus);
    tbUnCheck = toolButton(ToolBar1, "tbUnCheck", QStringLiteral("弃审"), focus);
    tbRefresh = toolButton(ToolBar1, "tbRefresh", QStringLiteral("刷新"), focus);
    tbRefresh->setVisible(false);
    tbFind = toolButton(ToolBar1, "tbFind", QStringLiteral("查询"), focus);
    m_findMenu = new QMenu(this);
    m_findMenu->setObjectName(m_config.findMenuName);
    N1 = m_findMenu->addAction(QStringLiteral("高级查询"));
    N1->setObjectName(QStringLiteral("N1"));
    tbFind->setMenu(m_findMenu);
    tbFind->setPopupMode(QToolButton::MenuButtonPopup);
    m_outputButton = toolButton(ToolBar1, "", QStringLiteral("输出"), focus);
    m_outputButton->setObjectName(m_config.outputButtonName);
    m_outputMenu = new QMenu(this);
    m_outputMenu->setObjectName(m_config.outputMenuName);
    N3 = m_outputMenu->addAction(QStringLiteral("打印"));
    N3->setObjectName(QStringLiteral("N3"));
    N2 = m_outputMenu->addAction(QStringLiteral("预览"));
    N2->setObjectName(QStringLiteral("N2"));
    m_designAction = m_outputMenu->addAction(QStringLiteral("设计"));
    m_designAction->setObjectName(m_config.designActionName);
    EXCEL1 = m_outputMenu->addAction(QStringLiteral("输出至EXCEL"));
    EXCEL1->setObjectName(QStringLiteral("EXCEL1"));
    m_outputButton->setMenu(m_outputMenu);
    m_outputButton->setPopupMode(QToolButton::InstantPopup);
    tbhelp = toolButton(ToolBar1, "tbhelp", QStringLiteral("帮助"), focus);
    tbExit = toolButton(ToolBar1, "tbExit", QStringLiteral("退出"), focus);
    isCompany = new QCheckBox(QStringLiteral("是否连锁公司"), ToolBar1);
    isCompany->setObjectName(QStringLiteral("isCompany"));
    isCompany->setVisible(false);
    for (QToolButton* b : {tbNew, tbEdit, tbDelete, tbSave, tbCancel, tbCheck, tbUnCheck, tbRefresh, tbFind,
                           m_outputButton, tbhelp, tbExit})
        bar->addWidget(b);
    bar->addWidget(isCompany);
    bar->addStretch();
    root->addWidget(ToolBar1);

    auto on = [this](QToolButton* b, void (TLedgerVoucherForm::*h)()) {
        connect(b, &QToolButton::clicked, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    auto onAction = [this](QAction* a, void (TLedgerVoucherForm::*h)()) {
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    on(tbNew, &TLedgerVoucherForm::tbNewClick);
    on(tbEdit, &TLedgerVoucherForm::tbEditClick);
    on(tbDelete, &TLedgerVoucherForm::tbDeleteClick);
    on(tbSave, &TLedgerVoucherForm::tbSaveClick);
    on(tbCancel, &TLedgerVoucherForm::tbCancelClick);
    on(tbCheck, &TLedgerVoucherForm::tbCheckClick);
    on(tbUnCheck, &TLedgerVoucherForm::tbUnCheckClick);
    on(tbRefresh, &TLedgerVoucherForm::tbRefreshClick);
    on(tbFind, &TLedgerVoucherForm::tbFindClick);
    on(tbhelp, &TLedgerVoucherForm::tbhelpClick);
    on(tbExit, &TLedgerVoucherForm::tbExitClick);
    onAction(N1, &TLedgerVoucherForm::N1Click);
    onAction(N3, &TLedgerVoucherForm::N3Click);
    onAction(N2, &TLedgerVoucherForm::N2Click);
    onAction(EXCEL1, &TLedgerVoucherForm::EXCEL1Click);
}

QFrame* TLedgerVoucherForm::buildQueryBar(QVBoxLayout* root) {
    auto* panel = new QFrame(this);
    panel->setObjectName(m_config.queryBarName);
    if (m_config.filledBars) panel->setAutoFillBackground(true);
    auto* q = new QHBoxLayout(panel);
    q->setContentsMargins(m_config.queryBarMargin, 2, m_config.queryBarMargin, 2);
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(m_config.dateKinds);
    ComboBox1->setCurrentIndex(m_config.defaultDateKind);
    sdate = datePicker(panel, "sdate");
    edate = datePicker(panel, "edate");
    cb_isaudit = new QComboBox(panel);
    cb_isaudit->setObjectName(QStringLiteral("cb_isaudit"));
    cb_isaudit->addItems({QStringLiteral("全部单据"), QStringLiteral("已审核单据"), QStringLiteral("未审核单据")});
    cb_isaudit->setCurrentIndex(0);
    q->addWidget(ComboBox1);
    q->addWidget(new QLabel(QStringLiteral("从"), panel));
    q->addWidget(sdate);
    q->addWidget(new QLabel(QStringLiteral("到"), panel));
    q->addWidget(edate);
    q->addWidget(cb_isaudit);
    q->addStretch();
    root->addWidget(panel);
    return panel;
}

void TLedgerVoucherForm::connectKeyClearing() {
    // A key goes with its text: an emptied box has no key.
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_partnerKey.clear(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_deptKey.clear(); });
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_employeeKey.clear(); });
}

// ---- list and current row ----------------------------------------------------------------------

void TLedgerVoucherForm::attachRowChange() {
    if (m_rowChange) return;
    if (m_config.guardedRowChange)
        m_rowChange = connect(cds_fkd, &ClientDataSet::afterScroll, this, [this] { guarded([this] { ledgerRowChange(); }); });
    else
        m_rowChange = connect(cds_fkd, &ClientDataSet::afterScroll, this, [this] { ledgerRowChange(); });
}

void TLedgerVoucherForm::detachRowChange() {
    if (!m_rowChange) return;
    disconnect(m_rowChange);
    m_rowChange = {};
}

QString TLedgerVoucherForm::dateCondition() const {
    const int kind = ComboBox1->currentIndex();
    const QString column = kind >= 0 && kind < m_config.dateColumns.size() ? m_config.dateColumns.at(kind)
                                                                            : m_config.dateColumns.value(0);
    return QStringLiteral(" and ") + column + QStringLiteral(" between ") +
           sqlQuote(sdate->date().toString(QStringLiteral("yyyy-MM-dd"))) + QStringLiteral(" and ") +
           sqlQuote(edate->date().toString(QStringLiteral("yyyy-MM-dd")));
}

QString TLedgerVoucherForm::auditCondition() const {
    switch (cb_isaudit->currentIndex()) {
    case 1: return QStringLiteral(" and a.status=2");
    case 2: return QStringLiteral(" and isnull(a.status,0)<>2");
    default: return QString();
    }
}

void TLedgerVoucherForm::placeAuditStamp(const QWidget* titlePicture) {
    if (!imgCheckEx || !titlePicture) return;
    const QPoint at(titlePicture->width() - 100, (titlePicture->height() - imgCheckEx->height()) / 2);
    if (imgCheckEx->pos() != at) imgCheckEx->move(at);
}

void TLedgerVoucherForm::setRowButtons() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) {
        imgCheckEx->setVisible(false);
        for (QToolButton* b : {tbEdit, tbDelete, tbCheck, tbUnCheck}) b->setEnabled(false);
        return;
    }
    const bool audited = cds_fkd->asInteger("STATUS") == 2;
    imgCheckEx->setVisible(audited);
    tbCheck->setEnabled(!audited);
    tbEdit->setEnabled(!audited);
    tbDelete->setEnabled(!audited);
    tbUnCheck->setEnabled(audited);
}

void TLedgerVoucherForm::tbFindClick() { tbRefreshClick(); }

// ---- states, rights ----------------------------------------------------------------------------

void TLedgerVoucherForm::setEditingButtons(bool editing) {
    if (editing) {
        for (QToolButton* b : {tbNew, tbRefresh, tbFind, m_outputButton, tbEdit, tbDelete, tbCheck, tbUnCheck})
            b->setEnabled(false);
        tbSave->setEnabled(true);
        tbCancel->setEnabled(true);
    } else {
        tbSave->setEnabled(false);
        tbCancel->setEnabled(false);
        for (QToolButton* b : {tbNew, tbRefresh, tbFind, m_outputButton}) b->setEnabled(true);
    }
}

void TLedgerVoucherForm::applyRights() {
    const bool second = sysInfo().ProductCode.toUpper() == QLatin1String("QRDL_MKVPRS");
    const QString prefix = second ? m_config.rightsSecond : m_config.rightsFirst;
    tbNew->setVisible(HasRight(prefix + QLatin1Char('A')));
    tbEdit->setVisible(HasRight(prefix + QLatin1Char('B')));
    tbDelete->setVisible(HasRight(prefix + QLatin1Char('C')));
    tbCheck->setVisible(HasRight(prefix + QLatin1Char('F')));
    tbUnCheck->setVisible(HasRight(prefix + QLatin1Char('G')));
}

// ---- keyboard ----------------------------------------------------------------------------------

bool TLedgerVoucherForm::refusesInput(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::InputMethod && t != QEvent::Drop && t != QEvent::DragEnter && t != QEvent::DragMove) return false;
    const auto* box = qobject_cast<const QLineEdit*>(watched);
    if (!box || !box->isReadOnly()) return false;
    event->ignore();
    return true;
}

bool TLedgerVoucherForm::isWindowKey(QKeyEvent* e) {
    // While a drop-down or context menu is open its keys are its own (Esc closes the menu only).
    if (QApplication::activePopupWidget()) return false;
    if (e->key() == Qt::Key_F1 || e->key() == Qt::Key_Escape) return true;
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods != Qt::ControlModifier) return false;
    switch (e->key()) {
    case Qt::Key_D: case Qt::Key_E: case Qt::Key_N: case Qt::Key_S: case Qt::Key_U: return true;
    default: return false;
    }
}

bool TLedgerVoucherForm::runWindowKey(QKeyEvent* e) {
    if (!isWindowKey(e)) return false;
    QToolButton* button = nullptr;
    void (TLedgerVoucherForm::*handler)() = nullptr;
    bool always = false;
    switch (e->key()) {
    case Qt::Key_F1: button = tbhelp; handler = &TLedgerVoucherForm::tbhelpClick; always = m_config.helpAndExitAlways; break;
    case Qt::Key_Escape: button = tbExit; handler = &TLedgerVoucherForm::tbExitClick; always = m_config.helpAndExitAlways; break;
    case Qt::Key_D: button = tbDelete; handler = &TLedgerVoucherForm::tbDeleteClick; break;
    case Qt::Key_E: button = tbEdit; handler = &TLedgerVoucherForm::tbEditClick; break;
    case Qt::Key_N: button = tbNew; handler = &TLedgerVoucherForm::tbNewClick; break;
    case Qt::Key_S: button = tbSave; handler = &TLedgerVoucherForm::tbSaveClick; break;
    case Qt::Key_U: button = tbCancel; handler = &TLedgerVoucherForm::tbCancelClick; break;
    default: break;
    }
    if (handler && (always || (!button->isHidden() && button->isEnabled())))
        guarded([this, handler] { (this->*handler)(); });
    e->accept();
    return true;
}

// ---- lookups -----------------------------------------------------------------------------------

bool TLedgerVoucherForm::prepareLookup(Tfrm_GGCZ& dlg, const QString& refName, ClientDataSet* rows,
                                       const QStringList* filters) {
    loginContext().LastServerError.clear();
    if (dlg.PrepareReference(refName, rows, filters)) return true;
    // A lookup button never does nothing: the user is told why no choice can be offered.
    QString text = QStringLiteral("无法读取“%1”的参照数据，请检查参照设置！").arg(refName);
    const QString reason = loginContext().LastServerError.trimmed();
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    ShowInfo(text, QStringLiteral("提示"));
    return false;
}

bool TLedgerVoucherForm::lookupPartner() {
    ClientDataSet* rows = DMMain()->CDS_Temp;
    Tfrm_GGCZ dlg(this);
    if (!prepareLookup(dlg, QStringLiteral("业务伙伴"), rows)) return false;
    dlg.SetupWithTree(rows, false, QStringLiteral("vctypecode"), 11001, QStringLiteral("业务伙伴参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return false;
    Edit2->setText(dlg.SelectedValue(QStringLiteral("vcname")));
    m_partnerKey = dlg.SelectedValue(QStringLiteral("pk_vc"));
    return true;
}

bool TLedgerVoucherForm::lookupDepartment() {
    ClientDataSet* rows = DMMain()->CDS_Temp;
    Tfrm_GGCZ dlg(this);
    if (!prepareLookup(dlg, QStringLiteral("部门档案"), rows)) return false;
    dlg.SetupWithTree(rows, false, QStringLiteral("depttypecode"), 4, QStringLiteral("部门档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return false;
    Edit3->setText(dlg.SelectedValue(QStringLiteral("deptname")));
    m_deptKey = dlg.SelectedValue(QStringLiteral("pk_dept"));
    return true;
}

bool TLedgerVoucherForm::lookupEmployee() {
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!prepareLookup(dlg, QStringLiteral("员工档案"), rows)) return false;
    dlg.SetupList(rows, false, QStringLiteral("员工档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return false;
    Edit4->setText(dlg.SelectedValue(QStringLiteral("name")));
    m_employeeKey = dlg.SelectedValue(QStringLiteral("pk_record"));
    return true;
}

void TLedgerVoucherForm::clearCommonHeader() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit6, Edit7, Edit8, Edit9, Edit10}) e->clear();
    m_partnerKey.clear();
    m_deptKey.clear();
    m_employeeKey.clear();
}

// ---- transactions, audit -----------------------------------------------------------------------

QString TLedgerVoucherForm::failureText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* conv = dynamic_cast<const ConversionError*>(&e)) return conv->message();
    return QString::fromUtf8(e.what());
}

bool TLedgerVoucherForm::inTransaction(const std::function<void()>& work, QString* failure) {
    try {
        ServerTransaction t;
        work();
        t.commit();
        return true;
    } catch (const std::exception& e) {
        if (failure) *failure = failureText(e);
        return false;
    }
}

QString TLedgerVoucherForm::auditFailureText(const QString& failure) {
    return failure.trimmed().isEmpty() ? QStringLiteral("审核单据失败！") : failure;
}

void TLedgerVoucherForm::N4Click() {
    if (!cds_fkd->isActive() || cds_fkd->isEmpty()) return;
    if (!AskYesNo(QStringLiteral("将对当前所查询出来的未审核的记录进行批量审核，继续吗？"), QStringLiteral("询问")))
        return;
    // The rows to audit, read from the list without moving through it: a row already audited
    // costs nothing, and the header is not refilled for every row on the way.
    struct Pending {
        int row;
        QString key;
    };
    QVector<Pending> pending;
    for (int r = 0; r < cds_fkd->recordCount(); ++r) {
        const int rec = cds_fkd->recordAt(r);
        bool ok = true;
        if (cds_fkd->recordCurrencyRaw(rec, QStringLiteral("STATUS"), &ok) != 2 * Money::Scale)
            pending.append({r, cds_fkd->recordString(rec, m_config.keyField)});
    }
    // One transaction per voucher: a stop (refusal or cancel) keeps every voucher audited before it.
    int audited = 0;
    bool cancelled = false;
    {
        ProgressTask progress(this, QStringLiteral("正在批量审核单据……"), int(pending.size()));
        for (const Pending& p : pending) {
            if (!progress.step(audited)) {
                cancelled = true;
                break;
            }
            QString failure;
            if (!inTransaction([&] { auditOne(p.key); }, &failure)) {
                progress.finish();
                // The refused row becomes the current one (its header shown); the list is not read again.
                if (m_config.batchFollowsCursor) cds_fkd->setRow(p.row);
                RaiseMsgError(auditFailureText(failure));
            }
            ++audited;
        }
    }
    if (cancelled)
        ShowInfo(QStringLiteral("批量审核已取消，已审核%1张单据。").arg(audited), QStringLiteral("提示"));
    tbFindClick();
}

// ---- advanced query, print, help ---------------------------------------------------------------

QString TLedgerVoucherForm::bracketMixed(const QString& where) {
    const QString lower = where.toLower();
    if (lower.contains(QLatin1String("and")) && lower.contains(QLatin1String("or")))
        return QStringLiteral(" and (") + where.mid(5) + QLatin1Char(')');
    return where;
}

ConditionFields TLedgerVoucherForm::commonConditionFields(const DataGrid* grid) {
    ConditionFields f;
    for (const GridColumn& c : grid->columns()) f.columns.append({c.title, c.fieldName});
    f.expressions.insert(QStringLiteral("VCNAME"), QStringLiteral("[业务伙伴].VCNAME"));
    f.expressions.insert(QStringLiteral("DEPTNAME"), QStringLiteral("[部门档案].DEPTNAME"));
    f.expressions.insert(QStringLiteral("NAME"), QStringLiteral("[员工档案].NAME"));
    f.defaultPrefix = QStringLiteral("a.");
    f.numericExpressions = {QStringLiteral("a.MNY")};
    return f;
}

void TLedgerVoucherForm::printList(int mode, const QString& templateName) {
    if (mode != 2 && (!cds_fkd->isActive() || cds_fkd->isEmpty())) {
        // Nothing to print: an empty voucher form would look like a real one.
        ShowInfo(QStringLiteral("没有可以打印的单据！"), QStringLiteral("提示"));
        return;
    }
    try {
        ClientDataSet master;  // the window's rows stay where they are
        master.copyFrom(*cds_fkd);
        if (cds_fkd->row() >= 0) master.setRow(cds_fkd->row());
        Tfrm_PPrint print(this);
        print.PrintVoucher(&master, nullptr, mode, templateName);
    } catch (const std::exception&) {
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
}

void TLedgerVoucherForm::runAuditStatement(const QString& statement) {
    ClientDataSet& ds = *DMMain()->CDS_Public;
    OpenSQL(ds, statement);
    ds.first();
    const QString answer = ds.isEmpty() || ds.fieldCount() == 0 ? QString() : ds.asString(0).trimmed();
    if (!answer.isEmpty()) throw AppError(answer);
}

Money TLedgerVoucherForm::settlementRest() const {
    const Money settled =
        ClientDataSet2->isActive() ? Money::fromRaw(ClientDataSet2->sumRaw(QStringLiteral("bcfk"))) : Money();
    return Money::fromRaw(cds_fkd->asCurrencyRaw("MNY")) - settled - Money::fromRaw(cds_fkd->asCurrencyRaw("discount"));
}

bool TLedgerVoucherForm::refuseExtraDecimals(const QString& typed, QWidget* box) {
    const int allowed = loginContext().MoneyDecimals;
    const QString t = typed.trimmed();
    const int point = t.indexOf(QLatin1Char('.'));
    if (point < 0) return false;
    // Trailing zeros carry no value the windows would hide.
    int end = t.size();
    while (end > point + 1 && t.at(end - 1) == QLatin1Char('0')) --end;
    if (end - point - 1 <= allowed) return false;
    ShowInfo(QStringLiteral("金额“%1”的小数位数超过了%2位，请重新输入！").arg(t).arg(allowed), QStringLiteral("提示"));
    if (box) box->setFocus();
    return true;
}

void TLedgerVoucherForm::setMoneyFormats(std::initializer_list<DataGrid*> grids) {
    QString fmt = QStringLiteral("0.00");
    DecimalFormat(2, fmt);
    for (DataGrid* grid : grids)
        for (int c = 0; c < grid->gridColumnCount(); ++c) {
            const ClientDataSet* ds = grid->dataSet();
            const Field* f = ds ? ds->fieldByName(grid->gridColumn(c).fieldName) : nullptr;
            if (f && f->isNumeric()) grid->setColumnDisplayFormat(c, fmt);
        }
}

void TLedgerVoucherForm::tbhelpClick() { ShowHelp(this, HelpFile); }

}  // namespace arap::client
