/*
 * Keeps the money of each voucher row as values in m_rows, in step with a StringGrid. Writes made
 * by the lines go through write() or set m_writing, so the grid model's change signals are ignored
 * for them. Changes made by anyone else come back through dataChanged, rowsInserted and
 * rowsRemoved and are read into the rows. load and clear rebuild both sides, and the set methods
 * change one row and its cells. writeTotals fills the total row and records the total balance,
 * which spread needs before it will spread anything.
 */
#include "client/ledger/SettlementLines.h"

#include "client/common/StringGrid.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace arap::client {

AppliedAmount AppliedAmount::read(const QString& text) {
    AppliedAmount a;
    a.text = text;
    // A blank or all-space text keeps kind Blank and value 0. A text Money::parse refuses becomes
    // NotNumber and keeps its default value of 0.
    if (text.trimmed().isEmpty()) return a;
    bool ok = false;
    const Money m = Money::parse(text, &ok);
    a.kind = ok ? Kind::Number : Kind::NotNumber;
    if (ok) a.value = m;
    return a;
}

SettlementLines::SettlementLines(StringGrid& grid, const SettlementColumns& cols, QObject* parent)
    : QObject(parent), m_grid(grid), m_cols(cols) {
    // A cell changed by anyone but the lines (the cell editor, a text set from code) is read here,
    // once; model row r is grid row r + 1.
    QAbstractItemModel* model = grid.model();
    // Only the mark and amount columns inside the changed column range are read back
    // (cellsChanged), so text columns written from outside cost nothing.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        if (!m_writing) cellsChanged(tl.row() + 1, br.row() + 1, tl.column(), br.column());
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] {
            if (!m_writing) rowsChanged();
        });
}

// Decimals are clamped into 0..Money::Decimals, so a negative setting rounds to whole units. With
// 2 decimals, 12.3456 is held as 12.35.
Money SettlementLines::shown(Money value) const { return value.rounded(std::clamp(m_decimals, 0, Money::Decimals)); }

void SettlementLines::write(int col, int row, const QString& text) {
    // The previous flag is restored, not cleared, so a write made while a caller already holds
    // m_writing leaves that caller's guard in place.
    const bool was = m_writing;
    m_writing = true;
    m_grid.setCells(col, row, text);
    m_writing = was;
}

void SettlementLines::cellsChanged(int firstRow, int lastRow, int firstCol, int lastCol) {
    // The range is clamped to voucher rows, so the title row and the total row are skipped. A
    // change over rows 0..5 with 3 vouchers reads rows 1..3.
    for (int r = std::max(firstRow, 1); r <= std::min(lastRow, count()); ++r) {
        SettlementRow& l = m_rows[r - 1];
        if (m_cols.mark >= firstCol && m_cols.mark <= lastCol) l.marked = m_grid.isRowMarked(r);
        if (m_cols.amount >= firstCol && m_cols.amount <= lastCol)
            l.amount = AppliedAmount::read(m_grid.cells(m_cols.amount, r));
    }
}

void SettlementLines::rowsChanged() {
    // Rows added from outside are blank vouchers; the total row is the last.
    const int n = std::max(0, m_grid.rowCount() - 2);
    const int old = count();
    // Shrinking drops trailing lines. Growing appends default lines, which are then read from
    // every column of the new rows only.
    m_rows.resize(n);
    if (n > old) cellsChanged(old + 1, n, 0, m_grid.colCount() - 1);
}

// The rows change before the grid's: whoever the grid tells of its change reads the new ones.
void SettlementLines::clear() {
    m_rows.clear();
    // With the total balance forgotten, spread zeroes every amount until writeTotals runs again.
    m_totalBalance.reset();
    m_writing = true;
    m_grid.clearCells();
    m_grid.setRowCount(2);
    m_writing = false;
}

void SettlementLines::load(const QVector<SettlementRow>& rows) {
    // The lines are set first and the grid is resized under m_writing, so rowsChanged does not
    // resize m_rows over the loaded values.
    m_rows = rows;
    m_totalBalance.reset();
    m_writing = true;
    m_grid.clearCells();
    m_grid.setRowCount(int(rows.size()) + 2);
    m_writing = false;
    for (int r = 1; r <= count(); ++r) {
        SettlementRow& l = m_rows[r - 1];
        setMarked(r, l.marked);
        write(m_cols.mny, r, l.mny.toString(m_decimals));
        write(m_cols.paid, r, l.paid.toString(m_decimals));
        write(m_cols.discount, r, l.discount.toString(m_decimals));
        write(m_cols.balance, r, l.balance.toString(m_decimals));
        // A Number is rounded and reshown with the window's decimals. A Blank or NotNumber amount
        // keeps its text as it was, and its kind as loaded.
        if (l.amount.isNumber()) setAmount(r, l.amount.value);
        else write(m_cols.amount, r, l.amount.text);
    }
}

void SettlementLines::setMarked(int row, bool marked) {
    // Rows outside 1..count() are ignored without any effect.
    if (!isVoucherRow(row)) return;
    m_rows[row - 1].marked = marked;
    m_writing = true;
    m_grid.setRowMarked(row, marked);
    m_writing = false;
}

void SettlementLines::setAmount(int row, Money amount) {
    if (!isVoucherRow(row)) return;
    AppliedAmount& a = m_rows[row - 1].amount;
    a.kind = AppliedAmount::Kind::Number;
    // The value is held rounded, so totals add what the cell shows.
    a.value = shown(amount);
    a.text = amount.toString(m_decimals);
    write(m_cols.amount, row, a.text);
}

void SettlementLines::setDiscount(int row, Money discount) {
    if (!isVoucherRow(row)) return;
    SettlementRow& l = m_rows[row - 1];
    l.discount = discount;
    // The balance comes from the amounts as read. With mny 100, paid 30 and discount 5, the
    // balance is 65 and the row then applies 65.
    l.balance = l.mny - l.paid - discount;
    write(m_cols.discount, row, l.discount.toString(m_decimals));
    write(m_cols.balance, row, l.balance.toString(m_decimals));
    takeBalance(row);
}

void SettlementLines::zeroBlankAmounts() {
    for (int r = 1; r <= count(); ++r)
        if (at(r).amount.kind == AppliedAmount::Kind::Blank) setAmount(r, Money());
}

bool SettlementLines::toggle(int col, int row) {
    // Clicks outside the mark column, or on the title or total row, change nothing and answer
    // false.
    if (col != m_cols.mark || !isVoucherRow(row)) return false;
    const bool marked = !at(row).marked;
    setMarked(row, marked);
    if (marked) takeBalance(row);
    else setAmount(row, Money());
    return true;
}

Money SettlementLines::writeTotals(int editRow, const QString& editText) {
    const int last = count() + 1;
    // Without a row after the last voucher there is nowhere to write: nothing is written,
    // m_totalBalance keeps its old state, and 0 is answered.
    if (m_grid.rowCount() <= last) return Money();
    Money mny, paid, discount, balance, amount;
    for (int r = 1; r < last; ++r) {
        const SettlementRow& l = at(r);
        mny += shown(l.mny);
        paid += shown(l.paid);
        balance += shown(l.balance);
        discount += shown(l.discount);
        // The row being edited counts with its live text, so the total follows typing before the
        // cell is committed.
        const AppliedAmount a = r == editRow ? AppliedAmount::read(editText) : l.amount;
        // The row that stops the adding still counts in the mny, paid, discount and balance sums.
        // With amounts 10, blank and 5, the amount total is 10, but the first two rows count in
        // the other sums.
        if (!a.isNumber()) break;
        amount += a.value;
    }
    write(m_cols.mark, last, QStringLiteral("合计"));
    write(m_cols.mny, last, mny.toString(m_decimals));
    write(m_cols.paid, last, paid.toString(m_decimals));
    write(m_cols.balance, last, balance.toString(m_decimals));
    write(m_cols.discount, last, discount.toString(m_decimals));
    write(m_cols.amount, last, amount.toString(m_decimals));
    // The sum of the balances as shown is recorded. spread checks a typed total against it.
    m_totalBalance = balance;
    return amount;
}

SpreadOutcome SettlementLines::spread(const QString& text) {
    // With no vouchers nothing is written, not even the total row.
    if (count() < 1) return SpreadOutcome::NoRows;
    const int last = count() + 1;
    auto zeroAll = [&] {
        for (int r = 1; r < last; ++r) setAmount(r, Money());
        write(m_cols.amount, last, Money().toString(m_decimals));
        return SpreadOutcome::Zeroed;
    };
    // No total written since the last load or clear means no balance to check against, so every
    // amount is zeroed.
    if (!m_totalBalance) return zeroAll();
    // A text without a digit (empty, a lone "-" or ".") is not an amount.
    const QString tt = text.trimmed();
    const bool hasDigit = std::any_of(tt.cbegin(), tt.cend(), [](QChar c) { return c.isDigit(); });
    // A text with no digit never reaches the parser. "-" and "" zero every amount, and "1-2"
    // zeroes them too because the parser refuses it.
    bool ok = hasDigit;
    const Money total = hasDigit ? Money::parse(tt, &ok) : Money();
    if (!ok) return zeroAll();
    // A total over the total row's balance changes nothing, so the grid keeps its previous
    // amounts.
    if (total > *m_totalBalance) return SpreadOutcome::AboveBalance;

    // Every row is marked and zeroed first, so rows after the break below hold 0.
    for (int r = 1; r < last; ++r) {
        setMarked(r, true);
        setAmount(r, Money());
    }
    write(m_cols.amount, last, total.toString(m_decimals));
    Money rest = total;
    // With shown balances 30, 50 and 40 and a total of 60: row 1 takes 30, leaving 30. That 30 is
    // not above 50, so row 2 takes 30 and the loop stops, and row 3 keeps 0. A rest equal to a
    // balance also stops the loop at that row.
    for (int r = 1; r < last; ++r) {
        const Money balance = shown(at(r).balance);
        if (rest > balance) {
            setAmount(r, balance);
            rest -= balance;
        } else {
            setAmount(r, rest);
            break;
        }
    }
    return SpreadOutcome::Spread;
}

}  // namespace arap::client
