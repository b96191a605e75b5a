#pragma once
// The payment voucher window: payments listed by date and audit state, the header of the current
// payment, and the settlement grid that applies a payment to the supplier's open payables. All
// but the hand-over and a few hooks is shared with the other settlement window (SettlementVoucherForm.h).

#include "client/ledger/SettlementVoucherForm.h"

#include <QString>

namespace arap::client {

// Payment voucher window: payments settled against a supplier's open payables.
class Tfrm_fkd_jb : public TSettlementVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_fkd_jb(QWidget* parent = nullptr);
    ~Tfrm_fkd_jb() override;

    // Called by the payable window before it shows this window modally to pay one payable: sets
    // PayFromPayable, fills the partner, department and employee boxes with the names and keeps the
    // keys and the payable's key for the show handler.
    void PayOnePayable(const QString& partnerName, const QString& deptName, const QString& employeeName,
                       const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                       const QString& payableKey);

    // ---- state, for the window's callers and tests ----
    QString payableKey() const { return m_payableKey; }

protected:
    QString handedOverKey() const override { return m_payableKey; }
    bool settlementColumnEditable(int col) const override;
    void refuseTotalText() override;
    void insertSettlement(const SettlementLine& line) override;
    bool listClickMayShow() const override;

private:
    QString m_payableKey;
};

}  // namespace arap::client
