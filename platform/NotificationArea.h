// SPDX-License-Identifier: MIT
// The desktop's notification area: one small icon with a tip per record, its picture and tip
// replaced on demand, and the mouse activity on it sent back to a message window.
//
// How the trays' reports become mouse messages (NotificationAreaQt.cpp, TrayReports.h):
//   XEmbed tray             Trigger on press, DoubleClick for the second press of a double click,
//                           MiddleClick and Context on press.
//   StatusNotifierItem host Trigger and MiddleClick on release; a double click is two Triggers;
//                           a right click comes as Context while the item has no menu.
// Each press is sent as a move (so the receiver reads the cursor where the user clicked, or the
// icon's middle when the pointer is not on the icon), the button's down and its up; a double
// click as the left button's double click and its up.
// A StatusNotifierItem host opens the item's menu itself (xfce4-panel, KDE), and some never
// report a right click at all: there the record's PopupMenu is handed to the host while the
// record has one, and a right click opens it without a message. An XEmbed tray reports the right
// click instead, and gets no menu.
// The icons go to a StatusNotifierItem host when a watcher on the session bus has one
// registered, else to an XEmbed tray. A record added while there is neither is kept, and shown
// with its present picture, tip and menu once one comes. Qt keeps to the kind it met first; once
// that is a StatusNotifierItem host, an icon of our own (XEmbedTrayIcon.h) stands in an XEmbed
// tray while no host is registered, and leaves it when one registers again.
#pragma once

#include "core/Service.h"
#include "platform/MessageWindow.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QSize>
#include <QString>

#include <cstdint>

enum TNotifyIconMessage : int32_t { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };

// Which parts of the record a call hands over.
constexpr uint32_t NIF_MESSAGE = 1;
constexpr uint32_t NIF_ICON = 2;
constexpr uint32_t NIF_TIP = 4;

// The longest tip the notification area takes, in characters.
constexpr int MaxNotifyTipLength = 63;

// The first MaxNotifyTipLength characters of the text, never ending in half a surrogate pair.
inline QString NotifyTip(const QString& text) {
  if (text.size() <= MaxNotifyTipLength) return text;
  const bool splitsPair = text.at(MaxNotifyTipLength - 1).isHighSurrogate();
  return text.left(splitsPair ? MaxNotifyTipLength - 1 : MaxNotifyTipLength);
}

// The mouse messages that a callback message carries in its LParam.
constexpr intptr_t WM_MOUSEMOVE = 0x200;
constexpr intptr_t WM_LBUTTONDOWN = 0x201;
constexpr intptr_t WM_LBUTTONUP = 0x202;
constexpr intptr_t WM_LBUTTONDBLCLK = 0x203;
constexpr intptr_t WM_RBUTTONDOWN = 0x204;
constexpr intptr_t WM_RBUTTONUP = 0x205;
constexpr intptr_t WM_RBUTTONDBLCLK = 0x206;
constexpr intptr_t WM_MBUTTONDOWN = 0x207;
constexpr intptr_t WM_MBUTTONUP = 0x208;
constexpr intptr_t WM_MBUTTONDBLCLK = 0x209;

struct TNotifyIconData {
  // Receives uCallbackMessage (WParam = uID, LParam = the mouse message) through Send.
  MessageWindow* Wnd = nullptr;
  uint32_t uID = 0;  // with Wnd, names the icon
  uint32_t uFlags = 0;
  uint32_t uCallbackMessage = 0;
  QIcon Icon;   // a null icon places an empty (transparent) picture
  QString Tip;  // longer tips are cut to MaxNotifyTipLength
  // The menu for hosts that open menus themselves; nullptr for none. The host shows its
  // actions; the menu may be destroyed at any time. Taken on every add and modify.
  QMenu* PopupMenu = nullptr;
};

class NotificationArea : public Service<NotificationArea> {
 public:
  virtual ~NotificationArea() = default;
  // Adds, modifies or deletes the icon named by the record's Wnd and uID; false when the call
  // was refused (an add of an icon that is there, a modify or delete of one that is not).
  virtual bool NotifyIcon(TNotifyIconMessage message, const TNotifyIconData& data) = 0;
  // The sizes, in device pixels, at which the icons' pictures are shown now: a caller that
  // decodes a picture for every change need decode only these.
  virtual QList<QSize> PictureSizes() const = 0;
  static NotificationArea& Default();
};
