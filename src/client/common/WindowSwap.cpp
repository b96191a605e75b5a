/*
 * Keeps a window's successor in a child QObject with a fixed object name, found again among direct
 * children only. HandOver reuses that holder or creates one. TakeSuccessor moves the function out
 * and empties the holder. ShowModalChain loops through exec, take, free, make, prepare and exec
 * until a closed window leaves no successor.
 */
#include "client/common/WindowSwap.h"

#include "client/common/Ui.h"
#include "client/common/VoucherForm.h"

#include <QObject>
#include <QWidget>

namespace arap::client {

namespace {

// The successor rides on the window as a child object, so it goes when the window goes.
class SuccessorHolder : public QObject {
public:
    explicit SuccessorHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("arapSuccessor")); }
    Successor next;
};

SuccessorHolder* holderOf(QWidget* window) {
    return window ? window->findChild<SuccessorHolder*>(QStringLiteral("arapSuccessor"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

}  // namespace

void HandOver(QWidget* window, Successor next) {
    if (!window) return;
    SuccessorHolder* h = holderOf(window);
    if (!h) h = new SuccessorHolder(window);
    h->next = std::move(next);
}

Successor TakeSuccessor(QWidget* window) {
    SuccessorHolder* h = holderOf(window);
    if (!h) return {};
    Successor next = std::move(h->next);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly; a second
    // take then answers empty.
    h->next = nullptr;
    return next;
}

void ShowModalChain(std::unique_ptr<TVoucherForm>& window, QWidget* owner,
                    const std::function<void(TVoucherForm*)>& prepare) {
    if (!window) return;
    ui().execDialog(window.get());
    for (Successor next = TakeSuccessor(window.get()); next; next = TakeSuccessor(window.get())) {
        // The closed window is freed before the successor runs, so the successor can never reach
        // it.
        window.reset();
        TVoucherForm* made = nullptr;
        guarded([&] { made = next(owner); });
        // When the successor answers null or throws, the chain stops with `window` already reset,
        // so it is left empty.
        if (!made) return;
        window.reset(made);
        if (prepare) prepare(made);
        ui().execDialog(made);
    }
}

}  // namespace arap::client
