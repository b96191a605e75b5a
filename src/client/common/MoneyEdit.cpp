/*
 * A line edit for money amounts: read() turns text into a Money under a MoneyRule, and the editor
 * can refuse keys that cannot be part of an amount. money() reads the current text with the
 * editor's own rule and blank setting. When key filtering is on, keyPressEvent consults keepsKey
 * before the normal editing.
 */
#include "client/common/MoneyEdit.h"

#include "client/common/Ui.h"
#include "core/SqlText.h"

#include <QKeyEvent>

namespace arap::client {

namespace {

bool isAmountChar(QChar c) { return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'); }

}  // namespace

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent) {}

std::optional<Money> MoneyEdit::read(const QString& text, MoneyRule rule, bool blankRefused) {
    // Without blankRefused, blank text still goes on to parsing rather than failing here.
    if (blankRefused && text.trimmed().isEmpty()) return std::nullopt;
    bool ok = false;
    if (rule == MoneyRule::Number) {
        // The Number rule parses the literal that sqlNumber returns, not the raw text; either step
        // failing gives nullopt.
        const QString literal = sqlNumber(text, &ok);
        if (!ok) return std::nullopt;
        const Money m = Money::parse(literal, &ok);
        return ok ? std::optional<Money>(m) : std::nullopt;
    }
    const Money m = Money::parse(text, &ok);
    return ok ? std::optional<Money>(m) : std::nullopt;
}

std::optional<Money> MoneyEdit::money() const { return read(text(), m_rule, m_blankRefused); }

// ok must not be null; a failed read returns a default Money.
Money MoneyEdit::money(bool* ok) const {
    const std::optional<Money> m = money();
    *ok = m.has_value();
    return m.value_or(Money());
}

void MoneyEdit::setMoney(const Money& amount, int decimals) { setText(amount.toString(decimals)); }

bool MoneyEdit::isAmountKey(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    const QString t = event->text();
    return !t.isEmpty() && isAmountChar(t.at(0));
}

bool MoneyEdit::keepsKey(const QKeyEvent* event) {
    // Shortcuts such as Ctrl+V pass unchecked, so pasted text is not filtered here.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const QString t = event->text();
    // Keys with no printable text, such as arrows or Tab, pass so navigation still works.
    if (t.isEmpty() || !t.at(0).isPrint()) return true;
    for (QChar c : t)
        if (!isAmountChar(c)) return false;
    return true;
}

void MoneyEdit::keyPressEvent(QKeyEvent* event) {
    // A refused key is accepted after the beep so it does not propagate to the parent.
    if (m_keysFiltered && !keepsKey(event)) {
        ui().beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace arap::client
