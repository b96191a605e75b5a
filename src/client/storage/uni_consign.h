#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Deposit voucher window: goods a customer leaves in storage.
class Tfrm_consign : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_consign(QWidget* parent = nullptr);
};

}  // namespace arap::client
