// SPDX-License-Identifier: MIT
// A main window with a tray icon, as the program has them, for the hiding tests: it prints on
// stdout what the icon raises and answers, one line each, and takes commands on stdin.
//   out: "ready WINDOW PID" (the main window's X window, in hex), "appminimize", "apprestore",
//        "hidden 0|1" (ApplicationIsHidden)
//   in:  "hide" (HideApplication), "show" (ShowApplication), "hidemain" (the main window hides
//        itself), "query", "quit"
// --options N sets the icon's Options (bit mask).
#include "Exceptions.h"
#include "Qvtray95.h"
#include "WindowOperations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>
#include <cstdio>

namespace {

void Say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

QIcon SolidIcon(const QColor& colour) {
  QPixmap pixmap(32, 32);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

void RunCommand(TQvTrayIcon95& icon, QWidget& mainWindow, const QString& command) {
  if (command == QLatin1String("hide"))
    icon.HideApplication();
  else if (command == QLatin1String("show"))
    icon.ShowApplication();
  else if (command == QLatin1String("hidemain"))
    mainWindow.hide();
  else if (command == QLatin1String("query"))
    Say(QStringLiteral("hidden %1").arg(icon.ApplicationIsHidden() ? 1 : 0));
  else if (command == QLatin1String("quit"))
    QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("hiding_probe"));
  QApplication::setQuitOnLastWindowClosed(false);
  QCommandLineParser arguments;
  const QCommandLineOption options(QStringLiteral("options"), QString(), QStringLiteral("mask"));
  arguments.addOption(options);
  arguments.process(application);

  QWidget mainWindow;
  mainWindow.setWindowTitle(QStringLiteral("Hiding probe"));
  mainWindow.resize(300, 200);
  WindowOperations::Get().SetMainWindow(&mainWindow);

  auto* icon = new TQvTrayIcon95(&mainWindow);
  icon->BeginLoading();
  icon->SetIcon(SolidIcon(Qt::red));
  icon->SetActive(true);
  icon->SetOptions(TQvTrayIconOptions::fromInt(arguments.value(options).toInt()));
  icon->SetOnAppMinimize(TNotifyEvent([](QObject*) { Say(QStringLiteral("appminimize")); }));
  icon->SetOnAppRestore(TNotifyEvent([](QObject*) { Say(QStringLiteral("apprestore")); }));
  icon->Loaded();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &mainWindow, [&] {
    char chunk[256];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {  // the test has gone
      input.setEnabled(false);
      QApplication::quit();
      return;
    }
    pending.append(chunk, got);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
      try {
        RunCommand(*icon, mainWindow, QString::fromUtf8(pending.left(end)).trimmed());
      } catch (const Exception& error) {
        Say(QStringLiteral("error ") + error.Message());
      }
    }
  });

  mainWindow.show();
  Say(QStringLiteral("ready 0x%1 %2")
          .arg(mainWindow.winId(), 0, 16)
          .arg(QCoreApplication::applicationPid()));
  return application.exec();
}
