// Number formats, rounding rules, amounts in words, typed numbers and SQL literals.

#include "core/Money.h"
#include "core/NumberFormat.h"
#include "core/SqlText.h"

#include <QtTest>
#include <limits>

using namespace arap;

// Qt Test suite for the number helpers; Qt Test runs each private slot as a test function and,
// where a slot has a matching _data slot, runs it once per row that slot adds, with QFETCH and
// QTEST reading that row's columns by name.
class TestNumberFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decimalFormat_data();
    void decimalFormat();
    void roundText_data();
    void roundText();
    void roundTextRefusesBadInput();
    void roundByMode_data();
    void roundByMode();
    void textToNumber_data();
    void textToNumber();
    void textToNumberRaisesConversionError();
    void moneyInWords_data();
    void moneyInWords();
    void moneyInWordsRoundsToCents_data();
    void moneyInWordsRoundsToCents();
    void moneyInWordsRefusesHugeAmounts();
    void flagsAndKeyQuotes();
    void sqlQuote_data();
    void sqlQuote();
    void sqlNumber_data();
    void sqlNumber();
    void sqlNumberWithoutOkRaises();
};

// Kind picks which decimal setting applies: in these rows kind 0 takes qty, kind 1 price and kind
// 2 money. The chosen count becomes that many zeros after a point, or a bare "0" for zero
// decimals. Kinds outside 0 to 2, a chosen count of 6 or a negative one leave the output string as
// it was.
void TestNumberFormat::decimalFormat_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("price");
    QTest::addColumn<int>("money");
    QTest::addColumn<QString>("expected");  // the output starts as "unchanged"

    // Kind 2 with money 2 yields two zeros after the point whatever qty and price hold.
    QTest::newRow("amounts after an entry point") << 2 << 0 << 0 << 2 << "0.00";
    QTest::newRow("quantities at load") << 0 << 0 << 0 << 2 << "0";
    QTest::newRow("prices at load") << 1 << 0 << 0 << 2 << "0";
    QTest::newRow("quantities with three") << 0 << 3 << 0 << 2 << "0.000";
    QTest::newRow("prices with one") << 1 << 0 << 1 << 2 << "0.0";
    QTest::newRow("five decimals") << 2 << 0 << 0 << 5 << "0.00000";
    QTest::newRow("kind 7 leaves output") << 7 << 0 << 0 << 2 << "unchanged";
    QTest::newRow("kind -1 leaves output") << -1 << 0 << 0 << 2 << "unchanged";
    QTest::newRow("six decimals leave output") << 2 << 0 << 0 << 6 << "unchanged";
    QTest::newRow("negative setting leaves output") << 0 << -1 << 0 << 2 << "unchanged";
}

void TestNumberFormat::decimalFormat() {
    QFETCH(int, kind);
    QFETCH(int, qty);
    QFETCH(int, price);
    QFETCH(int, money);
    // The preset text is what the refusing rows expect back, so it shows that decimalFormat did
    // not write to its output parameter when it declined.
    QString format = QStringLiteral("unchanged");
    arap::decimalFormat(kind, qty, price, money, format);
    QTEST(format, "expected");
}

void TestNumberFormat::roundText_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");

    // Local copies of the rule constants keep the rows short; roundText takes the rule as text, so
    // any other text is refused, as roundTextRefusesBadInput checks.
    const QString half = kRoundHalfUp, up = kRoundUp, down = kRoundDown;
    // Half up: only the decimal after the kept ones decides, after the pre-rounding to three.
    QTest::newRow("2.345") << 2 << half << 2.345 << "2.35";
    QTest::newRow("2.344") << 2 << half << 2.344 << "2.34";
    QTest::newRow("whole number padded") << 2 << half << 2.0 << "2.00";
    // Two steps: 2.3449 first becomes 2.345 at three decimals, and only then does the third
    // decimal 5 round the kept two up to 2.35; a single rounding would give 2.34.
    QTest::newRow("2.3449 pre-rounds to 2.345") << 2 << half << 2.3449 << "2.35";
    QTest::newRow("1.245") << 2 << half << 1.245 << "1.25";
    // Same two steps: 1.2449 becomes 1.245, then 1.25.
    QTest::newRow("1.2449") << 2 << half << 1.2449 << "1.25";
    QTest::newRow("fewer decimals than kept") << 2 << half << 1.5 << "1.50";
    // The carry runs through every kept digit into the whole part: 9.995 gives 10.00, one digit
    // wider than the input's whole part.
    QTest::newRow("carry into whole") << 2 << half << 9.995 << "10.00";
    QTest::newRow("one decimal") << 1 << half << 2.25 << "2.3";
    QTest::newRow("no decimals up") << 0 << half << 2.5 << "3";
    QTest::newRow("no decimals down") << 0 << half << 2.49 << "2";
    // .125 is exact in binary, so the half-up case here is a true tie at the third decimal and
    // gives .13.
    QTest::newRow("large amount") << 2 << half << 123456789.125 << "123456789.13";
    // Pre-rounding ties go to the even thousandth (0.0625 and 0.1875 are exact in binary).
    QTest::newRow("tie to even down") << 3 << half << 0.0625 << "0.062";
    QTest::newRow("tie to even up") << 3 << half << 0.1875 << "0.188";
    // Kept decimals above three only pad: 1.23456 pre-rounds to 1.235, and the fourth place is
    // filled with 0 rather than taken from the input.
    QTest::newRow("four decimals keep three") << 4 << half << 1.23456 << "1.2350";
    // Round up: any fraction beyond the kept decimals carries one.
    QTest::newRow("up") << 2 << up << 2.341 << "2.35";
    QTest::newRow("up exact") << 2 << up << 2.34 << "2.34";
    // Round up acts after the pre-rounding, so 2.0001 has already become 2.000 and there is no
    // fraction left to carry.
    QTest::newRow("up lost in pre-rounding") << 2 << up << 2.0001 << "2.00";
    QTest::newRow("up no decimals") << 0 << up << 2.1 << "3";
    // Round up carries through the nines: 99.99 at one decimal becomes 100.0.
    QTest::newRow("up carry") << 1 << up << 99.99 << "100.0";
    QTest::newRow("up below one") << 0 << up << 0.999 << "1";
    // Cut off.
    QTest::newRow("down") << 2 << down << 2.349 << "2.34";
    QTest::newRow("down no decimals") << 0 << down << 2.9 << "2";
    // Negative amounts round by magnitude and keep their sign.
    QTest::newRow("negative half up") << 2 << half << -1.236 << "-1.24";
    QTest::newRow("negative below half") << 2 << half << -1.234 << "-1.23";
    QTest::newRow("negative up") << 2 << up << -1.231 << "-1.24";
    QTest::newRow("negative down") << 2 << down << -1.239 << "-1.23";
    QTest::newRow("negative whole") << 0 << half << -2.5 << "-3";
    // -0.001 rounds to 0.00 and the text drops the minus sign instead of showing -0.00.
    QTest::newRow("negative to zero has no sign") << 2 << half << -0.001 << "0.00";
    // A negative zero double also prints without a sign.
    QTest::newRow("negative zero") << 2 << half << -0.0 << "0.00";
}

void TestNumberFormat::roundText() {
    QFETCH(int, decimals);
    QFETCH(QString, rule);
    QFETCH(double, x);
    // QTEST compares the returned text with the row's "expected" column.
    QTEST(arap::roundText(decimals, rule, x), "expected");
}

// An unknown rule name is refused with std::invalid_argument; NaN and infinity, which have no
// digits to round, raise std::out_of_range.
void TestNumberFormat::roundTextRefusesBadInput() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, arap::roundText(2, QStringLiteral("round"), 1.0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::roundText(2, kRoundHalfUp, std::numeric_limits<double>::quiet_NaN()));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::roundText(2, kRoundHalfUp, std::numeric_limits<double>::infinity()));
}

// Mode is the numeric form of the rules: 0 half up, 1 round up, 2 cut off, and any other value, as
// the row with 9 shows, falls back to half up. The same pre-rounding to three decimals applies, so
// 2.3449 still gives 2.35.
void TestNumberFormat::roundByMode_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    QTest::newRow("2.345") << 2.345 << 0 << 2 << 2.35;
    QTest::newRow("2.344") << 2.344 << 0 << 2 << 2.34;
    QTest::newRow("2") << 2.0 << 0 << 2 << 2.0;
    QTest::newRow("2.3449") << 2.3449 << 0 << 2 << 2.35;
    QTest::newRow("mode 1 rounds up") << 2.341 << 1 << 2 << 2.35;
    QTest::newRow("mode 2 cuts off") << 2.349 << 2 << 2 << 2.34;
    QTest::newRow("other mode is half up") << 2.345 << 9 << 2 << 2.35;
    // Negative amounts round by magnitude here too: -2.345 gives -2.35.
    QTest::newRow("negative") << -2.345 << 0 << 2 << -2.35;
}

void TestNumberFormat::roundByMode() {
    QFETCH(double, x);
    QFETCH(int, mode);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(arap::roundByMode(x, mode, decimals), expected);  // the very double the text 2.35 reads as
    // QCOMPARE on doubles uses Qt's fuzzy comparison, so this exact == check is what demands the
    // very same double as the literal in the row.
    QVERIFY(arap::roundByMode(x, mode, decimals) == expected);
}

// The ok column says whether conversion succeeds, and every failing row expects 0.0. Empty text,
// blanks and a lone minus count as zero with success, while a lone plus or a lone point fail.
// Surrounding blanks are trimmed but an inner blank fails; exponents are allowed; a value that
// underflows becomes 0 yet one that overflows fails; inf, nan, hex and thousands separators are
// all refused.
void TestNumberFormat::textToNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("empty") << "" << true << 0.0;
    QTest::newRow("blanks") << "  " << true << 0.0;
    QTest::newRow("lone minus") << "-" << true << 0.0;
    QTest::newRow("lone minus with blanks") << " - " << true << 0.0;
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("trimmed") << " 12.5 " << true << 12.5;
    QTest::newRow("negative") << "-0.5" << true << -0.5;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("no whole part") << ".5" << true << 0.5;
    QTest::newRow("point at end") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("negative exponent") << "2.5E-2" << true << 0.025;
    QTest::newRow("too small is zero") << "1e-400" << true << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("thousands separator") << "1,000" << false << 0.0;
    QTest::newRow("too large") << "1e400" << false << 0.0;
    QTest::newRow("two minus") << "--1" << false << 0.0;
    QTest::newRow("lone plus") << "+" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("exponent only") << "e5" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("inner blank") << "1 2" << false << 0.0;
    QTest::newRow("statement") << "1;drop" << false << 0.0;
}

void TestNumberFormat::textToNumber() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Starting the flag at the opposite of the expected result means the comparison below only
    // passes if textToNumber wrote the flag itself.
    bool converted = !ok;
    const double got = arap::textToNumber(text, &converted);
    QCOMPARE(converted, ok);
    // An exact compare: a failing conversion must return exactly 0.0.
    QVERIFY(got == value);
    // The overload without a flag returns the same value on success and throws
    // std::invalid_argument where the flagged call reports failure.
    if (ok) QVERIFY(arap::textToNumber(text) == value);
    else QVERIFY_THROWS_EXCEPTION(std::invalid_argument, arap::textToNumber(text));
}

// The error message quotes the trimmed text: " abc " appears as 'abc'. QFAIL only runs if no
// exception left the call.
void TestNumberFormat::textToNumberRaisesConversionError() {
    try {
        arap::textToNumber(QStringLiteral(" abc "));
        QFAIL("no exception");
    } catch (const ConversionError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

// Amount words in Chinese financial numerals. The rows show the shape: digits with their place
// units, 元 for the whole part, 角 and 分 for the decimals, 整 at the end when the 分 digit is zero, 负
// in front of negatives, and a leading 零 before the decimals when there is no whole part.
void TestNumberFormat::moneyInWords_data() {
    QTest::addColumn<QString>("amount");  // typed; checked both as a double and as Money
    QTest::addColumn<QString>("words");

    QTest::newRow("10.50") << "10.50" << QStringLiteral("壹拾元零伍角整");
    QTest::newRow("100.00") << "100.00" << QStringLiteral("壹佰元整");
    QTest::newRow("1005.00") << "1005.00" << QStringLiteral("壹仟零伍元整");
    QTest::newRow("100000.00") << "100000.00" << QStringLiteral("壹拾万元整");
    QTest::newRow("10001.00") << "10001.00" << QStringLiteral("壹万零壹元整");
    QTest::newRow("0.05") << "0.05" << QStringLiteral("零伍分");
    // Zero has no digit at all, only 元整.
    QTest::newRow("0") << "0" << QStringLiteral("元整");
    QTest::newRow("-3.00") << "-3.00" << QStringLiteral("负叁元整");
    // One 零 for each inner run of zeros, across 万 and 亿; none for trailing zeros.
    QTest::newRow("runs across groups") << "100010001.00" << QStringLiteral("壹亿零壹万零壹元整");
    // Eight zeros between the 亿 digit and the units still produce a single 零: 1000000005 gives
    // 壹拾亿零伍元整.
    QTest::newRow("long run") << "1000000005" << QStringLiteral("壹拾亿零伍元整");
    // The run of zeros between 亿 and the 拾万 digit gets its 零, while the trailing zeros after 拾万
    // get none.
    QTest::newRow("run before 万 digit") << "100100000" << QStringLiteral("壹亿零壹拾万元整");
    QTest::newRow("every digit") << "12345678.90" << QStringLiteral("壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整");
    QTest::newRow("仟万") << "30000000" << QStringLiteral("叁仟万元整");
    // A zero 角 between 元 and a nonzero 分 is spoken as one 零: 1.01 gives 壹元零壹分, with no 整 because 分
    // is not zero.
    QTest::newRow("cents after units") << "1.01" << QStringLiteral("壹元零壹分");
    QTest::newRow("jiao") << "1.10" << QStringLiteral("壹元壹角整");
    QTest::newRow("cents after tens") << "10.05" << QStringLiteral("壹拾元零伍分");
    QTest::newRow("jiao only") << "0.50" << QStringLiteral("零伍角整");
    // A whole part always names 元, also when its units digit is zero.
    QTest::newRow("万 then jiao") << "10000.50" << QStringLiteral("壹万元零伍角整");
    QTest::newRow("拾万 then cents") << "100000.05" << QStringLiteral("壹拾万元零伍分");
    // 兆 names the group above 亿: one followed by twelve zeros gives 壹兆元整.
    QTest::newRow("兆") << "1000000000000" << QStringLiteral("壹兆元整");
    QTest::newRow("拾兆") << "10000000000000" << QStringLiteral("壹拾兆元整");
    // 200000100000000 is 贰佰兆, then a zero run, then 壹亿, with no words for the empty 万 group or the
    // trailing zeros.
    QTest::newRow("佰兆 and 亿") << "200000100000000" << QStringLiteral("贰佰兆零壹亿元整");
    QTest::newRow("negative cents") << "-0.01" << QStringLiteral("负零壹分");
}

void TestNumberFormat::moneyInWords() {
    QFETCH(QString, amount);
    QFETCH(QString, words);
    // Each row goes through both overloads, the double read from the text and the exact Money
    // parsed from it, and both must give the same words.
    QCOMPARE(arap::moneyInWords(arap::textToNumber(amount)), words);
    QCOMPARE(arap::moneyInWords(Money::parse(amount)), words);
}

// Amounts are rounded to cents, half up, before the words are built. Unlike roundText there is no
// pre-rounding to three decimals here: 1.2449 gives 贰角肆分, while roundText makes it 1.25.
void TestNumberFormat::moneyInWordsRoundsToCents_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");

    QTest::newRow("third decimal below half") << "1.2449" << QStringLiteral("壹元贰角肆分");
    QTest::newRow("third decimal half") << "1.245" << QStringLiteral("壹元贰角伍分");
    // As a double 2.675 lies just below 2.675, yet the double overload still gives 陆角捌分, so it
    // rounds by the decimal value.
    QTest::newRow("decimal value, not binary") << "2.675" << QStringLiteral("贰元陆角捌分");
    QTest::newRow("half a cent") << "0.005" << QStringLiteral("零壹分");
    QTest::newRow("rounds to zero") << "0.004" << QStringLiteral("元整");
    // A negative amount that rounds to zero cents loses its 负.
    QTest::newRow("negative rounds to zero, no sign") << "-0.004" << QStringLiteral("元整");
    // 9.995 rounds to 10.00, and the carry shows up as 壹拾元整.
    QTest::newRow("carry into 元") << "9.995" << QStringLiteral("壹拾元整");
}

void TestNumberFormat::moneyInWordsRoundsToCents() {
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(arap::moneyInWords(arap::textToNumber(amount)), words);
    QCOMPARE(arap::moneyInWords(Money::parse(amount)), words);
}

void TestNumberFormat::moneyInWordsRefusesHugeAmounts() {
    // 9000000000000000 still gets words, 玖仟兆, while 1e16, -1e20, infinity and NaN raise
    // std::out_of_range.
    QCOMPARE(arap::moneyInWords(9000000000000000.0), QStringLiteral("玖仟兆元整"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::moneyInWords(1e16));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::moneyInWords(-1e20));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::moneyInWords(std::numeric_limits<double>::infinity()));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, arap::moneyInWords(std::numeric_limits<double>::quiet_NaN()));
    // The largest amount a money value holds still has words.
    QVERIFY(!arap::moneyInWords(Money::fromRaw(std::numeric_limits<qint64>::min())).isEmpty());
}

// yesNoFlag maps a bool to the text Y or N; quoteText wraps its argument in single quotes, and a
// null string becomes two quotes.
void TestNumberFormat::flagsAndKeyQuotes() {
    QCOMPARE(yesNoFlag(true), QStringLiteral("Y"));
    QCOMPARE(yesNoFlag(false), QStringLiteral("N"));
    QCOMPARE(quoteText(QStringLiteral("0001AA1000000000ABCD")), QStringLiteral("'0001AA1000000000ABCD'"));
    QCOMPARE(quoteText(QString()), QStringLiteral("''"));
}

// sqlQuote wraps text in single quotes and doubles every quote inside; other characters, backslash
// included, pass unchanged. The rows cover quotes at the ends, quotes only, a statement-like tail
// and non-Latin text.
void TestNumberFormat::sqlQuote_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << "abc" << "'abc'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("quote in the middle") << "O'Brien" << "'O''Brien'";
    QTest::newRow("quotes at both ends") << "'x'" << "'''x'''";
    QTest::newRow("only quotes") << "''" << "''''''";
    // The doubled quote keeps the whole tail, semicolon and comment marker included, inside one
    // literal.
    QTest::newRow("attempted break-out") << "a'; delete from pr_ar_ar; --" << "'a''; delete from pr_ar_ar; --'";
    QTest::newRow("chinese") << QStringLiteral("客户'甲") << QStringLiteral("'客户''甲'");
    // In C++ source "a\\'b" is a, backslash, quote, b; only the quote is doubled.
    QTest::newRow("backslash stays") << "a\\'b" << "'a\\''b'";
}

void TestNumberFormat::sqlQuote() {
    QFETCH(QString, text);
    QFETCH(QString, literal);
    const QString quoted = arap::sqlQuote(text);
    QCOMPARE(quoted, literal);
    // Inside the quotes every quote is doubled, so the literal ends exactly at its last character.
    QString inner = quoted.mid(1, quoted.size() - 2);
    // Removing every doubled pair must leave no quote at all; a lone quote would let the literal
    // end early.
    QVERIFY(!inner.replace(QStringLiteral("''"), QString()).contains(u'\''));
}

// sqlNumber turns typed text into a number literal: trimmed, leading zeros and trailing decimal
// zeros dropped, rounded to four decimals half away from zero, exponents expanded. Unlike
// textToNumber, empty text, blanks and a lone sign fail, as do trailing characters, full-width
// digits and values beyond what an amount holds. Failing rows expect an empty literal.
void TestNumberFormat::sqlNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("literal");

    QTest::newRow("whole") << "120" << true << "120";
    QTest::newRow("trimmed and normalised") << " 007.50 " << true << "7.5";
    QTest::newRow("smallest negative") << "-0.0005" << true << "-0.0005";
    // 1.23456 at four decimals: the fifth digit 6 rounds 1.2345 up to 1.2346.
    QTest::newRow("fifth decimal rounds") << "1.23456" << true << "1.2346";
    // The half at the fifth decimal rounds away from zero: -0.00005 becomes -0.0001, not 0.
    QTest::newRow("negative half away from zero") << "-0.00005" << true << "-0.0001";
    QTest::newRow("exponent") << "1e3" << true << "1000";
    QTest::newRow("negative exponent") << "2.5E-2" << true << "0.025";
    // A minus zero is written as plain 0.
    QTest::newRow("minus zero") << "-0" << true << "0";
    QTest::newRow("plus") << "+5" << true << "5";
    QTest::newRow("no whole part") << ".5" << true << "0.5";
    // 922337203685477.5807 is the largest 64-bit integer, 9223372036854775807, read with four
    // decimals; it still converts, while one ten-thousandth more fails.
    QTest::newRow("largest") << "922337203685477.5807" << true << "922337203685477.5807";

    QTest::newRow("statement after number") << "1;drop" << false << "";
    QTest::newRow("huge exponent") << "1e400" << false << "";
    QTest::newRow("letters") << "abc" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("blanks") << "   " << false << "";
    QTest::newRow("lone minus") << "-" << false << "";
    QTest::newRow("lone plus") << "+" << false << "";
    QTest::newRow("thousands separator") << "1,000" << false << "";
    QTest::newRow("hex") << "0x1A" << false << "";
    QTest::newRow("boolean tail") << "1 or 1=1" << false << "";
    QTest::newRow("comment tail") << "1--" << false << "";
    QTest::newRow("closing parenthesis") << "1)" << false << "";
    QTest::newRow("exponent without digits") << "1e" << false << "";
    QTest::newRow("nan") << "nan" << false << "";
    QTest::newRow("beyond an amount") << "922337203685477.5808" << false << "";
    QTest::newRow("full-width digit") << QStringLiteral("１") << false << "";
}

void TestNumberFormat::sqlNumber() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    bool converted = !ok;
    // The flag starts opposite to the expected answer so the compare shows sqlNumber set it.
    const QString literal = arap::sqlNumber(typed, &converted);
    QCOMPARE(converted, ok);
    // On failure the returned literal is empty.
    QTEST(literal, "literal");
}

// Without a flag pointer sqlNumber throws ConversionError, its message quoting the typed text; a
// null string and an overflowing exponent throw too, while valid text still comes back normalised,
// -12.30 as -12.3.
void TestNumberFormat::sqlNumberWithoutOkRaises() {
    try {
        arap::sqlNumber(QStringLiteral("1;drop"));
        QFAIL("no exception");
    } catch (const ConversionError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'1;drop' is not a valid floating point value"));
    }
    QVERIFY_THROWS_EXCEPTION(ConversionError, arap::sqlNumber(QString()));
    QVERIFY_THROWS_EXCEPTION(ConversionError, arap::sqlNumber(QStringLiteral("1e400")));
    QCOMPARE(arap::sqlNumber(QStringLiteral("-12.30")), QStringLiteral("-12.3"));
}

// Creates a QCoreApplication before running the slots; the suite needs no widgets.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
