#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Payable voucher window: list, header form, settlements.
class Tfrm_yfd_jb : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_yfd_jb(QWidget* parent = nullptr);
};

}  // namespace arap::client
