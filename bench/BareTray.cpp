// SPDX-License-Identifier: MIT
// The floor Wirevane is measured against: a bare Qt tray program, one QSystemTrayIcon and one
// small window, nothing else.
//   bench_bare_tray ICON                      the icon stands still
//   bench_bare_tray ICON --animate F1 .. F4   the icon cycles four pictures at 10 frames a second
//   bench_bare_tray ICON --reload F1 .. F4    the same, reading each frame from its file anew at
//                                             every step with the tray icon's own reader, as
//                                             Wirevane's tray icon must
//   bench_bare_tray ICON --text               the window shows one line of text, which is what
//                                             loading fonts and shaping text costs
// It prints "activated NS" (the monotonic clock in nanoseconds) when the tray reports a click,
// which is the floor of the click benchmark.
#include "tray/QvTrayIconAnimation.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

void SayActivated() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("activated %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = application.arguments().mid(1);
  if (arguments.isEmpty()) {
    std::fputs("usage: bench_bare_tray ICON [--animate|--reload F1 F2 F3 F4 | --text]\n", stderr);
    return 2;
  }
  QWidget window;
  window.resize(200, 100);
  if (arguments.contains(QStringLiteral("--text")))
    (new QLabel(QStringLiteral("Wirevane V1.2"), &window))->move(10, 10);
  window.show();

  QSystemTrayIcon tray(QIcon(arguments.takeFirst()));
  QObject::connect(&tray, &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) SayActivated();
  });
  tray.show();

  const bool reload = arguments.value(0) == QLatin1String("--reload");
  const QStringList files =
      arguments.value(0) == QLatin1String("--animate") || reload ? arguments.mid(1) : QStringList();
  QList<QIcon> frames;
  for (const QString& file : files) frames << QIcon(file);
  QTimer animation;
  animation.setTimerType(Qt::PreciseTimer);  // ten frames a second, not about ten
  qsizetype frame = 0;
  QObject::connect(&animation, &QTimer::timeout, [&] {
    frame = (frame + 1) % frames.size();
    tray.setIcon(reload ? QvLoadIconFile(files[frame]) : frames[frame]);
  });
  if (!frames.isEmpty()) {
    tray.setIcon(frames[0]);
    animation.start(100);
  }
  return application.exec();
}
