#include "client/payables/uni_yfd.h"

namespace arap::client {

Tfrm_yfd_jb::Tfrm_yfd_jb(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_yfd_jb"));
    setWindowTitle(QStringLiteral("应付单"));
    resize(1000, 680);
}

}  // namespace arap::client
