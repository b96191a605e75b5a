#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Pick-up voucher window: goods handed back against one deposit voucher.
class Tfrm_lqd : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_lqd(QWidget* parent = nullptr);
};

}  // namespace arap::client
