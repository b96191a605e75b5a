#include "client/ledger/TitlePicture.h"

#include "client/common/Help.h"

#include <QFile>

// The resources live in the windows' static library and are registered by name, outside any
// namespace.
static void registerWindowPictures() {
    static const bool done = [] {
        Q_INIT_RESOURCE(receivables);
        return true;
    }();
    Q_UNUSED(done);
}

namespace arap::client {

void InitWindowPictures() { registerWindowPictures(); }

QPixmap TitlePicture() {
    registerWindowPictures();
    const QString installed = hostProgramFolder() + QStringLiteral("/file/bmp/main.jpg");
    if (QFile::exists(installed)) {
        const QPixmap pm(installed);
        if (!pm.isNull()) return pm;
    }
    return QPixmap(QStringLiteral(":/receivables/images/title.png"));
}

}  // namespace arap::client
