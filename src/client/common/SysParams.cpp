/*
 * Keeps process-wide state in globals of an anonymous namespace. An application exception handler
 * shows EMsgError texts in a box and passes other exceptions to the handler it replaced. A set of
 * named busy marks is created on first use and is held by the scoped BusyMark. One pub_sysinit
 * value can be read for the login's company. RaiseMsgError installs the hook before throwing, so
 * the message is shown even when nothing installed it earlier.
 */
#include "client/common/SysParams.h"

#include "client/common/Ui.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/SqlText.h"

#include <QApplication>
#include <QHash>
#include <memory>

namespace arap::client {

namespace {
bool g_installed = false;
bool g_previousCaptured = false;
ExceptionHandler g_previous;
// A plain pointer: the library's unload frees it, whatever order static objects die in.
QHash<QString, QString>* g_marks = nullptr;

QHash<QString, QString>& marks() {
    if (!g_marks) g_marks = new QHash<QString, QString>();
    return *g_marks;
}
}  // namespace

void TSCM_SysParams::InstallExceptionHook() {
    // The previous handler is captured only the first time, so installing again never records the
    // hook as its own predecessor.
    if (!g_previousCaptured) {
        g_previous = applicationExceptionHandler();
        g_previousCaptured = true;
    }
    setApplicationExceptionHandler(&TSCM_SysParams::ExceptionHook);
    g_installed = true;
}

void TSCM_SysParams::ExceptionHook(const std::exception& e) {
    if (const auto* msg = dynamic_cast<const EMsgError*>(&e)) {
        ui().messageBox(QApplication::activeWindow(), msg->message(), QStringLiteral("提示"), MsgIcon::Error, MbOk);
        return;
    }
    if (g_previous) g_previous(e);
    // With no previous handler the exception is dropped without a message.
}

bool TSCM_SysParams::HookInstalled() { return g_installed; }

void TSCM_SysParams::ResetExceptionHook() {
    g_installed = false;
    g_previousCaptured = false;
    g_previous = nullptr;
    setApplicationExceptionHandler(nullptr);
}

void TSCM_SysParams::ReadSysInit(const QString& code, QString& value, const QString& defaultValue) {
    // The default is set first, so it remains when there is no data module or no matching row.
    value = defaultValue;
    TDMMain* dm = DMMain();
    if (!dm) return;
    // The code is the caller's constant; the company key is quoted as every text value is.
    const QString sql = QStringLiteral("select initvalue from pub_sysinit where initcode=") + sqlQuote(code) +
                        QStringLiteral(" and pk_corp=") + sqlQuote(sysInfo().CorpKey);
    QString& err = loginContext().LastServerError;
    const ResultSet rs = dm->SC_Client->OpenQuery(0, sql, err);
    dm->CDS_P->loadPacket(rs, ClientDataSet::ClearFilter);
    if (dm->CDS_P->isActive() && !dm->CDS_P->isEmpty()) value = dm->CDS_P->asString(QStringLiteral("initvalue"));
}

// Names get the "_L_" prefix in one shared hash; only a name's presence matters, and the stored
// value is never read.
void TSCM_SysParams::SetBusyMark(const QString& name) { marks().insert(QStringLiteral("_L_") + name, QStringLiteral("1")); }
bool TSCM_SysParams::HasBusyMark(const QString& name) { return marks().contains(QStringLiteral("_L_") + name); }
void TSCM_SysParams::ClearBusyMark(const QString& name) { marks().remove(QStringLiteral("_L_") + name); }
void TSCM_SysParams::CreateBusyMarks() { marks(); }
void TSCM_SysParams::FreeBusyMarks() {
    delete g_marks;
    g_marks = nullptr;
}

void RaiseMsgError(const QString& text) {
    TSCM_SysParams::InstallExceptionHook();
    throw EMsgError(text);
}

// Records whether the mark was already set, so only the outermost BusyMark for a name clears it
// when destroyed; a nested one leaves it in place.
BusyMark::BusyMark(const QString& name) : m_name(name), m_already(TSCM_SysParams::HasBusyMark(name)) {
    if (!m_already) TSCM_SysParams::SetBusyMark(name);
}

BusyMark::~BusyMark() {
    if (!m_already) TSCM_SysParams::ClearBusyMark(m_name);
}

}  // namespace arap::client
