// SPDX-License-Identifier: MIT
#include "tray/QvTrayIconMsgWindow.h"

#include <cstdlib>
#include <utility>

int32_t QvTrayIconDoubleClickTime = 400;

TQvTrayIconMsgWindow::TQvTrayIconMsgWindow(IQvTrayIcon& trayIcon)
    : FTrayIcon(trayIcon),
      FWaitForClickEventTimer(trayIcon.TimerManager().AddTimer(
          false, QvTrayIconDoubleClickTime,
          TNotifyEvent(this, &TQvTrayIconMsgWindow::DoneWaitingForDoubleClick))),
      FMouseMoveTimer(trayIcon.TimerManager().AddTimer(
          false, MouseMoveInterval,
          TNotifyEvent(this, &TQvTrayIconMsgWindow::TrackMouseMovement))) {}

void TQvTrayIconMsgWindow::TrayIconCallback(TMessage& message) {
  switch (message.Msg) {
    case WM_QUERYENDSESSION:
      message.Result = 1;  // the session may end
      break;
    case WM_ENDSESSION:
      if (message.WParam != 0) FTrayIcon.HideIcon();
      break;
    case TrayCallbackMessage:
      MouseNotification(message.LParam);
      break;
    case PostedEventMessage:
      RunPostedEvent();
      break;
    default:
      break;
  }
}

void TQvTrayIconMsgWindow::MouseNotification(intptr_t mouseMessage) {
  switch (mouseMessage) {
    case WM_MOUSEMOVE:
      MouseMove();
      break;
    case WM_LBUTTONDOWN:
      Press(mbLeft);
      break;
    case WM_RBUTTONDOWN:
      Press(mbRight);
      break;
    case WM_MBUTTONDOWN:
      Press(mbMiddle);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      DoubleClick();
      break;
    default:  // releases and anything else
      break;
  }
}

void TQvTrayIconMsgWindow::MouseMove() {
  FMousePosition = WindowOperations::Get().CursorPos();
  if (FTrayIcon.ShouldDoMouseEnterOrMouseExit()) {
    // An untracked mouse (enter and exit handlers assigned after it came over the icon) starts
    // being tracked too, instead of never reporting enter or exit again.
    if (!FAlreadyFiredMouseEnterEvent || !FMouseMoveTimer->Enabled()) {
      StartTrackingMouseMovement(FMousePosition);
      return;  // the entering move is no move event
    }
  } else {
    FAlreadyFiredMouseEnterEvent = true;
  }
  if (FTrayIcon.ShouldDoMouseMove()) RaiseMouseEvent(FTrayIcon.OnMouseMove(), FMousePosition);
}

void TQvTrayIconMsgWindow::Press(TMouseButton button) {
  FClickedMouseButton = button;
  if (FClickedMouseButton == mbRight && FTrayIcon.ShouldDisplayPopup()) {
    FTrayIcon.ShowPopupAtCursor();
    return;
  }
  FDoubleClickHasOccurred = false;
  if (FTrayIcon.OnDblClick().Assigned())
    StartWaitingForDoubleClick();
  else  // no double click to tell apart: click as soon as the loop gets there
    FTrayIcon.PostEvent(TNotifyEvent(this, &TQvTrayIconMsgWindow::DoneWaitingForDoubleClick));
}

void TQvTrayIconMsgWindow::DoubleClick() {
  FDoubleClickHasOccurred = true;
  DoneWaitingForDoubleClick(this);
}

void TQvTrayIconMsgWindow::RunPostedEvent() {
  TQvPostedEventSlot& slot = FTrayIcon.PostedEventSlot();
  if (!slot.PostedEvent.Assigned()) return;
  const TNotifyEvent handler = std::exchange(slot.PostedEvent, nullptr);
  try {
    handler(slot.PostedEventSender);
  } catch (...) {
    // Posted work fails silently, taking anything it posted meanwhile with it.
    slot = {};
  }
}

void TQvTrayIconMsgWindow::StartTrackingMouseMovement(QPoint point) {
  FAlreadyFiredMouseEnterEvent = true;
  FMouseMoveTimer->SetEnabled(true);
  RaiseMouseEvent(FTrayIcon.OnMouseEnter(), point);
}

void TQvTrayIconMsgWindow::StopTrackingMouseMovement() {
  FAlreadyFiredMouseEnterEvent = false;
  // Where the mouse was last seen over the icon, not where the cursor is now.
  RaiseMouseEvent(FTrayIcon.OnMouseExit(), FMousePosition);
  FMouseMoveTimer->SetEnabled(false);
}

void TQvTrayIconMsgWindow::TrackMouseMovement(QObject*) {
  try {
    // The shell never says the mouse has left: a cursor that drifted away from the last
    // reported position has.
    const QPoint cursor = WindowOperations::Get().CursorPos();
    if (std::abs(FMousePosition.x() - cursor.x()) > MouseMoveTolerance ||
        std::abs(FMousePosition.y() - cursor.y()) > MouseMoveTolerance)
      StopTrackingMouseMovement();
  } catch (...) {
    // A failing exit handler leaves the polling on, so the exit is reported again next tick.
  }
}

void TQvTrayIconMsgWindow::StartWaitingForDoubleClick() {
  DoClickEventAsynchronously(QvTrayIconDoubleClickTime);
}

void TQvTrayIconMsgWindow::DoClickEventAsynchronously(TQvTimerInterval delay) {
  FDoubleClickHasOccurred = false;
  // Through the item's setters: a press during a wait of the same length does not prolong it.
  FWaitForClickEventTimer->SetInterval(delay);
  FWaitForClickEventTimer->SetEnabled(true);
}

void TQvTrayIconMsgWindow::DoneWaitingForDoubleClick(QObject*) {
  FWaitForClickEventTimer->SetEnabled(false);
  FTrayIcon.FireEvent(FDoubleClickHasOccurred ? FTrayIcon.OnDblClick() : FTrayIcon.OnClick());
}

// Takes the event by value: its handler may reassign the icon's event while it runs.
void TQvTrayIconMsgWindow::RaiseMouseEvent(TMouseMoveEvent event, QPoint point) {
  if (event.Assigned()) event(&FTrayIcon, QvShiftState(), point.x(), point.y());
}
