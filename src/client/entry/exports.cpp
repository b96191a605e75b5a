// The six functions the host calls; each opens one modal voucher window.

#include "client/common/SysParams.h"
#include "client/common/Ui.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "client/entry/EntryPoint.h"
#include "client/entry/Exports.h"
#include "client/entry/UnattendedUi.h"
#include "client/payables/uni_fkd.h"
#include "client/payables/uni_yfd.h"
#include "client/receivables/uni_skd.h"
#include "client/receivables/uni_ysd.h"
#include "client/storage/uni_consign.h"
#include "client/storage/uni_lqd.h"

#include <cstdint>
#include <memory>
#include <type_traits>

// On Windows the six entry points are exported by arap.def (undecorated names, fixed ordinals);
// everything else exported here is for the library's tests.
#if defined(_WIN32)
#define ARAP_EXPORT extern "C" __declspec(dllexport)
#define ARAP_ENTRY_EXPORT extern "C"
#else
#define ARAP_EXPORT extern "C" __attribute__((visibility("default")))
#define ARAP_ENTRY_EXPORT ARAP_EXPORT
#endif

using arap::client::HostParams;
using arap::client::TVoucherForm;

#define ARAP_PARAMS                                                                                                     \
    std::int32_t p1, const char *p2, const char *p3, const char *p4, const char *p5, const char *p6, const char *p7,   \
        const char *p8, const char *p9, const char *p10, const char *p11, const char *p12, const char *p13,              \
        std::int32_t p14, std::int32_t p15, std::int32_t p16, std::int32_t p17, const char *p18, const char *p19,          \
        const char *p20, const char *p21, std::int32_t p22, const char *p23
#define ARAP_PACK HostParams{p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19, p20, p21, p22, p23}

#define ARAP_ENTRY(name, Window)                                                                             \
    ARAP_ENTRY_EXPORT void ARAP_CALL name(ARAP_PARAMS) {                                                     \
        arap::client::OpenVoucherWindow(ARAP_PACK, [](QWidget* owner) -> TVoucherForm* { return new Window(owner); }); \
    }                                                                                                        \
    static_assert(std::is_same_v<decltype(&name), ArapEntryPoint>, "the export differs from ArapEntryPoint");

ARAP_ENTRY(openlqd, arap::client::Tfrm_lqd)
ARAP_ENTRY(opencon, arap::client::Tfrm_consign)
ARAP_ENTRY(openskd, arap::client::Tfrm_skd_jb)
ARAP_ENTRY(openfkd, arap::client::Tfrm_fkd_jb)
ARAP_ENTRY(openyfd, arap::client::Tfrm_yfd_jb)
ARAP_ENTRY(openysd, arap::client::Tfrm_ysd_jb)

// Hooks for the library's own tests, which load it as a host does: the UI seam to drive the
// windows, and the login context and data module to check what a call left behind.
ARAP_EXPORT void arap_test_setUi(arap::client::Ui* ui) { arap::client::setUi(ui); }
ARAP_EXPORT const arap::client::LoginContext* arap_test_loginContext() { return &arap::client::loginContext(); }
ARAP_EXPORT const void* arap_test_dataModule() { return arap::client::DMMain(); }
// For test hosts without Qt: every modal dialog is shown and closed at once, every message box
// answered, each reported to the callbacks (see UnattendedUi.h). A null onDialog restores the
// production seam.
ARAP_EXPORT void arap_test_runUnattended(arap::client::UnattendedDialogShown onDialog,
                                         arap::client::UnattendedMessageShown onMessage, void* context) {
    static std::unique_ptr<arap::client::UnattendedUi> seam;
    arap::client::setUi(nullptr);
    seam.reset();
    if (!onDialog) return;
    seam = std::make_unique<arap::client::UnattendedUi>(onDialog, onMessage, context);
    arap::client::setUi(seam.get());
}

namespace {
// Library load creates the re-entrancy marks; unload frees them.
struct LibraryLifetime {
    LibraryLifetime() { arap::client::TSCM_SysParams::CreateBusyMarks(); }
    ~LibraryLifetime() { arap::client::TSCM_SysParams::FreeBusyMarks(); }
} g_lifetime;
}  // namespace
