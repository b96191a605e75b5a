#include "client/ledger/SettlementGrid.h"

#include "client/common/StringGrid.h"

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

}  // namespace arap::client
