/*
 * Renders a named SVG from the resources into a pixmap of the requested logical size at the
 * application's device pixel ratio. Each result is cached in QPixmapCache under a key of name,
 * size and ratio, so repeated calls skip rendering.
 */
#include "resources/pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QRectF>
#include <QSvgRenderer>

namespace zmr {

QPixmap ConsolePicture(const QString& name, const QSize& size) {
  // QPixmap needs a QGuiApplication; a '/' would reach outside the pictures folder.
  if (size.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return {};
  }
  const qreal ratio = qApp->devicePixelRatio();
  // The ratio is part of the key, so a pixmap drawn for one ratio is never reused for another.
  const QString key = QStringLiteral("zmr.picture/%1/%2x%3@%4")
                          .arg(name)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(ratio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  const QString path = QStringLiteral(":/pictures/") + name;
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};

  pixmap = QPixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  // The painter works in logical pixels; the picture's own box is fitted into the requested one.
  QSizeF box = renderer.viewBoxF().size();
  // A picture without a view box fills the requested size. For example, a 100x50 box fitted into
  // 32x32 becomes 32x16 and sits 8 pixels from the top.
  if (box.isEmpty()) box = QSizeF(size);
  box.scale(QSizeF(size), Qt::KeepAspectRatio);
  const QRectF target((size.width() - box.width()) / 2, (size.height() - box.height()) / 2,
                      box.width(), box.height());
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, target);
  painter.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace zmr
