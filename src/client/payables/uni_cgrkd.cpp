#include "client/payables/uni_cgrkd.h"

namespace arap::client {

void OpenPurchaseInbound(QWidget* parent, const QString& recpcode) {
    Q_UNUSED(parent);
    Q_UNUSED(recpcode);
}

}  // namespace arap::client
