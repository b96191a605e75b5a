#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Payment voucher window: payments settled against a supplier's open payables.
class Tfrm_fkd_jb : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_fkd_jb(QWidget* parent = nullptr);
};

}  // namespace arap::client
