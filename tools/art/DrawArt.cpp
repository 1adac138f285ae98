// SPDX-License-Identifier: MIT
// Draws the program's pictures into the resource folder given as the only argument.
// Run with QT_QPA_PLATFORM=offscreen; tools/art/make-art runs every generator in order.
#include "Drawings.h"
#include "IcoFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <functional>

namespace {

// What the desktop and the tray ask for, from small panels to HiDPI ones.
const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64};

// Draws one image for each entry of kIconSizes, in that order, so each .ico file holds six frames
// from 16 to 64 pixels.
QList<QImage> AtIconSizes(const std::function<QImage(int)>& draw) {
  QList<QImage> images;
  for (int size : kIconSizes) images.append(draw(size));
  return images;
}

// Writes each picture under the root folder and creates its subfolders as needed. A failed write
// is reported on stderr and remembered, and writing goes on, so one run lists every failure.
class ArtWriter {
 public:
  explicit ArtWriter(const QString& root) : FRoot(root) {}

  void Picture(const QString& name, const QImage& image) {
    // Because of the short-circuit, a folder that cannot be made skips the save, but the failure
    // is still reported.
    Check(MakeFolderFor(name) && image.save(FRoot.filePath(name)), name);
  }
  void Icon(const QString& name, const QList<QImage>& images) {
    Check(MakeFolderFor(name) && WriteIcoFile(FRoot.filePath(name), images), name);
  }
  // True once any single write has failed, and it stays true for the rest of the run.
  bool Failed() const { return FFailed; }

 private:
  bool MakeFolderFor(const QString& name) { return FRoot.mkpath(QFileInfo(name).path()); }
  void Check(bool written, const QString& name) {
    if (written) return;
    QTextStream(stderr) << "cannot write " << FRoot.filePath(name) << '\n';
    FFailed = true;
  }

  QDir FRoot;
  bool FFailed = false;
};

void DrawIcons(ArtWriter& out) {
  out.Icon(QStringLiteral("icons/wirevane.ico"), AtIconSizes(DrawWindowIcon));
  // The PNG sizes go on to 128 and 256, beyond the sizes put into the .ico file.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    out.Picture(QStringLiteral("icons/wirevane-%1.png").arg(size), DrawWindowIcon(size));

  const auto faceIcon = [](Face face) {
    return AtIconSizes([face](int size) { return DrawFace(face, size); });
  };
  out.Icon(QStringLiteral("faces/red-face.ico"), faceIcon(Face::Red));
  out.Icon(QStringLiteral("faces/gray-face.ico"), faceIcon(Face::Gray));
  // Smiley1 to Smiley4 are the frames in this order: Smile, WideSmile, Grin, Wink.
  const Face frames[] = {Face::Smile, Face::WideSmile, Face::Grin, Face::Wink};
  for (int i = 0; i < 4; ++i)
    out.Icon(QStringLiteral("animation/Smiley%1.ico").arg(i + 1), faceIcon(frames[i]));
}

// Each glyph at 1x, and at 2x under the name Qt looks for on a screen scaled by two.
void DrawGlyphs(ArtWriter& out) {
  for (int scale : {1, 2}) {
    const auto name = [scale](const char* glyph) {
      return QStringLiteral("glyphs/%1%2.png")
          .arg(QLatin1String(glyph), scale == 1 ? QString() : QStringLiteral("@2x"));
    };
    out.Picture(name("start"), DrawStartGlyph(scale));
    out.Picture(name("stop"), DrawStopGlyph(scale));
    // The clock is drawn once and is also used as the source for its disabled version.
    const QImage clock = DrawAlarmClockGlyph(scale);
    out.Picture(name("alarm-clock"), clock);
    out.Picture(name("alarm-clock-disabled"), DrawDisabledGlyph(clock, scale));
  }
}

void DrawHelpPictures(ArtWriter& out) {
  out.Picture(QStringLiteral("help/taskbar.png"),
              DrawTaskBarWithHint(QStringLiteral("Left Click to Start..Right Click For Menu!")));
  // Each help picture is 33 pixels high, with the 32 pixel face centred across the given width.
  out.Picture(QStringLiteral("help/gray-face.png"), DrawFacePicture(Face::Gray, 46));
  out.Picture(QStringLiteral("help/red-face.png"), DrawFacePicture(Face::Red, 49));
  out.Picture(QStringLiteral("help/green-face.png"), DrawFacePicture(Face::WideSmile, 47));
}

}  // namespace

// Returns 2 on a wrong argument count, 1 when any write failed, and 0 otherwise.
int main(int argc, char** argv) {
  // The application object is created first because text drawing with QFont needs a
  // QGuiApplication.
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    QTextStream(stderr) << "usage: wv_draw_art RESOURCE_FOLDER\n";
    return 2;
  }
  ArtWriter out(QString::fromLocal8Bit(argv[1]));
  DrawIcons(out);
  DrawGlyphs(out);
  DrawHelpPictures(out);
  return out.Failed() ? 1 : 0;
}
