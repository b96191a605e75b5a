#pragma once
// The main window of arap-host: the six functions of the library in a menu and a tool bar.

#include "client/entry/Exports.h"
#include "host/HostCall.h"
#include "host/HostSettings.h"

#include <QLibrary>
#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QLabel;

namespace arap::host {

// How arap-host was started: where the settings and the library are, and a server for this run.
struct HostOptions {
    QString settingsFile;    // empty: the user's own arap/arap-host.ini
    QString libraryPath;     // empty: libarap beside the executable
    QString serverOverride;  // empty: the saved server address
};

// Host window: loads libarap on first use and calls its exports with the login settings.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Finds an export by name; answers nullptr and an error text when it cannot.
    using Resolver = std::function<ArapEntryPoint(const char* exportName, QString* error)>;
    // Shows an error to the user (a critical message box unless replaced).
    using ErrorSink = std::function<void(const QString& text)>;

    explicit HostWindow(const HostOptions& options, QWidget* parent = nullptr);

    void setResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    void setErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

    // The settings the next call passes: the saved ones with this run's server, if any.
    HostSettings effectiveSettings() const;
    // Takes settings edited in the login form and saves them. A server address left as this run's
    // override keeps the saved one; a changed address is saved and ends the override.
    void applySettings(const HostSettings& edited);

    QAction* functionAction(int function) const { return m_functionActions[function]; }
    // The path libarap is loaded from.
    QString libraryPath() const;

public Q_SLOTS:
    // Calls the export of one function (index into hostFunctions()); returns when its window closes.
    void openFunction(int function);
    void editSettings();

private:
    ArapEntryPoint resolveFromLibrary(const char* exportName, QString* error);
    void showError(const QString& text);
    void updateStatus();

    HostOptions m_options;
    HostSettings m_saved;
    QLibrary m_library;
    Resolver m_resolver;
    ErrorSink m_errorSink;
    std::array<QAction*, kFunctionCount> m_functionActions{};
    QLabel* m_status = nullptr;
    bool m_inCall = false;
};

}  // namespace arap::host
