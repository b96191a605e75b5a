/*
 * Main window that offers the library's six functions and the login settings. At start it loads
 * the saved settings and builds one action per function, shared by the menu and the tool bar. On a
 * trigger it resolves the export through a replaceable resolver, which by default loads the
 * library lazily. It then runs the export through callExport with the effective settings and its
 * own window handle. Settings edits go through LoginDialog and applySettings, which writes them to
 * the ini file and refreshes the status bar.
 */
#include "host/HostWindow.h"

#include "host/LoginDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

namespace arap::host {

namespace {
#if defined(_WIN32)
const char kLibraryFile[] = "arap.dll";
#else
const char kLibraryFile[] = "libarap.so";
#endif
}  // namespace

HostWindow::HostWindow(const HostOptions& options, QWidget* parent) : QMainWindow(parent), m_options(options) {
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("arap 主程序"));
    {
        // Scoped so the QSettings is destroyed as soon as the settings are read.
        auto ini = openSettingsFile(m_options.settingsFile);
        m_saved = HostSettings::load(*ini);
    }
    // Default resolver and error sink; setResolver and setErrorSink can replace both after
    // construction.
    m_resolver = [this](const char* name, QString* error) { return resolveFromLibrary(name, error); };
    m_errorSink = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("错误"), text); };

    QMenu* business = menuBar()->addMenu(QStringLiteral("业务"));
    business->setObjectName(QStringLiteral("mnuBusiness"));
    QToolBar* tools = addToolBar(QStringLiteral("业务"));
    tools->setObjectName(QStringLiteral("tbMain"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < kFunctionCount; ++i) {
        const HostFunction& f = hostFunctions()[i];
        auto* a = new QAction(QString::fromUtf8(f.caption), this);
        a->setObjectName(QStringLiteral("act_") + QLatin1String(f.exportName));
        // Shortcuts follow menu order: the first function is Ctrl+1, the sixth is Ctrl+6.
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        // i is captured by value, so each action opens its own function.
        connect(a, &QAction::triggered, this, [this, i] { openFunction(i); });
        business->addAction(a);
        tools->addAction(a);
        m_functionActions[i] = a;
    }

    auto* settingsAction = new QAction(QStringLiteral("登录设置..."), this);
    settingsAction->setObjectName(QStringLiteral("actLoginSettings"));
    connect(settingsAction, &QAction::triggered, this, &HostWindow::editSettings);
    auto* quitAction = new QAction(QStringLiteral("退出"), this);
    quitAction->setObjectName(QStringLiteral("actQuit"));
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    system->addAction(settingsAction);
    system->addSeparator();
    system->addAction(quitAction);
    tools->addSeparator();
    tools->addAction(settingsAction);
    tools->addAction(quitAction);

    auto* hint = new QLabel(QStringLiteral("从“业务”菜单或工具栏打开单据窗口；“登录设置...”修改服务器、公司和操作员。"), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    setCentralWidget(hint);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(m_status, 1);
    updateStatus();
    resize(720, 360);
}

QString HostWindow::libraryPath() const {
    if (!m_options.libraryPath.isEmpty()) return m_options.libraryPath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kLibraryFile));
}

HostSettings HostWindow::effectiveSettings() const {
    HostSettings s = m_saved;
    if (!m_options.serverOverride.isEmpty()) s.serverHost = m_options.serverOverride;
    return s;
}

void HostWindow::applySettings(const HostSettings& edited) {
    HostSettings toSave = edited;
    if (!m_options.serverOverride.isEmpty()) {
        if (edited.serverHost == m_options.serverOverride)
            toSave.serverHost = m_saved.serverHost;
        else
            m_options.serverOverride.clear();
    }
    m_saved = toSave;
    auto ini = openSettingsFile(m_options.settingsFile);
    m_saved.save(*ini);
    updateStatus();
}

void HostWindow::editSettings() {
    LoginDialog dialog(effectiveSettings(), this);
    if (dialog.exec() == QDialog::Accepted) applySettings(dialog.settings());
}

ArapEntryPoint HostWindow::resolveFromLibrary(const char* exportName, QString* error) {
    // Loaded on first use only; after a failed load the library stays unloaded, so the next call
    // tries again.
    if (!m_library.isLoaded()) {
        m_library.setFileName(libraryPath());
        if (!m_library.load()) {
            *error = QStringLiteral("无法加载应用程序库 %1：%2").arg(libraryPath(), m_library.errorString());
            return nullptr;
        }
    }
    // An export missing from a loaded library leaves the library loaded and reports only this
    // export.
    auto fn = reinterpret_cast<ArapEntryPoint>(m_library.resolve(exportName));
    if (!fn) *error = QStringLiteral("应用程序库中没有函数 %1").arg(QLatin1String(exportName));
    return fn;
}

void HostWindow::openFunction(int function) {
    // m_inCall refuses a second call, e.g. from a shortcut, while the export has not yet returned.
    if (function < 0 || function >= kFunctionCount || m_inCall) return;
    QString error;
    const ArapEntryPoint fn = m_resolver(hostFunctions()[function].exportName, &error);
    if (!fn) {
        showError(error);
        return;
    }
    // The voucher window is modal, but calls must never overlap: keep the functions off meanwhile.
    m_inCall = true;
    for (QAction* a : m_functionActions) a->setEnabled(false);
    // Blocks until the export returns; callExport catches what escapes it, so the actions are
    // always re-enabled and m_inCall cleared below.
    const CallResult r = callExport(fn, effectiveSettings(), function, std::int32_t(winId()));
    for (QAction* a : m_functionActions) a->setEnabled(true);
    m_inCall = false;
    // Only an exception is reported to the user; unbalanced reference counts are only logged by
    // callExport.
    if (!r.ok) showError(QStringLiteral("无法连接应用服务器：") + r.error);
}

void HostWindow::showError(const QString& text) {
    // With the sink cleared, the error is dropped silently.
    if (m_errorSink) m_errorSink(text);
}

void HostWindow::updateStatus() {
    const HostSettings s = effectiveSettings();
    m_status->setText(QStringLiteral("服务器 %1    公司 %2    账套 %3    操作员 %4 %5")
                          .arg(s.serverHost, s.corpKey, s.accountId, s.userCode, s.userName));
}

}  // namespace arap::host
