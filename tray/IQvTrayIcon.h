// SPDX-License-Identifier: MIT
// The tray icon as its message window sees it: the events it raises, the queries it answers
// and its one pending posted event. TQvTrayIcon95 implements it.
#pragma once

#include "core/Event.h"
#include "tray/QvWindowUtilities.h"

#include <QObject>
#include <QPointer>

class TQvTimerManager;

using TMouseMoveEvent = TEvent<TShiftState, int, int>;

// One event waiting for its posted message; a later post replaces it.
struct TQvPostedEventSlot {
  TNotifyEvent PostedEvent;
  QPointer<QObject> PostedEventSender;
};

class IQvTrayIcon : public QObject {
 public:
  using QObject::QObject;

  virtual const TNotifyEvent& OnClick() const = 0;
  virtual const TNotifyEvent& OnDblClick() const = 0;
  virtual const TMouseMoveEvent& OnMouseMove() const = 0;
  virtual const TMouseMoveEvent& OnMouseEnter() const = 0;
  virtual const TMouseMoveEvent& OnMouseExit() const = 0;

  // Exists, and is enabled, before the message window is made.
  virtual TQvTimerManager& TimerManager() = 0;

  // Calls the event, if assigned, with the icon as Sender. By value: the handler may reassign
  // the icon's own event while it runs.
  virtual void FireEvent(TNotifyEvent event) = 0;
  // Stores the event with the icon as Sender and posts the posted-event message to the icon's
  // hidden window.
  virtual void PostEvent(TNotifyEvent event) = 0;
  virtual TQvPostedEventSlot& PostedEventSlot() = 0;

  // AutoPopup is on and a PopupMenu is set.
  virtual bool ShouldDisplayPopup() = 0;
  // Opens the pop-up menu where the message window last saw the mouse.
  virtual void ShowPopupAtCursor() = 0;
  // OnMouseEnter or OnMouseExit is assigned.
  virtual bool ShouldDoMouseEnterOrMouseExit() = 0;
  // OnMouseMove is assigned, no double-click wait runs and the mouse is taken to be over the icon.
  virtual bool ShouldDoMouseMove() = 0;
  // Takes the icon out of the notification area.
  virtual void HideIcon() = 0;
};
