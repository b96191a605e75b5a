#pragma once

#include "client/storage/StorageVoucherForm.h"

class QToolButton;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

// Pick-up voucher window: goods handed back against one deposit voucher, each quantity checked
// against what remains in storage.
class Tfrm_lqd : public TStorageVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_lqd(QWidget* parent = nullptr);

    QString DepositKey() const { return m_depositKey; }
    QString DepositValidUntil() const { return m_validUntil; }

    // A new voucher filled from one deposit voucher: its header and one line per deposit line
    // with something left, proposing all of it (the deposit list's 领取).
    void NewFromDeposit(const QString& depositKey);

    // ---- the window's own handlers ----
    void SpeedButton4Click();    // deposit voucher chooser
    void consnameButtonClick();  // item chooser: the deposit's lines

    QLineEdit* Edit9 = nullptr;           // 寄存单号
    QToolButton* SpeedButton4 = nullptr;  // deposit voucher chooser

protected:
    void placeThirdField(QGridLayout* g, int row, int column) override;
    QWidget* departmentField() override;
    QWidget* customerField() override;
    void columnButtonClick(const QString& field) override;
    void applyLookupState(VoucherState state) override;
    void startNew() override;
    void clearOwnHeader() override;
    bool checkHeader() override;
    bool checkLine(int row) override;
    void saveStatements(const QString& key, bool adding) override;
    void deleteStatements(const QString& key) override;
    void loadVoucher(const QString& key) override;
    QString printStatement(const QString& key) const override;

private:
    // Copies the deposit's header fields from the current row of a chooser-shaped dataset.
    void takeDeposit(const ClientDataSet& d);
    // Gives the stored quantities of a saved pick-up back to its deposit lines (inside a transaction).
    static void releaseStored(const QString& key);
    // What remains of a deposit line now; -1 raw when the line does not exist.
    static Money remaining(const QString& line);
    // The quantity this voucher as stored takes from a deposit line.
    Money storedQuantity(const QString& line) const;

    QString m_depositKey;
    QString m_validUntil;
};

}  // namespace arap::client
