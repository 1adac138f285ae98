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
  // Returning 0 lets Xlib carry on; its default handler would print the error and end the harness.
  return 0;
}

}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() {
  // Runs before the members go, so the harness's own connection closes while the server and the
  // tray still live.
  if (x_) XCloseDisplay(x_);
}

// Each step needs the one before: the server gives DISPLAY, the connection needs the server, and
// the tray needs both. The first failure returns its reason and leaves the later steps undone; a
// connection already opened is still closed by the destructor.
QString Desktop::Start() {
  if (!server_.Start()) return QStringLiteral("Xvfb did not start");
  const QString display = server_.Environment().value("DISPLAY");
  x_ = XOpenDisplay(display.toLatin1().constData());
  if (!x_) return "cannot open the display " + display;
  // This holds for the whole process from here: every X error on this connection, such as one
  // about a window already destroyed, is dropped.
  XSetErrorHandler(IgnoreErrors);
  int event, error, major, minor;
  if (!XTestQueryExtension(x_, &event, &error, &major, &minor))
    return QStringLiteral("the X server has no XTest");
  tray_ = std::make_unique<Trayer>(Environment(runtime_.path()));
  if (!tray_->Start()) return QStringLiteral("trayer did not start");
  // Children of the root report their maps and their reparenting here, which is how a docking icon
  // and a shown window are heard.
  XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
  // Waits until the server has the selection, so every event after Start returns reaches the
  // queue.
  XSync(x_, False);
  return {};
}

QProcessEnvironment Desktop::Environment(const QString& configFolder) const {
  // No session bus: Qt uses the XEmbed tray.
  QProcessEnvironment environment = server_.Environment();
  environment.insert("XDG_RUNTIME_DIR", runtime_.path());
  environment.insert("XDG_CONFIG_HOME", configFolder);
  return environment;
}

// XSync first, so every event the server has made so far is queued; draining them then means
// nothing from an earlier subject can count for the next.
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
  // Events are drained before each wait, and a dock and a shown window are both noted whichever
  // one is awaited, so WaitForWindow finds a window that was shown while WaitForDock ran.
  while (!done()) {
    while (XPending(x_)) {
      XEvent event;
      XNextEvent(x_, &event);
      // The time the event is read off the queue, not when the server sent it.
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
    // Less than one whole millisecond left counts as none, since the cast truncates; docked_ and
    // shown_ stay as they are.
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(x_), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  return true;
}

bool Desktop::IsIconSized(XWindow window) {
  XWindowAttributes attributes;
  // A window that can no longer be asked about counts as icon-sized, so it is never taken for the
  // program's own window.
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
  // Gives the pointer's move time to reach the window before the press.
  QThread::msleep(50);
  const Clock::time_point pressed = Clock::now();
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XFlush(x_);
  QThread::msleep(40);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  // The release is on the server before Click returns, so the next click cannot overtake it.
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
  // Anything other than one 32-bit CARDINAL leaves pid at 0.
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
