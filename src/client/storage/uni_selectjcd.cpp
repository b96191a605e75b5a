/*
 * Shows a modal chooser of the company's deposit vouchers that still have something in storage, in
 * a read-only grid over cds_jcd, with a column picker and a text box below it for narrowing the
 * list. The caller runs LoadDeposits before showing the dialog. Enter in the text box reloads the
 * list through Statement with a LIKE condition on the chosen column. OK, or a double-click on a
 * non-empty grid, sets Confirmed and accepts; Exit, Esc and the close box go through reject, which
 * clears it. Once the dialog returns, the caller reads the chosen deposit from the current row of
 * cds_jcd.
 */
#include "client/storage/uni_selectjcd.h"

#include "client/common/DataGrid.h"
#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/ClientDataSet.h"
#include "core/SqlText.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace arap::client {

namespace {

// One shown column: the grid header, the result column it binds to (also the combo item's data,
// used in the locate's where clause), and the grid width.
struct LocateColumn {
    const char* title;
    const char* column;
    int width;
};

// The grid columns and the locate combo are both built from this one table, so the combo entries
// follow the grid's column order. Each column name must be one Statement selects, because
// Edit1Enter puts it unqualified into the where clause.
const LocateColumn kColumns[] = {
    {"单据号", "recpcode", 90},   {"寄存日期", "consigndate", 69}, {"客户姓名", "vcname", 65},
    {"VIP卡号", "vipid", 82},     {"联系方式", "lxfs", 87},        {"有效期至", "invailddate", 68},
    {"寄存部门", "deptname", 61}, {"备注", "remark", 99},
};

// Without setAutoFillBackground the palette's Window colour would not be painted, and the panel
// would not show as grey.
QFrame* greyPanel(QWidget* parent) {
    auto* p = new QFrame(parent);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, QColor(0xE7, 0xE7, 0xE7));
    p->setPalette(pal);
    return p;
}

}  // namespace

Tfrm_selectjcd::Tfrm_selectjcd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_selectjcd"));
    setWindowTitle(QStringLiteral("寄存单选择"));
    resize(696, 480);
    // The data set is parented to the dialog, so it is freed with the dialog and the caller must
    // read it before then.
    cds_jcd = new ClientDataSet(this);
    cds_jcd->setObjectName(QStringLiteral("cds_jcd"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* top = greyPanel(this);
    auto* t = new QHBoxLayout(top);
    btnOK = new QPushButton(QStringLiteral("确定"), top);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnExit = new QPushButton(QStringLiteral("退出"), top);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    t->addWidget(btnOK);
    t->addWidget(btnExit);
    t->addStretch();
    root->addWidget(top);
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    // Title sorting is off, so the rows stay in the statement's consigndate, recpcode order.
    DBGridEh1->setTitleSort(false);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const LocateColumn& c : kColumns) {
        GridColumn col;
        col.fieldName = QString::fromLatin1(c.column);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        DBGridEh1->addColumn(col);
    }
    DBGridEh1->setDataSet(cds_jcd);
    root->addWidget(DBGridEh1, 1);
    auto* bottom = greyPanel(this);
    auto* b = new QHBoxLayout(bottom);
    b->addWidget(new QLabel(QStringLiteral("定位参照："), bottom));
    ComboBox1 = new QComboBox(bottom);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Each combo item carries its column name as data, and Edit1Enter reads it back with
    // currentData.
    for (const LocateColumn& c : kColumns) ComboBox1->addItem(QString::fromUtf8(c.title), QString::fromLatin1(c.column));
    b->addWidget(ComboBox1);
    b->addWidget(new QLabel(QStringLiteral("定位内容(F2)："), bottom));
    Edit1 = new QLineEdit(bottom);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    b->addWidget(Edit1, 1);
    root->addWidget(bottom);
    // With auto-default off, Enter in the dialog is not turned into a click on a focused OK or
    // Exit button.
    btnOK->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { DBGridEh1DblClick(); });
    // Picking a locate column moves focus to the text box, ready for typing.
    connect(ComboBox1, &QComboBox::activated, this, [this] { Edit1->setFocus(); });
    // Return and Enter in Edit1 are caught in eventFilter and run the locate instead of reaching
    // the dialog.
    Edit1->installEventFilter(this);
}

// A deposit is dropped when the sum of its detail quantities, minus the picked-up quantities (null
// counted as 0), is exactly zero. For example, 5 deposited and 3 + 2 picked up gives 0, so the
// deposit is hidden. A deposit with no detail rows is not in the subquery, so it stays.
// `condition` goes before the order by and must begin with " and ".
QString Tfrm_selectjcd::Statement(const QString& condition) {
    return QStringLiteral("select recpid,recpcode,vcname,vipid,lxfs,consigndate,cfwz,remark,invailddate,deptname from "
                          "ic_consign left join bd_dept on ic_consign.pk_dept=bd_dept.pk_dept where ic_consign.pk_corp=") +
           sqlQuote(sysInfo().CorpKey) +
           QStringLiteral(" and recpid not in (select recpid from ic_consigndetail group by recpid having "
                          "sum(number)-sum(isnull(lqnumber,0))=0) ") +
           condition + QStringLiteral(" order by consigndate,recpcode");
}

void Tfrm_selectjcd::LoadDeposits() {
    // Unlike Edit1Enter, this load is not wrapped in guarded. The cursor is set to the first row
    // so that a confirm without any click takes the oldest deposit.
    OpenSQL(*cds_jcd, Statement());
    cds_jcd->first();
}

void Tfrm_selectjcd::btnOKClick() {
    // Confirmed is set before accept so it already reads true when exec returns.
    Confirmed = true;
    accept();
}

void Tfrm_selectjcd::btnExitClick() { reject(); }

void Tfrm_selectjcd::reject() {
    // Every cancel path (Exit, Esc, the close box) arrives here, so Confirmed ends false however
    // the dialog is cancelled.
    Confirmed = false;
    QDialog::reject();
}

void Tfrm_selectjcd::DBGridEh1DblClick() {
    // A double-click confirms only when rows are loaded and the set is not empty.
    if (cds_jcd->isActive() && !cds_jcd->isEmpty()) btnOKClick();
}

void Tfrm_selectjcd::Edit1Enter() {
    // The column name comes from the combo data, which is filled from kColumns. The text is
    // wrapped in % on both sides, so it matches anywhere in the column. For example, column vcname
    // with text 王 adds " and vcname like " plus the quoted '%王%'.
    const QString column = ComboBox1->currentData().toString();
    guarded([&] {
        OpenSQL(*cds_jcd, Statement(QStringLiteral(" and ") + column + QStringLiteral(" like ") +
                                    sqlQuote(QLatin1Char('%') + Edit1->text() + QLatin1Char('%'))));
        cds_jcd->first();
    });
}

bool Tfrm_selectjcd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1Enter();
            // The key press is consumed so that Enter goes no further than the locate.
            return true;
        }
    }
    // All other events and objects get the dialog's default handling.
    return QDialog::eventFilter(watched, event);
}

void Tfrm_selectjcd::keyPressEvent(QKeyEvent* e) {
    // F2 anywhere in the dialog that reaches this handler jumps to the locate text box.
    if (e->key() == Qt::Key_F2) {
        Edit1->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace arap::client
