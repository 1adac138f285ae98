// SPDX-License-Identifier: MIT
// Reading an icon file: only the pictures the tray shows are decoded, and only as an icon.
#include "TrayIconFixture.h"
#include "core/Exceptions.h"
#include "tray/QvTrayIconAnimation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

// One icon file holding a square picture of each size, each a colour of its own.
QByteArray MultiSizeIcon(const QList<int>& sizes) {
  QList<QByteArray> singles;  // the writer puts one picture in a file: take each one's entry
  for (int size : sizes) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(size * 5 % 360, 255, 255));
    QBuffer single;
    single.open(QIODevice::WriteOnly);
    QImageWriter(&single, "ico").write(image);
    singles << single.data();
  }
  constexpr int HeaderSize = 6, EntrySize = 16;
  QByteArray header = singles.first().left(HeaderSize);
  header[4] = static_cast<char>(sizes.size());  // the count, little-endian
  QByteArray entries, pictures;
  quint32 offset = HeaderSize + EntrySize * sizes.size();
  for (const QByteArray& single : singles) {
    QByteArray entry = single.mid(HeaderSize, EntrySize);
    const QByteArray picture = single.mid(HeaderSize + EntrySize);
    for (int byte = 0; byte < 4; ++byte) entry[12 + byte] = static_cast<char>(offset >> (8 * byte));
    entries += entry;
    pictures += picture;
    offset += picture.size();
  }
  return header + entries + pictures;
}

QList<int> Widths(const QIcon& icon) {
  QList<int> widths;
  for (const QSize& size : icon.availableSizes()) widths << size.width();
  std::sort(widths.begin(), widths.end());
  return widths;
}

class IconFileTest : public testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& content) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  QTemporaryDir folder;
};

TEST_F(IconFileTest, DecodesForEachSizeTheSmallestPictureCoveringIt) {
  const QString path = Write("frame.ico", MultiSizeIcon({16, 22, 32, 48}));
  struct Case {
    QList<QSize> asked;
    QList<int> decoded;
  } cases[] = {
      {{}, {16, 22, 32, 48}},                      // no size: every picture
      {{QSize(22, 22)}, {22}},                     // the docked icon's size
      {{QSize(20, 20)}, {22}},                     // scaled down, never up
      {{QSize(64, 64)}, {48}},                     // none covers: the largest
      {{QSize(44, 44), QSize(16, 16)}, {16, 48}},  // a 2x screen and a plain one
      {{QSize(22, 22), QSize(21, 21)}, {22}},      // each picture once
  };
  for (const Case& c : cases) {
    const QIcon icon = QvLoadIconFile(path, c.asked);
    EXPECT_EQ(Widths(icon), c.decoded) << "asked for " << c.asked.size() << " sizes";
    // What is decoded is the file's own picture of that size, not another one scaled.
    for (int width : c.decoded)
      EXPECT_EQ(icon.pixmap(QSize(width, width), 1.0).toImage().pixel(width / 2, width / 2),
                QColor::fromHsv(width * 5 % 360, 255, 255).rgb());
  }
}

TEST_F(IconFileTest, APictureOfAnotherFormatIsNoIcon) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "png"));
  const QString path = Write("frame.ico", png);
  try {
    QvLoadIconFile(path, {QSize(16, 16)});
    ADD_FAILURE() << "a PNG file was read as an icon";
  } catch (const Exception& error) {
    EXPECT_TRUE(error.Message().contains("frame.ico\" is not an icon: not in the ICO format"))
        << error.what();
  }
}

TEST_F(IconFileTest, AnimationFramesAreDecodedAtTheSizesTheAreaAsksFor) {
  const QString path = Write("frame.ico", MultiSizeIcon({16, 22, 32}));
  FakeTimerSystem clock;
  FakeMessageWindows windows;
  FakeNotificationArea area;
  QWidget form;
  auto* icon = new TQvTrayIcon95(&form);
  icon->Animation().SetIcons({path});
  icon->SetActive(true);
  for (const QList<QSize>& asked : {QList<QSize>{QSize(22, 22)}, {QSize(32, 32), QSize(16, 16)}}) {
    area.pictureSizes = asked;
    icon->SetState(tsEnabled);
    icon->SetState(tsAnimated);
    QList<int> widths;
    for (const QSize& size : asked) widths << size.width();
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(Widths(area.Last().data.Icon), widths);
  }
}

}  // namespace
