// SPDX-License-Identifier: MIT
#include "Desktop.h"

#include "support/WaitUntil.h"

#include <QApplication>

// environment_ comes from the X server only once it has started. The other Start methods pass it
// on, so this one must run first.
bool Desktop::StartXServer() {
  if (!xServer_.Start()) return false;
  environment_ = xServer_.Environment();
  return true;
}

// trayArea_ is set even when trayer fails to start, so WaitForColour looks where this tray would
// be.
bool Desktop::StartTrayer() {
  trayArea_ = Trayer::Area;
  trayer_ = std::make_unique<Trayer>(environment_);
  return trayer_->Start();
}

// The panel needs a session bus of its own. environment_ takes the bus only after the bus is up,
// so the panel and later programs share it. A failed bus leaves environment_ unchanged.
bool Desktop::StartXfcePanel() {
  trayArea_ = XfcePanel::Area;
  panel_ = std::make_unique<XfcePanel>(environment_);
  if (!panel_->StartBus()) return false;
  environment_ = panel_->Environment();
  return panel_->Start();
}

// openbox gets environment_ as it stands at this call.
bool Desktop::StartWindowManager() {
  windowManager_ = std::make_unique<Openbox>(environment_);
  return windowManager_->Start();
}

QRect Desktop::WaitForColour(const QColor& colour, std::chrono::milliseconds limit, QRect area) {
  // An empty area falls back on trayArea_, which stays empty until a tray host has been started.
  return ::WaitForColour(environment_, colour, area.isEmpty() ? trayArea_ : area, limit);
}

bool Desktop::ShowsColour(const QColor& colour) {
  // With a zero limit, gives whether the colour shows without waiting for it.
  return !WaitForColour(colour, 0ms).isEmpty();
}

QString Desktop::WindowTree() {
  return ToolOutput("xwininfo", {"-root", "-tree"}, environment_);
}

QList<QRect> Desktop::VisibleWindows(const QString& windowClass) {
  // Each window as lines X=, Y=, WIDTH=, HEIGHT= (and WINDOW=, SCREEN=).
  const QStringList lines = ToolOutput("xdotool",
                                       {"search", "--onlyvisible", "--classname", windowClass,
                                        "getwindowgeometry", "--shell", "%@"},
                                       environment_)
                                .split('\n', Qt::SkipEmptyParts);
  // Each X= line starts a new rectangle, and Y, WIDTH and HEIGHT fill in the last one. Lines
  // before the first X= are skipped. For example, X=10, Y=20, WIDTH=30, HEIGHT=40 give QRect(10,
  // 20, 30, 40).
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
  // Empty when only trayer was started.
  return panel_ ? panel_->Items() : QStringList();
}

bool Desktop::Mapped(const QString& window) {
  return ToolOutput("xwininfo", {"-id", window}, environment_).contains("IsViewable");
}

QString Desktop::ActiveWindow() {
  // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x600011"
  return ToolOutput("xprop", {"-root", "_NET_ACTIVE_WINDOW"}, environment_)
      .section('#', 1)
      .trimmed();
}

bool Desktop::Minimize(const QString& window) {
  // True when RunTool gives a result.
  return RunTool("xdotool", {"windowminimize", window}, environment_).has_value();
}

bool Desktop::Click(QPoint at, int button) {
  // Waits up to 1 s for the previous deadline and ignores the outcome. It then sets the next
  // deadline to the double-click interval plus 100 ms. For example, with a 400 ms interval the
  // next click comes at least 500 ms later.
  WaitUntil([&] { return nextClick_.hasExpired(); }, 1s);
  nextClick_.setRemainingTime(QApplication::doubleClickInterval() + 100);
  return ::Click(environment_, at, button);
}

bool Desktop::PressKeys(const QStringList& keys) {
  return ::PressKeys(environment_, keys);
}
