#pragma once
// What a voucher window is doing with its voucher, shared by the ledger and storage windows.

#include <QString>

namespace arap::client {

// Browse: a voucher (or none) is shown; Add: a new voucher is being entered; Modify: the shown
// voucher is being changed. Save and cancel act by the mode: a new voucher or the one shown.
enum class VoucherMode { Browse, Add, Modify };

// The mode's text as the ledger windows have always reported it: "add", "mod", or empty while
// browsing.
inline QString modeText(VoucherMode mode) {
    switch (mode) {
    case VoucherMode::Add: return QStringLiteral("add");
    case VoucherMode::Modify: return QStringLiteral("mod");
    case VoucherMode::Browse: break;
    }
    return QString();
}

}  // namespace arap::client
