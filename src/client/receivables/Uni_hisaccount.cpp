#include "client/receivables/Uni_hisaccount.h"

namespace arap::client {

void OpenConsumptionDetail(QWidget* parent, const QString& checkoutNumber) {
    Q_UNUSED(parent);
    Q_UNUSED(checkoutNumber);
}

}  // namespace arap::client
