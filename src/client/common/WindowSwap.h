#pragma once
// Windows that swap places: a voucher window that closes itself to let its list take its place,
// and a list that closes itself to let a voucher window take its place.
//
// The closing window hands over a successor (a function that makes the next window) and closes;
// whoever showed it modally frees it and then shows the successor, and so on until a window
// closes without one. So the windows never nest deeper with every swap, and every window of the
// chain is freed before the next one is made (and before the caller returns).
//
//   HandOver(this, [key](QWidget* owner) { return makeList(owner, key); });
//   close();

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace arap::client {

class TVoucherForm;

// Makes the window shown in place of one that closed, with the closed window's owner. It must not
// use the closed window: that one is freed by the time it runs.
using Successor = std::function<TVoucherForm*(QWidget* owner)>;

// Gives the window's place to the window `next` makes, once the window has closed. A later call
// replaces an earlier one; an empty function takes the hand-over back.
void HandOver(QWidget* window, Successor next);
// The window's successor, taken (the window has none afterwards); empty when none.
Successor TakeSuccessor(QWidget* window);

// Shows `window` modally; then, as long as the window shown last closed handing its place over,
// frees it and shows its successor (made with `owner`, given to `prepare` before it is shown).
// On return `window` holds the last window shown. A successor that fails to be made ends the chain
// (the failure goes to the application's exception handling).
void ShowModalChain(std::unique_ptr<TVoucherForm>& window, QWidget* owner,
                    const std::function<void(TVoucherForm*)>& prepare = {});

}  // namespace arap::client
