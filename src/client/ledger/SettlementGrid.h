#pragma once
// Helpers of the settlement grid a receipt or payment is applied through (one row per open
// voucher between the title row and the total row).

class QKeyEvent;

namespace arap::client {

class SettlementLines;

// The columns of a settlement grid the shared handling works on.
struct SettlementColumns {
    int mark = 0;     // "√" when the voucher is chosen
    int balance = 8;  // the voucher's open balance
    int amount = 9;   // the amount applied to it
    int mny = 5;      // the voucher's amount
    int paid = 6;     // what was paid of it before
    int discount = 7; // its discount
};

// A key typed into the grid: only digits, ".", "-", Backspace and Enter on a marked row of a grid
// that holds vouchers, never in the mark column. Answers true (after a beep) for a refused key.
bool RefuseSettlementKey(const SettlementLines& lines, const SettlementColumns& cols, int col, int row,
                         QKeyEvent* event);

// Whether a key may go into an amount box: a digit, ".", "-", Backspace or Enter (MoneyEdit::isAmountKey).
bool IsAmountKey(const QKeyEvent* event);

// What spreading a typed total did.
enum class SpreadOutcome {
    NoRows,        // the grid holds no vouchers
    Spread,        // every row marked, the total applied to the oldest vouchers first
    Zeroed,        // the text is not an amount: every amount, the total included, is 0
    AboveBalance,  // the total is above the open balance: nothing changed
};

}  // namespace arap::client
