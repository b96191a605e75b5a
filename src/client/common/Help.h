#pragma once
// The help button of the voucher windows: the host function's name is the keyword looked up in
// the compiled help file, shown in the library's own help viewer.

#include <QString>

class QWidget;

namespace arap::client {

struct ChmFunctions;

// The name of a host function of the login product (sys_productjoinfun.fun_name); empty when the
// product has no such function. Runs through OpenSQL into the data module's CDS_Public.
QString FunctionName(const QString& functionId);

// Opens the help viewer over the login's help file at the keyword of the function's name; a name
// the index does not know (or an empty one) shows the index with the name in its search box.
// Raises AppError when the help reader library is missing or lacks a function it needs.
void ShowHelp(QWidget* window, const QString& functionId);

// The folder of the host program (the running executable, not the library); ARAP_HOST_DIR,
// when set, stands in for it (tests, or a host started from elsewhere).
QString hostProgramFolder();

// The login's help file: the host program's folder followed by HtmlHelpFile.
QString helpFilePath();

// The help reader library (chmlib), loaded on first use and kept loaded. ARAP_CHMLIB, when set,
// names another library file to load instead of libchm.so.1.
const ChmFunctions& helpReader();

}  // namespace arap::client
