// Tests of the amount box: what a typed text is worth under each reading rule, which keys it keeps,
// and how it shows an amount.

#include "client/common/MoneyEdit.h"
#include "support/ScriptedUi.h"

#include <QKeyEvent>
#include <QtTest>

using namespace arap;
using namespace arap::client;

// Registers MoneyRule with Qt's meta-type system so that QTest::addColumn<MoneyRule> and QFETCH
// can carry a rule in a data row.
Q_DECLARE_METATYPE(arap::client::MoneyRule)

class TestMoneyEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTypedTexts_data();
    void readsTypedTexts();
    void amountKeys_data();
    void amountKeys();
    void refusesOtherCharactersWithABeep();
    void takesAnyTextWhenKeysAreNotFiltered();
    void showsAnAmount_data();
    void showsAnAmount();
};

void TestMoneyEdit::readsTypedTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MoneyRule>("rule");
    QTest::addColumn<bool>("blankRefused");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("raw");  // ten-thousandths
    const auto typed = MoneyRule::Typed;
    const auto number = MoneyRule::Number;
    // Raw values count ten-thousandths, so 0.1 reads as 0.1 × 10000 = 1000 with no binary rounding
    // error.
    QTest::newRow("a tenth is exact") << "0.1" << typed << false << true << qint64(1000);
    QTest::newRow("thousands separators are refused") << "1,234.50" << typed << false << false << qint64(0);
    // Four decimals are kept exactly, so -0.005 becomes -50 raw and is not rounded to whole cents.
    QTest::newRow("a negative half cent is kept") << "-0.005" << typed << false << true << qint64(-50);
    // Only a fifth decimal forces rounding: 2.34445 is 23444.5 ten-thousandths, and the half goes
    // away from zero to 23445.
    QTest::newRow("a fifth decimal rounds half away from zero") << "2.34445" << typed << false << true
                                                                << qint64(23445);
    // Under the Typed rule an unfinished entry, empty or a lone sign, is worth zero unless the box
    // refuses blanks; the Number rule refuses both.
    QTest::newRow("an empty box counts as zero") << "" << typed << false << true << qint64(0);
    QTest::newRow("a lone minus counts as zero") << "-" << typed << false << true << qint64(0);
    QTest::newRow("letters are refused") << "abc" << typed << false << false << qint64(0);
    QTest::newRow("a digit O for a zero is refused") << "3OO" << typed << false << false << qint64(0);
    QTest::newRow("blanks around are trimmed") << " 12 " << typed << false << true << qint64(120000);
    // Twenty digits times 10000 passes the qint64 limit of about 9.22e18, so the text is refused
    // rather than wrapped.
    QTest::newRow("twenty digits are out of range") << "12345678901234567890" << typed << false << false
                                                    << qint64(0);
    QTest::newRow("an exponent is refused") << "1e3" << typed << false << false << qint64(0);
    QTest::newRow("two points are refused") << "1.2.3" << typed << false << false << qint64(0);
    QTest::newRow("a required amount refuses an empty box") << "" << typed << true << false << qint64(0);
    QTest::newRow("a required amount refuses blanks") << "   " << typed << true << false << qint64(0);
    QTest::newRow("a required amount takes zero") << "0" << typed << true << true << qint64(0);
    // The Number rule takes scientific notation: 1e3 is 1000, which is 10000000 raw.
    QTest::newRow("a number reads an exponent") << "1e3" << number << false << true << qint64(10000000);
    QTest::newRow("a number refuses an empty box") << "" << number << false << false << qint64(0);
    QTest::newRow("a number refuses a lone minus") << "-" << number << false << false << qint64(0);
    QTest::newRow("a number is trimmed") << " 12 " << number << false << true << qint64(120000);
    QTest::newRow("a number refuses thousands separators") << "1,234.50" << number << false << false << qint64(0);
    // -0.00005 is -0.5 ten-thousandths, and rounding away from zero gives -1, not zero.
    QTest::newRow("a number rounds at the fourth decimal") << "-0.00005" << number << false << true << qint64(-1);
    QTest::newRow("a number of twenty digits is out of range") << "12345678901234567890" << number << false
                                                               << false << qint64(0);
    // Trailing text after the digits, here a semicolon and letters, makes the whole text invalid.
    QTest::newRow("a number refuses a statement") << "1;drop" << number << false << false << qint64(0);
}

// Checks that three ways of reading give the same verdict and amount for each row: the optional
// form of money(), the form with an ok flag, and the static read.
void TestMoneyEdit::readsTypedTexts() {
    QFETCH(QString, text);
    QFETCH(MoneyRule, rule);
    QFETCH(bool, blankRefused);
    QFETCH(bool, valid);
    QFETCH(qint64, raw);
    MoneyEdit box;
    box.setRule(rule);
    box.setBlankRefused(blankRefused);
    box.setText(text);
    const std::optional<Money> m = box.money();
    QCOMPARE(m.has_value(), valid);
    if (valid) QCOMPARE(m->raw(), raw);
    // ok starts as the opposite of the expected outcome, so the compare proves that money(&ok)
    // writes it whether reading succeeds or fails.
    bool ok = !valid;
    const Money plain = box.money(&ok);
    QCOMPARE(ok, valid);
    // A refused text yields a zero amount from the plain form, never a partly read value.
    QCOMPARE(plain.raw(), valid ? raw : 0);
    // A text read outside a box (a dialog's, a cell's) gets the same answer.
    QCOMPARE(MoneyEdit::read(text, rule, blankRefused), m);
}

// isAmountKey and keepsKey differ only for keys that edit or move without typing a character:
// Delete and Left are not amount keys, yet a filtering box lets them through.
void TestMoneyEdit::amountKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("amountKey");  // MoneyEdit::isAmountKey
    QTest::addColumn<bool>("kept");       // kept by a filtering box
    QTest::newRow("a digit") << int(Qt::Key_7) << "7" << true << true;
    QTest::newRow("a point") << int(Qt::Key_Period) << "." << true << true;
    QTest::newRow("a minus") << int(Qt::Key_Minus) << "-" << true << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b" << true << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r" << true << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << "\r" << true << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << "a" << false << false;
    QTest::newRow("an e") << int(Qt::Key_E) << "e" << false << false;
    QTest::newRow("a comma") << int(Qt::Key_Comma) << "," << false << false;
    QTest::newRow("a plus") << int(Qt::Key_Plus) << "+" << false << false;
    QTest::newRow("a blank") << int(Qt::Key_Space) << " " << false << false;
    QTest::newRow("Delete edits") << int(Qt::Key_Delete) << "\x7f" << false << true;
    QTest::newRow("Left moves") << int(Qt::Key_Left) << "" << false << true;
}

void TestMoneyEdit::amountKeys() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, amountKey);
    QFETCH(bool, kept);
    // Each event carries both the key code and its text, so the checks can decide on either one.
    const QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCOMPARE(MoneyEdit::isAmountKey(&e), amountKey);
    QCOMPARE(MoneyEdit::keepsKey(&e), kept);
}

// Of the eleven typed characters, the a, the comma, the blank and the e are dropped with one beep
// each. The trailing minus is kept even though the resulting "1234.5-" reads as no amount.
void TestMoneyEdit::refusesOtherCharactersWithABeep() {
    testing::ScriptedUi ui;
    MoneyEdit box;
    box.show();
    QTest::keyClicks(&box, QStringLiteral("1a2,3 4.5e-"));
    QCOMPARE(box.text(), QStringLiteral("1234.5-"));
    QCOMPARE(ui.beeps, 4);
    QCOMPARE(box.money(), std::nullopt);
    // Backspace drops the trailing minus, and Home then Delete drop the leading 1. Typing "-9" at
    // the start then gives "-9234.5", which is -92345000 raw. None of these keys beeps.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClicks(&box, QStringLiteral("-9"));
    QCOMPARE(box.text(), QStringLiteral("-9234.5"));
    QCOMPARE(box.money(), Money::fromRaw(-92345000));
    QCOMPARE(ui.beeps, 4);
    // Keys with Ctrl go on: select all, then a typed amount replaces it.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, QStringLiteral("0.10"));
    // After Ctrl+A selects everything, "0.10" replaces the text and reads as 1000 raw.
    QCOMPARE(box.money(), Money::fromRaw(1000));
    QCOMPARE(ui.beeps, 4);
}

// With filtering off, every character lands in the text without a beep. Reading still applies its
// rules, so "3OO" written with the letter O gives no amount.
void TestMoneyEdit::takesAnyTextWhenKeysAreNotFiltered() {
    testing::ScriptedUi ui;
    MoneyEdit box;
    box.setKeysFiltered(false);
    box.setBlankRefused(true);
    box.show();
    QTest::keyClicks(&box, QStringLiteral("3OO"));
    QCOMPARE(box.text(), QStringLiteral("3OO"));
    QCOMPARE(ui.beeps, 0);
    QCOMPARE(box.money(), std::nullopt);
}

void TestMoneyEdit::showsAnAmount_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    // 12345000 raw is 1234.5, padded with zeros to the requested number of decimals.
    QTest::newRow("two decimals pad") << qint64(12345000) << 2 << "1234.50";
    QTest::newRow("four decimals pad") << qint64(12345000) << 4 << "1234.5000";
    // -50 raw is -0.005. At two decimals the half cent rounds away from zero to -0.01, while four
    // decimals show it exactly.
    QTest::newRow("a half cent rounds away from zero") << qint64(-50) << 2 << "-0.01";
    QTest::newRow("a half cent with four decimals") << qint64(-50) << 4 << "-0.0050";
    QTest::newRow("zero with two decimals") << qint64(0) << 2 << "0.00";
    // -1 raw is -0.0001, which rounds to zero and is then shown without a minus sign.
    QTest::newRow("an amount that rounds to zero has no sign") << qint64(-1) << 2 << "0.00";
    // 9000000000000000000 raw is 900000000000000 whole units, and all fifteen integer digits must
    // appear unrounded.
    QTest::newRow("the largest amounts keep every digit") << qint64(9000000000000000000) << 2
                                                          << "900000000000000.00";
}

void TestMoneyEdit::showsAnAmount() {
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    MoneyEdit box;
    box.setMoney(Money::fromRaw(raw), decimals);
    QCOMPARE(box.text(), shown);
    // What the box shows reads back as the amount rounded to what it shows.
    QCOMPARE(box.money(), Money::fromRaw(raw).rounded(decimals));
}

QTEST_MAIN(TestMoneyEdit)
#include "tst_moneyedit.moc"
