/*
 * A dialog that lists every line of one deposit voucher with a Y/N tick column, so the caller can
 * choose which lines to pick up. LoadLines fills cds_mx and works out each line's still-remaining
 * quantity. When the dialog is shown, each row with a non-zero remainder is pre-ticked. The
 * buttons, a click in the first column or the space bar then change the ticks, always through
 * setTick on the dataset's current row. OK with a non-empty list sets Confirmed; every other way
 * out goes through reject, which clears it, and the caller then reads the rows ticked "Y".
 */
#include "client/storage/uni_jcdmxxz.h"

#include "client/common/DataGrid.h"
#include "client/common/Ui.h"
#include "client/data/UnitDM.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace arap::client {

namespace {

// One grid column: the dataset field it shows, its caption and its width in pixels.
struct Column {
    const char* field;
    const char* title;
    int width;
};

// ischoose must stay first, because eventFilter treats grid column 0 as the tick column.
const Column kColumns[] = {
    {"ischoose", "选择", 42},      {"consname", "物品名称", 133},   {"unitname", "计量单位", 72},
    {"number", "寄存数量", 71},    {"lqnumber", "已领取数量", 69}, {"remainnumber", "未领取数量", 70},
    {"remark", "备注", 149},
};

}  // namespace

Tfrm_jcdmxxz::Tfrm_jcdmxxz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_jcdmxxz"));
    setWindowTitle(QStringLiteral("物品选择"));
    resize(668, 442);
    // Centres the dialog on the primary screen's free area; without a screen it keeps the default
    // position.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    cds_mx = new ClientDataSet(this);
    cds_mx->setObjectName(QStringLiteral("cds_mx"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* top = new QFrame(this);
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, QColor(0xE7, 0xE7, 0xE7));
    top->setPalette(pal);
    auto* t = new QHBoxLayout(top);
    // Buttons are not auto-default, so focusing one never makes it the dialog's default button.
    auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, top);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        t->addWidget(b);
    };
    button(btnOK, "btnOK", QStringLiteral("确定"));
    button(btnExit, "btnExit", QStringLiteral("退出"));
    button(btnSelectAll, "btnSelectAll", QStringLiteral("全选"));
    button(btnInvert, "btnInvert", QStringLiteral("反选"));
    t->addStretch();
    root->addWidget(top);
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);  // the tick column changes by a click or the space bar
    DBGridEh1->setTitleSort(false);
    for (const Column& c : kColumns) {
        GridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        col.readOnly = true;
        const QByteArray f(c.field);
        // Quantities show two decimals, so 3 appears as 3.00.
        if (f == "number" || f == "lqnumber" || f == "remainnumber") col.displayFormat = QStringLiteral("0.00");
        DBGridEh1->addColumn(col);
    }
    DBGridEh1->setDataSet(cds_mx);
    root->addWidget(DBGridEh1, 1);
    // Mouse clicks on cells arrive at the viewport, and key presses at the grid itself, so both
    // need the filter.
    DBGridEh1->viewport()->installEventFilter(this);
    DBGridEh1->installEventFilter(this);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { guarded([this] { btnSelectAllClick(); }); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { guarded([this] { btnInvertClick(); }); });
}

void Tfrm_jcdmxxz::LoadLines(const QString& depositKey) {
    // isnull treats a never-picked-up line as 0, so a deposit of 10 with a null lqnumber gives
    // lqnumber 0 and remainnumber 10. Fully picked-up lines stay in the list with remainnumber 0.
    OpenSQL(*cds_mx, QStringLiteral("select ischoose,jcdmxid,consname,unitname,number,isnull(lqnumber,0) lqnumber,"
                                    "number-isnull(lqnumber,0) remainnumber,remark from ic_consigndetail left join "
                                    "bd_unit on ic_consigndetail.unitcode=bd_unit.unitcode and "
                                    "ic_consigndetail.pk_corp=bd_unit.pk_corp where recpid=") +
                        sqlQuote(depositKey));
    cds_mx->first();
}

void Tfrm_jcdmxxz::setTick(const QString& value) {
    cds_mx->edit();
    cds_mx->setValue(QStringLiteral("ischoose"), value);
    cds_mx->post();
}

// For example, 10 deposited with 10 picked up gives 0 and the row is set to "N"; any other
// remainder gives "Y".
void Tfrm_jcdmxxz::tickRemaining() {
    if (!cds_mx->isActive()) return;
    for (int r = 0; r < cds_mx->recordCount(); ++r) {
        cds_mx->setRow(r);
        setTick(cds_mx->asCurrencyRaw("remainnumber") != 0 ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    // The loop leaves the cursor on the last row, so the first row is made current again.
    cds_mx->first();
}

void Tfrm_jcdmxxz::btnSelectAllClick() {
    if (!cds_mx->isActive()) return;
    for (int r = 0; r < cds_mx->recordCount(); ++r) {
        cds_mx->setRow(r);
        setTick(QStringLiteral("Y"));
    }
    cds_mx->first();
}

void Tfrm_jcdmxxz::btnInvertClick() {
    if (!cds_mx->isActive()) return;
    for (int r = 0; r < cds_mx->recordCount(); ++r) {
        cds_mx->setRow(r);
        // Any value other than "Y", including an empty one, becomes "Y".
        setTick(cds_mx->asString("ischoose") == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y"));
    }
    cds_mx->first();
}

void Tfrm_jcdmxxz::toggleCurrent() {
    // setTick edits the current row, so it is not called when there is no row to edit.
    if (!cds_mx->isActive() || cds_mx->isEmpty()) return;
    setTick(cds_mx->asString("ischoose") == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y"));
}

void Tfrm_jcdmxxz::btnOKClick() {
    // OK on an empty or closed list counts as a cancel, and reject then clears Confirmed.
    const bool rows = cds_mx->isActive() && !cds_mx->isEmpty();
    if (!rows) {
        reject();
        return;
    }
    Confirmed = true;
    accept();
}

void Tfrm_jcdmxxz::btnExitClick() { reject(); }

// Esc, the close box, Exit and an empty OK all end here, so Confirmed is false after each of them.
void Tfrm_jcdmxxz::reject() {
    Confirmed = false;
    QDialog::reject();
}

void Tfrm_jcdmxxz::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The pre-ticking runs on every show and replaces any ticks that were set before.
    guarded([this] { tickRemaining(); });
}

bool Tfrm_jcdmxxz::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridEh1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex i = DBGridEh1->indexAt(m->position().toPoint());
        // Only column 0 toggles. The event then falls through to the base filter, so the grid
        // still handles the release.
        if (i.isValid() && i.column() == 0) guarded([this] { toggleCurrent(); });
    } else if (watched == DBGridEh1 && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        guarded([this] { toggleCurrent(); });
        // The space bar is consumed here, so the grid does no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace arap::client
