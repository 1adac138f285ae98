// SPDX-License-Identifier: MIT
#include "Desktop.h"

#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <signal.h>

namespace {

constexpr const char* Watcher = "org.kde.StatusNotifierWatcher";

// A panel at the top of the screen with nothing but the StatusNotifierItem host.
constexpr const char* PanelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

}  // namespace

QStringList MissingPrograms(const QStringList& programs) {
  QStringList missing;
  for (const QString& program : programs)
    if (QStandardPaths::findExecutable(program).isEmpty()) missing << program;
  return missing;
}

Process::Process(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, const QString& workingDirectory) {
  process_.setProcessEnvironment(environment);
  process_.setWorkingDirectory(workingDirectory);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, arguments);
  process_.waitForStarted(5000);
}

Process::~Process() {
  if (!Running()) return;
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

void Process::Signal(int signal) {
  if (Running()) kill(static_cast<pid_t>(process_.processId()), signal);
}

bool Process::EndsWith(int exitCode, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return !Running(); }, limit) &&
         process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == exitCode;
}

Desktop::~Desktop() {
  trayHost_.reset();
  bus_.reset();
  xServer_.reset();
}

bool Desktop::StartXServer() {
  // -displayfd: the server picks a free display and writes its number once it takes clients.
  xServer_ = std::make_unique<Process>(
      "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
      QProcessEnvironment::systemEnvironment());
  QByteArray written;
  WaitUntil([&] { return (written += xServer_->TakeOutput()).endsWith('\n'); }, 10s);
  if (!written.endsWith('\n')) return false;
  environment_ = QProcessEnvironment::systemEnvironment();
  environment_.insert("DISPLAY", ':' + QString::fromLatin1(written.trimmed()));
  environment_.insert("QT_QPA_PLATFORM", "xcb");
  environment_.remove("WAYLAND_DISPLAY");
  environment_.remove("SESSION_MANAGER");
  // Without a bus of our own, none at all: libdbus would otherwise look for one, or start one.
  environment_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  return true;
}

bool Desktop::StartTrayer() {
  trayArea_ = {1024 - 120, 0, 120, 32};
  trayHost_ = std::make_unique<Process>(
      "trayer", QStringList{"--edge",        "top",     "--align",  "right",    "--widthtype",
                            "pixel",         "--width", "120",      "--height", "32",
                            "--SetDockType", "true",    "--expand", "false",    "--transparent",
                            "true",          "--alpha", "0",        "--tint",   "0x404040"},
      environment_);
  // Ready once it holds the tray selection, which shows as its panel window.
  return WaitUntil([&] { return WindowTree().contains("\"panel\""); }, 10s);
}

bool Desktop::StartXfcePanel() {
  if (!WritePanelSettings()) return false;
  trayArea_ = {0, 0, 1024, 40};
  // The bus starts the panel's settings daemon, which reads the home given to the bus.
  QProcessEnvironment busEnvironment = environment_;
  busEnvironment.insert("HOME", panelHome_.path());
  busEnvironment.insert("XDG_CONFIG_HOME", panelHome_.filePath(".config"));
  bus_ = std::make_unique<Process>(
      "dbus-daemon", QStringList{"--session", "--nofork", "--print-address=1"}, busEnvironment);
  QByteArray address;
  WaitUntil([&] { return (address += bus_->TakeOutput()).endsWith('\n'); }, 10s);
  if (address.trimmed().isEmpty()) return false;
  environment_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address.trimmed()));

  QProcessEnvironment panelEnvironment = environment_;
  panelEnvironment.insert("HOME", panelHome_.path());
  panelEnvironment.insert("XDG_CONFIG_HOME", panelHome_.filePath(".config"));
  trayHost_ =
      std::make_unique<Process>("xfce4-panel", QStringList{"--disable-wm-check"}, panelEnvironment);
  return WaitUntil([&] { return Tool("busctl", {"--user", "status", Watcher}).has_value(); }, 15s);
}

bool Desktop::WritePanelSettings() {
  const QString folder = panelHome_.filePath(".config/xfce4/xfconf/xfce-perchannel-xml");
  QFile settings(folder + "/xfce4-panel.xml");
  return QDir().mkpath(folder) && settings.open(QIODevice::WriteOnly) &&
         settings.write(PanelSettings) > 0;
}

QRect Desktop::WaitForColour(const QColor& colour, std::chrono::milliseconds limit, QRect area) {
  if (area.isEmpty()) area = trayArea_;
  QRect found;
  WaitUntil(
      [&] {
        QTemporaryDir folder;
        const QString file = folder.filePath("screen.png");
        Tool("import", {"-window", "root", file});
        const QImage screen(file);
        const QRect within = area.intersected(screen.rect());
        for (int y = within.top(); y <= within.bottom(); ++y)
          for (int x = within.left(); x <= within.right(); ++x)
            if (screen.pixelColor(x, y) == colour) found |= QRect(x, y, 1, 1);
        return !found.isEmpty();
      },
      limit);
  return found;
}

bool Desktop::ShowsColour(const QColor& colour) {
  return !WaitForColour(colour, 0ms).isEmpty();
}

QString Desktop::WindowTree() {
  return Tool("xwininfo", {"-root", "-tree"}).value_or(QString());
}

QList<QRect> Desktop::VisibleWindows(const QString& windowClass) {
  // Each window as lines X=, Y=, WIDTH=, HEIGHT= (and WINDOW=, SCREEN=).
  const QStringList lines = Tool("xdotool", {"search", "--onlyvisible", "--classname", windowClass,
                                             "getwindowgeometry", "--shell", "%@"})
                                .value_or(QString())
                                .split('\n', Qt::SkipEmptyParts);
  QList<QRect> windows;
  for (const QString& line : lines) {
    const QString name = line.section('=', 0, 0);
    const int value = line.section('=', 1).toInt();
    if (name == "X") windows.append(QRect(value, 0, 0, 0));
    if (windows.isEmpty()) continue;
    if (name == "Y") windows.last().moveTop(value);
    if (name == "WIDTH") windows.last().setWidth(value);
    if (name == "HEIGHT") windows.last().setHeight(value);
  }
  return windows;
}

QStringList Desktop::StatusNotifierItems() {
  const QString json =
      Tool("busctl", {"--user", "--json=short", "get-property", Watcher, "/StatusNotifierWatcher",
                      Watcher, "RegisteredStatusNotifierItems"})
          .value_or(QString());
  QStringList items;
  for (const QJsonValue& item : QJsonDocument::fromJson(json.toUtf8())["data"].toArray())
    items << item.toString();
  return items;
}

bool Desktop::Click(QPoint at, int button) {
  WaitUntil([&] { return nextClick_.hasExpired(); }, 1s);
  nextClick_.setRemainingTime(QApplication::doubleClickInterval() + 100);
  return Tool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                          QString::number(button)})
      .has_value();
}

bool Desktop::PressKeys(const QStringList& keys) {
  return Tool("xdotool", QStringList{"key"} + keys).has_value();
}

// Runs a tool to its end (10 s at most) and gives its stdout; nothing when it failed.
std::optional<QString> Desktop::Tool(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.setProcessEnvironment(environment_);
  tool.start(program, arguments);
  if (!tool.waitForFinished(10000)) {
    tool.kill();
    tool.waitForFinished(3000);
    return std::nullopt;
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}
