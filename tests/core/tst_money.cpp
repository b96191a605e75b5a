// Money: exact to the ten-thousandth, parsing without binary floating point, overflow never wraps.

#include "core/Money.h"

#include <QtTest>
#include <limits>

using namespace arap;

namespace arap {
// Lets QCOMPARE print amounts.
char* toString(const Money& m) { return qstrdup(qPrintable(m.toSqlLiteral())); }
}  // namespace arap

namespace {
// kMax is the largest raw amount, 922337203685477.5807 in units. kMin has no positive counterpart,
// so negating it or taking its abs overflows.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Parses without an ok pointer, so a bad text throws instead of returning.
Money m(const char* text) { return Money::parse(QString::fromUtf8(text)); }
}  // namespace

class TestMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sumsNeverDrift();
    void arithmetic_data();
    void arithmetic();
    void overflowRaisesAndLeavesValue();
    void parse_data();
    void parse();
    void parseWithoutOkRaises();
    void fromDouble_data();
    void fromDouble();
    void toString_data();
    void toString();
    void toSqlLiteral_data();
    void toSqlLiteral();
    void rounded_data();
    void rounded();
    void ordering();
};

void TestMoney::sumsNeverDrift() {
    Money sum;
    // Ten parsed 0.1 amounts add up to exactly one unit. fromUnits takes whole units, so
    // fromUnits(1) is raw 10000.
    for (int i = 0; i < 10; ++i) sum += m("0.1");
    QCOMPARE(sum, Money::fromUnits(1));

    Money viaDouble;
    // fromDouble(0.1) rounds to raw 1000, so ten of them also give exactly 10000.
    for (int i = 0; i < 10; ++i) viaDouble += Money::fromDouble(0.1);
    QCOMPARE(viaDouble, Money::fromUnits(1));

    // A long column of cents, then taken away again, lands exactly on zero.
    Money total;
    // 100000 cents of raw 100 each make raw 10000000, which is 1000 units.
    for (int i = 0; i < 100000; ++i) total += m("0.01");
    QCOMPARE(total, Money::fromUnits(1000));
    for (int i = 0; i < 100000; ++i) total -= m("0.01");
    QVERIFY(total.isZero());

    QCOMPARE(m("0.1") + m("0.2"), m("0.3"));
    // The double 0.1 + 0.2 rounds to raw 3000, the same as the parsed "0.3".
    QCOMPARE(Money::fromDouble(0.1 + 0.2), m("0.3"));
}

void TestMoney::arithmetic_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qint64>("factor");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("product");

    // Expected results are in toSqlLiteral form, with no trailing zeros and no bare point, so
    // 1234.56 + 0.44 reads "1235".
    QTest::newRow("cents") << "1234.56" << "0.44" << qint64(3) << "1235" << "1234.12" << "3703.68";
    QTest::newRow("ten-thousandths") << "0.0001" << "0.0002" << qint64(-5) << "0.0003" << "-0.0001" << "-0.0005";
    QTest::newRow("crossing zero") << "-5.5" << "2.25" << qint64(2) << "-3.25" << "-7.75" << "-11";
    // 0.3333 times 3 stays 0.9999, since multiplying by an integer factor involves no rounding.
    QTest::newRow("thirds") << "0.3333" << "0.6667" << qint64(3) << "1" << "-0.3334" << "0.9999";
    QTest::newRow("zero factor") << "99.99" << "0" << qint64(0) << "99.99" << "99.99" << "0";
}

void TestMoney::arithmetic() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qint64, factor);
    const Money x = Money::parse(a), y = Money::parse(b);
    QTEST((x + y).toSqlLiteral(), "sum");
    QTEST((x - y).toSqlLiteral(), "difference");
    QTEST((x * factor).toSqlLiteral(), "product");
    // Multiplication must commute, negation must undo itself, and subtraction must reverse its
    // sign when the operands swap.
    QCOMPARE(factor * x, x * factor);
    QCOMPARE(-(-x), x);
    QCOMPARE(x - y, -(y - x));
}

void TestMoney::overflowRaisesAndLeavesValue() {
    const Money top = Money::fromRaw(kMax);
    const Money bottom = Money::fromRaw(kMin);
    const Money tiny = Money::fromRaw(1);

    QVERIFY_THROWS_EXCEPTION(std::overflow_error, top + tiny);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, bottom - tiny);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, top * 2);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, bottom * -1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -bottom);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, bottom.abs());
    // kMax / 1000 units is about 9.2e15 units, and scaling that by 10000 into ten-thousandths goes
    // past kMax.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromUnits(kMax / 1000));
    // kMax - 1 ends in .5806, so rounding to whole units goes up to the next unit, which passes
    // kMax.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromRaw(kMax - 1).rounded(0));

    Money acc = top;
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, acc += tiny);
    QCOMPARE(acc, top);  // a failed addition changes nothing

    bool ok = true;
    // With an ok pointer, plus and minus report overflow by clearing ok and returning zero instead
    // of throwing.
    QCOMPARE(top.plus(tiny, &ok), Money());
    QVERIFY(!ok);
    QCOMPARE(bottom.minus(tiny, &ok), Money());
    QVERIFY(!ok);
    // kMax can be negated because -kMax fits, as the qint64 range reaches one further below zero.
    QCOMPARE(top.times(-1, &ok), Money::fromRaw(-kMax));
    QVERIFY(ok);
    QCOMPARE((top - tiny).plus(tiny, &ok), top);
    QVERIFY(ok);
}

void TestMoney::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    // Raw values are in ten-thousandths. An empty text, blanks or a lone minus all parse as zero
    // with ok set.
    QTest::newRow("empty is zero") << "" << true << qint64(0);
    QTest::newRow("blanks are zero") << "   " << true << qint64(0);
    QTest::newRow("lone minus is zero") << " - " << true << qint64(0);
    QTest::newRow("whole") << "120" << true << qint64(1200000);
    QTest::newRow("trimmed") << " \t12.5 " << true << qint64(125000);
    QTest::newRow("plus sign") << "+3" << true << qint64(30000);
    QTest::newRow("negative") << "-0.0005" << true << qint64(-5);
    QTest::newRow("minus zero") << "-0" << true << qint64(0);
    QTest::newRow("leading zeros") << "007.50" << true << qint64(75000);
    QTest::newRow("no whole part") << ".5" << true << qint64(5000);
    QTest::newRow("no decimals after point") << "5." << true << qint64(50000);
    // Rounding looks only at the fifth decimal and goes away from zero at 5, so 1.23455 gives
    // 12346 while 1.2345499999 gives 12345.
    QTest::newRow("fifth decimal 5 rounds up") << "1.23455" << true << qint64(12346);
    QTest::newRow("negative rounds away from zero") << "-1.23455" << true << qint64(-12346);
    QTest::newRow("only the fifth decimal decides") << "1.2345499999" << true << qint64(12345);
    QTest::newRow("smallest half") << "0.00005" << true << qint64(1);
    QTest::newRow("below half") << "0.0000499" << true << qint64(0);
    // 9.99995 rounds its fourth decimal up and carries into the whole part, giving raw 100000,
    // which is 10.
    QTest::newRow("rounding carries") << "9.99995" << true << qint64(100000);
    QTest::newRow("many zeros") << "1.000000000000000000000000" << true << qint64(10000);
    QTest::newRow("largest") << "922337203685477.5807" << true << kMax;
    QTest::newRow("most negative") << "-922337203685477.5807" << true << -kMax;

    // Each text from here on gives ok false and raw 0. Grouping, inner blanks, letters, exponents,
    // extra signs or points, hex, full-width digits and a comma as the decimal point are all
    // refused, as are values past kMax.
    QTest::newRow("one past largest") << "922337203685477.5808" << false << qint64(0);
    // .58075 rounds up to .5808, one past kMax, so rounding alone can overflow.
    QTest::newRow("rounds past largest") << "922337203685477.58075" << false << qint64(0);
    QTest::newRow("twenty digits") << "12345678901234567890" << false << qint64(0);
    QTest::newRow("thousands separator") << "1,000" << false << qint64(0);
    QTest::newRow("inner blank") << "1 000" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("trailing letter") << "12a" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("two signs") << "--1" << false << qint64(0);
    QTest::newRow("lone plus") << "+" << false << qint64(0);
    QTest::newRow("lone point") << "." << false << qint64(0);
    QTest::newRow("minus point") << "-." << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("hex") << "0x10" << false << qint64(0);
    QTest::newRow("full-width digits") << QStringLiteral("１２") << false << qint64(0);
    QTest::newRow("statement") << "1;drop" << false << qint64(0);
    QTest::newRow("infinity") << "inf" << false << qint64(0);
    QTest::newRow("comma decimal") << "1,5" << false << qint64(0);
}

void TestMoney::parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    // parsed starts as the opposite of the expected result, so the compare proves that parse wrote
    // it.
    bool parsed = !ok;
    const Money v = Money::parse(text, &parsed);
    QCOMPARE(parsed, ok);
    QCOMPARE(v.raw(), raw);
}

void TestMoney::parseWithoutOkRaises() {
    try {
        Money::parse(QStringLiteral("abc"));
        QFAIL("no exception");
    } catch (const ConversionError& e) {
        // The error keeps the offending text, available through text(), as well as the message.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'abc' is not a valid floating point value"));
        QCOMPARE(e.text(), QStringLiteral("abc"));
    }
    // A text too large for the range throws std::invalid_argument here, unlike arithmetic
    // overflow, which throws std::overflow_error.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::parse(QStringLiteral("99999999999999999999")));
    // A lone minus is zero, not an error, which matches the parse table.
    QCOMPARE(Money::parse(QStringLiteral("-")), Money());
}

void TestMoney::fromDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");

    QTest::newRow("tenth") << 0.1 << true << qint64(1000);
    QTest::newRow("sum that is not 0.3 in binary") << (0.1 + 0.2) << true << qint64(3000);
    QTest::newRow("four decimals") << 1234.5678 << true << qint64(12345678);
    // Halves at the fifth decimal round away from zero, 2.34445 to 23445 and -1.00005 to -10001,
    // even though those doubles are not stored exactly.
    QTest::newRow("half rounds away from zero") << 2.34445 << true << qint64(23445);
    QTest::newRow("half just above one") << 1.00005 << true << qint64(10001);
    QTest::newRow("negative half") << -1.00005 << true << qint64(-10001);
    QTest::newRow("below half") << 0.000049 << true << qint64(0);
    QTest::newRow("negative zero") << -0.0 << true << qint64(0);
    QTest::newRow("tiny") << 1e-300 << true << qint64(0);
    // 922337203685477.0 scales to 9223372036854770000, just below kMax, while 922337203685478.0
    // does not fit.
    QTest::newRow("large whole") << 922337203685477.0 << true << qint64(9223372036854770000);
    QTest::newRow("too large") << 1e15 << false << qint64(0);
    QTest::newRow("just too large") << 922337203685478.0 << false << qint64(0);
    // Infinity and NaN are refused like out-of-range values: ok false and raw 0 with the ok
    // pointer, and an overflow_error without it.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void TestMoney::fromDouble() {
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    bool converted = !ok;
    QCOMPARE(Money::fromDouble(value, &converted).raw(), raw);
    QCOMPARE(converted, ok);
    if (ok) QCOMPARE(Money::fromDouble(value).raw(), raw);
    else QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromDouble(value));
}

void TestMoney::toString_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // toString rounds to the given decimals, half away from zero, and pads with zeros. Raw
    // 12345000 is 1234.5, printed as 1234.50.
    QTest::newRow("money format") << qint64(12345000) << 2 << "1234.50";
    QTest::newRow("half up") << qint64(23450) << 2 << "2.35";
    QTest::newRow("negative half away from zero") << qint64(-23450) << 2 << "-2.35";
    QTest::newRow("below half") << qint64(23449) << 2 << "2.34";
    // -0.0049 rounds to zero, which prints with no minus sign.
    QTest::newRow("rounds to zero has no sign") << qint64(-49) << 2 << "0.00";
    QTest::newRow("zero") << qint64(0) << 2 << "0.00";
    QTest::newRow("no decimals") << qint64(5000) << 0 << "1";
    QTest::newRow("no decimals negative") << qint64(-5000) << 0 << "-1";
    // Raw 99995 is 9.9995, which rounds to 10.000 at three decimals.
    QTest::newRow("carry into whole") << qint64(99995) << 3 << "10.000";
    QTest::newRow("all four") << qint64(1) << 4 << "0.0001";
    QTest::newRow("more than four") << qint64(-1) << 6 << "-0.000100";
    // A negative decimals count prints whole units: raw 15000 is 1.5, which rounds to 2.
    QTest::newRow("negative decimals count as none") << qint64(15000) << -1 << "2";
    QTest::newRow("largest") << kMax << 2 << "922337203685477.58";
    // kMin prints in full even though abs and negation of it throw.
    QTest::newRow("most negative") << kMin << 4 << "-922337203685477.5808";
}

void TestMoney::toString() {
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QTEST(Money::fromRaw(raw).toString(decimals), "text");
}

void TestMoney::toSqlLiteral_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("literal");

    // The literal drops trailing zeros and a bare point, uses no grouping, and prints -0.00 as 0.
    QTest::newRow("whole") << "120.00" << "120";
    QTest::newRow("one decimal") << "120.50" << "120.5";
    QTest::newRow("smallest negative") << "-0.0005" << "-0.0005";
    QTest::newRow("zero") << "-0.00" << "0";
    QTest::newRow("inner zeros kept") << "10.0101" << "10.0101";
    QTest::newRow("no grouping") << "1234567.8" << "1234567.8";
    QTest::newRow("largest") << "922337203685477.5807" << "922337203685477.5807";
}

void TestMoney::toSqlLiteral() {
    QFETCH(QString, typed);
    QFETCH(QString, literal);
    const Money v = Money::parse(typed);
    QCOMPARE(v.toSqlLiteral(), literal);
    QCOMPARE(Money::parse(literal), v);  // reads back to the same amount
}

void TestMoney::rounded_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("result");

    // rounded uses the same half-away-from-zero rule: -0.5 to whole units gives -1, and 9.9999 to
    // three decimals carries to 10.
    QTest::newRow("half up") << "2.345" << 2 << "2.35";
    QTest::newRow("negative half") << "-2.345" << 2 << "-2.35";
    QTest::newRow("below half") << "2.3449" << 2 << "2.34";
    QTest::newRow("whole") << "-0.5" << 0 << "-1";
    QTest::newRow("all decimals kept") << "1.2345" << 4 << "1.2345";
    QTest::newRow("carry") << "9.9999" << 3 << "10";
}

void TestMoney::rounded() {
    QFETCH(QString, amount);
    QFETCH(int, decimals);
    QTEST(Money::parse(amount).rounded(decimals).toSqlLiteral(), "result");
}

void TestMoney::ordering() {
    // Amounts compare by their raw value, so 1.50 and 1.5 are equal.
    QCOMPARE(m("1.50"), m("1.5"));
    QVERIFY(m("-0.0001") < Money());
    QVERIFY(m("0.0001") > Money());
    QVERIFY(m("-10") < m("-9.9999"));
    QVERIFY(m("100") > m("99.9999"));
    QVERIFY(m("0.001") <= m("0.001"));
    QCOMPARE(m("-3").sign(), -1);
    QCOMPARE(m("3").abs(), m("-3").abs());
    QCOMPARE(m("2.5").toDouble(), 2.5);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
