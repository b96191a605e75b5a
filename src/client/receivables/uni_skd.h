#pragma once
// The receipt voucher window: receipts listed by date and audit state, the header of the current
// receipt, and the settlement grid that applies a receipt to the partner's open receivables. All
// but the hand-over and a few hooks is shared with the other settlement window (SettlementVoucherForm.h).

#include "client/ledger/SettlementVoucherForm.h"

#include <QString>

namespace arap::client {

// Receipt voucher window: receipts settled against a partner's open receivables.
class Tfrm_skd_jb : public TSettlementVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_skd_jb(QWidget* parent = nullptr);
    ~Tfrm_skd_jb() override;

    // Called by the receivable window before it shows this window modally to receive one
    // receivable: sets ReceiptFromReceivable, fills the partner, department and employee boxes
    // with the names and keeps the keys and the receivable's key for the show handler.
    void ReceiveFromReceivable(const QString& partnerName, const QString& deptName, const QString& employeeName,
                               const QString& partnerKey, const QString& deptKey, const QString& employeeKey,
                               const QString& receivableKey);

    // ---- state, for the window's callers and tests ----
    QString receivableKey() const { return m_receivableKey; }

protected:
    QString handedOverKey() const override { return m_receivableKey; }
    bool settlementColumnEditable(int col) const override;
    void refuseTotalText() override;
    void insertSettlement(const SettlementLine& line) override;
    QString settlementLineExtra(int row) const override;
    void fillExtraColumns(const ClientDataSet& d, int rec, int row) override;
    void setUpOwnColumns() override;

private:
    QString m_receivableKey;
};

}  // namespace arap::client
