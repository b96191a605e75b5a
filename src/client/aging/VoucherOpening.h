#pragma once
// Opening a ledger voucher window on one voucher: the window is made as its entry point makes it,
// and once its own show handler has run it lists the vouchers of that voucher's day (every audit
// state) and goes to the voucher.

#include <QDate>
#include <QString>

class QWidget;

namespace arap::client {

class TVoucherForm;
class TLedgerVoucherForm;

// Lists the window's vouchers of `date` by voucher date and makes the one with `key` current;
// false when it is not listed (deleted since, or another company's).
bool showLedgerVoucher(TLedgerVoucherForm& window, const QString& key, const QDate& date);

// The four ledger windows, not yet shown, that show the voucher with the key when they are shown.
TVoucherForm* receivableWindowOn(QWidget* parent, const QString& key, const QDate& date);
TVoucherForm* receiptWindowOn(QWidget* parent, const QString& key, const QDate& date);
TVoucherForm* payableWindowOn(QWidget* parent, const QString& key, const QDate& date);
TVoucherForm* paymentWindowOn(QWidget* parent, const QString& key, const QDate& date);

}  // namespace arap::client
