#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Receivable voucher window: list, header form, settlements.
class Tfrm_ysd_jb : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_ysd_jb(QWidget* parent = nullptr);
};

}  // namespace arap::client
