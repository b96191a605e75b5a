#pragma once
// Window commands as QActions.
//
// A command (新增, 保存, 审核, 退出 ...) is one QAction: its text, its shortcut, its enabled and
// visible state; triggering the action is the only way its handler runs. The tool button shows the
// action (text, enabled state and visibility follow it, a click triggers it) and a context menu
// holds the same action. A window sets the state of all its actions in one function from its own
// state (mode, current row, rights), so a button, its menu entry and its key never disagree.
//
// Keys, one of two ways per window:
//  - Qt's shortcut map (the storage windows): the action is added to the window with a
//    Qt::WindowShortcut and hidden with its button (setCommandVisible).
//  - The window's key preview, CommandKeys (the ledger windows, which see every key before the box
//    that has the focus). Qt's shortcut map cannot give that: it leaves Ctrl+U, Ctrl+E and Ctrl+D to
//    a focused line edit (line-editing keys on X11), runs a command whose button was hidden through
//    the button, and runs before a box's own Esc. So the action's shortcut is a Qt::WidgetShortcut
//    (live only while its own button has the focus, where it does what the preview would), and the
//    window's event filter hands each key to CommandKeys: claim() on ShortcutOverride so no box keeps
//    a command's key, dispatch() on KeyPress, which triggers the command when it is enabled and its
//    button is shown, or, for a command added as `always`, even while its button is hidden. A
//    command's key is taken whether or not the command ran.
//
//    QAction* save = newCommand(this, "actSave", "保存", QKeySequence(Qt::CTRL | Qt::Key_S),
//                               Qt::WidgetShortcut, [this] { tbSaveClick(); });
//    tbSave = commandButton(bar, save, "tbSave");
//    keys.add(save);                       // Ctrl+S runs Save when tbSave is shown and enabled
//    ...
//    if (e->type() == QEvent::KeyPress && keys.dispatch(key)) return true;  // in eventFilter

#include <QKeySequence>
#include <QString>
#include <QVector>

#include <functional>

class QAction;
class QKeyEvent;
class QToolButton;
class QWidget;

namespace arap::client {

// A command of `window`: an action named `name` with its text and shortcut (in `context`) whose
// trigger runs `handler` through the guard (an exception reaches the application's handler). A
// Qt::WindowShortcut action is added to the window so its key works anywhere in it.
QAction* newCommand(QWidget* window, const char* name, const QString& text, const QKeySequence& key,
                    Qt::ShortcutContext context, const std::function<void()>& handler);

// A text-only, flat tool button named `name` that shows `action`: its text, enabled state and
// visibility follow the action and a click triggers it. Without `takesFocus` it never takes the
// keyboard focus.
QToolButton* commandButton(QWidget* parent, QAction* action, const char* name, bool takesFocus = false);

// Whether a command is on screen: the action is visible and no button showing it is hidden.
bool commandShown(const QAction* action);

// The keys of a window's commands, for its key preview.
class CommandKeys {
public:
    // A command whose shortcut the window runs; an `always` command runs from its key even while its
    // button is hidden.
    void add(QAction* action, bool always = false);
    // The command a key stands for, or null. A shortcut without modifiers (F1, Esc) stands for its key
    // with any modifiers; one with modifiers only for exactly those (Ctrl+N, not Ctrl+Shift+N). While
    // a pop-up (menu, drop-down) is open, its keys are its own: no command.
    QAction* commandOf(const QKeyEvent* e) const;
    // On ShortcutOverride: accepts the event when its key is a command's, so the key comes to the
    // window as a key press instead of staying with a box's own shortcut. Whether it did.
    bool claim(QKeyEvent* e) const;
    // On KeyPress: when the key is a command's, triggers it if it may run (see above), accepts the
    // event and answers true; false for any other key.
    bool dispatch(QKeyEvent* e) const;

private:
    struct Entry {
        QAction* action;
        bool always;
    };
    QVector<Entry> m_entries;
};

}  // namespace arap::client
