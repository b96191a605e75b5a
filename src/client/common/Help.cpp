/*
 * Looks up a host function's name in the server's product tables and opens the help viewer with
 * that name as keyword. ShowHelp chains the steps: FunctionName queries the name, helpReader loads
 * the help reader library and resolves its functions, and helpFilePath builds the help file's
 * location. The loaded library and its function table live in one static HelpReader shared by
 * every call.
 */
#include "client/common/Help.h"

#include "client/common/HelpViewer.h"
#include "client/data/Errors.h"
#include "client/data/LoginContext.h"
#include "client/data/UnitDM.h"
#include "core/SqlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <memory>

namespace arap::client {

namespace {

// The help reader library as loaded, under the name it was loaded by.
struct HelpReader {
    QString name;
    std::unique_ptr<QLibrary> library;
    ChmFunctions functions;
};

HelpReader& loadedReader() {
    // Function-local static: created on first use and kept for the program's life.
    static HelpReader reader;
    return reader;
}

template <typename F>
bool resolveInto(QLibrary& library, const char* symbol, F& target) {
    // Casts the resolved symbol to the pointer type of target; false when the library lacks the
    // symbol.
    target = reinterpret_cast<F>(library.resolve(symbol));
    return target != nullptr;
}

}  // namespace

QString FunctionName(const QString& functionId) {
    TDMMain* dm = DMMain();
    // Without the data module there is no server connection, so the lookup raises ConnectionLost
    // instead of returning.
    if (!dm) throw ConnectionLost(QStringLiteral("没有连接到应用服务器"));
    ClientDataSet& ds = *dm->CDS_Public;
    OpenSQL(ds, QStringLiteral(" select top 1 fun_name from system_tav..sys_productjoinfun  where pk_product=") +
                    sqlQuote(sysInfo().ProductKey) + QStringLiteral(" and funid=") + sqlQuote(functionId));
    // No matching row, or a result without columns, gives an empty name.
    if (ds.isEmpty() || ds.fieldCount() == 0) return QString();
    ds.first();
    return ds.asString(0);
}

QString hostProgramFolder() {
    const QString folder = qEnvironmentVariable("ARAP_HOST_DIR");
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString helpFilePath() {
    QString file = sysInfo().HtmlHelpFile;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));  // hosts write Windows paths ("help\arap.chm")
    // cleanPath folds "." and ".." parts, so "help/arap.chm" under "/opt/host" gives
    // "/opt/host/help/arap.chm".
    return QDir::cleanPath(QDir(hostProgramFolder()).filePath(file));
}

const ChmFunctions& helpReader() {
    const QString wanted = qEnvironmentVariable("ARAP_CHMLIB");
    HelpReader& reader = loadedReader();
    // The cached library is reused only while ARAP_CHMLIB names the file it was loaded from; a
    // changed setting loads again.
    if (reader.library && reader.name == wanted) return reader.functions;

    // Version 1 of "chm" makes QLibrary look for libchm.so.1 on Unix.
    auto library = wanted.isEmpty() ? std::make_unique<QLibrary>(QStringLiteral("chm"), 1)
                                    : std::make_unique<QLibrary>(wanted);
    if (!library->load()) throw AppError(QStringLiteral("HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!"));
    ChmFunctions f;
    // The && chain stops at the first missing symbol.
    const bool complete = resolveInto(*library, "chm_open", f.open) && resolveInto(*library, "chm_close", f.close) &&
                          resolveInto(*library, "chm_resolve_object", f.resolveObject) &&
                          resolveInto(*library, "chm_retrieve_object", f.retrieveObject) &&
                          resolveInto(*library, "chm_enumerate", f.enumerate);
    // An incomplete library is not kept, so the next request tries again. A library once loaded
    // stays loaded (QLibrary does not unload on destruction): open viewers keep calling into it.
    if (!complete) throw AppError(QStringLiteral("Function HTMLHELP cannot loaded!"));
    reader.name = wanted;
    reader.library = std::move(library);
    reader.functions = f;
    return reader.functions;
}

void ShowHelp(QWidget* window, const QString& functionId) {
    const QString keyword = FunctionName(functionId);
    const ChmFunctions& chm = helpReader();
    THelpViewer* viewer = THelpViewer::open(window, helpFilePath(), chm);
    viewer->showKeyword(keyword);
}

}  // namespace arap::client
