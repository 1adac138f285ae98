// SPDX-License-Identifier: MIT
// A main window with a tray icon, as the program has them, for the hiding tests: it prints on
// stdout what the icon raises and answers, one line each, and takes commands on stdin.
//   out: "ready WINDOW PID" (the main window's X window, in hex), "appminimize", "apprestore",
//        "hidden 0|1" (ApplicationIsHidden)
//   in:  "hide" (HideApplication), "show" (ShowApplication), "hidemain" (the main window hides
//        itself), "query", "quit"
// --options N sets the icon's Options (bit mask).
#include "ProbeChannel.h"
#include "platform/WindowOperations.h"
#include "tray/Qvtray95.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>

namespace {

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

  const Commands commands([&](const QString& line) { RunCommand(*icon, mainWindow, line); });

  mainWindow.show();
  Say(QStringLiteral("ready 0x%1 %2")
          .arg(mainWindow.winId(), 0, 16)
          .arg(QCoreApplication::applicationPid()));
  return application.exec();
}
