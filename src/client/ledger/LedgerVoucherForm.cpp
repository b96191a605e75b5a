/*
 * Implements the base of the ledger voucher windows: it builds the tool bar (commands, the find
 * and output menus) and the query bar, ties scrolling of the list data set cds_fkd to
 * ledgerRowChange, and composes the date and audit conditions of the list query. updateCommands
 * derives every command's enabled and visible state from m_editing, m_rights and the current row's
 * STATUS, and it does nothing until buildToolBar has created the actions. The lookups fill a
 * header box together with its key, and the transaction helpers underlie single audits and the
 * chunked batch audit of N4Click. Printing, the open balance, decimal checks and grid formats
 * round it off.
 */
#include "client/ledger/LedgerVoucherForm.h"

#include "client/common/DataGrid.h"
#include "client/common/Help.h"
#include "client/common/MoneyEdit.h"
#include "client/common/Progress.h"
#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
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
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::client {

namespace {

}  // namespace

// cds_fkd holds the list rows that every state and audit check reads; ClientDataSet2 holds the
// settlements whose bcfk column settlementRest sums.
TLedgerVoucherForm::TLedgerVoucherForm(QWidget* parent) : TVoucherForm(parent) {
    cds_fkd = new ClientDataSet(this);
    cds_fkd->setObjectName(QStringLiteral("cds_fkd"));
    ClientDataSet2 = new ClientDataSet(this);
    ClientDataSet2->setObjectName(QStringLiteral("ClientDataSet2"));
}

// The row change is disconnected while the window is being destroyed, so a late afterScroll from
// cds_fkd (a child object) cannot reach ledgerRowChange during teardown.
TLedgerVoucherForm::~TLedgerVoucherForm() { detachRowChange(); }

// ---- building ----------------------------------------------------------------------------------

void TLedgerVoucherForm::buildToolBar(QVBoxLayout* root) {
    // Taken once, so every tool button is made with the same focus policy.
    const bool focus = m_config.toolButtonsTakeFocus;
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    if (m_config.filledBars) ToolBar1->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(4, 2, 4, 2);
    // Each command is an action run by its button, its key (through the window's key filter, see
    // Commands.h) and nothing else.
    auto command = [this, bar, focus](QAction*& action, QToolButton*& button, const char* actionName,
                                      const QString& buttonName, const QString& text, const QKeySequence& key,
                                      void (TLedgerVoucherForm::*handler)(), bool always = false) {
        // A null handler gives an action that runs nothing; the output command uses this, and its
        // button only opens its menu.
        action = newCommand(this, actionName, text, key, Qt::WidgetShortcut,
                            handler ? std::function<void()>([this, handler] { (this->*handler)(); }) : nullptr);
        button = commandButton(ToolBar1, action, buttonName.toLatin1().constData(), focus);
        bar->addWidget(button);
        // Only commands with a key are registered with m_keys; help and exit pass the
        // configuration's helpAndExitAlways flag, and the others pass false.
        if (!key.isEmpty()) m_keys.add(action, always);
    };
    const bool always = m_config.helpAndExitAlways;
    command(actNew, tbNew, "actNew", QStringLiteral("tbNew"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N),
            &TLedgerVoucherForm::tbNewClick);
    command(actEdit, tbEdit, "actEdit", QStringLiteral("tbEdit"), QStringLiteral("修改"),
            QKeySequence(Qt::CTRL | Qt::Key_E), &TLedgerVoucherForm::tbEditClick);
    command(actDelete, tbDelete, "actDelete", QStringLiteral("tbDelete"), QStringLiteral("删除"),
            QKeySequence(Qt::CTRL | Qt::Key_D), &TLedgerVoucherForm::tbDeleteClick);
    command(actSave, tbSave, "actSave", QStringLiteral("tbSave"), QStringLiteral("保存"),
            QKeySequence(Qt::CTRL | Qt::Key_S), &TLedgerVoucherForm::tbSaveClick);
    command(actCancel, tbCancel, "actCancel", QStringLiteral("tbCancel"), QStringLiteral("取消"),
            QKeySequence(Qt::CTRL | Qt::Key_U), &TLedgerVoucherForm::tbCancelClick);
    command(actCheck, tbCheck, "actCheck", QStringLiteral("tbCheck"), QStringLiteral("审核"), QKeySequence(),
            &TLedgerVoucherForm::tbCheckClick);
    command(actUnCheck, tbUnCheck, "actUnCheck", QStringLiteral("tbUnCheck"), QStringLiteral("弃审"), QKeySequence(),
            &TLedgerVoucherForm::tbUnCheckClick);
    command(actRefresh, tbRefresh, "actRefresh", QStringLiteral("tbRefresh"), QStringLiteral("刷新"), QKeySequence(),
            &TLedgerVoucherForm::tbRefreshClick);
    command(actFind, tbFind, "actFind", QStringLiteral("tbFind"), QStringLiteral("查询"), QKeySequence(),
            &TLedgerVoucherForm::tbFindClick);
    // tbFind is a split button: its face runs find (a refresh), and its arrow opens the menu with
    // 高级查询.
    m_findMenu = new QMenu(this);
    m_findMenu->setObjectName(m_config.findMenuName);
    N1 = m_findMenu->addAction(QStringLiteral("高级查询"));
    N1->setObjectName(QStringLiteral("N1"));
    tbFind->setMenu(m_findMenu);
    tbFind->setPopupMode(QToolButton::MenuButtonPopup);
    // The output button has no handler; InstantPopup makes a click open its menu of print,
    // preview, design and Excel straight away.
    command(actOutput, m_outputButton, "actOutput", m_config.outputButtonName, QStringLiteral("输出"), QKeySequence(),
            nullptr);
    m_outputMenu = new QMenu(this);
    m_outputMenu->setObjectName(m_config.outputMenuName);
    N3 = m_outputMenu->addAction(QStringLiteral("打印"));
    N3->setObjectName(QStringLiteral("N3"));
    N2 = m_outputMenu->addAction(QStringLiteral("预览"));
    N2->setObjectName(QStringLiteral("N2"));
    // The design action is created here, but it is not among the four entries connected at the end
    // of this method.
    m_designAction = m_outputMenu->addAction(QStringLiteral("设计"));
    m_designAction->setObjectName(m_config.designActionName);
    EXCEL1 = m_outputMenu->addAction(QStringLiteral("输出至EXCEL"));
    EXCEL1->setObjectName(QStringLiteral("EXCEL1"));
    m_outputButton->setMenu(m_outputMenu);
    m_outputButton->setPopupMode(QToolButton::InstantPopup);
    command(actHelp, tbhelp, "actHelp", QStringLiteral("tbhelp"), QStringLiteral("帮助"), QKeySequence(Qt::Key_F1),
            &TLedgerVoucherForm::tbhelpClick, always);
    command(actExit, tbExit, "actExit", QStringLiteral("tbExit"), QStringLiteral("退出"), QKeySequence(Qt::Key_Escape),
            &TLedgerVoucherForm::tbExitClick, always);
    isCompany = new QCheckBox(QStringLiteral("是否连锁公司"), ToolBar1);
    isCompany->setObjectName(QStringLiteral("isCompany"));
    isCompany->setVisible(false);
    bar->addWidget(isCompany);
    bar->addStretch();
    root->addWidget(ToolBar1);

    // Menu entries run their handler inside guarded(), whereas tool bar commands call theirs
    // directly through newCommand.
    auto onAction = [this](QAction* a, void (TLedgerVoucherForm::*h)()) {
        connect(a, &QAction::triggered, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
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
    // defaultDateKind indexes dateKinds, and the same index picks the column in dateCondition.
    ComboBox1->setCurrentIndex(m_config.defaultDateKind);
    sdate = NewDatePicker(panel, "sdate");
    edate = NewDatePicker(panel, "edate");
    cb_isaudit = new QComboBox(panel);
    cb_isaudit->setObjectName(QStringLiteral("cb_isaudit"));
    // The order is relied on: auditCondition maps index 1 to audited and index 2 to unaudited.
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
    // A lookup sets the text and the key together, but typing into a box keeps the old key until
    // the box is emptied.
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_deptKey.clear(); });
    connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& t) { if (t.isEmpty()) m_employeeKey.clear(); });
}

// ---- list and current row ----------------------------------------------------------------------

void TLedgerVoucherForm::attachRowChange() {
    // Attaching twice is a no-op, so each scroll runs the row change once.
    if (m_rowChange) return;
    // The configuration chooses whether the row change runs inside guarded().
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
    // An index outside dateColumns (for example -1 when nothing is selected) falls back to the
    // first column, or to an empty one if the list is empty.
    const int kind = ComboBox1->currentIndex();
    const QString column = kind >= 0 && kind < m_config.dateColumns.size() ? m_config.dateColumns.at(kind)
                                                                            : m_config.dateColumns.value(0);
    // Both ends are quoted yyyy-MM-dd dates, and the result begins with " and " so it can be
    // appended to the list query.
    return QStringLiteral(" and ") + column + QStringLiteral(" between ") +
           sqlQuote(sdate->date().toString(QStringLiteral("yyyy-MM-dd"))) + QStringLiteral(" and ") +
           sqlQuote(edate->date().toString(QStringLiteral("yyyy-MM-dd")));
}

QString TLedgerVoucherForm::auditCondition() const {
    switch (cb_isaudit->currentIndex()) {
    // Status 2 means audited; the unaudited filter uses isnull so that a NULL status also counts
    // as unaudited.
    case 1: return QStringLiteral(" and a.status=2");
    case 2: return QStringLiteral(" and isnull(a.status,0)<>2");
    default: return QString();
    }
}

void TLedgerVoucherForm::placeAuditStamp(const QWidget* titlePicture) {
    if (!imgCheckEx || !titlePicture) return;
    // The stamp sits 100 px from the right edge and is centred vertically; a 600×60 picture with a
    // 40 px high stamp puts it at (500, 10).
    const QPoint at(titlePicture->width() - 100, (titlePicture->height() - imgCheckEx->height()) / 2);
    // It moves only when its position changes, so repeated resize events do not repeat the move.
    if (imgCheckEx->pos() != at) imgCheckEx->move(at);
}

void TLedgerVoucherForm::setRowButtons() {
    // The audit stamp shows only for a current row whose STATUS is 2; a closed or empty list hides
    // it.
    imgCheckEx->setVisible(cds_fkd->isActive() && !cds_fkd->isEmpty() && cds_fkd->asInteger("STATUS") == 2);
    updateCommands();
}

// Find is a plain refresh of the list.
void TLedgerVoucherForm::tbFindClick() { tbRefreshClick(); }

// ---- states, rights ----------------------------------------------------------------------------

void TLedgerVoucherForm::setEditing(bool editing) {
    m_editing = editing;
    // Every change of state recomputes the commands at once.
    updateCommands();
}

void TLedgerVoucherForm::applyRights() {
    // The product code decides which rights prefix applies; the letters A, B, C, F and G then give
    // add, edit, delete, audit and un-audit.
    const bool second = sysInfo().ProductCode.toUpper() == QLatin1String("QRDL_MKVPRS");
    const QString prefix = second ? m_config.rightsSecond : m_config.rightsFirst;
    m_rights.add = HasRight(prefix + QLatin1Char('A'));
    m_rights.edit = HasRight(prefix + QLatin1Char('B'));
    m_rights.remove = HasRight(prefix + QLatin1Char('C'));
    m_rights.audit = HasRight(prefix + QLatin1Char('F'));
    m_rights.unAudit = HasRight(prefix + QLatin1Char('G'));
    updateCommands();
}

void TLedgerVoucherForm::updateCommands() {
    if (!actNew) return;  // before the tool bar exists
    const bool browsing = !m_editing;
    const bool rows = cds_fkd->isActive() && !cds_fkd->isEmpty();
    // Audited and entered are exclusive, and both need browsing with a current row: edit, delete
    // and audit need an unaudited row, and un-audit needs an audited one.
    const bool audited = browsing && rows && cds_fkd->asInteger("STATUS") == 2;
    const bool entered = browsing && rows && !audited;
    const struct {
        QAction* action;
        bool enabled;
        bool visible;
    } states[] = {{actNew, browsing, m_rights.add},        {actEdit, entered, m_rights.edit},
                  {actDelete, entered, m_rights.remove},   {actSave, m_editing, true},
                  {actCancel, m_editing, true},            {actCheck, entered, m_rights.audit},
                  {actUnCheck, audited, m_rights.unAudit}, {actRefresh, browsing, false},
                  {actFind, browsing, true},               {actOutput, browsing, true},
                  {actHelp, true, true},                   {actExit, true, true}};
    for (const auto& s : states) {
        s.action->setEnabled(s.enabled);
        s.action->setVisible(s.visible);
    }
    // N4 (the batch audit) may not exist; when it does, it needs at least one row.
    if (N4) N4->setEnabled(rows);
    updateWindowCommands();
}

// ---- keyboard ----------------------------------------------------------------------------------

bool TLedgerVoucherForm::refusesInput(QObject* watched, QEvent* event) {
    // Only input method commits and drag or drop events are considered.
    const QEvent::Type t = event->type();
    if (t != QEvent::InputMethod && t != QEvent::Drop && t != QEvent::DragEnter && t != QEvent::DragMove) return false;
    const auto* box = qobject_cast<const QLineEdit*>(watched);
    // A read-only line edit swallows them, and returning true marks the event as consumed;
    // writable boxes and other widgets let them pass.
    if (!box || !box->isReadOnly()) return false;
    event->ignore();
    return true;
}

// ---- lookups -----------------------------------------------------------------------------------

bool TLedgerVoucherForm::prepareLookup(Tfrm_GGCZ& dlg, const QString& refName, ClientDataSet* rows,
                                       const QStringList* filters) {
    // Cleared first, so the message below can only carry an error left by this preparation.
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
    // Partner and department lookups use CDS_Temp with a tree, while the employee lookup uses
    // CDS_Public as a flat list.
    ClientDataSet* rows = DMMain()->CDS_Temp;
    Tfrm_GGCZ dlg(this);
    if (!prepareLookup(dlg, QStringLiteral("业务伙伴"), rows)) return false;
    dlg.SetupWithTree(rows, false, QStringLiteral("vctypecode"), 11001, QStringLiteral("业务伙伴参照"));
    ui().execDialog(&dlg);
    // Cancelling leaves both the text and the key as they were.
    if (dlg.Cancelled) return false;
    // The text is set before the key, so the key clearing of connectKeyClearing, fired by an empty
    // name, cannot wipe the newly chosen key.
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
    // The keys are cleared explicitly because a box that was already empty emits no textChanged.
    m_partnerKey.clear();
    m_deptKey.clear();
    m_employeeKey.clear();
}

// ---- transactions, audit -----------------------------------------------------------------------

QString TLedgerVoucherForm::failureText(const std::exception& e) {
    // AppError and ConversionError give their own message; any other exception gives what(), read
    // as UTF-8.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* conv = dynamic_cast<const ConversionError*>(&e)) return conv->message();
    return QString::fromUtf8(e.what());
}

// When work throws, commit is skipped and the ServerTransaction leaves scope uncommitted. The call
// answers false, and the text goes to failure when a pointer is given.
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
    // A blank refusal becomes the generic audit failure message.
    return failure.trimmed().isEmpty() ? QStringLiteral("审核单据失败！") : failure;
}

// Answers the index in keys of the first refused key, or -1 when every key passed; keys after a
// refusal are not tried. Three keys with the second refused give 1.
int TLedgerVoucherForm::auditSeveral(const QStringList& keys, QString* refusal) {
    for (int i = 0; i < keys.size(); ++i) {
        try {
            auditOne(keys.at(i));
        } catch (const std::exception& e) {
            if (refusal) *refusal = failureText(e);
            return i;
        }
    }
    return -1;
}

// All requests share one transaction, and a refusal returns without commit. With 120 keys and
// perRequest 50, the requests are 0–49, 50–99 and 100–119, and a refusal at index 5 of the third
// returns 105. perRequest must be above zero, or the loop never advances.
int TLedgerVoucherForm::auditTogether(const QStringList& keys, int perRequest, QString* refusal) {
    ServerTransaction t;
    for (int at = 0; at < keys.size(); at += perRequest) {
        const int refused = auditSeveral(keys.mid(at, perRequest), refusal);
        if (refused >= 0) return at + refused;  // rolled back
    }
    t.commit();
    return -1;
}

// Each key gets its own transaction, so the keys before a failure stay audited; the answer is the
// failing index or -1.
int TLedgerVoucherForm::auditEach(const QStringList& keys, QString* failure) {
    for (int i = 0; i < keys.size(); ++i)
        if (!inTransaction([&] { auditOne(keys.at(i)); }, failure)) return i;
    return -1;
}

namespace {

// A batch audit's chunk: one transaction (one commit, one wait for the disk) of at most this many
// vouchers or about this much work, sent this many vouchers to a request.
constexpr int kChunkVouchers = 100;
constexpr qint64 kChunkMs = 200;
constexpr int kRequestVouchers = 50;

}  // namespace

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
    // STATUS is compared as a raw currency value, so audited shows as 2 × Money::Scale; the row is
    // kept so the list can later move to a refused voucher.
    for (int r = 0; r < cds_fkd->recordCount(); ++r) {
        const int rec = cds_fkd->recordAt(r);
        bool ok = true;
        if (cds_fkd->recordCurrencyRaw(rec, QStringLiteral("STATUS"), &ok) != 2 * Money::Scale)
            pending.append({r, cds_fkd->recordString(rec, m_config.keyField)});
    }
    // Answers count keys of pending, starting at from, in order.
    auto keysOf = [&pending](int from, int count) {
        QStringList keys;
        for (int i = from; i < from + count; ++i) keys << pending.at(i).key;
        return keys;
    };
    // The vouchers go in chunks, each chunk one transaction. Every voucher is told to the progress
    // display before it is sent, so a cancel stops before the next voucher and the chunk so far is
    // committed. A refusal rolls its chunk back and commits the vouchers before the refused one again
    // in one transaction; anything less clear is done again one transaction per voucher. Either way
    // the outcome is that of one transaction per voucher: every voucher before a stop stays audited.
    int audited = 0;
    bool cancelled = false;
    int refusedAt = -1;  // in `pending`
    QString refusal;
    {
        // The progress total is the number of pending vouchers, not the number of list rows.
        ProgressTask progress(this, QStringLiteral("正在批量审核单据……"), int(pending.size()));
        int next = 0;  // the first voucher of the chunk
        // Each pass handles one chunk and runs until the pending vouchers are done, a cancel or a
        // refusal.
        while (next < pending.size() && !cancelled && refusedAt < 0) {
            int announced = 0;  // vouchers of the chunk told to the progress display (and sent or being sent)
            int sent = 0;       // of them, those whose request answered that they were audited
            int refused = -1;   // the chunk's voucher refused
            bool unplaced = false;  // a failure with no voucher to blame
            QString message;
            QElapsedTimer clock;
            clock.start();
            try {
                ServerTransaction t;
                // The first request of a chunk is always sent; further requests follow while the
                // chunk has fewer than 100 vouchers and less than 200 ms has passed. If the first
                // request of 50 takes 250 ms, the chunk ends with those 50.
                while (!cancelled && refused < 0 && announced < kChunkVouchers && next + announced < pending.size() &&
                       (announced == 0 || clock.elapsed() < kChunkMs)) {
                    const int first = announced;
                    while (announced - first < kRequestVouchers && announced < kChunkVouchers &&
                           next + announced < pending.size()) {
                        // step answers false when the user cancels; the number passed is the count
                        // audited so far plus those already sent in this chunk.
                        if (!progress.step(audited + announced)) {
                            cancelled = true;
                            break;
                        }
                        ++announced;
                    }
                    // A cancel before any voucher of this request leaves nothing to send.
                    if (announced == first) break;
                    const int r = auditSeveral(keysOf(next + first, announced - first), &message);
                    // Only a fully answered request raises sent, so sent counts the vouchers the
                    // chunk will commit.
                    if (r >= 0) refused = first + r;
                    else sent = announced;
                }
                // After a refusal there is no commit, so the whole chunk is discarded.
                if (refused < 0) t.commit();
            } catch (const std::exception& e) {
                // Exceptions reaching here come from the transaction itself (opening or
                // committing), since auditSeveral catches the audit errors, so no single voucher
                // can be blamed.
                unplaced = true;
                message = failureText(e);
            }
            // The chunk was committed, including one that was cut short by a cancel; the loop
            // condition then ends the batch.
            if (!unplaced && refused < 0) {
                audited += sent;
                next += sent;
                continue;
            }
            // The vouchers before the refused one plus the refused one, so that a per-voucher
            // retry shows which one really fails.
            int again = refused + 1;  // how many to do again one transaction each
            if (!unplaced) {
                // The vouchers before the refused one, again in one transaction.
                QString other;
                int r = -1;
                try {
                    // With the refused voucher first (refused 0) there is nothing to redo, and r
                    // stays -1. A throw from auditTogether forces the per-voucher path.
                    r = refused > 0 ? auditTogether(keysOf(next, refused), kRequestVouchers, &other) : -1;
                } catch (const std::exception&) {
                    r = 0;
                }
                // The vouchers before the refused one are now committed, and the refused one is
                // the stop, reported with its original message.
                if (r < 0) {
                    audited += refused;
                    refusedAt = next + refused;
                    refusal = message;
                    break;
                }
            } else {
                // Every announced voucher is redone one by one, and at least one, so the loop
                // always advances.
                again = qMax(announced, 1);
            }
            QString failure;
            const int f = auditEach(keysOf(next, again), &failure);
            // f vouchers passed in their own transactions before the one that failed.
            if (f >= 0) {
                audited += f;
                refusedAt = next + f;
                refusal = failure;
            } else {
                // All redone vouchers passed (a voucher refused inside the chunk may pass on its
                // own), so chunking continues after them.
                audited += again;
                next += again;
            }
        }
        if (refusedAt >= 0) {
            // The progress display is finished before the error message, and the list moves to the
            // refused row only when batchFollowsCursor is set.
            progress.finish();
            // The refused row becomes the current one (its header shown); the list is not read again.
            if (m_config.batchFollowsCursor) cds_fkd->setRow(pending.at(refusedAt).row);
            RaiseMsgError(auditFailureText(refusal));
        }
    }
    // A cancel reports how many vouchers were audited; the list is then read again.
    if (cancelled)
        ShowInfo(QStringLiteral("批量审核已取消，已审核%1张单据。").arg(audited), QStringLiteral("提示"));
    tbFindClick();
}

// ---- advanced query, print, help ---------------------------------------------------------------

QString TLedgerVoucherForm::bracketMixed(const QString& where) {
    const QString lower = where.toLower();
    // The test is a case-insensitive substring match. " AND a.x=1 or a.y=2" becomes " and (a.x=1
    // or a.y=2)", because mid(5) drops the leading five-character connective, so where must begin
    // with one.
    if (lower.contains(QLatin1String("and")) && lower.contains(QLatin1String("or")))
        return QStringLiteral(" and (") + where.mid(5) + QLatin1Char(')');
    return where;
}

ConditionFields TLedgerVoucherForm::commonConditionFields(const DataGrid* grid) {
    ConditionFields f;
    // Each grid column offers its title and its field.
    for (const GridColumn& c : grid->columns()) f.columns.append({c.title, c.fieldName});
    // Partner, department and employee names map to their reference tables; other fields take the
    // "a." prefix, and a.MNY is treated as numeric.
    f.expressions.insert(QStringLiteral("VCNAME"), QStringLiteral("[业务伙伴].VCNAME"));
    f.expressions.insert(QStringLiteral("DEPTNAME"), QStringLiteral("[部门档案].DEPTNAME"));
    f.expressions.insert(QStringLiteral("NAME"), QStringLiteral("[员工档案].NAME"));
    f.defaultPrefix = QStringLiteral("a.");
    f.numericExpressions = {QStringLiteral("a.MNY")};
    return f;
}

void TLedgerVoucherForm::printList(int mode, const QString& templateName) {
    // Mode 2 goes ahead even with no rows; the other modes need a current row.
    if (mode != 2 && (!cds_fkd->isActive() || cds_fkd->isEmpty())) {
        // Nothing to print: an empty voucher form would look like a real one.
        ShowInfo(QStringLiteral("没有可以打印的单据！"), QStringLiteral("提示"));
        return;
    }
    try {
        // Printing works on a copy set to the same row, so the list's cursor and its row change
        // are not disturbed.
        ClientDataSet master;  // the window's rows stay where they are
        master.copyFrom(*cds_fkd);
        if (cds_fkd->row() >= 0) master.setRow(cds_fkd->row());
        Tfrm_PPrint print(this);
        print.PrintVoucher(&master, nullptr, mode, templateName);
    } catch (const std::exception&) {
        // Any failure while printing is reported as the printer message.
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
}

// The procedure answers in the first column of the first row. A non-blank answer is a refusal,
// thrown as AppError; no rows, no columns or a blank answer mean accepted. It uses the shared
// CDS_Public.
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
    // MNY 1000, settlements of 300 and a discount of 50 leave 650; when the settlements are not
    // open, they count as zero.
    return Money::fromRaw(cds_fkd->asCurrencyRaw("MNY")) - settled - Money::fromRaw(cds_fkd->asCurrencyRaw("discount"));
}

// Edit7 must have been created as a MoneyEdit, because the cast is not checked.
MoneyEdit* TLedgerVoucherForm::amountBox() const { return static_cast<MoneyEdit*>(Edit7); }

// With MoneyDecimals 2, "12.3400" loses its trailing zeros to "12.34" and passes, while "12.345"
// is refused with a message and the focus goes back to the box. A value with no point always
// passes.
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
    // The format starts as "0.00" and is handed to DecimalFormat with 2 decimals before use.
    DecimalFormat(2, fmt);
    for (DataGrid* grid : grids)
        for (int c = 0; c < grid->gridColumnCount(); ++c) {
            const ClientDataSet* ds = grid->dataSet();
            const Field* f = ds ? ds->fieldByName(grid->gridColumn(c).fieldName) : nullptr;
            // Only columns bound to a numeric field of the grid's data set get the format; a grid
            // without a data set is left alone.
            if (f && f->isNumeric()) grid->setColumnDisplayFormat(c, fmt);
        }
}

// F1 and the help button open the window's help file.
void TLedgerVoucherForm::tbhelpClick() { ShowHelp(this, HelpFile); }

}  // namespace arap::client
