/*
 * Supplies what the voucher windows draw in their title bands: the band picture, preferring an
 * installed JPEG beside the host program, and ready-made band and caption labels. Every public
 * function first calls registerWindowPictures, so any of them can be the first one a window uses.
 */
#include "client/ledger/TitlePicture.h"

#include "client/common/Help.h"

#include <QFile>
#include <QLabel>

// The resources live in the windows' static library and are registered by name, outside any
// namespace.
static void registerWindowPictures() {
    // The initializer of a function-local static runs once, even when several threads call at the
    // same time, so Q_INIT_RESOURCE is not repeated however often the pictures are asked for.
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
        // A file that exists but does not load gives a null pixmap and falls through to the
        // built-in picture.
        if (!pm.isNull()) return pm;
    }
    return QPixmap(QStringLiteral(":/receivables/images/title.png"));
}

QLabel* MakeTitleBand(QWidget* parent, const QString& objectName) {
    registerWindowPictures();
    auto* band = new QLabel(parent);
    band->setObjectName(objectName);
    band->setFixedHeight(56);
    band->setScaledContents(true);
    band->setPixmap(QPixmap(QStringLiteral(":/receivables/images/title.png")));
    return band;
}

QLabel* MakeTitleCaption(QLabel* band, const QString& caption, bool blue) {
    auto* title = new QLabel(caption, band);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setPointSize(18);
    f.setBold(true);
    title->setFont(f);
    if (blue) {
        QPalette p = title->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        title->setPalette(p);
    }
    return title;
}

}  // namespace arap::client
