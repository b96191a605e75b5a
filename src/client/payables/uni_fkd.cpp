#include "client/payables/uni_fkd.h"

namespace arap::client {

Tfrm_fkd_jb::Tfrm_fkd_jb(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_fkd_jb"));
    setWindowTitle(QStringLiteral("付款单"));
    resize(1000, 680);
}

}  // namespace arap::client
