// SPDX-License-Identifier: MIT
#include "tray/Qvtray95.h"

#include "core/ApplicationEvents.h"
#include "core/ErrorReport.h"
#include "core/Exceptions.h"
#include "platform/WindowOperations.h"
#include "tray/Qvappwnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace {

// Set while an OnStateChanging handler of any tray icon runs: no icon's State may be assigned
// from there.
bool StateChanging = false;

bool IsForm(const QObject* object) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget && widget->isWindow();
}

}  // namespace

TQvTrayIcon95::TQvTrayIcon95(QObject* owner) : IQvTrayIcon(owner) {
  if (!IsForm(owner))
    throw EInvalidOperation(QStringLiteral("TrayIcons must be owned by a Form !"));
  // Once the application has been hidden, a new icon starts with its window hidden too.
  if (QvShouldHideApplicationWindow()) {
    WindowOperations::Get().Show(ApplicationWindow, WindowShow::Hide);
    WindowOperations::Get().SetApplicationWindowParked(false);
  }

  FTimerManager = std::make_unique<TQvTimerManager>();
  FTimerManager->SetEnabled(true);
  FMsgWindow = std::make_unique<TQvTrayIconMsgWindow>(*this);
  FHandle = MessageWindows::Get().Create(
      [this](TMessage& message) { FMsgWindow->TrayIconCallback(message); });
  if (!FHandle) throw Exception(QStringLiteral("Cannot create the window of a tray icon"));
  FNotifyTemplate.Wnd = FHandle.get();
  FNotifyTemplate.uID = TrayIconID;
  FNotifyTemplate.uCallbackMessage = TrayCallbackMessage;

  FAnimation = std::make_unique<TQvTrayIconAnimation>(*this, *FTimerManager);

  // The latest icon takes the notifications over; one that is gone is no longer reached.
  const QPointer<TQvTrayIcon95> self(this);
  ApplicationEvents::Get().OnMinimize = TNotifyEvent([self](QObject* sender) {
    if (self) self->ApplicationMinimize(sender);
  });
  ApplicationEvents::Get().OnRestore = TNotifyEvent([self](QObject* sender) {
    if (self) self->ApplicationRestore(sender);
  });
  ConnectSession();
}

TQvTrayIcon95::~TQvTrayIcon95() {
  FTimerManager->SetEnabled(false);
  HideIcon();  // stops the animation while its timer item still exists
  FTimerManager.reset();
  FIcon = QIcon();
  FDisabledIcon = QIcon();
  FCurrentIcon = QIcon();
  FHandle.reset();  // drops the posted events not yet delivered
  FMsgWindow.reset();
  FAnimation.reset();
}

// The desktop session ending is the log-off of the platform: the session manager asks first
// (commitData), and a session that goes ahead quits the application.
void TQvTrayIcon95::ConnectSession() {
#if QT_CONFIG(sessionmanager)
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application) return;
  connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    RunReported([&] {
      FSessionEnding = FHandle->Send(WM_QUERYENDSESSION, 0, 0) != 0;
      if (!FSessionEnding) manager.cancel();
    });
  });
  connect(application, &QCoreApplication::aboutToQuit, this, [this] {
    if (FSessionEnding) RunReported([&] { FHandle->Send(WM_ENDSESSION, 1, 0); });
  });
#endif
}

void TQvTrayIcon95::Loaded() {
  FLoading = false;
  if (!FActive) return;
  // ShowIcon ran while loading, with nothing sent: now the icon really goes in.
  FActive = false;
  ShowIcon();
}

void TQvTrayIcon95::SetActive(bool value) {
  if (value)
    ShowIcon();
  else
    HideIcon();
}

void TQvTrayIcon95::ShowIcon() {
  if (FActive) return;
  LoadCurrentIcon();  // not active yet: nothing is sent
  FActive = true;
  FNotifyTemplate.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  NotifyShell(NIM_ADD);
  if (FState == tsAnimated) FAnimation->StartAnimation();
}

void TQvTrayIcon95::HideIcon() {
  if (!FActive) return;
  FActive = false;
  if (FState == tsAnimated) FAnimation->StopAnimation();
  NotifyShell(NIM_DELETE);
}

void TQvTrayIcon95::Refresh() {
  FNotifyTemplate.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  NotifyShell(NIM_MODIFY);
}

void TQvTrayIcon95::NotifyShell(TNotifyIconMessage message) {
  if (FLoading) return;
  TNotifyIconData record = FNotifyTemplate;
  record.Icon = FCurrentIcon;
  record.PopupMenu = HostMenu();
  // A refused call leaves the icon's own state as it is.
  NotificationArea::Get().NotifyIcon(message, record);
}

void TQvTrayIcon95::SetHint(const QString& value) {
  if (value == FHint) return;
  FHint = value;
  if (FShowHint) UpdateTip();
}

void TQvTrayIcon95::SetShowHint(bool value) {
  FShowHint = value;
  UpdateTip();
}

// The notification area hears of the tip only when the tip it shows really changes.
void TQvTrayIcon95::UpdateTip() {
  const QString tip = FShowHint ? NotifyTip(FHint) : QString();
  if (tip == FNotifyTemplate.Tip) return;
  FNotifyTemplate.Tip = tip;
  if (FActive) Refresh();
}

void TQvTrayIcon95::SetIcon(const QIcon& value) {
  if (value.cacheKey() == FIcon.cacheKey()) return;
  FIcon = value;
  LoadCurrentIcon();
}

void TQvTrayIcon95::SetDisabledIcon(const QIcon& value) {
  if (value.cacheKey() == FDisabledIcon.cacheKey()) return;
  FDisabledIcon = value;
  LoadCurrentIcon();
}

void TQvTrayIcon95::LoadCurrentIcon() {
  const qint64 shown = FCurrentIcon.cacheKey();
  switch (FState) {
    case tsEnabled:
      FCurrentIcon = FIcon;
      break;
    case tsDisabled:
      FCurrentIcon = FDisabledIcon;
      break;
    case tsAnimated:
      LoadAnimationIcon(FAnimation->IconIndex());
      break;
  }
  // The notification area hears only of a picture that really changed.
  if (FActive && FCurrentIcon.cacheKey() != shown) Refresh();
}

void TQvTrayIcon95::SetState(TQvTrayIconState value) {
  if (StateChanging)
    throw EInvalidOperation(
        QStringLiteral("You cannot modify the state property in the OnStateChanging event !!!"));
  if (!FActive || FLoading) {
    FState = value;
    return;
  }
  if (value == FState) return;

  TQvTrayIconState newState = value;
  if (FOnStateChanging) {
    const TQvTrayIconStateChangingEvent handler = FOnStateChanging;
    // Held for the whole handler, and let go also when it fails, so a failing handler cannot
    // lock every icon's State for good.
    StateChanging = true;
    const auto release = qScopeGuard([] { StateChanging = false; });
    handler(this, newState);
  }
  if (newState == FState) return;  // vetoed

  if (FState == tsAnimated) FAnimation->StopAnimation();
  FState = newState;
  LoadCurrentIcon();
  // A handler may have hidden the icon meanwhile: the animation runs only while it is shown.
  if (FState == tsAnimated && FActive) FAnimation->StartAnimation();
}

void TQvTrayIcon95::FireEvent(TNotifyEvent event) {
  if (event) event(this);
}

void TQvTrayIcon95::PostEvent(TNotifyEvent event) {
  PostEventFromObject(std::move(event), this);
}

void TQvTrayIcon95::PostEventFromObject(TNotifyEvent event, QObject* sender) {
  FPostedEvent.PostedEvent = std::move(event);
  FPostedEvent.PostedEventSender = sender;
  FHandle->Post(PostedEventMessage, 0, 0);
}

void TQvTrayIcon95::SetAutoPopup(bool value) {
  QMenu* const before = HostMenu();
  FAutoPopup = value;
  if (FActive && HostMenu() != before) Refresh();
}

void TQvTrayIcon95::SetPopupMenu(QMenu* value) {
  QMenu* const before = HostMenu();
  FPopupMenu = value;
  if (FActive && HostMenu() != before) Refresh();
}

// Hosts that open the menu themselves must know it before the user clicks.
QMenu* TQvTrayIcon95::HostMenu() {
  return ShouldDisplayPopup() ? FPopupMenu.data() : nullptr;
}

bool TQvTrayIcon95::ShouldDisplayPopup() {
  return FAutoPopup && FPopupMenu;
}

void TQvTrayIcon95::ShowPopupAtCursor() {
  if (!FPopupMenu) return;
  BringWindowToFront(ApplicationWindow);
  QCoreApplication::processEvents();
  if (!FPopupMenu) return;  // removed by one of those events
  QMenu& menu = *FPopupMenu;
  const QPoint cursor = FMsgWindow->MousePosition();
  // Qt runs the chosen command before exec returns. The foreground is settled as the menu
  // hides, so that the command comes after it, and a form the command shows keeps the focus.
  bool settled = false;
  const auto settleForeground = [this, &settled] {
    if (!std::exchange(settled, true)) RefreshTaskList();
  };
  const QMetaObject::Connection hiding =
      connect(&menu, &QMenu::aboutToHide, this, [&] { RunReported(settleForeground); });
  // Right-aligned: the menu's right edge at the cursor, as the tray is mostly at the right.
  menu.exec(QPoint(cursor.x() - menu.sizeHint().width(), cursor.y()));
  disconnect(hiding);
  settleForeground();  // for a menu that never showed
}

bool TQvTrayIcon95::ShouldDoMouseEnterOrMouseExit() {
  return FOnMouseEnter || FOnMouseExit;
}

bool TQvTrayIcon95::ShouldDoMouseMove() {
  return FOnMouseMove && !FMsgWindow->WaitingForDoubleClick() &&
         FMsgWindow->AlreadyFiredMouseEnterEvent();
}
