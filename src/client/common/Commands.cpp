/*
 * Implements the command helpers. newCommand makes an action owned by the window whose trigger
 * runs its handler under guarded. commandButton puts an action on a tool button whose visibility
 * follows the action's. CommandKeys matches a key event against the first key of each added
 * action's shortcut; claim only accepts the event, and dispatch also triggers the command when it
 * may run.
 */
#include "client/common/Commands.h"

#include "client/common/Ui.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

namespace arap::client {

QAction* newCommand(QWidget* window, const char* name, const QString& text, const QKeySequence& key,
                    Qt::ShortcutContext context, const std::function<void()>& handler) {
    // Parented to the window, so the action is deleted with it.
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(context);
        // Only window-context shortcuts are added to the window. A widget-context key works only
        // where the action is added, as on a button that shows it through setDefaultAction.
        if (context == Qt::WindowShortcut) window->addAction(action);
    }
    // The handler is copied into the slot. The window is the connection's context, so the slot
    // stops running once the window is destroyed. With no handler, triggering only emits the
    // action's signals.
    if (handler) QObject::connect(action, &QAction::triggered, window, [handler] { guarded(handler); });
    return action;
}

QToolButton* commandButton(QWidget* parent, QAction* action, const char* name, bool takesFocus) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    if (!takesFocus) button->setFocusPolicy(Qt::NoFocus);
    // A button follows its action's text and enabled state by itself, its visibility through this.
    button->setVisible(action->isVisible());
    // The button is the context of this connection, so it ends with the button.
    QObject::connect(action, &QAction::visibleChanged, button, [button, action] { button->setVisible(action->isVisible()); });
    return button;
}

bool commandShown(const QAction* action) {
    if (!action->isVisible()) return false;
    for (QObject* o : action->associatedObjects()) {
        const auto* b = qobject_cast<const QToolButton*>(o);
        // Only a button that has this action as its default and is hidden makes the command count
        // as not shown; menus and other associated objects do not count.
        if (b && b->defaultAction() == action && b->isHidden()) return false;
    }
    return true;
}

void CommandKeys::add(QAction* action, bool always) { m_entries.append({action, always}); }

QAction* CommandKeys::commandOf(const QKeyEvent* e) const {
    if (QApplication::activePopupWidget()) return nullptr;
    const Qt::KeyboardModifiers held =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    for (const Entry& entry : m_entries) {
        const QKeySequence key = entry.action->shortcut();
        if (key.isEmpty()) continue;
        // Only the first key of a shortcut is compared.
        const QKeyCombination k = key[0];
        if (k.key() != e->key()) continue;
        // The first matching entry in the order added wins. Esc held with Shift matches an Esc
        // shortcut, but Ctrl+Shift+N does not match Ctrl+N, because held is Ctrl|Shift.
        if (k.keyboardModifiers() == Qt::NoModifier || k.keyboardModifiers() == held) return entry.action;
    }
    return nullptr;
}

bool CommandKeys::claim(QKeyEvent* e) const {
    if (!commandOf(e)) return false;
    e->accept();
    return true;
}

bool CommandKeys::dispatch(QKeyEvent* e) const {
    QAction* action = commandOf(e);
    if (!action) return false;
    e->accept();
    bool always = false;
    for (const Entry& entry : m_entries)
        if (entry.action == action) always = entry.always;
    // trigger() does nothing for a disabled action; an always-command is never disabled.
    if (always || (action->isEnabled() && commandShown(action))) action->trigger();
    // True even when nothing was triggered, so the key is used up either way.
    return true;
}

}  // namespace arap::client
