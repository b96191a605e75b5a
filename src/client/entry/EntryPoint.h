#pragma once
// The common body of the six exported entry points.

#include <cstdint>
#include <functional>

class QWidget;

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

// Makes sure a QApplication exists: the host's, or one the library creates for its lifetime.
void ensureApplication();

}  // namespace arap::client
