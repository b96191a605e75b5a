#include "client/common/VoucherForm.h"

#include "client/common/Ui.h"

#include <QShowEvent>

namespace arap::client {

TVoucherForm::TVoucherForm(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
}

void TVoucherForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || m_shownOnce) return;
    m_shownOnce = true;
    guarded([this] { FormShow(); });
}

}  // namespace arap::client
