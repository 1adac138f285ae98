// SPDX-License-Identifier: MIT
// A form holding one tray icon, as the program holds it, for the desktop tests: it prints what
// the icon raises on stdout, one line each, and takes commands on stdin.
//   out: "ready", "click", "dblclick", "action NAME" (a menu item chosen: Start or Exit),
//        "popup X Y W H" (the geometry of the menu when the program itself opens it)
//        "menus N" (how many menus of the program are open)
//   in:  "state N" (0 enabled, 1 disabled, 2 animated), "hint TEXT", "noicon" (Icon made
//        empty), "autopopup 0|1", "menus", "quit"
// The pictures are solid: red for tsEnabled, blue for tsDisabled, green frames for tsAnimated,
// so a screenshot tells them apart. With --dblclick the icon has an OnDblClick handler.
#include "ProbeChannel.h"
#include "tray/Qvtray95.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>

namespace {

QImage Solid(const QColor& colour, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

QIcon SolidIcon(const QColor& colour) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(Solid(colour, size)));
  return icon;
}

// The animation's frames, as files in the current folder.
void WriteFrames(const QStringList& names) {
  for (const QString& name : names) QImageWriter(name, "ico").write(Solid(QColor(0, 200, 0), 32));
}

// Every menu on the screen, also one that the tray opens by itself.
qsizetype OpenMenus() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::count_if(windows.begin(), windows.end(), [](const QWidget* window) {
    return qobject_cast<const QMenu*>(window) && window->isVisible();
  });
}

void RunCommand(TQvTrayIcon95& icon, const QString& line) {
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString argument = line.section(QLatin1Char(' '), 1);
  if (command == QLatin1String("state"))
    icon.SetState(static_cast<TQvTrayIconState>(argument.toInt()));
  else if (command == QLatin1String("hint"))
    icon.SetHint(argument);
  else if (command == QLatin1String("noicon"))
    icon.SetIcon(QIcon());
  else if (command == QLatin1String("autopopup"))
    icon.SetAutoPopup(argument.toInt() != 0);
  else if (command == QLatin1String("menus"))
    Say(QStringLiteral("menus %1").arg(OpenMenus()));
  else if (command == QLatin1String("quit"))
    QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("wirevane-tray-probe"));
  QTemporaryDir frames;
  QDir::setCurrent(frames.path());
  const QStringList frameNames{"Smiley1.ico", "Smiley2.ico", "Smiley3.ico", "Smiley4.ico"};
  WriteFrames(frameNames);

  QWidget form;
  QMenu menu(&form);
  for (const QString& name : {QStringLiteral("Start"), QStringLiteral("Exit")})
    QObject::connect(menu.addAction(name), &QAction::triggered, [name] { Say("action " + name); });
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
    // Where it is once it is on the screen.
    QMetaObject::invokeMethod(
        &menu,
        [&menu] {
          const QRect at = menu.geometry();
          Say(QStringLiteral("popup %1 %2 %3 %4")
                  .arg(at.x())
                  .arg(at.y())
                  .arg(at.width())
                  .arg(at.height()));
        },
        Qt::QueuedConnection);
  });

  auto* icon = new TQvTrayIcon95(&form);
  icon->BeginLoading();
  icon->SetIcon(SolidIcon(Qt::red));
  icon->SetDisabledIcon(SolidIcon(Qt::blue));
  icon->Animation().SetInterval(100);
  icon->Animation().SetIcons(frameNames);
  icon->SetActive(true);
  icon->SetAutoPopup(true);
  icon->SetHint(QStringLiteral("Wirevane probe"));
  icon->SetOnClick(TNotifyEvent([](QObject*) { Say(QStringLiteral("click")); }));
  if (application.arguments().contains(QStringLiteral("--dblclick")))
    icon->SetOnDblClick(TNotifyEvent([](QObject*) { Say(QStringLiteral("dblclick")); }));
  icon->SetPopupMenu(&menu);
  icon->SetState(tsDisabled);
  icon->Loaded();

  const Commands commands([&](const QString& line) { RunCommand(*icon, line); });
  Say(QStringLiteral("ready"));
  return application.exec();
}
