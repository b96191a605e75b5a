/*
 * Runs one storage voucher window, deposit or pick-up, whose captions, line columns, statements
 * and print template come from a StorageConfig table. buildWindow lays out the title band, the
 * command tool bar, the header fields, the line grid bound to cds_mx and the footer, and ends in
 * the Empty state. setState turns the commands and editability on or off, and the New, Edit, Save,
 * Cancel and Delete handlers move between states through it. Those handlers share m_currentKey
 * (the shown voucher's key, empty when none) and m_mode (Add, Modify or Browse). Kind-specific
 * work goes through calls such as checkHeader, checkLine, saveStatements, deleteStatements and
 * loadVoucher, with writes wrapped in runInTransaction.
 */
#include "client/storage/StorageVoucherForm.h"
#include "client/ledger/TitlePicture.h"

#include "client/common/Commands.h"
#include "client/common/DataGrid.h"
#include "client/common/Help.h"
#include "client/common/ServerTransaction.h"
#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/common/WindowStyle.h"
#include "client/common/WindowSwap.h"
#include "client/common/uni_function.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/dialogs/Uni_GGCZ.h"
#include "client/dialogs/Uni_print.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace arap::client {

namespace {

// Captions of the question boxes and the information boxes.
const QString kAsk = QStringLiteral("询问");
const QString kTip = QStringLiteral("提示");

// Background colour of both the header panel and the footer panel.
QColor panelGrey() { return QColor(0xE7, 0xE7, 0xE7); }

}  // namespace

// cds_mx is created here, before any grid exists, because buildWindow binds DBGridEh1 to it.
// resize gives the size the window returns to when it is un-maximized.
TStorageVoucherForm::TStorageVoucherForm(const StorageConfig& config, QWidget* parent)
    : TVoucherForm(parent), m_config(config) {
    InitWindowPictures();
    setObjectName(QString::fromLatin1(config.objectName));
    setWindowTitle(QString::fromUtf8(config.caption));
    cds_mx = new ClientDataSet(this);
    cds_mx->setObjectName(QStringLiteral("cds_mx"));
    resize(1000, 680);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Cleared on every construction; FormShow reads the flag again through ReadChainFlag.
    loginContext().IsChainCorp = false;
}

TStorageVoucherForm::~TStorageVoucherForm() = default;

// ---- layout ------------------------------------------------------------------------------------

QLineEdit* TStorageVoucherForm::lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The picker starts at today's date and shows an ISO-style date with a pop-up calendar.
QDateEdit* TStorageVoucherForm::datePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setDate(QDate::currentDate());
    return d;
}

// Labels are parented to PanelHeader, so this is only valid once buildWindow has created that
// panel.
QLabel* TStorageVoucherForm::caption(const QString& text) { return new QLabel(text, PanelHeader); }

// Moves the edit into a small box next to a "…" button and hands the button back through the
// reference. The box, not the edit, goes into the layout. NoFocus keeps Tab moving from field to
// field without stopping on the button.
QWidget* TStorageVoucherForm::withButton(QLineEdit* edit, QToolButton*& button, const char* name) {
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

// Widgets are stacked top to bottom in the order they are added. setState runs last because it
// touches every action, N3, N4, the grid and the edits, so all of them must exist first.
void TStorageVoucherForm::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title band.
    imgTitle = MakeTitleBand(this, QStringLiteral("imgTitle"));
    lblTitle = MakeTitleCaption(imgTitle, QString::fromUtf8(m_config.caption), true);
    root->addWidget(imgTitle);

    // Tool bar: every command is an action with its window shortcut (Commands.h); a button shows
    // its action, so enabling or hiding the action is enabling or hiding the button and its key at once.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(4, 2, 4, 2);
    // Creates one command: the action is named from the button name, and the button follows the
    // action. A null handler gives an action with no slot; output and row operations use this,
    // because their buttons only open a menu.
    auto command = [this, bar](QToolButton*& button, QAction*& action, const char* name, const QString& text,
                               const QKeySequence& key, void (TStorageVoucherForm::*handler)()) {
        // mid(2) drops the two-letter button prefix, e.g. "tbSave" gives "actSave" and "tbhelp"
        // gives "acthelp".
        const QByteArray actionName = "act" + QByteArray(name).mid(2);
        action = newCommand(this, actionName.constData(), text, key, Qt::WindowShortcut,
                            handler ? std::function<void()>([this, handler] { (this->*handler)(); }) : nullptr);
        button = commandButton(ToolBar1, action, name);
        bar->addWidget(button);
    };
    command(tbNew, actNew, "tbNew", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), &TStorageVoucherForm::tbNewClick);
    command(tbEdit, actEdit, "tbEdit", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E), &TStorageVoucherForm::tbEditClick);
    command(tbDelete, actDelete, "tbDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), &TStorageVoucherForm::tbDeleteClick);
    command(tbSave, actSave, "tbSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), &TStorageVoucherForm::tbSaveClick);
    command(tbCancel, actCancel, "tbCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_U), &TStorageVoucherForm::tbCancelClick);
    command(tbList, actList, "tbList", QStringLiteral("列表"), QKeySequence(), &TStorageVoucherForm::tbListClick);
    command(tbOutput, actOutput, "tbOutput", QStringLiteral("输出"), QKeySequence(), nullptr);
    auto* outputMenu = new QMenu(this);
    outputMenu->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = outputMenu->addAction(QStringLiteral("预览(&V)"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = outputMenu->addAction(QStringLiteral("打印(&P)"));
    N2->setObjectName(QStringLiteral("N2"));
    actOutput->setMenu(outputMenu);
    // InstantPopup opens the menu on the first click, since the action itself does nothing.
    tbOutput->setPopupMode(QToolButton::InstantPopup);
    command(tbRow, actRow, "tbRow", QStringLiteral("行操作"), QKeySequence(), nullptr);
    auto* rowMenu = new QMenu(this);
    rowMenu->setObjectName(QStringLiteral("PopupMenu2"));
    N3 = rowMenu->addAction(QStringLiteral("增加一行(F6)"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = rowMenu->addAction(QStringLiteral("删除一行(F8)"));
    N4->setObjectName(QStringLiteral("N4"));
    actRow->setMenu(rowMenu);
    tbRow->setPopupMode(QToolButton::InstantPopup);
    command(tbhelp, actHelp, "tbhelp", QStringLiteral("帮助"), QKeySequence(Qt::Key_F1), &TStorageVoucherForm::tbhelpClick);
    command(tbExit, actExit, "tbExit", QStringLiteral("退出"), QKeySequence(), &TStorageVoucherForm::tbExitClick);
    // The checkbox is kept hidden; FormShow hides it again after reading the chain flag.
    isCompany = new QCheckBox(QStringLiteral("是否连锁公司"), ToolBar1);
    isCompany->setObjectName(QStringLiteral("isCompany"));
    isCompany->setVisible(false);
    bar->addWidget(isCompany);
    bar->addStretch();
    root->addWidget(ToolBar1);
    // h is copied into its own capture because a structured binding cannot be captured by a lambda
    // before C++20. Each handler runs through guarded, like the tool bar commands.
    for (auto [a, h] : {std::pair{N1, &TStorageVoucherForm::N1Click}, std::pair{N2, &TStorageVoucherForm::N2Click},
                        std::pair{N3, &TStorageVoucherForm::N3Click}, std::pair{N4, &TStorageVoucherForm::N4Click}})
        connect(a, &QAction::triggered, this, [this, h = h] { guarded([this, h] { (this->*h)(); }); });

    // Header panel.
    PanelHeader = new QFrame(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    // Without auto-fill the Window colour of the palette would not be painted behind the fields.
    PanelHeader->setAutoFillBackground(true);
    QPalette hp = PanelHeader->palette();
    hp.setColor(QPalette::Window, panelGrey());
    PanelHeader->setPalette(hp);
    auto* g = new QGridLayout(PanelHeader);
    g->setContentsMargins(8, 4, 8, 4);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    DateTimePicker1 = datePicker(PanelHeader, "DateTimePicker1");
    Edit1 = lineEdit(PanelHeader, "Edit1");
    Edit1->setReadOnly(true);
    Edit2 = lineEdit(PanelHeader, "Edit2");
    Edit2->setReadOnly(true);
    Edit3 = lineEdit(PanelHeader, "Edit3");
    Edit3->setReadOnly(true);
    Edit4 = lineEdit(PanelHeader, "Edit4");
    Edit5 = lineEdit(PanelHeader, "Edit5");
    Edit6 = lineEdit(PanelHeader, "Edit6");
    // Two rows of four caption/field pairs. Columns 4 and 5 of the first row, the department field
    // and the customer field come from placeThirdField, departmentField and customerField.
    g->addWidget(caption(QString::fromUtf8(m_config.dateCaption)), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    g->addWidget(caption(QStringLiteral("单据号:")), 0, 2);
    g->addWidget(Edit1, 0, 3);
    placeThirdField(g, 0, 4);
    g->addWidget(caption(QStringLiteral("经办人:")), 0, 6);
    g->addWidget(withButton(Edit2, SpeedButton2, "SpeedButton2"), 0, 7);
    g->addWidget(caption(QStringLiteral("寄存部门:")), 1, 0);
    g->addWidget(departmentField(), 1, 1);
    g->addWidget(caption(QStringLiteral("客户姓名:")), 1, 2);
    g->addWidget(customerField(), 1, 3);
    g->addWidget(caption(QStringLiteral("VIP卡号:")), 1, 4);
    g->addWidget(Edit5, 1, 5);
    g->addWidget(caption(QStringLiteral("联系方式:")), 1, 6);
    g->addWidget(Edit6, 1, 7);
    root->addWidget(PanelHeader);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
    // editingFinished fires on Enter and on focus loss, so the card is looked up either way.
    connect(Edit5, &QLineEdit::editingFinished, this, [this] { guarded([this] { Edit5Exit(); }); });

    // Lines.
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setTitleSort(false);
    DBGridEh1->setAlternateRowColors(true);
    DBGridEh1->setAlternateRowColor(QColor(0xFF, 0xFB, 0xF0));
    // Typing starts an edit, but double-click does not, which leaves double-click free for the
    // lookup columns below.
    DBGridEh1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (const StorageColumn& c : m_config.columns) {
        GridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        col.readOnly = c.readOnly;
        if (c.sum) col.footer = FooterKind::Sum;
        // Quantities are shown as "0.00": the config's own quantity field plus any column named
        // number or lqnumber.
        if (QByteArray(c.field) == m_config.quantityField || QByteArray(c.field) == "number" ||
            QByteArray(c.field) == "lqnumber")
            col.displayFormat = QStringLiteral("0.00");
        DBGridEh1->addColumn(col);
    }
    DBGridEh1->setDataSet(cds_mx);
    root->addWidget(DBGridEh1, 1);
    // A double-click opens a column's lookup only for columns marked hasButton, and only while
    // Save is enabled, i.e. in Adding or Editing. fieldAt turns the view column into the field
    // name.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        guarded([this, index] {
            const QString field = fieldAt(index.column());
            if (field.isEmpty()) return;
            for (const StorageColumn& c : m_config.columns)
                if (field == QLatin1String(c.field) && c.hasButton && actSave->isEnabled()) columnButtonClick(field);
        });
    });

    // Footer: operator and remarks, then the status bar.
    PanelFooter = new QFrame(this);
    PanelFooter->setObjectName(QStringLiteral("PanelFooter"));
    PanelFooter->setAutoFillBackground(true);
    QPalette fp = PanelFooter->palette();
    fp.setColor(QPalette::Window, panelGrey());
    PanelFooter->setPalette(fp);
    auto* f = new QHBoxLayout(PanelFooter);
    f->setContentsMargins(8, 4, 8, 4);
    Edit7 = lineEdit(PanelFooter, "Edit7");
    Edit7->setReadOnly(true);
    Edit7->setMaximumWidth(140);
    Edit8 = lineEdit(PanelFooter, "Edit8");
    f->addWidget(new QLabel(QStringLiteral("操作员:"), PanelFooter));
    f->addWidget(Edit7);
    f->addWidget(new QLabel(QStringLiteral("备注:"), PanelFooter));
    f->addWidget(Edit8, 1);
    root->addWidget(PanelFooter);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Two empty fixed-width panes, 150 and 50 pixels wide.
    auto* p1 = new QLabel(StatusBar1);
    p1->setFixedWidth(150);
    auto* p2 = new QLabel(StatusBar1);
    p2->setFixedWidth(50);
    StatusBar1->addWidget(p1);
    StatusBar1->addWidget(p2);
    root->addWidget(StatusBar1);

    // These widgets get their Enter, F6, F8 and Down keys through eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4),
                       static_cast<QWidget*>(Edit5), static_cast<QWidget*>(DBGridEh1)})
        w->installEventFilter(this);
    // Empty is neither an editing state nor Showing, so New and List are on and the rest of the
    // edit commands are off.
    setState(VoucherState::Empty);
}

void TStorageVoucherForm::placeTitle() {
    lblTitle->adjustSize();
    // Centres the caption in the band, e.g. band 1000×60 and label 200×30 puts it at (400, 15). It
    // is called again on every resize and after the picture is set.
    lblTitle->move((imgTitle->width() - lblTitle->width()) / 2, (imgTitle->height() - lblTitle->height()) / 2);
}

void TStorageVoucherForm::resizeEvent(QResizeEvent* e) {
    TVoucherForm::resizeEvent(e);
    placeTitle();
}

void TStorageVoucherForm::FormShow() {
    ReadChainFlag();
    isCompany->setVisible(false);
    ApplyWindowStyle(this);
    DBGridEh1->setTitleSort(false);
    // The picture changes the band's look, so the caption is re-centred right after.
    imgTitle->setPixmap(TitlePicture());
    placeTitle();
}

void TStorageVoucherForm::setCommandVisible(QAction* action, bool visible) {
    // A hidden command has neither its button (which follows its action) nor its shortcut.
    action->setVisible(visible);
}

// A window opened from a list loses List; tbListClick then only closes it, so control returns to
// the list that showed it.
void TStorageVoucherForm::setOpenedFromList(bool on) {
    m_openedFromList = on;
    if (on) setCommandVisible(actList, false);
}

// ---- states ------------------------------------------------------------------------------------

void TStorageVoucherForm::setState(VoucherState state) {
    m_state = state;
    const bool editing = state == VoucherState::Adding || state == VoucherState::Editing;
    const bool showing = state == VoucherState::Showing;
    actNew->setEnabled(!editing);
    actEdit->setEnabled(showing);
    actDelete->setEnabled(showing);
    actSave->setEnabled(editing);
    actCancel->setEnabled(editing);
    actList->setEnabled(!editing);
    actOutput->setEnabled(showing);
    actRow->setEnabled(editing);
    N3->setEnabled(editing);
    N4->setEnabled(editing);
    DBGridEh1->setReadOnly(!editing);
    for (QLineEdit* e : {Edit5, Edit6, Edit8}) e->setReadOnly(!editing);
    applyLookupState(state);
    if (!editing) m_mode = VoucherMode::Browse;
}

// Scans the grid columns for the one showing this model column; returns empty when none does.
QString TStorageVoucherForm::fieldAt(int modelColumn) const {
    for (int c = 0; c < DBGridEh1->gridColumnCount(); ++c)
        if (DBGridEh1->modelColumn(c) == modelColumn) return DBGridEh1->gridColumn(c).fieldName;
    return QString();
}

// F6, F8 and the other row keys work only while the row command is both shown and enabled.
bool TStorageVoucherForm::rowOpsOn() const { return !tbRow->isHidden() && actRow->isEnabled(); }

// ---- lines -------------------------------------------------------------------------------------

void TStorageVoucherForm::openLinesEmpty() {
    // "where 1<>1" matches no row, but the data set opens with the statement's columns so lines
    // can be appended. linesStatement must therefore end where a where clause may follow.
    OpenSQL(*cds_mx, QString::fromUtf8(m_config.linesStatement) + QStringLiteral(" where 1<>1"));
}

int TStorageVoucherForm::lineCount() const { return cds_mx->isActive() ? cds_mx->recordCount() : 0; }

// The view row is first mapped to its record. isNull is optional and, when given, tells a null
// quantity apart from zero.
Money TStorageVoucherForm::lineQuantity(int row, bool* isNull) const {
    const int rec = cds_mx->recordAt(row);
    const QString field = QString::fromLatin1(m_config.quantityField);
    if (isNull) *isNull = cds_mx->recordIsNull(rec, field);
    return Money::fromRaw(cds_mx->recordCurrencyRaw(rec, field));
}

QString TStorageVoucherForm::lineText(int row, const char* field) const {
    return cds_mx->recordString(cds_mx->recordAt(row), QString::fromLatin1(field));
}

// Writes into the current line and posts at once. A closed data set is a silent no-op; a rejected
// post throws with the data set's error text.
void TStorageVoucherForm::setLineValues(const QVector<QPair<QString, QVariant>>& values) {
    if (!cds_mx->isActive()) return;
    if (cds_mx->state() == DataSetState::Browse) cds_mx->edit();
    for (const auto& v : values) cds_mx->setValue(v.first, v.second);
    if (!cds_mx->post()) throw AppError(cds_mx->errorString());
}

void TStorageVoucherForm::appendLine() {
    if (!cds_mx->isActive()) return;
    // A pending edit is posted first; if it is refused, the exception leaves the typed line in
    // place and no line is appended.
    if (cds_mx->state() != DataSetState::Browse && !cds_mx->post()) throw AppError(cds_mx->errorString());
    cds_mx->append();
}

QString TStorageVoucherForm::newKey() {
    QString err;
    const QString key = DMMain()->SC_Client->GetPK(err);
    // A blank key throws with the server's message, or "GetPK" when it gave none. Save calls this
    // inside its transaction, so the statements never run without a key.
    if (key.trimmed().isEmpty()) throw AppError(err.isEmpty() ? QStringLiteral("GetPK") : err);
    return key;
}

QString TStorageVoucherForm::quantityLiteral(Money q) {
    const QString text = q.toSqlLiteral();
    // A negative quantity is wrapped in parentheses, so a literal placed after a minus sign cannot
    // form "--".
    return q.isNegative() ? QStringLiteral("(") + text + QLatin1Char(')') : text;
}

// The operator (Edit2) and the date are kept. Edit7 and Edit8 are cleared only on request: Delete
// clears them, Cancel keeps them. Closing cds_mx makes lineCount 0.
void TStorageVoucherForm::clearHeader(bool withOperatorAndRemark) {
    for (QLineEdit* e : {Edit1, Edit3, Edit4, Edit5, Edit6}) e->clear();
    if (withOperatorAndRemark) {
        Edit7->clear();
        Edit8->clear();
    }
    clearOwnHeader();
    cds_mx->close();
}

// ---- tool bar ----------------------------------------------------------------------------------

void TStorageVoucherForm::tbNewClick() {
    // The lines are opened empty with one blank line before setState(Adding), so the grid has a
    // row to type into. NextBillNo fills the voucher number. The key is cleared so that Save takes
    // the adding path and asks for a new key.
    m_mode = VoucherMode::Add;
    openLinesEmpty();
    cds_mx->append();
    QString number;
    NextBillNo(QString::fromLatin1(m_config.billType), QStringLiteral("Y"), QString(), QString(), QString(), QString(),
               number);
    Edit1->setText(number);
    Edit7->setText(sysInfo().UserName);
    setState(VoucherState::Adding);
    m_mode = VoucherMode::Add;
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit8}) e->clear();
    clearOwnHeader();
    m_currentKey.clear();
    startNew();
}

void TStorageVoucherForm::tbEditClick() {
    // Nothing happens without a shown voucher, and mayEdit can refuse.
    if (m_currentKey.isEmpty()) return;
    if (!mayEdit()) return;
    setState(VoucherState::Editing);
    m_mode = VoucherMode::Modify;
}

void TStorageVoucherForm::tbSaveClick() {
    if (!cds_mx->isActive()) openLinesEmpty();
    // A line whose quantity text is not a number fails to post; the message is shown and the save
    // stops before any check or question.
    if (cds_mx->state() != DataSetState::Browse && !cds_mx->post()) {
        // The only number typed into a line is its quantity: a text that is not one is refused
        // like a missing quantity, and the line stays as typed.
        ShowInfo(QString::fromUtf8(m_config.quantityMessage));
        return;
    }
    // With no line, one blank line is posted so that checkLine runs on it instead of the save
    // passing with no lines.
    if (cds_mx->isEmpty()) {
        cds_mx->append();
        cds_mx->post();
    }
    if (!checkHeader()) return;
    for (int r = 0; r < lineCount(); ++r)
        if (!checkLine(r)) return;
    if (!AskYesNo(QStringLiteral("确认保存数据吗？"), kAsk)) return;
    // Read before setState(Showing), which resets m_mode.
    const bool adding = m_mode == VoucherMode::Add;
    QString key = adding ? QString() : m_currentKey;
    // key is captured by reference, so the new key set inside the transaction is what becomes
    // m_currentKey. m_currentKey is only changed after the transaction succeeds.
    const bool saved = runInTransaction(
        [&] {
            if (adding) key = newKey();
            saveStatements(key, adding);
        },
        QStringLiteral("保存数据失败！"));
    if (!saved) return;
    m_currentKey = key;
    ui().messageBox(this, QStringLiteral("保存数据成功！"), kTip, MsgIcon::Information, MbOk);
    setState(VoucherState::Showing);
}

void TStorageVoucherForm::tbCancelClick() {
    if (!AskYesNo(QStringLiteral("数据未保存，是否取消？"), kAsk)) return;
    if (cds_mx->isActive() && cds_mx->state() != DataSetState::Browse) cds_mx->cancel();
    // m_mode is checked before setState(Cleared) resets it. A cancelled edit reloads the stored
    // voucher; a cancelled add clears the window.
    if (m_mode == VoucherMode::Modify) {
        // Nothing was written since Edit: show the voucher as it is stored.
        ShowVoucher(m_currentKey);
        return;
    }
    setState(VoucherState::Cleared);
    clearHeader(false);
    m_currentKey.clear();
}

void TStorageVoucherForm::tbDeleteClick() {
    if (m_currentKey.isEmpty()) return;
    if (!mayDelete()) return;
    if (!AskYesNo(QStringLiteral("确认删除该单据吗？"), kAsk)) return;
    // The key is copied so the lambda works on a value that no later step changes.
    const QString key = m_currentKey;
    if (!runInTransaction([&] { deleteStatements(key); }, QStringLiteral("删除数据失败！"))) return;
    setState(VoucherState::Cleared);
    clearHeader(true);
    m_currentKey.clear();
}

// If loadVoucher throws, neither the key nor the state changes.
void TStorageVoucherForm::ShowVoucher(const QString& key) {
    loadVoucher(key);
    m_currentKey = key;
    setState(VoucherState::Showing);
}

void TStorageVoucherForm::tbListClick() {
    // The window closes and its list takes its place (shown by whoever showed this window).
    if (!m_openedFromList && m_config.newList) {
        const auto make = m_config.newList;
        const QString help = HelpFile;
        HandOver(this, [make, help](QWidget* owner) {
            TVoucherForm* list = make(owner);
            list->HelpFile = help;
            return list;
        });
    }
    // If closeRefused stops the close, TakeSuccessor is called on this window.
    if (!close()) TakeSuccessor(this);
}

void TStorageVoucherForm::tbhelpClick() { ShowHelp(this, HelpFile); }

void TStorageVoucherForm::tbExitClick() { close(); }

bool TStorageVoucherForm::closeRefused() {
    // The close is refused only when the config asks for it and a Modify is still open with Save
    // enabled. An unsaved Add can still be closed.
    if (m_config.refuseCloseWhileEditing && m_mode == VoucherMode::Modify && actSave->isEnabled()) {
        ShowInfo(QStringLiteral("数据未保存，不能退出，请保存或取消修改！"), kTip);
        return true;
    }
    return false;
}

// reject and closeEvent both check closeRefused, since either one can end the window.
void TStorageVoucherForm::reject() {
    if (closeRefused()) return;
    TVoucherForm::reject();
}

void TStorageVoucherForm::closeEvent(QCloseEvent* e) {
    if (closeRefused()) {
        e->ignore();
        return;
    }
    TVoucherForm::closeEvent(e);
}

// ---- output ------------------------------------------------------------------------------------

void TStorageVoucherForm::N1Click() {
    try {
        ClientDataSet header;
        OpenSQL(header, printStatement(m_currentKey));
        header.first();
        Tfrm_PPrint print(this);
        print.PrintVoucher(&header, cds_mx, 2, QString::fromLatin1(m_config.printTemplate));
    } catch (const std::exception&) {
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
}

void TStorageVoucherForm::N2Click() {
    try {
        ClientDataSet header;
        OpenSQL(header, printStatement(m_currentKey));
        header.first();
        Tfrm_PPrint print(this);
        print.PrintVoucher(&header, cds_mx, 0, QString::fromLatin1(m_config.printTemplate));
    } catch (const std::exception&) {
        RaiseMsgError(QStringLiteral("打印机无法执行该操作！"));
    }
}

// ---- row operations and keys -------------------------------------------------------------------

void TStorageVoucherForm::N3Click() { appendLine(); }

// A line that was appended but not yet posted is cancelled rather than deleted. Nothing happens
// with no lines.
void TStorageVoucherForm::N4Click() {
    if (!cds_mx->isActive() || cds_mx->isEmpty()) return;
    if (cds_mx->state() == DataSetState::Insert) {
        cds_mx->cancel();
        return;
    }
    cds_mx->deleteRecord();
}

// Enter moves focus Edit3 → Edit5 → Edit4 → Edit6, and Edit2 → Edit6. For other edits it returns
// false, so the key goes on as usual.
bool TStorageVoucherForm::headerEnter(QLineEdit* edit) {
    QWidget* next = nullptr;
    if (edit == Edit3) next = Edit5;
    else if (edit == Edit5) next = Edit4;
    else if (edit == Edit4 || edit == Edit2) next = Edit6;
    if (!next) return false;
    next->setFocus();
    return true;
}

bool TStorageVoucherForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return TVoucherForm::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // While the row operations are off, every grid key goes to the grid unchanged.
    if (watched == DBGridEh1) {
        if (!rowOpsOn()) return false;
        if (k->key() == Qt::Key_F6) {
            guarded([this] { appendLine(); });
            return true;
        }
        if (k->key() == Qt::Key_F8) {
            guarded([this] { N4Click(); });
            return true;
        }
        // Down on the last row appends a line, e.g. with 3 lines the current row must be 2.
        if (k->key() == Qt::Key_Down && cds_mx->isActive() && cds_mx->row() == cds_mx->recordCount() - 1) {
            guarded([this] { appendLine(); });
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // Enter in the remark column also appends a line.
            if (fieldAt(DBGridEh1->currentIndex().column()) == QLatin1String("remark")) {
                guarded([this] { appendLine(); });
                return true;
            }
        }
        return false;
    }
    // Only a bare Enter moves between header fields; with a modifier the key passes to the base
    // class.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) return headerEnter(e);
    }
    return TVoucherForm::eventFilter(watched, event);
}

// ---- lookups -----------------------------------------------------------------------------------

void TStorageVoucherForm::SpeedButton2Click() {
    // The lookup fills the shared CDS_Public data set. A failed preparation or a cancelled dialog
    // leaves Edit2 unchanged.
    ClientDataSet* rows = DMMain()->CDS_Public;
    Tfrm_GGCZ dlg(this);
    if (!dlg.PrepareReference(QStringLiteral("员工档案"), rows)) return;
    dlg.SetupList(rows, false, QStringLiteral("员工档案参照"));
    ui().execDialog(&dlg);
    if (dlg.Cancelled) return;
    Edit2->setText(dlg.SelectedValue(QStringLiteral("name")));
}

void TStorageVoucherForm::Edit5Exit() {
    const QString card = Edit5->text();
    // Skipped for an empty card and while the field is read-only, so leaving it outside Add or
    // Edit runs no query.
    if (card.isEmpty() || Edit5->isReadOnly()) return;
    ClientDataSet ds;
    // The where clause on b.cardno drops guests without a card, so only a matching card yields a
    // row; the first row's guest name is used.
    OpenSQL(ds, QStringLiteral("select a.guestname from bd_guest a left join vip_cardvip b on a.pk_guest=b.pk_guest "
                               "where b.cardno=") +
                    sqlQuote(card));
    ds.first();
    if (!ds.isEmpty()) {
        Edit4->setText(ds.asString(0));
        return;
    }
    // An unknown card clears the name and puts focus back on the card field.
    ShowInfo(QStringLiteral("该VIP卡号不存在！"), kTip);
    Edit5->setFocus();
    Edit4->clear();
}

}  // namespace arap::client
