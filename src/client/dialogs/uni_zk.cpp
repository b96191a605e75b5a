#include "client/dialogs/uni_zk.h"

#include "client/common/Ui.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace arap::client {

Tfrm_zk::Tfrm_zk(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_zk"));
    setWindowTitle(QStringLiteral("折扣输入"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("请输入折扣金额"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edtzk = new MoneyEdit(this);
    edtzk->setObjectName(QStringLiteral("edtzk"));
    edtzk->setText(QStringLiteral("0"));
    // A discount is an amount: a blank box is none. The keys are the dialog's own rule (below).
    edtzk->setBlankRefused(true);
    edtzk->setKeysFiltered(false);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter in the edit box only moves the focus; the buttons close the dialog themselves.
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(false);
    BitBtn1->setDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(edtzk);
    layout->addLayout(buttons);
    setFixedSize(260, 120);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    edtzk->installEventFilter(this);
}

bool Tfrm_zk::edtzkKeyPress(QChar key) {
    if (key == QLatin1Char('\r') || key == QLatin1Char('\n')) {
        BitBtn1->setFocus(Qt::OtherFocusReason);
        return false;  // Enter itself goes no further
    }
    if (key.isDigit() && key.unicode() < 128) return true;
    if (key == QLatin1Char('.') || key == QLatin1Char('-') || key == QLatin1Char('\b')) return true;
    ui().beep();
    return false;
}

bool Tfrm_zk::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtzk && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        QChar key;
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: key = QLatin1Char('\r'); break;
        case Qt::Key_Backspace: key = QLatin1Char('\b'); break;
        default:
            // Keys that type nothing (arrows, Home, Delete, Tab, shortcuts) are not filtered.
            if (ke->text().isEmpty() || !ke->text().at(0).isPrint()) return false;
            if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
            key = ke->text().at(0);
        }
        bool taken = false;
        guarded([&] { taken = edtzkKeyPress(key); });
        return !taken;  // a refused key never reaches the box
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace arap::client
