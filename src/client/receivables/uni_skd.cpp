#include "client/receivables/uni_skd.h"

#include "client/common/WindowFlags.h"

namespace arap::client {

Tfrm_skd_jb::Tfrm_skd_jb(QWidget* parent) : TVoucherForm(parent) {
    setObjectName(QStringLiteral("frm_skd_jb"));
    setWindowTitle(QStringLiteral("收款单"));
    resize(1000, 680);
}

void Tfrm_skd_jb::ReceiveFromReceivable(const QString&, const QString&, const QString&, const QString&, const QString&,
                                        const QString&, const QString&) {
    ReceiptFromReceivable() = true;
}

}  // namespace arap::client
