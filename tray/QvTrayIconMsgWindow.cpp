// SPDX-License-Identifier: MIT
#include "QvTrayIconMsgWindow.h"

#include <cstdlib>
#include <utility>

int32_t QvTrayIconDoubleClickTime = 400;

TQvTrayIconMsgWindow::TQvTrayIconMsgWindow(IQvTrayIcon& owner)
    : QObject(&owner),
      TrayIcon(owner),
      WaitForClickEventTimer(owner.TimerManager().AddTimer(
          false, QvTrayIconDoubleClickTime,
          TNotifyEvent(this, &TQvTrayIconMsgWindow::DoneWaitingForDoubleClick))),
      MouseMoveTimer(owner.TimerManager().AddTimer(
          false, MouseMoveInterval,
          TNotifyEvent(this, &TQvTrayIconMsgWindow::TrackMouseMovement))) {}

void TQvTrayIconMsgWindow::TrayIconCallback(TMessage& message) {
  switch (message.Msg) {
    case WM_QUERYENDSESSION:
      message.Result = 1;  // the session may end
      break;
    case WM_ENDSESSION:
      if (message.WParam != 0) TrayIcon.HideIcon();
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
  ptMousePosition = WindowOperations::Get().CursorPos();
  if (TrayIcon.ShouldDoMouseEnterOrMouseExit()) {
    // An untracked mouse (enter and exit handlers assigned after it came over the icon) starts
    // being tracked too, instead of never reporting enter or exit again.
    if (!AlreadyFiredMouseEnterEvent || !MouseMoveTimer->Enabled()) {
      StartTrackingMouseMovement(ptMousePosition);
      return;  // the entering move is no move event
    }
  } else {
    AlreadyFiredMouseEnterEvent = true;
  }
  if (TrayIcon.ShouldDoMouseMove()) RaiseMouseEvent(TrayIcon.OnMouseMove(), ptMousePosition);
}

void TQvTrayIconMsgWindow::Press(TMouseButton button) {
  ClickedMouseButton = button;
  if (ClickedMouseButton == mbRight && TrayIcon.ShouldDisplayPopup()) {
    TrayIcon.ShowPopupAtCursor();
    return;
  }
  DoubleClickHasOccurred = false;
  if (TrayIcon.OnDblClick().Assigned())
    StartWaitingForDoubleClick();
  else  // no double click to tell apart: click as soon as the loop gets there
    TrayIcon.PostEvent(TNotifyEvent(this, &TQvTrayIconMsgWindow::DoneWaitingForDoubleClick));
}

void TQvTrayIconMsgWindow::DoubleClick() {
  DoubleClickHasOccurred = true;
  DoneWaitingForDoubleClick(this);
}

void TQvTrayIconMsgWindow::RunPostedEvent() {
  TQvPostedEventSlot& slot = TrayIcon.PostedEventSlot();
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
  AlreadyFiredMouseEnterEvent = true;
  MouseMoveTimer->SetEnabled(true);
  RaiseMouseEvent(TrayIcon.OnMouseEnter(), point);
}

void TQvTrayIconMsgWindow::StopTrackingMouseMovement() {
  AlreadyFiredMouseEnterEvent = false;
  // Where the mouse was last seen over the icon, not where the cursor is now.
  RaiseMouseEvent(TrayIcon.OnMouseExit(), ptMousePosition);
  MouseMoveTimer->SetEnabled(false);
}

void TQvTrayIconMsgWindow::TrackMouseMovement(QObject*) {
  try {
    // The shell never says the mouse has left: a cursor that drifted away from the last
    // reported position has.
    const QPoint cursor = WindowOperations::Get().CursorPos();
    if (std::abs(ptMousePosition.x() - cursor.x()) > MouseMoveTolerance ||
        std::abs(ptMousePosition.y() - cursor.y()) > MouseMoveTolerance)
      StopTrackingMouseMovement();
  } catch (...) {
    // A failing exit handler leaves the polling on, so the exit is reported again next tick.
  }
}

void TQvTrayIconMsgWindow::StartWaitingForDoubleClick() {
  DoClickEventAsynchronously(QvTrayIconDoubleClickTime);
}

void TQvTrayIconMsgWindow::DoClickEventAsynchronously(TQvTimerInterval delay) {
  DoubleClickHasOccurred = false;
  // Through the item's setters: a press during a wait of the same length does not prolong it.
  WaitForClickEventTimer->SetInterval(delay);
  WaitForClickEventTimer->SetEnabled(true);
}

void TQvTrayIconMsgWindow::DoneWaitingForDoubleClick(QObject*) {
  WaitForClickEventTimer->SetEnabled(false);
  TrayIcon.FireEvent(DoubleClickHasOccurred ? TrayIcon.OnDblClick() : TrayIcon.OnClick());
}

// Takes the event by value: its handler may reassign the icon's event while it runs.
void TQvTrayIconMsgWindow::RaiseMouseEvent(TMouseMoveEvent event, QPoint point) {
  if (event.Assigned()) event(&TrayIcon, QvShiftState(), point.x(), point.y());
}
