#include "client/receivables/uni_ysd.h"

namespace arap::client {

Tfrm_ysd_jb::Tfrm_ysd_jb(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_ysd_jb"));
    setWindowTitle(QStringLiteral("应收单"));
    resize(1000, 680);
}

}  // namespace arap::client
