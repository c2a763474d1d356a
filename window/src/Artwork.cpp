#include "window/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

// Outside any namespace, as the resource compiler's names are. The library
// is static, so its resources are registered by hand, once.
static void LoadArtwork() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(artwork);
    return true;
  }();
  (void)loaded;
}

namespace quarrow::window {

namespace {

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

QPixmap Eye(int size, bool struck) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 16.0, size / 16.0);
  const QColor ink(0, 0, 64);
  QPainterPath lids;
  lids.moveTo(1.5, 8);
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
  for (const int size : {16, 24, 32}) icon.addPixmap(Eye(size, struck));
  return icon;
}

}  // namespace

QPixmap BannerPixmap() {
  return RenderSvg(QStringLiteral(":/quarrow/banner.svg"), QSize(684, 63), QColor(0xDE, 0xEC, 0xFF));
}

QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) {
    icon.addPixmap(RenderSvg(QStringLiteral(":/quarrow/icon.svg"), QSize(size, size), Qt::transparent));
  }
  return icon;
}

QIcon ShowPasswordIcon() { return EyeIcon(false); }
QIcon HidePasswordIcon() { return EyeIcon(true); }

}  // namespace quarrow::window
