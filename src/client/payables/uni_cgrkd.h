#pragma once
// The purchase inbound voucher a payable was generated from.

#include <QString>

class QWidget;

namespace arap::client {

// Opens the purchase inbound voucher whose number is `recpcode` over `parent` for browsing,
// modally, and frees it when it closes. Shows nothing yet.
void OpenPurchaseInbound(QWidget* parent, const QString& recpcode);

}  // namespace arap::client
