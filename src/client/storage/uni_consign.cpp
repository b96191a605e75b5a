#include "client/storage/uni_consign.h"

namespace arap::client {

Tfrm_consign::Tfrm_consign(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_consign"));
    setWindowTitle(QStringLiteral("寄存单"));
    resize(1000, 680);
}

}  // namespace arap::client
