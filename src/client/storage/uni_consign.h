#pragma once

#include "client/storage/StorageVoucherForm.h"

class QDateEdit;
class QToolButton;

namespace arap::client {

// Deposit voucher window: goods a customer leaves in storage, with item lines and quantities.
class Tfrm_consign : public TStorageVoucherForm {
    Q_OBJECT
public:
    explicit Tfrm_consign(QWidget* parent = nullptr);

    QString DeptKey() const { return m_deptKey; }
    QString GuestKey() const { return m_guestKey; }

    // ---- the window's own handlers ----
    void SpeedButton1Click();  // department lookup
    void SpeedButton3Click();  // customer lookup
    void consnameButtonClick();  // item lookup of the current line
    void wpflButtonClick();      // category tree of the current line
    void unitnameButtonClick();  // unit lookup of the current line

    QDateEdit* DateTimePicker2 = nullptr;  // 领取有效期至
    QToolButton* SpeedButton1 = nullptr;   // department lookup
    QToolButton* SpeedButton3 = nullptr;   // customer lookup

protected:
    void placeThirdField(QGridLayout* g, int row, int column) override;
    QWidget* departmentField() override;
    QWidget* customerField() override;
    void columnButtonClick(const QString& field) override;
    void applyLookupState(VoucherState state) override;
    void startNew() override;
    void clearOwnHeader() override;
    bool mayEdit() override;
    bool mayDelete() override;
    bool checkHeader() override;
    bool checkLine(int row) override;
    void saveStatements(const QString& key, bool adding) override;
    void deleteStatements(const QString& key) override;
    void loadVoucher(const QString& key) override;
    QString printStatement(const QString& key) const override;

private:
    // Whether any pick-up voucher draws on the deposit voucher.
    static bool pickedUp(const QString& key);

    QString m_deptKey;
    QString m_guestKey;
};

}  // namespace arap::client
