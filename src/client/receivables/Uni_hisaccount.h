#pragma once
// The consumption detail of a receivable: the restaurant checkout behind it.

#include "client/common/VoucherForm.h"
#include "core/Money.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace arap {
class ClientDataSet;
}

namespace arap::client {

class DataGrid;

// Opens the consumption detail window over `parent` for the checkout whose number is the
// receivable's voucher number, modally, and frees it when it closes.
void OpenConsumptionDetail(QWidget* parent, const QString& checkoutNumber);

// Consumption detail window (项目消费明细): the settled checkout of a receivable with its accounts,
// items, payment lines and money totals. The guest, salesperson and waiter can be changed, payment
// lines deleted, corrected and added, and (with every right) items deleted, each change in one
// server transaction; the window does not close while the close amount and the payment lines
// disagree.
class TFrm_hisaccount : public TVoucherForm {
    Q_OBJECT
public:
    explicit TFrm_hisaccount(QWidget* parent = nullptr);
    ~TFrm_hisaccount() override;

    // Finds the checkout of a number (a `like` pattern; empty finds none) and shows it; a number
    // that matches no checkout shows the empty window.
    void Find(const QString& checkoutNumber);

    // ---- handlers ----
    void edtguestnameDblClick();   // 宾客
    void edtsalenameDblClick();    // 营销员
    void EditwaiterDblClick();     // 服务员
    void SpeedButton6Click();      // payment line 删除
    void SpeedButton7Click();      // item 删除
    void SpeedButton8Click();      // payment line 修改 (its amount)
    void SpeedButton9Click();      // payment line 增加
    void TitleDblClick();          // reveals the item 删除 for RightList "WQMH"
    // Whether 结帐 and 付款方式结帐 agree; when not, the warning is shown and false answered.
    bool BalanceCheck();

    // The shown checkout: its key (empty when none), its number, and the account keys.
    QString cashKey() const { return m_cashKey; }
    QString cashNumber() const { return m_cashNumber; }
    QStringList accountKeys() const { return m_accountKeys; }
    QString accountList() const;

    // ---- components ----
    QLabel *imgTitle = nullptr, *lblTitle = nullptr;
    QLineEdit *edtshopping = nullptr, *edtguestname = nullptr, *edtsalename = nullptr, *edtcashnum = nullptr;
    QLineEdit *edtresname = nullptr, *edtguestcou = nullptr, *Editwaiter = nullptr, *edtearnest = nullptr,
              *edtpk_disscheme = nullptr;
    QLineEdit *edthandbrand = nullptr, *edtclscode = nullptr, *edtrecordname = nullptr, *edtcashtime = nullptr;
    QLineEdit *edtremarks = nullptr, *edtengage_code = nullptr, *edtconsume_accountnum = nullptr;
    QLineEdit *edtconmoney = nullptr, *edtserfeemoney = nullptr, *edtdismoney = nullptr, *edtpremoney = nullptr,
              *edtinvaddmoney = nullptr, *edtothmoney = nullptr, *edtclose = nullptr, *edtdismantissa = nullptr,
              *edtresmoney = nullptr;
    QLabel* LabelJZ = nullptr;  // 付款方式结帐
    DataGrid* dbg_so_consume = nullptr;
    DataGrid* grdcashtype = nullptr;
    QAction *actClose = nullptr, *actItemDelete = nullptr, *actPayDelete = nullptr, *actPayChange = nullptr,
            *actPayAdd = nullptr;
    QToolButton *tbClose = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton9 = nullptr;
    ClientDataSet* cds_shopping = nullptr;    // the checkouts found for the number
    ClientDataSet* cds_so_consume = nullptr;  // items
    ClientDataSet* cds_cashtype = nullptr;    // payment lines

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void buildWindow();
    void ShowCheckout();
    void clearHeader();
    void loadPayments();
    // The tax and the money totals of the accounts; 结帐 with the tax or the amounts to pay alone.
    void loadMoneyPanel(bool withTax);
    void applyItemFormats();
    // The writes of one user action in one server transaction; afterwards the checkout is shown
    // again from what the database holds, whether the action committed or not.
    void runAction(const std::function<void()>& work);
    // Recomputes each account from its items, then settles (inside the caller's transaction).
    void recompute();
    // Settles the totals of the accounts and the checkout from the amounts shown in the money panel
    // (inside the caller's transaction).
    void settleTotals();
    // Picks one row of a list through the plain-list lookup; false when nothing was chosen.
    bool pickFrom(ClientDataSet& rows, const QString& caption, const QString& keyColumn, QString* key,
                  const QString& nameColumn, QString* name);
    bool askAmount(const QString& title, const QString& caption, Money proposed, Money* amount);
    Money paymentTotal() const;
    Money closeAmount() const;
    void placeTitle();

    QString m_cashKey;
    QString m_cashNumber;
    QStringList m_accountKeys;
    bool m_cashHandler = true;
};

}  // namespace arap::client
