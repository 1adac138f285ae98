// SPDX-License-Identifier: MIT
#include "support/DesktopParts.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <signal.h>

namespace {

// Starts and stops the processes of a private test desktop (Xvfb or weston, dbus-daemon, trayer,
// openbox, xfce4-panel), each held in a Process that terminates, then kills, its program when it
// goes. Each Start launches its program and polls with WaitUntil for a sign that it is usable: a
// first line on stdout, a socket file, a window in the xwininfo tree, a bus name or a start-up
// echo. Environments chain: a server's Environment is handed to a host's constructor, and
// XfcePanel adds its own bus address and home. Screenshots, colour search, clicks and keys run
// external tools through RunTool. Watcher names both the bus service and the interface that Items
// and WatcherRunning query.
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

// Waits for the first line a process writes; gives it without its end, or nothing.
QByteArray FirstLine(Process& process) {
  QByteArray written;
  WaitUntil(
      [&] {
        // Output comes in pieces, so each poll appends whatever TakeOutput holds now; the wait
        // ends at a complete line or once the process has stopped.
        written += process.TakeOutput();
        return written.endsWith('\n') || !process.Running();
      },
      10s);
  // A line cut short by the 10 s limit, or an exit without a newline, gives an empty result, which
  // callers read as failure; Xvfb writing "42\n" gives "42".
  return written.endsWith('\n') ? written.trimmed() : QByteArray();
}

// The smallest rectangle holding every pixel of that colour within the area; empty if none.
QRect FindColour(const QImage& image, const QColor& colour, const QRect& area) {
  QRect found;
  // Clipping keeps pixelColor inside the image; a null screenshot has an empty rect, so nothing is
  // scanned and the result stays empty.
  const QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (image.pixelColor(x, y) == colour) found |= QRect(x, y, 1, 1);
  return found;
}

// A private desktop's session: no session manager, and the session bus given or none at all
// (without a bus of its own, libdbus would look for, or start, one).
QProcessEnvironment InSession(QProcessEnvironment environment, const QString& busAddress) {
  environment.remove("SESSION_MANAGER");
  // An empty address gives a socket path that cannot exist, so connecting fails at once.
  environment.insert("DBUS_SESSION_BUS_ADDRESS",
                     busAddress.isEmpty() ? QStringLiteral("unix:path=/nonexistent") : busAddress);
  return environment;
}

}  // namespace

QStringList MissingPrograms(const QStringList& programs) {
  QStringList missing;
  for (const QString& program : programs)
    if (QStandardPaths::findExecutable(program).isEmpty()) missing << program;
  return missing;
}

Process::Process(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, Output output,
                 const QString& workingDirectory) {
  process_.setProcessEnvironment(environment);
  process_.setWorkingDirectory(workingDirectory);
  // Keep leaves stdout readable and forwards stderr; KeepBoth merges stderr into stdout; PassOn
  // forwards both to the test's own streams.
  process_.setProcessChannelMode(output == Output::Keep       ? QProcess::ForwardedErrorChannel
                                 : output == Output::KeepBoth ? QProcess::MergedChannels
                                                              : QProcess::ForwardedChannels);
  process_.start(program, arguments);
  // The wait's result is not checked; a program that failed to start just shows as not Running.
  process_.waitForStarted(5000);
}

Process::~Process() {
  if (!Running()) return;
  // SIGTERM first, so the program can end its own way; SIGKILL only when it is still there after 3
  // s.
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

void Process::Signal(int signal) {
  // This is the POSIX kill, so any signal can be sent; the Running check keeps it from reaching a
  // pid that is no longer this process.
  if (Running()) kill(static_cast<pid_t>(process_.processId()), signal);
}

bool Process::EndsWith(int exitCode, std::chrono::milliseconds limit) {
  // Exit status and code are read only once the process has stopped; a crash never matches,
  // whatever its code.
  return WaitUntil([&] { return !Running(); }, limit) &&
         process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == exitCode;
}

std::optional<QString> RunTool(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment) {
  QProcess tool;
  tool.setProcessEnvironment(environment);
  tool.start(program, arguments);
  // On timeout the tool is killed and reaped before giving nothing.
  if (!tool.waitForFinished(10000)) {
    tool.kill();
    tool.waitForFinished(3000);
    return std::nullopt;
  }
  // A non-zero exit or a crash also gives nothing; its stdout is dropped.
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput());
}

QString ToolOutput(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
  // Failure and empty output both read as empty here; callers that must tell them apart use
  // RunTool.
  return RunTool(program, arguments, environment).value_or(QString());
}

bool XServer::Start() {
  // -displayfd: the server picks a free display and writes its number once it takes clients.
  server_ = std::make_unique<Process>(
      "Xvfb",
      QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
      QProcessEnvironment::systemEnvironment(), Process::Output::Keep);
  // With -displayfd 1 the number arrives on stdout, which Output::Keep leaves readable; "42"
  // becomes the display ":42".
  const QByteArray display = FirstLine(*server_);
  // A server that wrote a number and then died is still a failure.
  if (display.isEmpty() || !server_->Running()) return false;
  display_ = ':' + QString::fromLatin1(display);
  return true;
}

QProcessEnvironment XServer::Environment(const QString& busAddress) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("WAYLAND_DISPLAY");
  return InSession(environment, busAddress);
}

bool WaylandServer::Start() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The server puts its socket in runtime_, the same folder Environment gives clients.
  environment.insert("XDG_RUNTIME_DIR", runtime_.path());
  server_ = std::make_unique<Process>(
      "weston", QStringList{"--backend=headless-backend.so", "--socket=wayland-test"}, environment,
      Process::Output::Keep);
  // It takes clients once its socket is there.
  return WaitUntil([&] { return QFile::exists(runtime_.filePath("wayland-test")); }, 10s) &&
         server_->Running();
}

QProcessEnvironment WaylandServer::Environment(const QString& busAddress) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime_.path());
  environment.insert("WAYLAND_DISPLAY", "wayland-test");
  environment.insert("QT_QPA_PLATFORM", "wayland");
  environment.remove("DISPLAY");
  return InSession(environment, busAddress);
}

bool SessionBus::Start(const QProcessEnvironment& environment) {
  bus_ = std::make_unique<Process>("dbus-daemon",
                                   QStringList{"--session", "--nofork", "--print-address=1"},
                                   environment, Process::Output::Keep);
  // --print-address=1 writes the bus address on stdout; an empty result means no full line came
  // within 10 s.
  address_ = QString::fromUtf8(FirstLine(*bus_));
  return !address_.isEmpty();
}

bool Trayer::Start() {
  trayer_ = std::make_unique<Process>(
      "trayer", QStringList{"--edge",        "top",     "--align",  "right",    "--widthtype",
                            "pixel",         "--width", "120",      "--height", "32",
                            "--SetDockType", "true",    "--expand", "false",    "--transparent",
                            "true",          "--alpha", "0",        "--tint",   "0x404040"},
      environment_);
  // It owns the tray selection once its panel window shows.
  return WaitUntil([&] { return PanelShown(); }, 10s);
}

void Trayer::Stop() {
  trayer_.reset();
  // Waiting for the panel to go keeps a following Start or check from seeing the old window.
  WaitUntil([&] { return !PanelShown(); }, 10s);
}

bool Trayer::PanelShown() const {
  // The quotes make only a window named exactly "panel" count, not one whose name merely holds the
  // word.
  return ToolOutput("xwininfo", {"-root", "-tree"}, environment_).contains("\"panel\"");
}

std::optional<Trayer::Docked> Trayer::DockedWindow(const QString& windowClass) const {
  // A line of the tree: ID "name": ("class" "Class")  WIDTHxHEIGHT+X+Y  +ROOTX+ROOTY
  const QRegularExpression window(R"((0x[0-9a-f]+) .*\(")" +
                                  QRegularExpression::escape(windowClass) +
                                  R"(" [^)]*\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+))");
  const QString tree = ToolOutput("xwininfo", {"-root", "-tree"}, environment_);
  for (const QRegularExpressionMatch& match : window.globalMatch(tree)) {
    const QRect at(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
                   match.captured(3).toInt());
    // Only the first window of that class lying wholly within Area counts; one elsewhere on the
    // screen, such as the program's form, is skipped.
    if (Area.contains(at)) return Docked{match.captured(1), at};
  }
  return std::nullopt;
}

bool Openbox::Start() {
  QProcessEnvironment environment = environment_;
  // openbox reads its configuration under XDG_CONFIG_HOME, here the empty temporary home, so it
  // runs with its defaults.
  environment.insert("XDG_CONFIG_HOME", home_.path());
  // It runs the start-up command once it manages windows.
  openbox_ = std::make_unique<Process>("openbox",
                                       QStringList{"--sm-disable", "--startup", "echo managing"},
                                       environment, Process::Output::Keep);
  QByteArray said;
  // said keeps what came before, since "managing" may arrive split over several reads.
  return WaitUntil([&] { return (said += openbox_->TakeOutput()).contains("managing"); }, 10s);
}

bool XfcePanel::StartBus() {
  if (!WriteSettings()) return false;
  // The bus starts the panel's settings daemon, which reads the home given to the bus.
  bus_ = std::make_unique<Process>("dbus-daemon",
                                   QStringList{"--session", "--nofork", "--print-address=1"},
                                   WithHome(environment_), Process::Output::Keep);
  const QByteArray address = FirstLine(*bus_);
  if (address.isEmpty()) return false;
  // From here on the panel, Items, Property and programs given Environment all use this bus.
  environment_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
  return true;
}

bool XfcePanel::Start() {
  panel_ = std::make_unique<Process>("xfce4-panel", QStringList{"--disable-wm-check"},
                                     WithHome(environment_));
  return WaitUntil([&] { return WatcherRunning(); }, 15s);
}

void XfcePanel::Stop() {
  panel_.reset();
  WaitUntil([&] { return !WatcherRunning(); }, 10s);
}

QStringList XfcePanel::Items() const {
  QStringList items;
  // A value that is not an array (busctl failed, the name is gone) gives an empty list.
  for (const QJsonValue& item :
       Property(Watcher, "/StatusNotifierWatcher", Watcher, "RegisteredStatusNotifierItems")
           .toArray())
    items << item.toString();
  return items;
}

QJsonValue XfcePanel::Property(const QString& service, const QString& path,
                               const QString& interface, const QString& name) const {
  return BusProperty(environment_, service, path, interface, name);
}

QJsonValue BusProperty(const QProcessEnvironment& environment, const QString& service,
                       const QString& path, const QString& interface, const QString& name) {
  const QString json = ToolOutput(
      "busctl", {"--user", "--json=short", "get-property", service, path, interface, name},
      environment);
  // busctl's JSON puts the value under "data"; failed output is empty text, which parses to a null
  // document and so an undefined value.
  return QJsonDocument::fromJson(json.toUtf8()).object().value("data");
}

bool XfcePanel::WatcherRunning() const {
  // Running means busctl status for the watcher's name exited with code 0.
  return RunTool("busctl", {"--user", "status", Watcher}, environment_).has_value();
}

bool XfcePanel::WriteSettings() {
  const QString folder = home_.filePath(".config/xfce4/xfconf/xfce-perchannel-xml");
  QFile settings(folder + "/xfce4-panel.xml");
  // An empty or failed write counts as failure, so StartBus never starts a bus without settings.
  return QDir().mkpath(folder) && settings.open(QIODevice::WriteOnly) &&
         settings.write(PanelSettings) > 0;
}

QProcessEnvironment XfcePanel::WithHome(QProcessEnvironment environment) const {
  environment.insert("HOME", home_.path());
  // HOME and XDG_CONFIG_HOME both point into home_, so the settings written there are the ones
  // found.
  environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
  return environment;
}

QImage Screenshot(const QProcessEnvironment& environment) {
  // The folder is deleted on return, after QImage has read the file; a missing file gives a null
  // image.
  QTemporaryDir folder;
  const QString file = folder.filePath("screen.png");
  // The tool's result is not checked; a failed capture shows as the null image.
  RunTool("import", {"-window", "root", file}, environment);
  return QImage(file);
}

QRect WaitForColour(const QProcessEnvironment& environment, const QColor& colour, const QRect& area,
                    std::chrono::milliseconds limit) {
  QRect found;
  WaitUntil(
      [&] {
        // Each poll takes a fresh screenshot, so a colour that appears late is still found within
        // the limit.
        found = FindColour(Screenshot(environment), colour, area);
        return !found.isEmpty();
      },
      limit);
  return found;
}

bool Click(const QProcessEnvironment& environment, QPoint at, int button, int count) {
  // --repeat clicks count times, 80 ms apart; count 2 makes a double click.
  return RunTool("xdotool",
                 {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                  "--repeat", QString::number(count), "--delay", "80", QString::number(button)},
                 environment)
      .has_value();
}

bool PressKeys(const QProcessEnvironment& environment, const QStringList& keys) {
  return RunTool("xdotool", QStringList{"key"} + keys, environment).has_value();
}
