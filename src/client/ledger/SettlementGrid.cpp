/*
 * Decides which keys the settlement grid's cell editor accepts, leaning on MoneyEdit's amount-key
 * test so the grid and the amount box accept the same keys.
 */
#include "client/ledger/SettlementGrid.h"

#include "client/common/MoneyEdit.h"
#include "client/common/Ui.h"
#include "client/ledger/SettlementLines.h"

#include <QKeyEvent>

namespace arap::client {

bool IsAmountKey(const QKeyEvent* event) { return MoneyEdit::isAmountKey(event); }

bool RefuseSettlementKey(const SettlementLines& lines, const SettlementColumns& cols, int col, int row,
                         QKeyEvent* event) {
    // A key gets through only in a column other than the mark column, on a voucher row whose line
    // is marked, and only if it is an amount key; any other key beeps and is refused.
    const bool ready = col != cols.mark && lines.isVoucherRow(row) && lines.at(row).marked;
    if (ready && IsAmountKey(event)) return false;
    ui().beep();
    return true;
}

}  // namespace arap::client
