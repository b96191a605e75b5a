#pragma once
// The pictures of the voucher windows' title bands, shared by every window of the library.

#include <QPixmap>

namespace arap::client {

// Registers the windows' built-in pictures (title band, audit stamp) with Qt's resource system;
// any number of calls register them once.
void InitWindowPictures();

// The title band's picture: the installation's own (file/bmp/main.jpg under the host program's
// folder) when there is one that can be read, else the built-in picture.
QPixmap TitlePicture();

}  // namespace arap::client
