#pragma once
// The pictures of the voucher windows' title bands, shared by every window of the library.

#include <QPixmap>

class QLabel;
class QWidget;

namespace arap::client {

// Registers the windows' built-in pictures (title band, audit stamp) with Qt's resource system;
// any number of calls register them once.
void InitWindowPictures();

// The title band's picture: the installation's own (file/bmp/main.jpg under the host program's
// folder) when there is one that can be read, else the built-in picture.
QPixmap TitlePicture();

// The title band at the top of a window: a label 56 pixels high named objectName, showing the
// built-in picture scaled to its size (windows put the installation's picture in on show).
QLabel* MakeTitleBand(QWidget* parent, const QString& objectName);

// The window's title over its band ("lblTitle"): 18-point bold, blue when asked.
QLabel* MakeTitleCaption(QLabel* band, const QString& caption, bool blue);

}  // namespace arap::client
