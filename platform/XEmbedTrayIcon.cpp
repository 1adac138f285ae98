// SPDX-License-Identifier: MIT
#include "platform/XEmbedTrayIcon.h"

#include "platform/X11Display.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: include it after Qt.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace {

// Until the tray sizes it; trays ask for 16 to 64 pixels.
constexpr int FirstSide = 22;

// The tray protocol's request to dock the window named in the message.
constexpr long SystemTrayRequestDock = 0;
// _XEMBED_INFO: protocol version 0; the tray maps the icon once it holds it.
constexpr long XEmbedVersion = 0;
constexpr long XEmbedMapped = 1;

}  // namespace

unsigned long XEmbedTrayWindow() {
  Display* display = X11Display();
  if (!display) return 0;
  const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False));
}

XEmbedTrayIcon::XEmbedTrayIcon(const QIcon& picture, const QString& tip)
    // Past the window manager: the tray, not a frame, is to hold the window.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {
  setAttribute(Qt::WA_AlwaysShowToolTips);  // the program's windows are mostly hidden
  setAttribute(Qt::WA_QuitOnClose, false);
  setToolTip(tip);
  resize(FirstSide, FirstSide);
  // The size trays that read the window's size hints give it.
  setMinimumSize(FirstSide, FirstSide);
  SetPicture(picture);
  QCoreApplication::instance()->installNativeEventFilter(this);
  // Docked before it is mapped, so it never shows outside the tray.
  window_ = winId();
  RequestDock();
  show();
}

void XEmbedTrayIcon::SetPicture(const QIcon& picture) {
  picture_ = picture;
  Draw();
}

void XEmbedTrayIcon::paintEvent(QPaintEvent*) {
  QPainter(this).drawImage(rect(), drawn_);
}

void XEmbedTrayIcon::resizeEvent(QResizeEvent*) {
  Draw();
}

void XEmbedTrayIcon::mousePressEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      emit Activated(QSystemTrayIcon::Trigger);
      break;
    case Qt::MiddleButton:
      emit Activated(QSystemTrayIcon::MiddleClick);
      break;
    case Qt::RightButton:
      emit Activated(QSystemTrayIcon::Context);
      break;
    default:
      break;
  }
}

void XEmbedTrayIcon::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit Activated(QSystemTrayIcon::DoubleClick);
}

// The picture as a square as large as the icon holds, in its middle; the tray shows through
// where the picture is transparent, since the window is shaped to the picture.
void XEmbedTrayIcon::Draw() {
  const qreal scale = devicePixelRatio();
  const int side = std::min(width(), height());
  drawn_ = QImage(size() * scale, QImage::Format_ARGB32_Premultiplied);
  drawn_.fill(Qt::transparent);
  const QSize square = QSize(side, side) * scale;
  QPainter(&drawn_).drawPixmap(
      QRect(QPoint((drawn_.width() - square.width()) / 2, (drawn_.height() - square.height()) / 2),
            square),
      picture_.pixmap(square, 1.0));
  const QRegion shown(QBitmap::fromImage(drawn_.createAlphaMask().scaled(size())));
  // A picture with nothing in it still holds the icon's place, as a plain square.
  if (shown.isEmpty())
    clearMask();
  else if (shown != mask())
    setMask(shown);
  update();
}

bool XEmbedTrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_REPARENT_NOTIFY) return false;
  const auto* reparented = static_cast<const xcb_reparent_notify_event_t*>(message);
  Display* display = X11Display();
  if (!display || reparented->window != window_) return false;
  if (reparented->parent == DefaultRootWindow(display))
    Released();
  else
    Docked();
  return false;
}

// Trays (trayer) size an icon by its size hints, read as they dock it and again when they
// change; read before the icon's window has them all, they give it a pixel. So the icon says
// them again once it is in the tray.
void XEmbedTrayIcon::Docked() {
  AskSize();
  XFlush(X11Display());
}

void XEmbedTrayIcon::AskSize() {
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = minimumWidth();
  hints.min_height = minimumHeight();
  XSetWMNormalHints(X11Display(), window_, &hints);
}

// A tray that ends hands the icons it holds back to the root window, still mapped: the icon
// would stay on the screen where the tray was, until the next tray takes it.
void XEmbedTrayIcon::Released() {
  hide();
  // No tray holds it now: a window left lying there would look docked. From the event loop,
  // since Qt is about to handle this event for the window.
  QMetaObject::invokeMethod(
      this, [this] { destroy(); }, Qt::QueuedConnection);
  emit TrayLost();
}

void XEmbedTrayIcon::RequestDock() {
  Display* display = X11Display();
  const unsigned long tray = XEmbedTrayWindow();
  if (!display || !tray) return;
  const Window icon = window_;
  AskSize();
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  const long infoData[] = {XEmbedVersion, XEmbedMapped};
  XChangeProperty(display, icon, info, info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(infoData), 2);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = tray;
  request.xclient.message_type = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = CurrentTime;
  request.xclient.data.l[1] = SystemTrayRequestDock;
  request.xclient.data.l[2] = static_cast<long>(icon);
  XSendEvent(display, tray, False, NoEventMask, &request);
  XFlush(display);
}
