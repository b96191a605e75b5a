#include "client/entry/EntryPoint.h"

#include "client/common/Ui.h"
#include "client/common/VoucherForm.h"
#include "client/common/WindowSwap.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/HostString.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QWidget>
#include <memory>

namespace arap::client {

namespace {
int g_argc = 1;
char g_arg0[] = "arap";
char* g_argv[] = {g_arg0, nullptr};

// The host's window handle as Qt's window id. Window handles are 32-bit values on every platform
// the library runs on; a 64-bit Windows handle is the sign-extended 32-bit value.
WId windowId(std::int32_t handle) {
#if defined(Q_OS_WIN)
    return WId(quintptr(qintptr(handle)));
#else
    return WId(quint32(handle));
#endif
}

// Platforms whose windows belong to a window system other programs share, so a handle of another
// program's window can be wrapped.
bool hasNativeWindows() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("xcb") || p == QLatin1String("windows");
}
}  // namespace

CallApplication::CallApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        // Widgets need a QApplication; with another kind of Qt application Qt would abort the host.
        if (!qobject_cast<QApplication*>(existing))
            throw AppError(QStringLiteral("宿主程序的 Qt 应用对象不是 QApplication，无法显示窗口"));
        return;
    }
    m_app = new QApplication(g_argc, g_argv);
}

CallApplication::~CallApplication() {
    if (!m_app) return;
    // Objects whose deletion was posted during the call go now, while the application exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_app;
    m_app = nullptr;
}

HostOwner::HostOwner(std::int32_t hostWindow) {
    if (!hostWindow) return;
    const WId id = windowId(hostWindow);
    m_widget = QWidget::find(id);
    if (m_widget || !hasNativeWindows()) return;
    m_foreign = QWindow::fromWinId(id);
}

HostOwner::~HostOwner() { delete m_foreign; }

void HostOwner::attach(QWidget* window) const {
    if (!m_foreign || !window) return;
    window->winId();  // the native window exists from here on
    if (QWindow* handle = window->windowHandle()) handle->setTransientParent(m_foreign);
}

void OpenVoucherWindow(const HostParams& p, const WindowFactory& create) {
    // 1. A reference on every text parameter for the length of the call.
    using host::HostStringRef;
    HostStringRef serverHost(p.serverHost), corpKey(p.corpKey), accountId(p.accountId), r5(p.reserved5), userCode(p.userCode),
        userName(p.userName), machineName(p.machineName), r9(p.reserved9), productKey(p.productKey), syncTarget(p.syncTarget),
        headCorpKey(p.headCorpKey), rightList(p.rightList), productCode(p.productCode), r19(p.reserved19), r20(p.reserved20),
        functionId(p.functionId), helpFile(p.htmlHelpFile);

    // Destroyed last: after the window, the data module and the host's foreign window.
    CallApplication app;
    // 2. The host window owns every window of the library.
    const HostOwner owner(p.hostWindow);

    // 3. The voucher window (its create handler runs now, before any connection).
    std::unique_ptr<TVoucherForm> window(create(owner.widget()));
    if (owner.widget()) window->setWindowFlag(Qt::Window, true);
    owner.attach(window.get());
    // 4./13. Whatever happens from here on, the window and then the data module are freed.
    std::unique_ptr<TDMMain> dm;
    struct Cleanup {
        std::unique_ptr<TVoucherForm>& w;
        std::unique_ptr<TDMMain>& d;
        ~Cleanup() {
            w.reset();
            d.reset();
        }
    } cleanup{window, dm};

    // 5.-7. The data module, pointed at the host's server and connected.
    dm = std::make_unique<TDMMain>();
    dm->SC_Client->Host = trimLoginText(serverHost.text());
    dm->SC_Client->setConnected(true);

    // 8.-11. The login context.
    SystemInfomation& s = sysInfo();
    s.CorpKey = trimLoginText(corpKey.text());
    s.AccountId = trimLoginText(accountId.text());
    s.Reserved5 = trimLoginText(r5.text());
    s.UserCode = trimLoginText(userCode.text());
    s.UserName = trimLoginText(userName.text());
    s.MachineName = trimLoginText(machineName.text());
    s.Reserved9 = trimLoginText(r9.text());
    s.ProductKey = trimLoginText(productKey.text());
    s.SyncTarget = trimLoginText(syncTarget.text());
    s.HeadCorpKey = trimLoginText(headCorpKey.text());
    s.RightList = trimLoginText(rightList.text());
    s.TreeColor = p.treeColor;
    s.TreeFontColor = p.treeFontColor;
    const bool local = (p.localDeptEmp & 0xff) != 0;
    s.LocalDept = local;
    s.LocalEmp = local;
    s.Reserved17 = p.reserved17;
    s.ProductCode = trimLoginText(productCode.text());
    s.Reserved19 = trimLoginText(r19.text());
    s.Reserved20 = trimLoginText(r20.text());
    window->HelpFile = trimLoginText(functionId.text());
    loginContext().MoneyDecimals = 2;
    s.HtmlHelpFile = trimLoginText(helpFile.text());
    s.Reserved22 = p.reserved22;

    // 12. Modal until the user closes the window. A window that gives its place to another as it
    // closes (a voucher window and its list) is freed before the next one is shown.
    ShowModalChain(window, owner.widget(), [&owner](TVoucherForm* next) {
        if (owner.widget()) next->setWindowFlag(Qt::Window, true);
        owner.attach(next);
    });
}

}  // namespace arap::client
