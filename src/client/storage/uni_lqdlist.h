#pragma once

#include "client/storage/StorageListForm.h"

namespace arap::client {

// Pick-up voucher list: the company's pick-ups, newest first, with the deposit each draws on.
class Tfrm_lqdlist : public TStorageListForm {
    Q_OBJECT
public:
    explicit Tfrm_lqdlist(QWidget* parent = nullptr);
};

}  // namespace arap::client
