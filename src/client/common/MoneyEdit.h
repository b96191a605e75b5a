#pragma once
// MoneyEdit: a line edit for an amount of money.
//
// The box reads its text as a Money value in one place: money() gives the amount, or nothing when the
// text is not one, under the box's reading rule:
//  - MoneyRule::Typed (the default) is Money::parse: blanks trimmed, [+|-] digits [. digits], more
//    than four decimals rounded half away from zero, no thousands separators, no exponent; an empty
//    text or a lone "-" is 0 ("" -> 0, " 12 " -> 12, "1,234.50" -> nothing).
//  - MoneyRule::Number is sqlNumber: as Typed, but an exponent is read ("1e3" -> 1000) and an empty
//    text or a lone sign is refused.
// With setBlankRefused(true) an empty (or all-blank) text is refused under either rule.
//
// Keys: while keysFiltered() (the default) a key that types a character other than a digit, "." or
// "-" is refused with a beep; editing keys (Backspace, Delete, arrows, Home, End), Enter and keys
// with Ctrl or Alt go on as in any line edit, so a pasted text is read by money() like a typed one.
// isAmountKey() is the narrower rule of the settlement grid: digits, ".", "-", Backspace and Enter.

#include "core/Money.h"

#include <QLineEdit>
#include <optional>

class QKeyEvent;

namespace arap::client {

enum class MoneyRule { Typed, Number };

class MoneyEdit : public QLineEdit {
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // The amount the text stands for, or nothing when the text is not an amount under the rule.
    std::optional<Money> money() const;
    // The same as Money::parse answers it: the amount with *ok true, or 0 with *ok false.
    Money money(bool* ok) const;
    // The amount shown with exactly `decimals` decimals (Money::toString): 1234.5 with 2 -> "1234.50".
    void setMoney(const Money& amount, int decimals);

    // The reading rule of money() applied to any text (a dialog's box, a grid cell).
    static std::optional<Money> read(const QString& text, MoneyRule rule, bool blankRefused = false);

    void setRule(MoneyRule rule) { m_rule = rule; }
    MoneyRule rule() const { return m_rule; }
    void setBlankRefused(bool refused) { m_blankRefused = refused; }
    bool blankRefused() const { return m_blankRefused; }
    void setKeysFiltered(bool filtered) { m_keysFiltered = filtered; }
    bool keysFiltered() const { return m_keysFiltered; }

    // Digits, ".", "-", Backspace, Return and Enter.
    static bool isAmountKey(const QKeyEvent* event);
    // Whether the box keeps this key while filtering: all but a character other than digits, "." and "-".
    static bool keepsKey(const QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    MoneyRule m_rule = MoneyRule::Typed;
    bool m_blankRefused = false;
    bool m_keysFiltered = true;
};

}  // namespace arap::client
