#pragma once
// Qt's own texts (standard buttons, the print, preview and file dialogs, the calendar) in the
// users' language: the Simplified Chinese translations Qt ships (qtbase_zh_CN.qm in Qt's
// translations folder, Debian package qt6-translations-l10n).

namespace arap::client {

// Installs Qt's Chinese translations on the running application, once per process; later calls
// do nothing. Answers whether they are installed (false without an application or without the
// translation files, in which case Qt's texts stay English).
bool InstallQtTranslations();

}  // namespace arap::client
