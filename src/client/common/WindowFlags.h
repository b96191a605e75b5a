#pragma once
// Library-wide flags by which one voucher window tells the window it opens how to start.

namespace arap::client {

// Set by the receivable window just before it shows the receipt window for one receivable;
// the receipt window reads it on show and clears it (save, cancel, partner lookup, close, timer).
bool& ReceiptFromReceivable();
// The same between the payable window and the payment window.
bool& PayFromPayable();

}  // namespace arap::client
