#pragma once
// The program's pictures: the banner, the window icon and the password
// toggle's two states. Each is made when asked for; none can fail (a picture
// that cannot be drawn comes out blank in its background colour).
//
// Sizes are in device-independent pixels. The banner is drawn for the given
// device pixel ratio (the screen's scale: 2 at 200 %), so it stays sharp on
// scaled screens; the icons hold sizes up to four times their usual ones.

#include <QIcon>
#include <QPixmap>

namespace quarrow::window {

// 684 x 63: "Quarrow" in large dark-blue italic lettering over a light-blue
// gradient, the credit "Developed by Tavrel" to its right. The pixmap
// measures 684 x 63 times device_pixel_ratio device pixels (rounded up) and
// carries that ratio; a ratio that is not a finite number from 0.25 to 8 is
// taken as 1.
QPixmap BannerPixmap(qreal device_pixel_ratio = 1.0);
QIcon WindowIcon();            // 16 to 256 pixels
QIcon ShowPasswordIcon();      // an open eye: the password is masked, click to show it
QIcon HidePasswordIcon();      // a struck-through eye: the password is shown, click to mask it

}  // namespace quarrow::window
