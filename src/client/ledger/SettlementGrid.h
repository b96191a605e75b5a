#pragma once
// Helpers of the settlement grid a receipt or payment is applied through (one row per open
// voucher between the title row and the total row).

#include "core/Money.h"

#include <QString>
#include <QVector>

#include <functional>

class QKeyEvent;

namespace arap::client {

class StringGrid;

// Adds up the money columns of the settlement grid (from row 1 to the row before the last) into its
// last row, which is captioned "合计" in captionCol, and answers the sum of the last column listed.
// cellText gives a cell's text as the user sees it (a cell being typed in counts with its live text).
// A cell that is not a number stops the adding; the sums reached so far are written.
Money SumSettlementGrid(StringGrid& grid, int captionCol, const QVector<int>& moneyCols,
                        const std::function<QString(int, int)>& cellText, int decimals);

// The columns of a settlement grid the shared handling works on.
struct SettlementColumns {
    int mark = 0;     // "√" when the voucher is chosen
    int balance = 8;  // the voucher's open balance
    int amount = 9;   // the amount applied to it
};

// A click in the mark column of a voucher row: an unmarked row is marked and takes its whole
// balance, a marked one is unmarked and takes 0. Answers whether the row changed.
bool ToggleSettlementRow(StringGrid& grid, const SettlementColumns& cols, int col, int row, int decimals);

// A key typed into the grid: only digits, ".", "-", Backspace and Enter on a marked row of a grid
// that holds vouchers, never in the mark column. Answers true (after a beep) for a refused key.
bool RefuseSettlementKey(const StringGrid& grid, const SettlementColumns& cols, int col, int row, QKeyEvent* event);

// Whether a key may go into an amount box: a digit, ".", "-", Backspace or Enter (MoneyEdit::isAmountKey).
bool IsAmountKey(const QKeyEvent* event);

// What spreading a typed total did.
enum class SpreadOutcome {
    NoRows,        // the grid holds no vouchers
    Spread,        // every row marked, the total applied to the oldest vouchers first
    Zeroed,        // the text is not an amount: every amount, the total included, is 0
    AboveBalance,  // the total is above the open balance: nothing changed
};

// Spreads a typed total over the voucher rows in their order: each row takes its whole balance
// until the rest fits into one row's balance, which takes the rest; later rows take 0.
SpreadOutcome SpreadSettlementTotal(StringGrid& grid, const SettlementColumns& cols, const QString& text,
                                    int decimals);

}  // namespace arap::client
