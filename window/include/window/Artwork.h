#pragma once
// The program's pictures: the banner, the window icon and the password
// toggle's two states. Each is made when asked for; none can fail (a picture
// that cannot be drawn comes out blank in the banner's background colour).

#include <QIcon>
#include <QPixmap>

namespace quarrow::window {

QPixmap BannerPixmap();        // 684 x 63
QIcon WindowIcon();            // 16, 24, 32, 48 and 64 pixels
QIcon ShowPasswordIcon();      // an open eye: the password is masked, click to show it
QIcon HidePasswordIcon();      // a struck-through eye: the password is shown, click to mask it

}  // namespace quarrow::window
