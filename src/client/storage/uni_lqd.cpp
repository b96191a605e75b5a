#include "client/storage/uni_lqd.h"

namespace arap::client {

Tfrm_lqd::Tfrm_lqd(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_lqd"));
    setWindowTitle(QStringLiteral("领取单"));
    resize(1000, 680);
}

}  // namespace arap::client
