// SPDX-License-Identifier: MIT
#include "platform/WindowOperations.h"

#include "core/ApplicationEvents.h"
#include "core/ErrorReport.h"
#include "platform/TrayReports.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Qt destroys the native side of leftover top-level widgets but not the objects themselves.
std::vector<QPointer<QWidget>>& HiddenWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

void DeleteHiddenWindows() {
  for (const QPointer<QWidget>& window : std::exchange(HiddenWindows(), {})) delete window.data();
}

bool IsHiddenWindow(const QWidget* widget) {
  const auto& hidden = HiddenWindows();
  return std::find(hidden.begin(), hidden.end(), widget) != hidden.end();
}

// A window the window manager sees and the user may meet on the task bar: not a menu, tip or
// tray icon window, nor one of the hidden windows.
bool IsForm(const QWidget* widget) {
  if (!widget->isWindow() || widget->windowFlags().testFlag(Qt::BypassWindowManagerHint))
    return false;
  const Qt::WindowType type = widget->windowType();
  return (type == Qt::Window || type == Qt::Dialog) && !IsHiddenWindow(widget);
}

WId NativeWindow(const QWidget* form) {
  const QWindow* window = form->windowHandle();
  return window ? window->winId() : 0;
}

class QtWindowOperations final : public QObject, public WindowOperations {
 public:
  QPoint CursorPos() override { return ReportedPointer::Current().value_or(QCursor::pos()); }

  PointerState PressedKeysAndButtons() override { return System().PressedKeysAndButtons(); }

  void BringToFront(WindowRef window) override {
    switch (window.Kind()) {
      case WindowKind::Form:
        RaiseAndActivate(window.Form());
        break;
      case WindowKind::Application:
        // It has nothing on the screen to bring forward; raising the main window instead would
        // pull it over the user's work at every right click on the tray icon.
        break;
      case WindowKind::Desktop:
        FocusDesktop();
        break;
    }
  }

  void Show(WindowRef window, WindowShow command) override {
    const OwnChange own(*this);
    if (window.Kind() == WindowKind::Application) return ShowApplicationWindow(command);
    QWidget* form = window.Form();
    if (!form) return;
    switch (command) {
      case WindowShow::Hide:
        form->hide();
        break;
      case WindowShow::ShowNormal:
        form->showNormal();
        form->activateWindow();
        break;
      case WindowShow::Minimize:
        form->showMinimized();
        break;
    }
  }

  bool MinimizeAnimation() override { return false; }
  void SetMinimizeAnimation(bool) override {}

  QSize ScreenSize() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
  }

  QWidget* CreateHiddenTopLevel(const QRect& geometry) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setGeometry(geometry);
    window->winId();  // a real native window, created without being shown
    if (HiddenWindows().empty()) qAddPostRoutine(DeleteHiddenWindows);
    HiddenWindows().emplace_back(window);
    return window;
  }

  void SetApplicationWindowParked(bool parked) override {
    parked_ = parked;
    UpdateTaskBar();
  }

  bool ApplicationWindowVisible() override {
    if (!shown_ || parked_) return false;
    const QList<QWidget*> forms = Forms();
    return std::any_of(forms.begin(), forms.end(), [](QWidget* form) { return form->isVisible(); });
  }

  bool ApplicationWindowMinimized() override { return mainWindow_ && mainWindow_->isMinimized(); }

  void ActivateApplicationWindow() override {
    if (QWidget* main = ShownMainWindow()) main->activateWindow();
  }

  void RestoreApplication() override {
    if (!ApplicationWindowMinimized()) return;
    {
      const OwnChange own(*this);
      Unminimize(mainWindow_);
    }
    ApplicationRestored();
  }

  void NormalizeTopMosts() override {
    for (QWidget* form : Forms()) {
      if (!form->isVisible() || !form->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) continue;
      System().RequestState(NativeWindow(form), WindowManagerState::StaysOnTop, false);
      normalized_.emplace_back(form);
    }
  }

  void FreezeScreen(bool frozen) override {
    if (frozen == frozen_) return;
    frozen_ = frozen;
    if (frozen) {
      for (QWidget* form : Forms()) {
        if (!form->isVisible() || !form->updatesEnabled()) continue;
        form->setUpdatesEnabled(false);
        stoppedDrawing_.emplace_back(form);
      }
      return;
    }
    for (const QPointer<QWidget>& form : std::exchange(stoppedDrawing_, {}))
      if (form) form->setUpdatesEnabled(true);
    UpdateTaskBar();
  }

  void SetMainWindow(QWidget* window) override {
    mainWindow_ = window;
    WatchTheApplication();
  }
  QWidget* MainWindow() override { return mainWindow_; }

  QList<QWidget*> Forms() override {
    QHash<const QWindow*, QWidget*> widgets;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->windowHandle() && IsForm(widget)) widgets.insert(widget->windowHandle(), widget);
    QList<QWidget*> forms;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
      if (QWidget* form = widgets.value(window)) forms.append(form);
    return forms;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      if (auto* widget = qobject_cast<QWidget*>(watched); widget && IsForm(widget))
        BeforeMapping(widget);
    } else if (event->type() == QEvent::WindowStateChange && watched == mainWindow_ && !changing_) {
      MainWindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
    }
    return false;
  }

 private:
  // While set, window-state changes of the main window are ours, not the user's.
  class OwnChange {
   public:
    explicit OwnChange(QtWindowOperations& operations)
        : operations_(operations), before_(std::exchange(operations.changing_, true)) {}
    ~OwnChange() { operations_.changing_ = before_; }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

   private:
    QtWindowOperations& operations_;
    bool before_;
  };

  // A minimized window is not mapped, and X defers the activation of an unmapped window until
  // it is mapped: it is restored first. That counts as the user's restore of the application.
  static void RaiseAndActivate(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) Unminimize(window);
    window->raise();
    window->activateWindow();
  }

  static void Unminimize(QWidget* window) {
    const Qt::WindowStates state = window->windowState() & ~Qt::WindowMinimized;
    window->setWindowState(window->isVisible() ? state | Qt::WindowActive : state);
  }

  QWidget* ShownMainWindow() const {
    QWidget* main = mainWindow_;
    return main && main->isVisible() && !main->isMinimized() ? main : nullptr;
  }

  void ShowApplicationWindow(WindowShow command) {
    switch (command) {
      case WindowShow::Hide:
        shown_ = false;
        UpdateTaskBar();
        break;
      case WindowShow::ShowNormal:
        shown_ = true;
        UpdateTaskBar();
        if (mainWindow_ && mainWindow_->isMinimized()) Unminimize(mainWindow_);
        ActivateApplicationWindow();
        break;
      case WindowShow::Minimize:
        if (mainWindow_)
          mainWindow_->setWindowState(mainWindow_->windowState() | Qt::WindowMinimized);
        break;
    }
  }

  // Only a window of ours gives the focus away: another program's is never taken.
  void FocusDesktop() {
    if (QApplication::activeWindow()) System().FocusDesktop();
  }

  void MainWindowStateChanged(Qt::WindowStates before) {
    const bool was = before.testFlag(Qt::WindowMinimized);
    const bool now = mainWindow_->isMinimized();
    if (!was && now)
      RunReported([] { ApplicationEvents::Get().Minimized(QCoreApplication::instance()); });
    else if (was && !now)
      RunReported([this] { ApplicationRestored(); });
  }

  void ApplicationRestored() {
    for (const QPointer<QWidget>& form : std::exchange(normalized_, {}))
      if (form && form->isVisible())
        System().RequestState(NativeWindow(form), WindowManagerState::StaysOnTop, true);
    ApplicationEvents::Get().Restored(QCoreApplication::instance());
  }

  // One filter on the whole application sees the main window's state and every form's mapping.
  void WatchTheApplication() {
    if (watching_ || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    watching_ = true;
  }

  // A form about to be mapped takes the task-bar state the others have.
  void BeforeMapping(QWidget* form) {
    System().PresetState(NativeWindow(form), WindowManagerState::SkipTaskBar, skipping_);
  }

  // The entries follow the application window, except while the screen is frozen.
  void UpdateTaskBar() {
    const bool skip = !shown_ || parked_;
    if (frozen_ || skip == skipping_) return;
    skipping_ = skip;
    WatchTheApplication();
    for (QWidget* form : Forms())
      if (form->isVisible())
        System().RequestState(NativeWindow(form), WindowManagerState::SkipTaskBar, skip);
  }

  // Chosen once, when first needed: by then the application object knows its window system.
  WindowSystem& System() {
    if (!system_) system_ = WindowSystem::ForThisSession();
    return *system_;
  }

  std::unique_ptr<WindowSystem> system_;
  QPointer<QWidget> mainWindow_;
  bool shown_ = true;
  bool parked_ = false;
  bool skipping_ = false;  // the task-bar state the forms have now
  bool frozen_ = false;
  bool changing_ = false;
  bool watching_ = false;
  std::vector<QPointer<QWidget>> stoppedDrawing_;
  std::vector<QPointer<QWidget>> normalized_;
};

}  // namespace

WindowOperations& WindowOperations::Default() {
  static QtWindowOperations operations;
  return operations;
}
