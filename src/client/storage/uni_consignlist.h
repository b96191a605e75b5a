#pragma once

#include "client/storage/StorageListForm.h"

class QMenu;

namespace arap::client {

// Deposit voucher list: the company's deposits with their lines, coloured by how much has been
// picked up, with the days-left filter and the pick-up command.
class Tfrm_consignlist : public TStorageListForm {
    Q_OBJECT
public:
    explicit Tfrm_consignlist(QWidget* parent = nullptr);

    // 领取: a new pick-up voucher filled from the current deposit.
    void N4Click();

    QMenu* PopupMenu2 = nullptr;
    QAction* N4 = nullptr;
};

}  // namespace arap::client
