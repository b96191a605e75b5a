/*
 * Each flag is a function-local static bool, returned by reference for callers to set and clear.
 */
#include "client/common/WindowFlags.h"

namespace arap::client {

bool& ReceiptFromReceivable() {
    static bool flag = false;
    return flag;
}

bool& PayFromPayable() {
    static bool flag = false;
    return flag;
}

}  // namespace arap::client
