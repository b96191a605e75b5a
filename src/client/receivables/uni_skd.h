#pragma once

#include "client/common/VoucherForm.h"

namespace arap::client {

// Receipt voucher window: receipts settled against a partner's open receivables.
class Tfrm_skd_jb : public TVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_skd_jb(QWidget* parent = nullptr);

    // Called by the receivable window before it shows this window modally to receive one
    // receivable: sets ReceiptFromReceivable, fills the partner, department and employee boxes
    // with the names and keeps the keys and the receivable's key for the show handler.
    void ReceiveFromReceivable(const QString& partnerName, const QString& deptName, const QString& employeeName,
                               const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                               const QString& receivableKey);
};

}  // namespace arap::client
