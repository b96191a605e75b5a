#pragma once
// The consumption detail of a receivable: the restaurant checkout behind it.

#include <QString>

class QWidget;

namespace arap::client {

// Opens the consumption detail window over `parent` for the checkout whose number is the
// receivable's voucher number, modally, and frees it when it closes. Shows nothing yet.
void OpenConsumptionDetail(QWidget* parent, const QString& checkoutNumber);

}  // namespace arap::client
