#pragma once
// Helpers of the settlement grid a receipt or payment is applied through (one row per open
// voucher between the title row and the total row).

#include "core/Money.h"

#include <QString>
#include <QVector>

#include <functional>

namespace arap::client {

class StringGrid;

// Adds up the money columns of the settlement grid (from row 1 to the row before the last) into its
// last row, which is captioned "合计" in captionCol, and answers the sum of the last column listed.
// cellText gives a cell's text as the user sees it (a cell being typed in counts with its live text).
// A cell that is not a number stops the adding; the sums reached so far are written.
Money SumSettlementGrid(StringGrid& grid, int captionCol, const QVector<int>& moneyCols,
                        const std::function<QString(int, int)>& cellText, int decimals);

}  // namespace arap::client
