// The settlement grid's lines: amounts typed into cells read once and held as shown, the total row,
// the spread of a typed total, the mark toggle and a discount, on a real grid.

#include "client/common/StringGrid.h"
#include "client/ledger/SettlementLines.h"

#include <QtTest>

using namespace arap;
using namespace arap::client;

namespace {

constexpr SettlementColumns kCols{0, 8, 9, 5, 6, 7};

Money m(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Open vouchers of the given balances as read (amount = balance, nothing paid), all marked and
// taking their whole balance.
QVector<SettlementRow> vouchers(const QStringList& balances) {
    QVector<SettlementRow> rows;
    int n = 0;
    for (const QString& b : balances) {
        SettlementRow l;
        l.key = QStringLiteral("K%1").arg(++n);
        l.code = QStringLiteral("YS%1").arg(n);
        l.marked = true;
        l.mny = l.balance = Money::parse(b);
        l.amount.kind = AppliedAmount::Kind::Number;
        l.amount.value = l.balance;
        rows.append(l);
    }
    return rows;
}

}  // namespace

class TestSettlementLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typedAmountsAreReadOnce_data();
    void typedAmountsAreReadOnce();
    void totalsAddWhatTheRowsShow_data();
    void totalsAddWhatTheRowsShow();
    void spreadOfATypedTotal_data();
    void spreadOfATypedTotal();
    void aRowToggledTwiceTakesItsBalanceAgain();
    void aDiscountLowersTheBalanceAsRead();

private:
    QStringList column(int col) const {
        QStringList out;
        for (int r = 1; r < grid->rowCount(); ++r) out << grid->cells(col, r);
        return out;
    }

    std::unique_ptr<StringGrid> grid;
    std::unique_ptr<SettlementLines> lines;
};

void TestSettlementLines::init() {
    grid = std::make_unique<StringGrid>();
    grid->setColCount(11);
    grid->setMarkColumn(kCols.mark);
    lines = std::make_unique<SettlementLines>(*grid, kCols);
    lines->setDecimals(2);
}

void TestSettlementLines::cleanup() {
    lines.reset();
    grid.reset();
}

// A text put into the middle row's amount cell (as the cell editor commits it) is read once: the
// cell keeps the text, the row holds its value, and the total row adds up to the first row whose
// amount is not a number (that row's other columns still counted).
void TestSettlementLines::typedAmountsAreReadOnce_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("held");   // the value held, four decimals
    QTest::addColumn<QString>("total");  // the total row's applied amount
    QTest::addColumn<QString>("balance");  // the total row's balance
    const int number = int(AppliedAmount::Kind::Number), blank = int(AppliedAmount::Kind::Blank),
              notNumber = int(AppliedAmount::Kind::NotNumber);
    QTest::newRow("a whole number stays as typed") << "7" << number << "7.0000" << "137.00" << "180.00";
    QTest::newRow("a fraction of a cent is held as typed") << "0.005" << number << "0.0050" << "130.01" << "180.00";
    QTest::newRow("a negative amount") << "-12.5" << number << "-12.5000" << "117.50" << "180.00";
    QTest::newRow("a lone minus is 0") << "-" << number << "0.0000" << "130.00" << "180.00";
    QTest::newRow("an empty cell stops the adding") << "" << blank << "0.0000" << "100.00" << "150.00";
    QTest::newRow("blanks stop the adding") << "  " << blank << "0.0000" << "100.00" << "150.00";
    QTest::newRow("a minus inside is not a number") << "1-2" << notNumber << "0.0000" << "100.00" << "150.00";
    QTest::newRow("two points are not a number") << "1.2.3" << notNumber << "0.0000" << "100.00" << "150.00";
    QTest::newRow("letters are not a number") << "abc" << notNumber << "0.0000" << "100.00" << "150.00";
}

void TestSettlementLines::typedAmountsAreReadOnce() {
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, held);
    QFETCH(QString, total);
    QFETCH(QString, balance);
    lines->load(vouchers({"100", "50", "30"}));
    grid->setCells(kCols.amount, 2, typed);
    QCOMPARE(int(lines->at(2).amount.kind), kind);
    QCOMPARE(lines->at(2).amount.value.toString(4), held);
    QCOMPARE(lines->at(2).amount.text, typed);
    QCOMPARE(grid->cells(kCols.amount, 2), typed);
    const Money sum = lines->writeTotals();
    QCOMPARE(grid->cells(kCols.amount, 4), total);
    QCOMPARE(sum.toString(2), total);
    QCOMPARE(grid->cells(kCols.balance, 4), balance);
    QCOMPARE(grid->cells(kCols.mark, 4), QStringLiteral("合计"));
    // A live text being typed counts instead of the held one.
    QCOMPARE(lines->writeTotals(2, QStringLiteral("20")).toString(2), QStringLiteral("150.00"));
    // A mark taken off from outside is read too.
    grid->setRowMarked(2, false);
    QVERIFY(!lines->at(2).marked);
    QVERIFY(lines->at(1).marked);
}

void TestSettlementLines::totalsAddWhatTheRowsShow_data() {
    QTest::addColumn<QStringList>("balances");  // as read
    QTest::addColumn<QStringList>("shown");     // the balance column, total last
    QTest::addColumn<QString>("sum");           // of the applied amounts, exactly
    QStringList cents, centsShown;
    for (int i = 0; i < 1000; ++i) {
        cents << QStringLiteral("0.01");
        centsShown << QStringLiteral("0.01");
    }
    centsShown << QStringLiteral("10.00");
    QTest::newRow("a thousand rows of a cent make ten exactly") << cents << centsShown << "10.0000";
    QTest::newRow("balances below the cent add up as shown")
        << QStringList{"0.3001", "0.3001", "0.0049", "0.005"} << QStringList{"0.30", "0.30", "0.00", "0.01", "0.61"}
        << "0.6100";
    QTest::newRow("a credit lowers the total") << QStringList{"100", "-30.555"} << QStringList{"100.00", "-30.56", "69.44"}
                                               << "69.4400";
}

void TestSettlementLines::totalsAddWhatTheRowsShow() {
    QFETCH(QStringList, balances);
    QFETCH(QStringList, shown);
    QFETCH(QString, sum);
    lines->load(vouchers(balances));
    QCOMPARE(lines->writeTotals().toString(4), sum);
    QCOMPARE(column(kCols.balance), shown);
    // Each row holds the balance it shows as its amount.
    QCOMPARE(column(kCols.amount), shown);
    for (int r = 1; r <= lines->count(); ++r)
        QCOMPARE(lines->at(r).amount.value.toString(4), Money::parse(shown.at(r - 1)).toString(4));
}

void TestSettlementLines::spreadOfATypedTotal_data() {
    QTest::addColumn<QStringList>("balances");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("amounts");  // the applied amounts as shown, total last
    const int spread = int(SpreadOutcome::Spread), zeroed = int(SpreadOutcome::Zeroed),
              above = int(SpreadOutcome::AboveBalance);
    const QStringList hundreds{"100", "100", "100"};
    QTest::newRow("150 over three of 100") << hundreds << 2 << "150" << spread
                                           << QStringList{"100.00", "50.00", "0.00", "150.00"};
    QTest::newRow("the whole balance") << hundreds << 2 << "300" << spread
                                       << QStringList{"100.00", "100.00", "100.00", "300.00"};
    QTest::newRow("the rest lands beside balances below the cent")
        << QStringList{"0.3001", "0.3001", "1"} << 2 << "0.61" << spread << QStringList{"0.30", "0.30", "0.01", "0.61"};
    QTest::newRow("a rest below the cent is held as shown") << hundreds << 2 << "150.005" << spread
                                                             << QStringList{"100.00", "50.01", "0.00", "150.01"};
    QTest::newRow("four decimals keep the rest") << hundreds << 4 << "150.005" << spread
                                                 << QStringList{"100.0000", "50.0050", "0.0000", "150.0050"};
    QTest::newRow("a lone minus zeroes") << hundreds << 2 << "-" << zeroed
                                         << QStringList{"0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("a text that is not an amount zeroes") << hundreds << 2 << "1-2" << zeroed
                                                         << QStringList{"0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("above the balance changes nothing") << hundreds << 2 << "300.01" << above
                                                       << QStringList{"100.00", "7", "100.00", "207.00"};
}

void TestSettlementLines::spreadOfATypedTotal() {
    QFETCH(QStringList, balances);
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(QStringList, amounts);
    lines->setDecimals(decimals);
    lines->load(vouchers(balances));
    grid->setRowMarked(1, false);
    if (outcome == int(SpreadOutcome::AboveBalance)) grid->setCells(kCols.amount, 2, QStringLiteral("7"));
    lines->writeTotals();
    QCOMPARE(int(lines->spread(typed)), outcome);
    QCOMPARE(column(kCols.amount), amounts);
    // What the rows show is what they hold, and a spread marks every row.
    Money held;
    for (int r = 1; r <= lines->count(); ++r) {
        QCOMPARE(lines->at(r).amount.value, Money::parse(amounts.at(r - 1)));
        held += lines->at(r).amount.value;
        if (outcome == int(SpreadOutcome::Spread)) QVERIFY(lines->at(r).marked);
    }
    if (outcome != int(SpreadOutcome::AboveBalance)) QCOMPARE(held, Money::parse(amounts.last()));
}

// Unmarked, a row takes 0; marked again, its whole balance as shown, whatever was typed before.
void TestSettlementLines::aRowToggledTwiceTakesItsBalanceAgain() {
    lines->load(vouchers({"100", "49.9951", "30"}));
    grid->setCells(kCols.amount, 2, QStringLiteral("7"));
    QVERIFY(!lines->toggle(kCols.amount, 2));  // not the mark column
    QVERIFY(!lines->toggle(kCols.mark, 4));    // the total row
    QVERIFY(lines->toggle(kCols.mark, 2));
    QVERIFY(!lines->at(2).marked);
    QCOMPARE(lines->at(2).amount.value, Money());
    QCOMPARE(lines->writeTotals(), m("130"));
    QCOMPARE(column(kCols.mark), QStringList({"√", "", "√", "合计"}));
    QCOMPARE(column(kCols.amount), QStringList({"100.00", "0.00", "30.00", "130.00"}));
    QVERIFY(lines->toggle(kCols.mark, 2));
    QVERIFY(lines->at(2).marked);
    QCOMPARE(lines->at(2).amount.value, m("50"));
    QCOMPARE(lines->writeTotals(), m("180"));
    QCOMPARE(column(kCols.mark), QStringList({"√", "√", "√", "合计"}));
    QCOMPARE(column(kCols.amount), QStringList({"100.00", "50.00", "30.00", "180.00"}));
}

// The balance after a discount comes from the amounts as read, to the ten-thousandth; the row
// takes it as shown.
void TestSettlementLines::aDiscountLowersTheBalanceAsRead() {
    QVector<SettlementRow> rows = vouchers({"100", "80"});
    rows[1].mny = m("100");
    rows[1].paid = m("20.0001");
    rows[1].balance = m("79.9999");
    lines->load(rows);
    lines->setDiscount(2, m("5"));
    QCOMPARE(lines->at(2).balance, m("74.9999"));
    QCOMPARE(lines->at(2).discount, m("5"));
    QCOMPARE(lines->at(2).amount.value, m("75"));
    QCOMPARE(grid->cells(kCols.discount, 2), QStringLiteral("5.00"));
    QCOMPARE(grid->cells(kCols.balance, 2), QStringLiteral("75.00"));
    QCOMPARE(lines->writeTotals(), m("175"));
    QCOMPARE(column(kCols.discount), QStringList({"0.00", "5.00", "5.00"}));
    QCOMPARE(column(kCols.paid), QStringList({"0.00", "20.00", "20.00"}));
}

QTEST_MAIN(TestSettlementLines)
#include "tst_settlement_lines.moc"
