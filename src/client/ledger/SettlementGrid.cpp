#include "client/ledger/SettlementGrid.h"

#include "client/common/MoneyEdit.h"
#include "client/common/StringGrid.h"
#include "client/common/Ui.h"

#include <QKeyEvent>

#include <algorithm>

namespace arap::client {

Money SumSettlementGrid(StringGrid& grid, int captionCol, const QVector<int>& moneyCols,
                        const std::function<QString(int, int)>& cellText, int decimals) {
    const int last = grid.rowCount() - 1;
    if (last < 1 || moneyCols.isEmpty()) return Money();
    grid.setCells(captionCol, last, QStringLiteral("合计"));
    QVector<Money> sums(moneyCols.size());
    bool ok = true;
    for (int r = 1; r < last && ok; ++r) {
        for (int i = 0; i < moneyCols.size() && ok; ++i) {
            const QString t = cellText(moneyCols.at(i), r).trimmed();
            bool good = !t.isEmpty();
            const Money v = good ? Money::parse(t, &good) : Money();
            if (!good) {
                ok = false;
                break;
            }
            sums[i] += v;
        }
    }
    for (int i = 0; i < moneyCols.size(); ++i) grid.setCells(moneyCols.at(i), last, sums.at(i).toString(decimals));
    return sums.last();
}

bool ToggleSettlementRow(StringGrid& grid, const SettlementColumns& cols, int col, int row, int decimals) {
    const int last = grid.rowCount() - 1;
    if (col != cols.mark || row < 1 || row >= last) return false;
    if (grid.isRowMarked(row)) {
        grid.setRowMarked(row, false);
        grid.setCells(cols.amount, row, Money().toString(decimals));
    } else {
        grid.setRowMarked(row, true);
        grid.setCells(cols.amount, row, grid.cells(cols.balance, row));
    }
    return true;
}

bool IsAmountKey(const QKeyEvent* event) { return MoneyEdit::isAmountKey(event); }

bool RefuseSettlementKey(const StringGrid& grid, const SettlementColumns& cols, int col, int row, QKeyEvent* event) {
    const bool ready = col != cols.mark && !grid.cells(cols.balance, 1).isEmpty() && grid.isRowMarked(row);
    if (ready && IsAmountKey(event)) return false;
    ui().beep();
    return true;
}

SpreadOutcome SpreadSettlementTotal(StringGrid& grid, const SettlementColumns& cols, const QString& text,
                                    int decimals) {
    const int last = grid.rowCount() - 1;
    if (last < 2) return SpreadOutcome::NoRows;
    const QString zero = Money().toString(decimals);
    auto zeroAll = [&] {
        for (int r = 1; r <= last; ++r) grid.setCells(cols.amount, r, zero);
        return SpreadOutcome::Zeroed;
    };
    bool ok = true;
    const QString bt = grid.cells(cols.balance, last).trimmed();
    const Money balance = bt.isEmpty() ? Money() : Money::parse(bt, &ok);
    if (!ok || bt.isEmpty()) return zeroAll();
    // A text without a digit (empty, a lone "-" or ".") is not an amount.
    const QString tt = text.trimmed();
    const bool hasDigit = std::any_of(tt.cbegin(), tt.cend(), [](QChar c) { return c.isDigit(); });
    const Money total = hasDigit ? Money::parse(tt, &ok) : Money();
    if (!ok || !hasDigit) return zeroAll();
    if (total > balance) return SpreadOutcome::AboveBalance;

    for (int r = 1; r < last; ++r) {
        grid.setRowMarked(r, true);
        grid.setCells(cols.amount, r, zero);
    }
    grid.setCells(cols.amount, last, total.toString(decimals));
    Money rest = total;
    for (int r = 1; r < last; ++r) {
        const Money ye = Money::parse(grid.cells(cols.balance, r), &ok);
        if (!ok) return zeroAll();
        if (rest > ye) {
            grid.setCells(cols.amount, r, grid.cells(cols.balance, r));
            rest -= ye;
        } else {
            grid.setCells(cols.amount, r, rest.toString(decimals));
            break;
        }
    }
    return SpreadOutcome::Spread;
}

}  // namespace arap::client
