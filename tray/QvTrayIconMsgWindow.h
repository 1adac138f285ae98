// SPDX-License-Identifier: MIT
// Turns the notification area's raw mouse messages into the tray icon's click, double-click,
// move, enter and exit events and pop-up requests, and serves as its hidden window's procedure.
#pragma once

#include "platform/MessageWindow.h"
#include "platform/NotificationArea.h"  // the mouse messages the callback carries
#include "tray/IQvTrayIcon.h"
#include "tray/QvTimerManager.h"

#include <QObject>
#include <QPoint>

#include <cstdint>

// How long a press waits for a double click when the icon has an OnDblClick handler. A program
// may change it; every wait reads it anew.
extern int32_t QvTrayIconDoubleClickTime;

constexpr TQvTimerInterval MouseMoveInterval = 70;  // cursor polling while over the icon
constexpr int MouseMoveTolerance = 2;               // pixels of drift per axis still "over"

constexpr uint32_t TrayCallbackMessage = WM_USER + 100;  // mouse activity on the icon
constexpr uint32_t PostedEventMessage = WM_USER + 101;   // run the icon's pending event

// Window messages the procedure answers.
constexpr uint32_t WM_QUERYENDSESSION = 0x11;
constexpr uint32_t WM_ENDSESSION = 0x16;

enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

class TQvTrayIconMsgWindow final : public QObject {
 public:
  // Adds the double-click wait and the mouse tracking as items 0 and 1 of the icon's manager.
  explicit TQvTrayIconMsgWindow(IQvTrayIcon& trayIcon);

  // The procedure of the icon's hidden window.
  void TrayIconCallback(TMessage& message);

  // Where the cursor was at the last reported move.
  QPoint MousePosition() const { return FMousePosition; }
  // A press waits for a possible double click.
  bool WaitingForDoubleClick() const { return FWaitForClickEventTimer->Enabled(); }
  // The mouse is taken to be over the icon: its entry was reported, or nobody asks for it.
  bool AlreadyFiredMouseEnterEvent() const { return FAlreadyFiredMouseEnterEvent; }
  // The cursor is polled to notice the mouse leaving the icon.
  bool TrackingMouseMovement() const { return FMouseMoveTimer->Enabled(); }

 private:
  void MouseNotification(intptr_t mouseMessage);
  void MouseMove();
  void Press(TMouseButton button);
  void DoubleClick();
  void RunPostedEvent();
  void RaiseMouseEvent(TMouseMoveEvent event, QPoint point);

  void StartTrackingMouseMovement(QPoint point);
  void StopTrackingMouseMovement();
  void TrackMouseMovement(QObject* sender);
  void StartWaitingForDoubleClick();
  void DoClickEventAsynchronously(TQvTimerInterval delay);
  void DoneWaitingForDoubleClick(QObject* sender);

  TMouseButton FClickedMouseButton = mbLeft;
  IQvTrayIcon& FTrayIcon;
  bool FDoubleClickHasOccurred = false;
  TQvTimerItem* FWaitForClickEventTimer;  // owned by the icon's timer manager
  TQvTimerItem* FMouseMoveTimer;          // owned by the icon's timer manager
  QPoint FMousePosition;
  bool FAlreadyFiredMouseEnterEvent = false;
};
