#include "client/common/VoucherForm.h"

#include "client/common/QtTranslations.h"
#include "client/common/Ui.h"

#include <QShowEvent>

namespace arap::client {

TVoucherForm::TVoucherForm(QWidget* parent) : QDialog(parent) {
    // Qt's own dialogs and texts speak the users' language in every window of the library.
    InstallQtTranslations();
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
