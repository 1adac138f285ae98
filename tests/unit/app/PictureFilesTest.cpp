// SPDX-License-Identifier: MIT
// The program's pictures as files: every icon file opens with Qt's icon reader and carries the
// sizes desktops ask for, the faces have their colours, and the map is a readable vector picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

namespace {

const QString kResources = QStringLiteral(WIREVANE_RESOURCES_DIR);
const QList<int> kFrameSizes = {16, 22, 24, 32, 48, 64};

struct IconFile {
  QList<int> sizes;
  QList<QImage> images;
};

IconFile ReadIconFile(const QString& path) {
  IconFile icon;
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "ico")
      << path.toStdString() << ": " << reader.errorString().toStdString();
  for (int i = 0; i < reader.imageCount(); ++i) {
    EXPECT_TRUE(reader.jumpToImage(i));
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << path.toStdString() << " image " << i;
    EXPECT_EQ(image.width(), image.height());
    icon.sizes.append(image.width());
    icon.images.append(image);
  }
  return icon;
}

QImage AtSize(const IconFile& icon, int size) {
  return icon.images.value(icon.sizes.indexOf(size));
}

TEST(PictureFiles, EveryIconFileCarriesSixteenToSixtyFourPixels) {
  const char* files[] = {"animation/Smiley1.ico", "animation/Smiley2.ico", "animation/Smiley3.ico",
                         "animation/Smiley4.ico", "faces/red-face.ico",    "faces/gray-face.ico",
                         "icons/wirevane.ico"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const IconFile icon = ReadIconFile(kResources + QLatin1Char('/') + QLatin1String(file));
    EXPECT_EQ(icon.sizes, kFrameSizes);
    // Transparent corners show that the alpha channel survived: the face is round.
    for (const QImage& image : icon.images) EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  }
}

TEST(PictureFiles, FacesShowTheirStateColourAndTheFramesMove) {
  const struct {
    const char* file;
    QRgb expected;
  } faces[] = {{"faces/red-face.ico", qRgb(0xff, 0, 0)},
               {"faces/gray-face.ico", qRgb(0xc0, 0xc0, 0xc0)},
               {"animation/Smiley1.ico", qRgb(0x30, 0xc8, 0x30)}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.file);
    const QImage image =
        AtSize(ReadIconFile(kResources + QLatin1Char('/') + QLatin1String(face.file)), 32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(6, 16), face.expected);  // the cheek, left of the eyes
  }

  QList<QImage> frames;
  for (int i = 1; i <= 4; ++i)
    frames.append(
        AtSize(ReadIconFile(kResources + QStringLiteral("/animation/Smiley%1.ico").arg(i)), 32));
  for (int i = 0; i < 4; ++i) EXPECT_NE(frames[i], frames[(i + 1) % 4]) << "frame " << i + 1;
}

TEST(PictureFiles, MapIsAVectorPictureWithAColourForEveryState) {
  QFile file(kResources + QStringLiteral("/usa-map.svg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray svg = file.readAll();
  EXPECT_LT(svg.size(), 1 << 20);
  EXPECT_TRUE(QSvgRenderer(svg).isValid());

  QSet<QString> fills;
  const QRegularExpression fill(QStringLiteral("<path fill=\"(#[0-9a-f]{6})\""));
  for (const auto& match : fill.globalMatch(QString::fromUtf8(svg)))
    fills.insert(match.captured(1));
  EXPECT_EQ(fills.size(), 51);  // fifty states and the District of Columbia
}

}  // namespace
