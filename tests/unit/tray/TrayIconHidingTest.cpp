// SPDX-License-Identifier: MIT
// Hiding and showing the application through the tray icon, on a desktop that records the
// window operations in order: the steps, what is posted, the shared screen freeze, the options.
#include "TrayIconFixture.h"
#include "core/ApplicationEvents.h"
#include "core/Exceptions.h"
#include "tray/Qvappwnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Records the forms' showing and hiding among the window operations, and which were closed.
class FormEvents : public QObject {
 public:
  // The filter appends to a list it does not own. The fixture passes desktop.calls, which belongs
  // to the base class and so outlives this member.
  explicit FormEvents(QStringList& calls) : calls_(calls) {}
  void Watch(QWidget& form) { form.installEventFilter(this); }
  QStringList closed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QString name = watched->objectName();
    // Close is recorded before the spontaneous check, so closes the window system sends are
    // counted too.
    if (event->type() == QEvent::Close) closed.append(name);
    // Only show and hide events the program itself causes are interleaved with the window
    // operations. Returning false always lets the event reach the form.
    if (event->spontaneous()) return false;
    if (event->type() == QEvent::Show) calls_.append("show " + name);
    if (event->type() == QEvent::Hide) calls_.append("hide " + name);
    return false;
  }

 private:
  QStringList& calls_;
};

// Counts the close watches attached as children, to check that a form is watched only once.
qsizetype Watches(const QWidget& form) {
  const QObjectList& children = form.children();
  return std::count_if(children.begin(), children.end(), [](const QObject* child) {
    return dynamic_cast<const TQvNotifyOnFormClose*>(child) != nullptr;
  });
}

// The four forms are listed in the order main, first, hidden, last, and "main" is the desktop's
// main window. The names are read when each event arrives, so setting them after Watch is enough.
class TrayIconHidingTest : public TrayIconFixture {
 protected:
  TrayIconHidingTest() {
    form.setObjectName("main");
    desktop.mainWindow = &form;
    for (QWidget* each : {&form, &first, &hidden, &last}) {
      desktop.forms.append(each);
      events.Watch(*each);
    }
    first.setObjectName("first");
    hidden.setObjectName("hidden");
    last.setObjectName("last");
    // OnAppMinimize records itself among the window operations and checks that the icon is the
    // sender.
    icon->SetOnAppMinimize(TNotifyEvent([this](QObject* sender) {
      desktop.calls.append("OnAppMinimize");
      EXPECT_EQ(sender, icon);
    }));
    icon->SetOnAppRestore(TNotifyEvent([this](QObject*) { desktop.calls.append("OnAppRestore"); }));
    icon->SetActive(true);
    Restart();
  }

  // A shown application: every form but "hidden" visible, nothing recorded or pending.
  void Restart() {
    for (QWidget* each : {&form, &first, &last}) each->show();
    // Delivering the posts caused by showing keeps them out of every test's pending count.
    windows.DeliverPosted();
    desktop.applicationShown = true;
    desktop.applicationParked = false;
    desktop.applicationMinimized = false;
    desktop.failAt.clear();
    desktop.calls.clear();
    events.closed.clear();
  }

  // Bound to the base class's desktop.calls, so form events and window operations share one
  // ordered list.
  FormEvents events{desktop.calls};
  QWidget first, hidden, last;
};

// The posted removal of the task-bar entries.
const QStringList TakeTaskBarEntriesAway = {"freeze screen", "park application",
                                            "show application hide", "unpark application",
                                            "release screen"};

// With toCloseFormsOnHideApp the hiding runs at once. The visible forms are handled from the end
// of the list: "last", then "first", then "main". "hidden" is skipped because it was never shown.
// Each form is preceded by a park and a hide of the application.
TEST_F(TrayIconHidingTest, HidingAtOnceHidesTheMainFormAndClosesTheOthersLastFirst) {
  icon->SetOptions(toCloseFormsOnHideApp);
  icon->HideApplication();
  const QStringList parkAndHide = {"park application", "show application hide"};
  const QStringList expected =
      QStringList{"freeze screen", "park application"} + parkAndHide +
      QStringList{"hide last", "freeze screen"} + parkAndHide +
      QStringList{"hide first", "freeze screen"} + parkAndHide +
      QStringList{"hide main", "freeze screen"} + parkAndHide +
      QStringList{"unpark application", "freeze screen", "park application", "release screen"};
  EXPECT_EQ(desktop.calls, expected);
  EXPECT_EQ(events.closed, (QStringList{"last", "first"}));  // the main form only hidden
  // The screen is released at the end of the direct run, even though several freezes were
  // recorded.
  EXPECT_FALSE(desktop.screenFrozen);

  desktop.calls.clear();
  EXPECT_EQ(windows.DeliverPosted(), 3);  // one slot: the last post runs
  EXPECT_EQ(desktop.calls, TakeTaskBarEntriesAway);
  EXPECT_FALSE(desktop.ApplicationWindowVisible());
}

// Without options, HideApplication only posts. Delivery minimizes with the animation off for that
// call, raises OnAppMinimize, and hides the application and the main form. The posted removal of
// the task-bar entries then runs within the same delivery.
TEST_F(TrayIconHidingTest, HidingLaterMinimizesThenHidesTheApplication) {
  icon->SetOptions({});
  desktop.minimizeAnimation = true;
  icon->HideApplication();
  EXPECT_TRUE(desktop.calls.isEmpty());
  EXPECT_EQ(windows.PendingCount(), 1);

  windows.DeliverPosted();
  EXPECT_EQ(desktop.calls,
            QStringList({"freeze screen", "park application", "normalize topmosts",
                         "activate application", "animation off", "show application minimize",
                         "animation on", "OnAppMinimize", "show application hide", "show main hide",
                         "release screen"}) +
                TakeTaskBarEntriesAway);
  EXPECT_TRUE(desktop.minimizeAnimation);
}

// A user minimize always raises OnAppMinimize once. Only an active icon with toMinimizeToTray
// posts a hiding that raises it again. With toCloseFormsOnHideApp as well, the hiding runs at
// once, so the main form is already hidden and nothing raises it a second time.
TEST_F(TrayIconHidingTest, AUserMinimizeHidesOnlyAnActiveIconSetToMinimizeToTray) {
  struct Case {
    TQvTrayIconOptions options;
    bool active;
    int minimizedAtOnce, minimizedInAll;
    bool mainFormVisibleAtOnce;
  } cases[] = {
      {toMinimizeToTray, true, 1, 2, true},  // a second time from the posted hiding
      {{}, true, 1, 1, true},
      {toMinimizeToTray, false, 1, 1, true},
      {toMinimizeToTray | toCloseFormsOnHideApp, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options.toInt() << (c.active ? " active" : " inactive"));
    Restart();
    icon->SetOptions(c.options);
    icon->SetActive(c.active);
    ApplicationEvents::Get().Minimized(qApp);
    EXPECT_EQ(desktop.calls.count("OnAppMinimize"), c.minimizedAtOnce);
    EXPECT_EQ(form.isVisible(), c.mainFormVisibleAtOnce);
    windows.DeliverPosted();
    EXPECT_EQ(desktop.calls.count("OnAppMinimize"), c.minimizedInAll);
  }
}

// No option is asked: the program runs with none set.
TEST_F(TrayIconHidingTest, ARestoreShowsTheApplicationWhileTheIconIsActive) {
  // Whatever the options, the restore raises OnAppRestore at once and nothing else. Only an active
  // icon brings the application to the front afterwards.
  struct Case {
    TQvTrayIconOptions options;
    bool active;
  } cases[] = {
      {toMinimizeToTray, true},
      {{}, true},
      {toMinimizeToTray, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options.toInt() << (c.active ? " active" : " inactive"));
    Restart();
    icon->SetOptions(c.options);
    icon->SetActive(c.active);
    ApplicationEvents::Get().Restored(qApp);
    EXPECT_EQ(desktop.calls, QStringList{"OnAppRestore"});
    windows.DeliverPosted();
    EXPECT_EQ(desktop.calls.contains("front application"), c.active);
  }
}

// The minimized, hidden application needs two deliveries. The first restores it, raises
// OnAppRestore and shows the main form. The second repeats the front and normal show without
// restoring again.
TEST_F(TrayIconHidingTest, ShowingAMinimizedApplicationRestoresItAndShowsTwice) {
  desktop.applicationMinimized = true;
  desktop.applicationShown = false;
  form.hide();
  desktop.calls.clear();
  icon->ShowApplication();
  EXPECT_EQ(windows.DeliverPosted(), 2);
  EXPECT_EQ(desktop.calls,
            QStringList({"freeze screen", "park application", "front application",
                         "restore application", "OnAppRestore", "show main", "front main",
                         "show application normal", "unpark application", "release screen",
                         "freeze screen", "park application", "front application",
                         "show application normal", "unpark application", "release screen"}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(desktop.ApplicationWindowVisible());
}

// With toHideTaskBarIconOnShowApp the application window is hidden again once the main form is
// shown, and the main form is then shown normal. A second ShowApplication adds no second watch.
TEST_F(TrayIconHidingTest, ShowingWithoutTaskBarIconWatchesTheMainFormOnce) {
  icon->SetOptions(toHideTaskBarIconOnShowApp);
  form.hide();
  desktop.calls.clear();
  icon->ShowApplication();
  windows.DeliverPosted();
  EXPECT_EQ(desktop.calls,
            QStringList({"freeze screen", "park application", "front application", "show main",
                         "front main", "show application hide", "show main normal",
                         "unpark application", "release screen"}));
  icon->ShowApplication();
  windows.DeliverPosted();
  EXPECT_EQ(Watches(form), 1);

  // Closing the main form, shown without a task-bar entry, keeps the entry away.
  desktop.calls.clear();
  // Closing the watched main form hides the application window before the form itself hides, and
  // posts with the form as sender.
  form.close();
  EXPECT_EQ(desktop.calls, QStringList({"freeze screen", "park application",
                                        "show application hide", "release screen", "hide main"}));
  EXPECT_EQ(MsgWindowView().PostedEventSlot().PostedEventSender, &form);
}

// Without a main window, only the framing steps around bringing the application to the front
// remain.
TEST_F(TrayIconHidingTest, ShowingWithoutMainFormOnlyParksAndUnparks) {
  desktop.mainWindow = nullptr;
  icon->ShowApplication();
  windows.DeliverPosted();
  EXPECT_EQ(desktop.calls, QStringList({"freeze screen", "park application", "front application",
                                        "unpark application", "release screen"}));
}

// Each operation is reached the way the program reaches it; a posted one fails silently.
TEST_F(TrayIconHidingTest, TheScreenIsReleasedAlsoWhenAStepFails) {
  // failAt makes the fake fail at that recorded step. posts is the number of posts left pending
  // afterwards. run reaches each operation by the route the program uses: a delivered post, a
  // direct throw, or a close handler whose error goes to the report.
  struct Case {
    const char* operation;
    bool applicationHidden;
    const char* failAt;
    std::function<void()> run;
    int posts;
  } cases[] = {
      {"DoShowApplication", false, "show application normal",
       [&] {
         icon->ShowApplication();
         // The failing posted show does not throw out of the delivery, and one post is still
         // counted as delivered.
         EXPECT_EQ(windows.DeliverPosted(), 1);
       },
       0},
      {"CloseForm", true, "show application hide",
       [&] { EXPECT_THROW(icon->CloseForm(&first), Exception); }, 1},
      {"DoHideAppTaskBarIcon", false, "show application hide",
       [&] {
         icon->CloseForm(&form);  // posts it
         desktop.calls.clear();
         EXPECT_EQ(windows.DeliverPosted(), 1);
       },
       0},
      {"FormOnCloseNotification", true, "park application",
       [&] {
         icon->NotifyOnFormClose(&first);
         EXPECT_FALSE(first.close());  // a failing close handler keeps the form
         EXPECT_EQ(errors.shown.size(), 1);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Restart();
    desktop.applicationShown = !c.applicationHidden;
    desktop.failAt = c.failAt;
    c.run();
    // The step that failed is followed by nothing but the release.
    ASSERT_TRUE(desktop.calls.contains(c.failAt));
    EXPECT_EQ(desktop.calls.mid(desktop.calls.indexOf(c.failAt) + 1),
              QStringList{"release screen"});
    EXPECT_FALSE(desktop.screenFrozen);
    EXPECT_EQ(windows.PendingCount(), c.posts);
    // The count is back at zero: the next lock freezes the screen again.
    icon->LockScreenUpdates(true);
    EXPECT_TRUE(desktop.screenFrozen);
    icon->LockScreenUpdates(false);
  }
}

// A null form is refused with EInvalidOperation before any freeze, step or post.
TEST_F(TrayIconHidingTest, ClosingNoFormFailsBeforeAnyStep) {
  try {
    icon->CloseForm(nullptr);
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidOperation& error) {
    EXPECT_EQ(error.Message(), "You cant hide a \"nil\" form !");
  }
  EXPECT_TRUE(desktop.calls.isEmpty());
  EXPECT_EQ(windows.PendingCount(), 0);
}

TEST_F(TrayIconHidingTest, ClosingAFormKeepsTheTaskBarEntriesAwayIfTheyWere) {
  // A watched close records "hide" after the release, because the watch runs inside the close
  // event before the form hides. CloseForm hides the form inside the freeze. The application is
  // hidden first only when it was already hidden. The main form is hidden, never closed. A post is
  // left when the form is the main form or the application was hidden.
  struct Case {
    const char* operation;
    bool applicationHidden;
    QWidget* form;
    QStringList calls;
    QStringList closed;
    bool posts;
  } cases[] = {
      {"CloseForm",
       false,
       &first,
       {"freeze screen", "hide first", "release screen"},
       {"first"},
       false},
      {"CloseForm", false, &form, {"freeze screen", "hide main", "release screen"}, {}, true},
      {"CloseForm",
       true,
       &first,
       {"freeze screen", "park application", "show application hide", "hide first",
        "release screen"},
       {"first"},
       true},
      {"a watched form closes",
       true,
       &first,
       {"freeze screen", "park application", "show application hide", "release screen",
        "hide first"},
       {"first"},
       true},
      {"a watched form closes",
       false,
       &first,
       {"freeze screen", "release screen", "hide first"},
       {"first"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << ' ' << c.form->objectName().toStdString()
                                    << (c.applicationHidden ? " hidden" : " shown"));
    Restart();
    desktop.applicationShown = !c.applicationHidden;
    // The operation text selects the route: a direct CloseForm, or a watch attached and then a
    // real close.
    if (QString(c.operation) == "CloseForm") {
      icon->CloseForm(c.form);
    } else {
      icon->NotifyOnFormClose(c.form);
      c.form->close();
    }
    EXPECT_EQ(desktop.calls, c.calls);
    EXPECT_EQ(events.closed, c.closed);
    EXPECT_EQ(windows.PendingCount(), c.posts ? 1 : 0);
    if (c.posts) {
      EXPECT_EQ(MsgWindowView().PostedEventSlot().PostedEventSender, c.form);
    }
  }
}

// Both icons share one freeze count. The screen stays frozen until the second icon releases it.
TEST_F(TrayIconHidingTest, TheScreenFreezeIsCountedAcrossAllIcons) {
  auto* other = new TQvTrayIcon95(&form);
  icon->LockScreenUpdates(true);
  other->LockScreenUpdates(true);
  icon->LockScreenUpdates(false);
  EXPECT_TRUE(desktop.screenFrozen);
  other->LockScreenUpdates(false);
  EXPECT_FALSE(desktop.screenFrozen);
}

TEST_F(TrayIconHidingTest, AFormIsWatchedOnceAndTheWatchRunsBeforeItsCloseHandler) {
  // A null form gets no watch and returns false.
  EXPECT_FALSE(icon->NotifyOnFormClose(nullptr));

  SetFormCloseHandler(&first, TCloseEvent([&](QObject* sender, TCloseAction& action) {
    desktop.calls.append("close handler");
    EXPECT_EQ(sender, &first);
    EXPECT_EQ(action, caHide);
  }));
  // A second request for the same form still returns true but adds no second watch.
  EXPECT_TRUE(icon->NotifyOnFormClose(&first));
  EXPECT_TRUE(icon->NotifyOnFormClose(&first));
  EXPECT_EQ(Watches(first), 1);

  desktop.applicationShown = false;
  first.close();
  // The watch hides the application window before the close handler runs. The handler sees caHide,
  // and the form hides last, leaving one post.
  EXPECT_EQ(desktop.calls,
            QStringList({"freeze screen", "park application", "show application hide",
                         "release screen", "close handler", "hide first"}));
  EXPECT_EQ(windows.PendingCount(), 1);
}

TEST_F(TrayIconHidingTest, AWatchKeepsTheFirstEventAndTheCloseHandlersAction) {
  int firstEvent = 0, secondEvent = 0;
  SetFormCloseHandler(&first, TCloseEvent([](QObject*, TCloseAction& action) { action = caNone; }));
  TQvNotifyOnFormClose::AddCloseEvent(&first, Count(firstEvent));
  TQvNotifyOnFormClose::AddCloseEvent(&first, Count(secondEvent));  // not installed

  // The handler's caNone makes close return false. The installed event still runs once, even
  // though the close is refused.
  EXPECT_FALSE(first.close());
  EXPECT_EQ(firstEvent, 1);
  EXPECT_EQ(secondEvent, 0);
  EXPECT_TRUE(first.isVisible());  // the handler's caNone holds
}

// As the pop-up menu closes.
TEST_F(TrayIconHidingTest, TheForegroundGoesToTheDesktopUnlessAHiddenApplicationShowsAForm) {
  // The queued close runs once the menu is shown, so the pop-up returns without input.
  QMenu menu(&form);
  menu.addAction("Start");
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
    QMetaObject::invokeMethod(
        &menu, [&] { menu.close(); }, Qt::QueuedConnection);
  });
  icon->SetAutoPopup(true);
  icon->SetPopupMenu(&menu);
  struct Case {
    // The foreground goes back to the desktop in every case except one: an application that is
    // hidden but not minimized, with a form visible.
    bool applicationShown, applicationMinimized, aFormVisible, toDesktop;
  } cases[] = {
      {true, false, true, true},
      {false, false, true, false},
      {false, false, false, true},
      {false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.applicationShown << c.applicationMinimized << c.aFormVisible);
    Restart();
    if (!c.aFormVisible)
      for (QWidget* each : {&form, &first, &last}) each->hide();
    desktop.applicationShown = c.applicationShown;
    desktop.applicationMinimized = c.applicationMinimized;
    desktop.calls.clear();
    // With AutoPopup set, a right-button press pops up the menu, after the application has been
    // brought to the front.
    area.SendMouse(WM_RBUTTONDOWN);
    EXPECT_EQ(desktop.calls, QStringList{"front application"} +
                                 (c.toDesktop ? QStringList{"front desktop"} : QStringList()));
  }
}

TEST_F(TrayIconHidingTest, OnceTheApplicationWasParkedNewIconsHideItsWindow) {
  // Getting the handle records no window operation. The new icon's construction then hides and
  // unparks the application window.
  QvApplicationHandle();
  auto* later = new TQvTrayIcon95(&form);
  EXPECT_EQ(desktop.calls, QStringList({"show application hide", "unpark application"}));
  EXPECT_FALSE(desktop.ApplicationWindowVisible());
  delete later;
}

TEST_F(TrayIconHidingTest, TheMenuTakesTheForegroundAndHandsItOnBeforeItsCommandRuns) {
  QMenu menu(&form);
  QAction* command = menu.addAction("Start");
  QObject::connect(command, &QAction::triggered, [&] { desktop.calls.append("command"); });
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
    // The queued call selects the command and presses Return, so the command runs as the menu
    // closes.
    QMetaObject::invokeMethod(
        &menu,
        [&] {
          menu.setActiveAction(command);
          QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QCoreApplication::sendEvent(&menu, &enter);
        },
        Qt::QueuedConnection);
  });
  icon->SetAutoPopup(true);
  icon->SetPopupMenu(&menu);
  desktop.calls.clear();
  area.SendMouse(WM_RBUTTONDOWN);
  // The foreground passes to the desktop before the command runs.
  EXPECT_EQ(desktop.calls, QStringList({"front application", "front desktop", "command"}));
}

}  // namespace
