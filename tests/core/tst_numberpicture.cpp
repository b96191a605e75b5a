// Number pictures over Money: amounts shown from their exact value, whatever binary floating point
// would have made of them.

#include "core/Money.h"
#include "core/NumberPicture.h"

#include <QtTest>

using namespace arap;

namespace {
// Shorthand that parses a Money from a UTF-8 literal for the sums below.
Money m(const char* text) { return Money::parse(QString::fromUtf8(text)); }
}  // namespace

// Checks formatMoney over exact Money values: rounding by decimal value, picture syntax with
// optional decimals, grouping, literal text and sections, and sums that stay exact.
class TestNumberPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatsAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        // Halves a double cannot hold: the decimal value decides, halves away from zero.
        QTest::newRow("half a cent rounds up") << "0.005" << "0.00" << "0.01";
        // Halves go away from zero, so -0.005 gives -0.01.
        QTest::newRow("minus half a cent rounds down") << "-0.005" << "0.00" << "-0.01";
        // Stored as a double, 1.005 is slightly below 1.005 and would round to 1.00; the Money
        // value rounds its real half up to 1.01.
        QTest::newRow("1.005 keeps its half") << "1.005" << "0.00" << "1.01";
        QTest::newRow("2.675 keeps its half") << "2.675" << "0.00" << "2.68";
        QTest::newRow("a half of a large amount") << "1234567890.215" << "0.00" << "1234567890.22";
        // Eleven whole digits with grouping: the half at the third decimal still rounds, .875 to
        // .88.
        QTest::newRow("a half of a larger amount, grouped") << "98765432109.875" << "#,##0.00" << "98,765,432,109.88";
        QTest::newRow("a half to whole units") << "7.5" << "0" << "8";
        QTest::newRow("minus a half to whole units") << "-7.5" << "0" << "-8";
        QTest::newRow("just below a half") << "2.3449" << "0.00" << "2.34";
        // -0.004 rounds to zero and shows no minus sign.
        QTest::newRow("a tiny debit shows no sign") << "-0.004" << "0.00" << "0.00";
        // Pictures.
        QTest::newRow("optional decimals drop zeros") << "3.10" << "0.##" << "3.1";
        // # places drop trailing zeros but still round: 3.145 gives 3.15, while 3.10 shows as 3.1.
        QTest::newRow("optional decimals round") << "3.145" << "0.##" << "3.15";
        // Places beyond the amount's own four decimals are filled with zeros: 1.2345 shows as
        // 1.234500.
        QTest::newRow("more decimals than an amount keeps") << "1.2345" << "0.000000" << "1.234500";
        // Rounding comes before grouping: 999.995 becomes 1000.00 and then gets its separator.
        QTest::newRow("grouping below a thousand") << "999.995" << "#,##0.00" << "1,000.00";
        QTest::newRow("texts around the digits") << "12" << "￥0.00元" << "￥12.00元";
        QTest::newRow("a quoted text") << "5" << "0.00' 元'" << "5.00 元";
        // Sections are split at ';': the second serves negatives and shows the magnitude, so -5
        // gives (5.00) without a minus sign.
        QTest::newRow("the negative section") << "-5" << "0.00;(0.00)" << "(5.00)";
        // With a third section zero uses it, here a text with no digits.
        QTest::newRow("the zero section") << "0" << "0.00;(0.00);零" << "零";
        QTest::newRow("the positive section with three") << "5" << "0.00;(0.00);零" << "5.00";
    }
    void formatsAmounts() {
        QFETCH(QString, text);
        QFETCH(QString, picture);
        const Money amount = Money::parse(text);
        QFETCH(QString, expected);
        QCOMPARE(formatMoney(amount, picture), expected);
        // The same picture pre-parsed by detail::parsePicture must give the same text as the
        // string form.
        QCOMPARE(formatMoney(amount, detail::parsePicture(picture)), expected);
    }

    // Sums that drift in doubles show exactly: 0.1 + 0.2, a hundred thousand cents, seven large
    // amounts with four decimals.
    void sumsShowExactly() {
        // In doubles 0.1 + 0.2 is not 0.3; with ten places shown the Money sum still prints
        // 0.3000000000.
        QCOMPARE(formatMoney(m("0.1") + m("0.2"), QStringLiteral("0.0000000000")), QStringLiteral("0.3000000000"));
        Money cents;
        // A hundred thousand additions of one cent come to exactly 1000.
        for (int i = 0; i < 100000; ++i) cents += m("0.01");
        QCOMPARE(formatMoney(cents, QStringLiteral("#,##0.0000")), QStringLiteral("1,000.0000"));
        Money large;
        // Seven times 99999999999.9999 is exactly 699999999999.9993; in ten-thousandths that is
        // 6999999999999993, still within a 64-bit integer.
        for (int i = 0; i < 7; ++i) large += m("99999999999.9999");
        QCOMPARE(formatMoney(large, QStringLiteral("0.0000")), QStringLiteral("699999999999.9993"));
    }

    // A picture without a digit placeholder formats nothing.
    void pictureWithoutDigits() {
        // A picture with no digit placeholder, and an empty picture, give a null string rather
        // than the text of the picture.
        QVERIFY(formatMoney(m("5"), QStringLiteral("abc")).isNull());
        QVERIFY(formatMoney(m("5"), QString()).isNull());
    }
};

// Runs the slots without creating any application object; formatting needs no event loop.
QTEST_APPLESS_MAIN(TestNumberPicture)
#include "tst_numberpicture.moc"
