/*
 * Loads the Simplified Chinese catalogue that Qt ships from Qt's translations folder and installs
 * it once per process, remembering success in a function-local flag.
 */
#include "client/common/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace arap::client {

bool InstallQtTranslations() {
    static bool installed = false;
    if (installed) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Parented to the application, which deletes it when the application goes.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = true;
    return true;
}

}  // namespace arap::client
