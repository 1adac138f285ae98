// SPDX-License-Identifier: MIT
// The tray icon component: one icon in the desktop's notification area showing the picture of
// its state, with a tip, click and mouse events, a pop-up menu and an animated state.
#pragma once

#include "core/Event.h"
#include "platform/MessageWindow.h"
#include "platform/NotificationArea.h"
#include "tray/IQvTrayIcon.h"
#include "tray/QvFormClose.h"
#include "tray/QvTimerManager.h"
#include "tray/QvTrayIconAnimation.h"
#include "tray/QvTrayIconMsgWindow.h"
#include "tray/QvTrayIconState.h"
#include "tray/QvWindowUtilities.h"

#include <QFlags>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

// Switches of the application hiding, stored as a bit mask.
enum TQvTrayIconOption : uint8_t {
  toMinimizeToTray = 0x01,
  toUnclutterMarlin1TaskBar = 0x02,  // kept for stored settings; nothing consults it
  toCloseFormsOnHideApp = 0x04,
  toHideTaskBarIconOnShowApp = 0x08,
};
Q_DECLARE_FLAGS(TQvTrayIconOptions, TQvTrayIconOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQvTrayIconOptions)

// Raised before State changes while the icon is shown; the handler may change NewState, and
// leaving it at the current state vetoes the change.
using TQvTrayIconStateChangingEvent = TEvent<TQvTrayIconState& /*NewState*/>;

// The icon's number in the notification area.
constexpr uint32_t TrayIconID = 42;

// Raises an event when its form closes, before the form's own close handler runs. Belongs to the
// form; installed for the form's whole life.
class TQvNotifyOnFormClose final : public QObject {
 public:
  // Watches the form. A form keeps the first watch installed on it: when it has one already,
  // nothing is installed and Event is not registered.
  static void AddCloseEvent(QWidget* form, TNotifyEvent event);

 private:
  TQvNotifyOnFormClose(QWidget* form, TNotifyEvent event);
  // The form's close handler while watched.
  void DoFormOnClose(QObject* sender, TCloseAction& action);

  QWidget* FForm;
  TCloseEvent FOldOnClose;
  TNotifyEvent FOnFormClose;
};

class TQvTrayIcon95 : public IQvTrayIcon {
 public:
  // The owner must be a form (a top-level widget); it destroys the icon with itself. Throws
  // EInvalidOperation otherwise.
  explicit TQvTrayIcon95(QObject* owner);
  ~TQvTrayIcon95() override;

  // The owner assigns its stored properties between BeginLoading and Loaded: meanwhile nothing
  // reaches the notification area and State is only stored. Loaded then adds the icon once if
  // Active was set.
  void BeginLoading() { FLoading = true; }
  virtual void Loaded();
  bool Loading() const { return FLoading; }

  const QIcon& Icon() const { return FIcon; }
  void SetIcon(const QIcon& value);
  const QIcon& DisabledIcon() const { return FDisabledIcon; }
  void SetDisabledIcon(const QIcon& value);
  TQvTrayIconAnimation& Animation() { return *FAnimation; }
  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& value);
  TQvTrayIconOptions Options() const { return FOptions; }
  void SetOptions(TQvTrayIconOptions value) { FOptions = value; }
  // Forgotten by itself when the menu is destroyed.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  TQvTrayIconState State() const { return FState; }
  void SetState(TQvTrayIconState value);

  const TNotifyEvent& OnAnimation() const { return FOnAnimation; }
  void SetOnAnimation(TNotifyEvent value) { FOnAnimation = std::move(value); }
  const TNotifyEvent& OnAppMinimize() const { return FOnAppMinimize; }
  void SetOnAppMinimize(TNotifyEvent value) { FOnAppMinimize = std::move(value); }
  const TNotifyEvent& OnAppRestore() const { return FOnAppRestore; }
  void SetOnAppRestore(TNotifyEvent value) { FOnAppRestore = std::move(value); }
  const TNotifyEvent& OnClick() const override { return FOnClick; }
  void SetOnClick(TNotifyEvent value) { FOnClick = std::move(value); }
  const TNotifyEvent& OnDblClick() const override { return FOnDblClick; }
  void SetOnDblClick(TNotifyEvent value) { FOnDblClick = std::move(value); }
  const TMouseMoveEvent& OnMouseMove() const override { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent value) { FOnMouseMove = std::move(value); }
  const TMouseMoveEvent& OnMouseEnter() const override { return FOnMouseEnter; }
  void SetOnMouseEnter(TMouseMoveEvent value) { FOnMouseEnter = std::move(value); }
  const TMouseMoveEvent& OnMouseExit() const override { return FOnMouseExit; }
  void SetOnMouseExit(TMouseMoveEvent value) { FOnMouseExit = std::move(value); }
  const TQvTrayIconStateChangingEvent& OnStateChanging() const { return FOnStateChanging; }
  void SetOnStateChanging(TQvTrayIconStateChangingEvent value) {
    FOnStateChanging = std::move(value);
  }

  void ShowIcon();
  void HideIcon() override;
  // Hands the current picture and tip to the notification area again.
  void Refresh();

  // Hiding and showing the whole application (QvTrayIconHiding.cpp). The application window
  // carries the program's task-bar entries; parking it takes them away (WindowOperations.h).

  // Shows the application later, from the icon's window.
  virtual void ShowApplication();
  // With toCloseFormsOnHideApp at once, closing the visible forms; otherwise later, minimizing.
  virtual void HideApplication();
  // Nests the freezing of the screen; the count is shared by all tray icons.
  virtual void LockScreenUpdates(bool lock);
  // Hides the main form, closes any other, and keeps the task-bar entries away if they were.
  // Throws EInvalidOperation for no form.
  void CloseForm(QWidget* form);
  bool ApplicationIsHidden();
  // Watches the form's closing (one watch per form); false for no form.
  bool NotifyOnFormClose(QWidget* form);

 private:
  friend class TQvTrayIconAnimation;  // steps the frames through LoadCurrentIcon

  // The message window's view of the icon (IQvTrayIcon).
  void FireEvent(TNotifyEvent event) override;
  void PostEvent(TNotifyEvent event) override;
  TQvPostedEventSlot& PostedEventSlot() override { return FPostedEvent; }
  bool ShouldDisplayPopup() override;
  void ShowPopupAtCursor() override;
  bool ShouldDoMouseEnterOrMouseExit() override;
  bool ShouldDoMouseMove() override;
  TQvTimerManager& TimerManager() override { return *FTimerManager; }

  // One call of the notification area with the current picture and tip; none while loading.
  void NotifyShell(TNotifyIconMessage message);
  void UpdateTip();
  QMenu* HostMenu();
  void ConnectSession();
  // Derives the picture on show from State, and re-sends it when it changed while shown.
  void LoadCurrentIcon();
  // Loads frame Index of the animation; a frame file that cannot be opened leaves the picture.
  void LoadAnimationIcon(int index);
  // Runs the event later, from the icon's window, with the given Sender. One slot: a later post
  // replaces an earlier one that has not run yet.
  void PostEventFromObject(TNotifyEvent event, QObject* sender);

  // The steps of the application hiding.

  // The application object's minimize and restore notifications, taken over at construction.
  void ApplicationMinimize(QObject* sender);
  void ApplicationRestore(QObject* sender);
  void DoShowApplication(QObject* sender);
  void DoHideApplication(QObject* sender);
  void DoHideAppTaskBarIcon(QObject* sender);
  // Freezing and parking, and the undoing of both (hiding the application window).
  void LockTaskBarUpdates(bool lock);
  void FormOnCloseNotification(QObject* sender);
  // Gives the foreground to the desktop, unless the application is hidden from the task bar
  // while one of its forms is on the screen.
  void RefreshTaskList();

  // Released in the destructor in this order: the timer manager, the hidden window, the message
  // window, the animation.
  std::unique_ptr<TQvTimerManager> FTimerManager;
  std::unique_ptr<TQvTrayIconMsgWindow> FMsgWindow;
  std::unique_ptr<MessageWindow> FHandle;  // the icon's hidden window
  std::unique_ptr<TQvTrayIconAnimation> FAnimation;
  TNotifyIconData FNotifyTemplate;  // what every notification carries but the picture
  QIcon FCurrentIcon;
  QIcon FIcon;
  QIcon FDisabledIcon;
  TQvPostedEventSlot FPostedEvent;
  bool FLoading = false;
  bool FSessionEnding = false;

  bool FActive = false;
  bool FAutoPopup = false;
  QString FHint;
  TQvTrayIconState FState = tsEnabled;
  bool FShowHint = true;
  TQvTrayIconOptions FOptions =
      toMinimizeToTray | toUnclutterMarlin1TaskBar | toCloseFormsOnHideApp;
  QPointer<QMenu> FPopupMenu;

  TNotifyEvent FOnAnimation;
  TNotifyEvent FOnAppMinimize;
  TNotifyEvent FOnAppRestore;
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDblClick;
  TMouseMoveEvent FOnMouseMove;
  TMouseMoveEvent FOnMouseEnter;
  TMouseMoveEvent FOnMouseExit;
  TQvTrayIconStateChangingEvent FOnStateChanging;
};
