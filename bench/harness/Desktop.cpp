// SPDX-License-Identifier: MIT
#include "Desktop.h"

#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <cstring>

namespace {

// A window may go between an event about it and a question about it: that is no failure.
int IgnoreErrors(XDisplay*, XErrorEvent*) {
  return 0;
}

void StopProcess(QProcess* process) {
  if (!process || process->state() == QProcess::NotRunning) return;
  process->terminate();
  if (!process->waitForFinished(5000)) {
    process->kill();
    process->waitForFinished(5000);
  }
}

}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() {
  if (x_) XCloseDisplay(x_);
  StopProcess(tray_.get());
  StopProcess(server_.get());
}

QString Desktop::Start() {
  // -displayfd: the server picks a free display and writes its number once it takes clients.
  server_ = std::make_unique<QProcess>();
  server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  QByteArray number;
  while (!number.endsWith('\n') && server_->waitForReadyRead(10000))
    number += server_->readAllStandardOutput();
  if (!number.endsWith('\n')) return "Xvfb did not start: " + server_->errorString();
  display_ = ':' + QString::fromLatin1(number.trimmed());
  x_ = XOpenDisplay(display_.toLatin1().constData());
  if (!x_) return "cannot open the display " + display_;
  XSetErrorHandler(IgnoreErrors);
  int event, error, major, minor;
  if (!XTestQueryExtension(x_, &event, &error, &major, &minor))
    return QStringLiteral("the X server has no XTest");

  tray_ = std::make_unique<QProcess>();
  tray_->setProcessEnvironment(Environment(runtime_.path()));
  tray_->setStandardErrorFile(QProcess::nullDevice());
  tray_->start("trayer", {"--edge",        "top",     "--align",  "right",    "--widthtype",
                          "pixel",         "--width", "120",      "--height", "32",
                          "--SetDockType", "true",    "--expand", "false",    "--transparent",
                          "true",          "--alpha", "0",        "--tint",   "0x404040"});
  // The tray takes icons once it owns the tray selection of the screen.
  const Atom selection = XInternAtom(x_, "_NET_SYSTEM_TRAY_S0", False);
  for (int waited = 0; XGetSelectionOwner(x_, selection) == None; waited += 20) {
    if (waited > 10000 || tray_->state() == QProcess::NotRunning)
      return "trayer did not start: " + tray_->errorString();
    QThread::msleep(20);
  }
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  XSync(x_, False);
  return {};
}

QProcessEnvironment Desktop::Environment(const QString& configFolder) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("SESSION_MANAGER");
  // Without a bus, libdbus would look for (or start) one; with none, Qt uses the XEmbed tray.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  environment.insert("XDG_RUNTIME_DIR", runtime_.path());
  environment.insert("XDG_CONFIG_HOME", configFolder);
  return environment;
}

void Desktop::ExpectDock() {
  XSync(x_, False);
  XEvent event;
  while (XPending(x_)) XNextEvent(x_, &event);
  docked_.reset();
  shown_.reset();
}

std::optional<Desktop::Docked> Desktop::WaitForDock(qint64 pid, Clock::time_point deadline) {
  if (!Watch(pid, deadline, [this] { return docked_.has_value(); })) return std::nullopt;
  return docked_;
}

std::optional<Clock::time_point> Desktop::WaitForWindow(qint64 pid, Clock::time_point deadline) {
  if (!Watch(pid, deadline, [this] { return shown_.has_value(); })) return std::nullopt;
  return shown_;
}

bool Desktop::Watch(qint64 pid, Clock::time_point deadline, const std::function<bool()>& done) {
  const XWindow root = DefaultRootWindow(x_);
  while (!done()) {
    while (XPending(x_)) {
      XEvent event;
      XNextEvent(x_, &event);
      const Clock::time_point heard = Clock::now();
      if (event.type == ReparentNotify && event.xreparent.parent != root && !docked_ &&
          WindowPid(event.xreparent.window) == pid)
        docked_ = Docked{event.xreparent.window, heard};
      // With no window manager, a window of the program's own is mapped straight on the root;
      // an icon waiting to dock is too, but at a tray icon's size.
      if (event.type == MapNotify && event.xmap.event == root && !shown_ &&
          WindowPid(event.xmap.window) == pid && !IsIconSized(event.xmap.window))
        shown_ = heard;
    }
    if (done()) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(x_), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  return true;
}

bool Desktop::IsIconSized(XWindow window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_, window, &attributes)) return true;
  return attributes.width <= 64 && attributes.height <= 64;
}

Clock::time_point Desktop::Click(XWindow window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(x_, window, &attributes);
  int x = 0, y = 0;
  XWindow child;
  XTranslateCoordinates(x_, window, DefaultRootWindow(x_), attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
  XSync(x_, False);
  QThread::msleep(50);
  const Clock::time_point pressed = Clock::now();
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XFlush(x_);
  QThread::msleep(40);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XSync(x_, False);
  return pressed;
}

// The process that made the window, as Qt labels its windows; 0 when unlabelled.
qint64 Desktop::WindowPid(XWindow window) {
  const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  qint64 pid = 0;
  if (XGetWindowProperty(x_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 1) {
    unsigned long value = 0;  // Xlib hands 32-bit items over as longs
    std::memcpy(&value, data, sizeof value);
    pid = static_cast<qint64>(value);
  }
  if (data) XFree(data);
  return pid;
}
