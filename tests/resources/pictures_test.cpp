// The console's pictures: every name the windows use is compiled in, parses without a warning and
// draws something; the eight nozzle-state pictures differ in shape, not only in colour; unknown
// names give nothing.
#include "resources/pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <vector>

namespace zmr {
namespace {

// Made on first use, never at static initialisation (CTest lists the tests by running the binary).
void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "resources_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
}

const char* const kStatePictures[] = {"SNCONFIG", "SBLOQ",   "SFAIL",  "SFINAL",
                                      "SLIVRE",   "SPRONTO", "SABAST", "SESPERA"};

const char* const kOtherPictures[] = {
    "IMGWIFI",     "IMGVTG",      "IMGVTGFAIL",   "IMGCARD",         "IMGDVC",
    "IMGDIAGFREE", "IMGDIAGFAIL", "IMGDIAGBLOCK", "IMGDIAGNAUTO",    "IMGDIAGBACK",
    "IMGDIAGWIFI", "IMGPAM",      "IMGDIAGVTGON", "IMGDIAGVTGBLOCK", "IMGDIAGVTGNAUTO",
    "IMGDIAGCONF", "ImgWarning",  "imgError",     "imgInformation",  "imgConfirmation"};

QStringList AllPictures() {
  QStringList names;
  for (const char* n : kStatePictures) names << QString::fromLatin1(n);
  for (const char* n : kOtherPictures) names << QString::fromLatin1(n);
  return names;
}

int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return count;
}

// Collects what Qt reports while a picture is read and drawn (the SVG reader warns about what it
// cannot read or resolve).
QStringList& QtMessages() {
  static QStringList messages;
  return messages;
}

void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  QtMessages() << text;
}

// Each pixel of the grey-scale rendering classed as transparent, dark or light, dark and light
// split at the mean grey of the opaque pixels. Two pictures that differ only in hue class alike.
std::vector<int> ShapeClasses(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  long sum = 0;
  long opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) >= 128) {
        sum += qGray(c);
        ++opaque;
      }
    }
  }
  const int mean = opaque > 0 ? int(sum / opaque) : 0;
  std::vector<int> classes;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      classes.push_back(qAlpha(c) < 128 ? 0 : (qGray(c) < mean ? 1 : 2));
    }
  }
  return classes;
}

TEST(ConsolePicture, ResourcesHoldExactlyTheListedPicturesAndTheIcon) {
  EnsureGuiApp();
  QStringList expected = AllPictures();
  expected.sort();
  QStringList present = QDir(QStringLiteral(":/pictures")).entryList(QDir::Files, QDir::Name);
  present.sort();
  EXPECT_EQ(present, expected);
  EXPECT_TRUE(QSvgRenderer(QStringLiteral(":/icons/zmrconsole.svg")).isValid());
}

TEST(ConsolePicture, EveryPictureParsesAndDrawsWithoutAWarning) {
  EnsureGuiApp();
  QStringList files = AllPictures();
  for (QString& name : files) name.prepend(QStringLiteral(":/pictures/"));
  files << QStringLiteral(":/icons/zmrconsole.svg");
  for (const QString& file : files) {
    QtMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordQtMessage);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QSvgRenderer renderer(file);
      EXPECT_TRUE(renderer.isValid()) << file.toStdString();
      QPainter painter(&image);
      renderer.render(&painter);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(QtMessages().isEmpty())
        << file.toStdString() << ": " << QtMessages().join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(OpaquePixels(image), 64 * 64 / 20) << file.toStdString();
  }
}

// Qt's SVG reader follows SVG Tiny 1.2 and quietly skips some of what lies beyond it (filters,
// masks), so the files keep to plain shapes, groups and gradients with presentation attributes.
TEST(ConsolePicture, EveryPictureKeepsToPlainTinyShapes) {
  const QStringList elements = {
      "svg",    "title",   "desc", "g",        "defs",    "path",           "rect",
      "circle", "ellipse", "line", "polyline", "polygon", "linearGradient", "radialGradient",
      "stop"};
  const QStringList attributes = {"class", "style", "filter", "mask", "clip-path", "href"};
  QStringList files = AllPictures();
  for (QString& name : files) name.prepend(QStringLiteral(":/pictures/"));
  files << QStringLiteral(":/icons/zmrconsole.svg");
  for (const QString& file : files) {
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&svg);
    bool root = true;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      const QString element = xml.name().toString();
      EXPECT_TRUE(elements.contains(element))
          << file.toStdString() << ": <" << element.toStdString();
      for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        EXPECT_FALSE(attributes.contains(attribute.name().toString()))
            << file.toStdString() << ": " << attribute.qualifiedName().toString().toStdString();
      }
      if (root) {
        EXPECT_TRUE(xml.attributes().hasAttribute(QStringLiteral("viewBox"))) << file.toStdString();
        root = false;
      }
    }
    EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
  }
}

TEST(ConsolePicture, EveryNameGivesAPixmapOfTheRequestedSizeWithSomethingDrawn) {
  EnsureGuiApp();
  const qreal ratio = qApp->devicePixelRatio();
  for (const QString& name : AllPictures()) {
    for (const QSize size : {QSize(48, 48), QSize(16, 14)}) {
      const QPixmap pixmap = ConsolePicture(name, size);
      ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
      EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
      EXPECT_EQ(pixmap.size(), size * ratio) << name.toStdString();
      EXPECT_GT(OpaquePixels(pixmap.toImage()), 0) << name.toStdString();
    }
  }
}

TEST(ConsolePicture, KeepsProportionsAndCentresThePicture) {
  EnsureGuiApp();
  // A square picture in a box twice as wide as high: the outer quarters stay transparent.
  const QImage image = ConsolePicture(QStringLiteral("imgError"), QSize(96, 48)).toImage();
  ASSERT_EQ(image.size(), QSize(96, 48));
  EXPECT_EQ(OpaquePixels(image.copy(0, 0, 24, 48)), 0);
  EXPECT_EQ(OpaquePixels(image.copy(72, 0, 24, 48)), 0);
  EXPECT_GT(OpaquePixels(image.copy(24, 0, 48, 48)), 48 * 48 / 2);
  // Below the cross, the middle column is the red disc.
  const QRgb middle = image.pixel(48, 42);
  EXPECT_GT(qRed(middle), qGreen(middle) + 80);
}

TEST(ConsolePicture, StatePicturesDifferInShapeNotOnlyInColour) {
  EnsureGuiApp();
  std::vector<std::vector<int>> classes;
  for (const char* name : kStatePictures) {
    classes.push_back(ShapeClasses(ConsolePicture(QString::fromLatin1(name), QSize(48, 48))));
  }
  // A badge, mark or pose of its own changes at least 200 of the 2304 pixels; a hue alone, none.
  const int kMinDifferentPixels = 100;
  for (size_t a = 0; a < classes.size(); ++a) {
    for (size_t b = a + 1; b < classes.size(); ++b) {
      int different = 0;
      for (size_t i = 0; i < classes[a].size(); ++i) different += classes[a][i] != classes[b][i];
      EXPECT_GE(different, kMinDifferentPixels) << kStatePictures[a] << " vs " << kStatePictures[b];
    }
  }
}

TEST(ConsolePicture, UnknownNameOrEmptySizeGivesANullPixmap) {
  EnsureGuiApp();
  EXPECT_TRUE(ConsolePicture(QStringLiteral("SNOSUCH"), QSize(48, 48)).isNull());
  EXPECT_TRUE(ConsolePicture(QStringLiteral("slivre"), QSize(48, 48)).isNull());
  EXPECT_TRUE(ConsolePicture(QString(), QSize(48, 48)).isNull());
  EXPECT_TRUE(ConsolePicture(QStringLiteral("../icons/zmrconsole.svg"), QSize(48, 48)).isNull());
  EXPECT_TRUE(ConsolePicture(QStringLiteral("SLIVRE"), QSize(0, 48)).isNull());
  EXPECT_FALSE(ConsolePicture(QStringLiteral("SLIVRE"), QSize(48, 48)).isNull());
}

}  // namespace
}  // namespace zmr
