/*
 * Draws the window's pictures in code: the banner, the window icon and the two eye icons. The
 * banner and eyes are painted from shapes and text, while the window icon is rendered from an SVG
 * held in the linked-in resources. That SVG path registers the resources first, so callers need no
 * set-up call. Each call paints afresh; nothing drawn is cached here.
 */
#include "window/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cmath>

#include "window/DesignColours.h"

// Outside any namespace, as the resource compiler's names are. The library
// is static, so its resources are registered by hand, once.
static void LoadArtwork() {
  // A function-local static runs its initialiser on the first call only, so later calls cost just
  // a check.
  static const bool loaded = [] {
    Q_INIT_RESOURCE(artwork);
    return true;
  }();
  (void)loaded;
}

namespace quarrow::window {

namespace {

constexpr QSize kBannerSize(684, 63);
const QColor kBannerTop(0xDE, 0xEC, 0xFF);
const QColor kBannerBottom(0xB4, 0xD2, 0xFA);
const QColor kBannerInk(0x12, 0x2A, 0x8A);
const QColor kBannerShadow(0x9F, 0xBE, 0xEA);
const QColor kCreditInk(0x1E, 0x3C, 0x96);

// Registration must come before the renderer is built, because its constructor reads the resource.
// If the SVG can't be loaded, the result is a plain pixmap of the background colour.
QPixmap RenderSvg(const QString& resource, QSize size, const QColor& background) {
  LoadArtwork();
  QPixmap pixmap(size);
  pixmap.fill(background);
  QSvgRenderer renderer(resource);
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return pixmap;
}

QFont BannerFont(int pixels, bool bold) {
  QFont font;
  // Liberation Serif comes with the program's fonts; the others stand in
  // where it is missing.
  font.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"), QStringLiteral("serif")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(true);
  // Outlines are scaled, never snapped to the grid: the banner has the same
  // shape at every ratio, only finer.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QPixmap Eye(int size, bool struck) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // All shapes below are given on a 16 x 16 grid: at size 48 the scale is 3, so the 1.4 pen draws
  // 4.2 pixels wide.
  painter.scale(size / 16.0, size / 16.0);
  const QColor ink = DarkTextColour();
  QPainterPath lids;
  lids.moveTo(1.5, 8);
  // A quadratic curve reaches only halfway to its control point: the upper lid peaks at y = 4.75,
  // not 1.5.
  lids.quadTo(8, 1.5, 14.5, 8);
  lids.quadTo(8, 14.5, 1.5, 8);
  painter.setPen(QPen(ink, 1.4));
  painter.setBrush(Qt::white);
  painter.drawPath(lids);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(8, 8), 2.6, 2.6);
  if (struck) {
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
  }
  return pixmap;
}

QIcon EyeIcon(bool struck) {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(Eye(size, struck));
  return icon;
}

}  // namespace

QPixmap BannerPixmap(qreal device_pixel_ratio) {
  // An unusable ratio falls back to 1 and is not clamped: 9 gives 1, not 8.
  const qreal ratio = std::isfinite(device_pixel_ratio) && device_pixel_ratio >= 0.25 && device_pixel_ratio <= 8
                          ? device_pixel_ratio
                          : 1.0;
  // Rounded up so a fractional ratio never cuts the edge: 1.25 gives 855 x 79 pixels, from 78.75.
  QPixmap pixmap(static_cast<int>(std::ceil(kBannerSize.width() * ratio)),
                 static_cast<int>(std::ceil(kBannerSize.height() * ratio)));
  // Set before the painter opens, so that everything below is in 684 x 63 units at any ratio.
  pixmap.setDevicePixelRatio(ratio);
  // Covers the sliver that rounding up adds beyond the gradient's rectangle, which would otherwise
  // stay uninitialised.
  pixmap.fill(kBannerTop);

  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kBannerSize.height());
  sky.setColorAt(0, kBannerTop);
  sky.setColorAt(1, kBannerBottom);
  painter.fillRect(QRectF(QPointF(0, 0), QSizeF(kBannerSize)), sky);

  QPainterPath name;
  name.addText(QPointF(16, 49), BannerFont(50, true), QStringLiteral("Quarrow"));
  painter.fillPath(name.translated(2.5, 2.5), kBannerShadow);
  painter.fillPath(name, kBannerInk);

  // Measured from the drawn name, since a fallback font changes its width.
  const qreal credit_left = name.boundingRect().right() + 28;
  QPainterPath credit;
  credit.addText(QPointF(credit_left, 46), BannerFont(18, false), QStringLiteral("Developed by Tavrel"));
  painter.fillPath(credit, kCreditInk);
  painter.fillRect(QRectF(credit_left - 1, 50, credit.boundingRect().right() - credit_left + 3, 1.5), kCreditInk);
  return pixmap;
}

QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(RenderSvg(QStringLiteral(":/quarrow/icon.svg"), QSize(size, size), Qt::transparent));
  }
  return icon;
}

QIcon ShowPasswordIcon() { return EyeIcon(false); }
QIcon HidePasswordIcon() { return EyeIcon(true); }

}  // namespace quarrow::window
