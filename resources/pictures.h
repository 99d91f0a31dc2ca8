// The console's own pictures. Each is an SVG file compiled into the program's resources under the
// name the windows use (":/pictures/SLIVRE", ":/pictures/IMGWIFI", …); the application icon is
// ":/icons/zmrconsole.svg". Linking zmr_resources is all a program needs to do to have them.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace zmr {

// The picture called name (exact case, e.g. "SLIVRE" or "imgError") drawn for a size in logical
// pixels: the pixmap has that size at the application's device pixel ratio, the picture keeps its
// proportions and is centred on transparency. A null pixmap for an unknown name, an empty size, or
// when no QGuiApplication exists yet. Results are kept in QPixmapCache.
QPixmap ConsolePicture(const QString& name, const QSize& size);

}  // namespace zmr
