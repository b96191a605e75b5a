#pragma once
// TSCM_SysParams: the application's exception hook, system parameters and re-entrancy marks.

#include <QString>
#include <exception>

namespace arap::client {

class TSCM_SysParams {
public:
    // Makes the hook the application's exception handler; the handler found the first time is
    // kept as the one that gets every exception other than EMsgError.
    static void InstallExceptionHook();
    // The hook: EMsgError -> "提示" box with the error icon; others -> the previous handler, or dropped.
    static void ExceptionHook(const std::exception& e);
    static bool HookInstalled();
    // For tests: back to a freshly loaded library (no hook, no saved handler).
    static void ResetExceptionHook();

    // A system parameter of the company (pub_sysinit); a missing row gives the default.
    static void ReadSysInit(const QString& code, QString& value, const QString& defaultValue);

    // Process-wide re-entrancy marks: "_L_" + name = "1".
    static void SetBusyMark(const QString& name);
    static bool HasBusyMark(const QString& name);
    static void ClearBusyMark(const QString& name);
    static void CreateBusyMarks();  // library load
    static void FreeBusyMarks();    // library unload
};

// Stops the current operation with a message for the user (EMsgError through the hook).
[[noreturn]] void RaiseMsgError(const QString& text);

// RAII busy mark for a field-change handler: set on entry, cleared on every exit.
class BusyMark {
public:
    explicit BusyMark(const QString& name);
    ~BusyMark();
    bool alreadyBusy() const { return m_already; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    QString m_name;
    bool m_already;
};

}  // namespace arap::client
