// SPDX-License-Identifier: MIT
#include "IcoFile.h"

#include <QDataStream>
#include <QSaveFile>

namespace {

constexpr quint32 kDirectoryHeaderSize = 6;
constexpr quint32 kDirectoryEntrySize = 16;
constexpr quint32 kBitmapHeaderSize = 40;

// Rows of the 1-bit mask are padded to whole 32-bit words.
int MaskRowBytes(int width) {
  return ((width + 31) / 32) * 4;
}

// One image as it sits in the file: bitmap header, colour rows, then mask rows, bottom-up.
QByteArray EncodeImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int width = image.width();
  const int height = image.height();
  const int maskRowBytes = MaskRowBytes(width);

  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << kBitmapHeaderSize << qint32(width) << qint32(2 * height)  // colour + mask
      << quint16(1) << quint16(32) << quint32(0)                   // planes, depth, no compression
      << quint32(height * (width * 4 + maskRowBytes)) << qint32(0) << qint32(0) << quint32(0)
      << quint32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const QRgb pixel = image.pixel(x, y);
      out << quint8(qBlue(pixel)) << quint8(qGreen(pixel)) << quint8(qRed(pixel))
          << quint8(qAlpha(pixel));
    }
  }
  for (int y = height - 1; y >= 0; --y) {
    QByteArray row(maskRowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.writeRawData(row.constData(), int(row.size()));
  }
  return bytes;
}

}  // namespace

bool WriteIcoFile(const QString& path, const QList<QImage>& images) {
  QList<QByteArray> encoded;
  for (const QImage& image : images) {
    if (image.width() > 256 || image.height() > 256) return false;
    encoded.append(EncodeImage(image));
  }

  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out << quint16(0) << quint16(1) << quint16(images.size());  // reserved, type icon, count
  quint32 offset = kDirectoryHeaderSize + kDirectoryEntrySize * quint32(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    // A dimension of 256 is written as 0.
    out << quint8(images[i].width() & 0xff) << quint8(images[i].height() & 0xff) << quint8(0)
        << quint8(0)                  // no palette, reserved
        << quint16(1) << quint16(32)  // planes, bits per pixel
        << quint32(encoded[i].size()) << offset;
    offset += quint32(encoded[i].size());
  }
  for (const QByteArray& image : encoded) out.writeRawData(image.constData(), int(image.size()));

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}
