#pragma once
// The common body of the six exported entry points.

#include <cstdint>
#include <functional>

class QWidget;
class QWindow;
class QApplication;

namespace arap::client {

class TVoucherForm;

// The 23 parameters as the host passes them (texts are the host runtime's strings, see HostString.h).
struct HostParams {
    std::int32_t hostWindow;
    const char* serverHost;
    const char* corpKey;
    const char* accountId;
    const char* reserved5;
    const char* userCode;
    const char* userName;
    const char* machineName;
    const char* reserved9;
    const char* productKey;
    const char* syncTarget;
    const char* headCorpKey;
    const char* rightList;
    std::int32_t treeColor;
    std::int32_t treeFontColor;
    std::int32_t localDeptEmp;  // boolean in the low byte
    std::int32_t reserved17;
    const char* productCode;
    const char* reserved19;
    const char* reserved20;
    const char* functionId;
    std::int32_t reserved22;
    const char* htmlHelpFile;
};

using WindowFactory = std::function<TVoucherForm*(QWidget* owner)>;

// Creates the window, connects the data module, stores the login context, shows the window
// modally, then frees the window and the data module whatever happened. A failure to connect
// raises out of here with nothing left open.
void OpenVoucherWindow(const HostParams& p, const WindowFactory& create);

// What one call stands on when the host has no QApplication of its own: the library creates one
// at the start of the call and destroys it before returning, so nothing of Qt's application state
// outlives the call (a host may exit, or unload the library, right after it). A host with its own
// QApplication keeps it; the library then creates nothing. A host whose Qt application is not a
// QApplication (QCoreApplication, QGuiApplication) cannot show widgets: the call raises AppError.
class CallApplication {
public:
    CallApplication();
    ~CallApplication();
    CallApplication(const CallApplication&) = delete;
    CallApplication& operator=(const CallApplication&) = delete;
    bool ownsApplication() const { return m_app != nullptr; }

private:
    QApplication* m_app = nullptr;
};

// The window that owns the voucher window, from the host's window handle (X11 window id, Windows
// HWND, or the id of one of the host's own Qt widgets). A Qt widget with that id becomes the
// voucher window's parent; otherwise, on a platform with native windows, a foreign window wrapping
// the handle becomes its transient parent, so the window manager keeps the voucher window over the
// host's window. A handle of 0, or a platform without native windows, gives no owner.
class HostOwner {
public:
    explicit HostOwner(std::int32_t hostWindow);
    ~HostOwner();
    HostOwner(const HostOwner&) = delete;
    HostOwner& operator=(const HostOwner&) = delete;

    QWidget* widget() const { return m_widget; }
    QWindow* foreignWindow() const { return m_foreign; }
    // Makes a top-level window (created without a parent) transient for the foreign window.
    void attach(QWidget* window) const;

private:
    QWidget* m_widget = nullptr;
    QWindow* m_foreign = nullptr;
};

}  // namespace arap::client
