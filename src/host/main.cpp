// arap-host: runs the six functions of libarap from a menu, with the login settings of a small form.

#include "host/HostWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

int main(int argc, char* argv[]) {
    // The command line is read before the application exists, so --help works without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Runs the receivables, payables and storage windows of libarap."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Application server for this run (not saved)."),
                                    QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption lib(QStringLiteral("lib"), QStringLiteral("The library to load (default: libarap beside arap-host)."),
                                 QStringLiteral("PATH"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("The login settings file (default: arap/arap-host.ini in the user's config folder)."),
        QStringLiteral("FILE"));
    cli.addOptions({help, server, lib, settings});
    if (!cli.parse(arguments)) {
        std::fprintf(stderr, "arap-host: %s\n", qPrintable(cli.errorText()));
        return 2;
    }
    if (cli.isSet(help)) {
        std::printf("%s", qPrintable(cli.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("arap-host"))));
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("arap"));
    QCoreApplication::setApplicationName(QStringLiteral("arap-host"));
    // Qt's own dialogs (file, print, message boxes) in the users' language, when installed.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    arap::host::HostOptions options;
    options.serverOverride = cli.value(server).trimmed();
    options.libraryPath = cli.value(lib);
    options.settingsFile = cli.value(settings);

    arap::host::HostWindow window(options);
    window.show();
    return app.exec();
}
