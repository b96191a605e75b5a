#pragma once
// SettlementLines: the money of a settlement grid's voucher rows held as values.
//
// The grid (a StringGrid: title row, one row per open voucher, total row) shows what the lines hold;
// the lines are what the window reads. Each voucher row holds its amounts as read from the database
// (amount, paid, discount, open balance, to the ten-thousandth), whether it is marked ("√"), and the
// amount applied to it.
//
// The applied amount comes two ways:
//  - set by the window (a proposal, a toggle, a spread, a discount): held as shown, that is rounded to
//    the window's decimals, and shown with them: 50.005 with 2 decimals is held and shown as 50.01;
//  - typed into the cell (or any text put there from outside): read once when the cell changes, by
//    Money::parse, and shown as typed: "7" stays "7" and holds 7; "0.005" stays "0.005" and holds
//    0.005 (a save refuses more decimals than the window shows); a blank text is Blank, and a text
//    that is not an amount ("1-2", "abc") is NotNumber and keeps its text for the message.
// A change of the mark cell from outside is read the same way.
//
// The total row adds up what the rows show: the amounts as read rounded to the window's decimals, and
// the applied amounts as held. As the grid always has, the adding stops at the first row whose applied
// amount is not a number (blank included); the sums reached so far are written.

#include "client/ledger/SettlementGrid.h"
#include "core/Money.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <optional>

namespace arap::client {

class StringGrid;

// An amount applied to a voucher, as its cell holds it.
struct AppliedAmount {
    enum class Kind { Blank, Number, NotNumber };
    Kind kind = Kind::Blank;
    Money value;   // a Number's amount; 0 otherwise
    QString text;  // the cell's text

    bool isNumber() const { return kind == Kind::Number; }
    // A cell's text read as an amount: "" and "  " are Blank, "-" is the Number 0, "12.5" the Number
    // 12.5, "1-2" NotNumber.
    static AppliedAmount read(const QString& text);
};

// One voucher row of a settlement grid.
struct SettlementRow {
    QString key;   // the settled voucher's key
    QString code;  // its number
    bool marked = false;
    Money mny, paid, discount, balance;  // as read; balance = mny - paid - discount
    AppliedAmount amount;
};

class SettlementLines : public QObject {
public:
    // The lines of the grid's columns `cols`; the mark column's total-row cell carries "合计".
    SettlementLines(StringGrid& grid, const SettlementColumns& cols, QObject* parent = nullptr);

    // The decimals the grid shows amounts with (the window's money decimals).
    void setDecimals(int decimals) { m_decimals = decimals; }
    int decimals() const { return m_decimals; }

    // Voucher rows are grid rows 1 .. count(); the total row is count() + 1.
    int count() const { return int(m_rows.size()); }
    bool isVoucherRow(int row) const { return row >= 1 && row <= count(); }
    const SettlementRow& at(int row) const { return m_rows.at(row - 1); }
    // An amount as the grid shows it: the value rounded to the window's decimals.
    Money shown(Money value) const;

    // No vouchers: the title row and an empty total row.
    void clear();
    // The vouchers in their order: the row count, the mark, the money columns and the applied amount
    // (a Number is shown with the window's decimals, as the rest). Other columns are the window's.
    void load(const QVector<SettlementRow>& rows);

    void setMarked(int row, bool marked);
    // An amount of the window's own: held and shown with the window's decimals.
    void setAmount(int row, Money amount);
    // The row takes its whole balance as shown.
    void takeBalance(int row) { setAmount(row, at(row).balance); }
    // A new discount of the voucher: its balance is what the amount leaves after payments and the
    // discount, and the row takes all of it.
    void setDiscount(int row, Money discount);
    // Every blank applied amount becomes 0.
    void zeroBlankAmounts();

    // A click in the mark column of a voucher row: an unmarked row is marked and takes its whole
    // balance, a marked one is unmarked and takes 0. Answers whether the row changed.
    bool toggle(int col, int row);

    // Writes the total row and answers the sum of the applied amounts. editRow, when a voucher row,
    // has its applied amount being typed, with the live text editText (read for the sum only).
    Money writeTotals(int editRow = -1, const QString& editText = QString());

    // Spreads a typed total over the voucher rows in their order: every row is marked; each takes its
    // whole balance as shown until the rest fits into one row's balance, which takes the rest; later
    // rows take 0. The total goes to the total row's applied amount. A text that is not an amount
    // (no digit in it, or refused) or a total row without balance zeroes every applied amount.
    SpreadOutcome spread(const QString& text);

private:
    void write(int col, int row, const QString& text);
    void cellsChanged(int firstRow, int lastRow, int firstCol, int lastCol);
    void rowsChanged();

    StringGrid& m_grid;
    SettlementColumns m_cols;
    int m_decimals = 2;
    bool m_writing = false;  // the lines are writing the grid: what changes is theirs already
    QVector<SettlementRow> m_rows;
    std::optional<Money> m_totalBalance;  // the balance the total row shows, once written
};

}  // namespace arap::client
