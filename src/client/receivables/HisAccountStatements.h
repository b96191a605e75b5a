#pragma once
// The statements of the consumption detail window and the exact money texts they carry.
//
// A checkout (so_shopping) has one or more consumption accounts (so_consume_account_his), each
// with its items (so_consume_his); its payment lines are in so_shopping_b. Most statements work
// on the account list: the checkout's account keys, quoted and joined by "," ("'A1','A2'"), or
// "''" when the checkout has none, so that "in (...)" matches nothing.
//
//   AccountList({"A1", "O'B"})   -> "'A1','O''B'"
//   AccountList({})              -> "''"
//
// Every key and name goes in as a quoted literal with its quotes doubled; amounts go in as plain
// decimal texts made from Money, never through binary floating point.

#include "core/Money.h"

#include <QString>
#include <QStringList>

namespace arap::client::hisaccount {

// The account list text of a set of keys.
QString AccountList(const QStringList& keys);

// The checkout of a number, found with `like` (the number is a pattern) within the company. An
// empty number finds nothing.
QString CheckoutQuery(const QString& number, const QString& corpKey);
QString AccountKeysQuery(const QString& cashKey);
QString HeaderQuery(const QString& accountList);
QString ItemQuery(const QString& accountList);
QString PaymentQuery(const QString& cashKey, const QString& corpKey);
QString PaymentTotalQuery(const QString& cashKey);
QString CashNumberQuery(const QString& cashKey);
QString TaxQuery(const QString& cashKey);
QString MoneyTotalsQuery(const QString& accountList);

// The three statements that recompute one account from its items: consumption, gifts (items whose
// consource ends in 4 or 5) and the amount to pay.
QStringList RecomputeStatements(const QString& accountKey);

// Settle: the stored sum of the accounts' other amounts and amounts to pay, the checkout's tax,
// the update that shares a difference of the other amount over the accounts, and the rewrite of
// the checkout's totals.
QString OtherSumQuery(const QString& accountList);
QString SettleSumsQuery(const QString& accountList);
QString InvoiceTaxQuery(const QString& cashKey);
QString ShareOtherUpdate(const QString& share, const QString& accountList);

// The checkout's totals as they are shown: consumption, discount, gifts, rounding, close amount,
// service, other, room fee.
struct CheckoutTotals {
    Money conmoney, discount, premoney, dismant, accmoney, serfeemoney, othmoney, resmoney;
};
QString CheckoutTotalsUpdate(const CheckoutTotals& t, const QString& cashKey);

// Guest, salesperson and waiter changes.
QString GuestUpdate(const QString& guestKey, const QString& guestName, const QString& accountList,
                    const QString& cashKey);
QString SalespersonUpdate(const QString& employeeKey, const QString& accountList);
QString WaiterUpdate(const QString& employeeKey, const QString& accountList);

// Payment lines and items.
QString PaymentLineDelete(const QString& lineKey);
QString ItemDelete(const QString& itemKey);
QString PaymentLineAmountUpdate(const QString& lineKey, Money amount);
QString PaymentLineInsert(const QString& lineKey, const QString& cashKey, const QString& paymentCode, Money amount);

// An amount as C's "%20.8f" writes it: right-aligned in 20 characters, eight decimals
// ("          1.50000000", "         -0.50000000").
QString Fixed20x8(Money amount);

// The share of each of `accounts` accounts in `difference` in the same form, exact to eight
// decimals with halves away from zero: 0.0100 over 3 is "          0.00333333". No accounts: 0.
QString ShareText(Money difference, int accounts);

// Two amount texts as the balance check reads them: blank is 0; they balance when they differ by
// no more than 0.00001. A text that is not a number never balances.
bool Balanced(const QString& closeAmount, const QString& paymentTotal);

}  // namespace arap::client::hisaccount
