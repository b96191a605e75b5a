#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Receipt voucher window: receipts settled against a partner's open receivables.
class Tfrm_skd_jb : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_skd_jb(QWidget* parent = nullptr);
};

}  // namespace arap::client
