// SPDX-License-Identifier: MIT
// The tray icon component against a recording notification area.
#include "TrayIconFixture.h"
#include "core/ApplicationEvents.h"
#include "core/Exceptions.h"

#include <QMenu>
#include <QObject>

#include <memory>
#include <vector>

namespace {

using TrayIconTest = TrayIconFixture;

// Each rejected owner must make the constructor throw EInvalidOperation with this exact message.
// The rejected owners are none, a plain QObject, and a widget that sits inside a form.
TEST(TrayIconOwner, MustBeAForm) {
  FakeMessageWindows windows;
  FakeNotificationArea area;
  QObject plainObject;
  QWidget form;
  auto* childWidget = new QWidget(&form);
  for (QObject* owner : std::vector<QObject*>{nullptr, &plainObject, childWidget}) {
    SCOPED_TRACE(owner ? owner->metaObject()->className() : "no owner");
    // The owner's child count is taken before construction, so the check after the catch can prove
    // the failed constructor attached nothing that stayed behind.
    const qsizetype childrenBefore = owner ? owner->children().size() : 0;
    try {
      TQvTrayIcon95 icon(owner);
      // Reaching this line means the constructor accepted the owner, which this test counts as a
      // failure.
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidOperation& error) {
      EXPECT_EQ(error.Message(), "TrayIcons must be owned by a Form !");
    }
    if (owner) {
      EXPECT_EQ(owner->children().size(), childrenBefore);  // released again
    }
  }
  // The failed constructions sent nothing to the notification area and left no message window
  // alive.
  EXPECT_TRUE(area.calls.empty());
  EXPECT_EQ(windows.WindowsAlive(), 0);
}

// When the message window cannot be created, the constructor throws and undoes its earlier steps:
// no child stays on the form, no timer stays registered and nothing reaches the area.
TEST(TrayIconOwner, AWindowThatCannotBeMadeFailsTheConstruction) {
  FakeTimerSystem clock;
  FakeMessageWindows windows;
  FakeNotificationArea area;
  // This is set before construction so that the window creation inside the constructor is the step
  // that fails.
  windows.failCreate = true;
  QWidget form;
  EXPECT_THROW(TQvTrayIcon95 icon(&form), Exception);
  EXPECT_TRUE(form.children().isEmpty());
  EXPECT_TRUE(clock.Timers().empty());
  EXPECT_TRUE(area.calls.empty());
}

TEST_F(TrayIconTest, StartsOutOfTheAreaWithItsDefaults) {
  EXPECT_TRUE(area.calls.empty());
  // A new icon is not shown until Active is set, which is why no area call has been made.
  EXPECT_FALSE(icon->Active());
  EXPECT_EQ(icon->State(), tsEnabled);
  EXPECT_TRUE(icon->ShowHint());
  EXPECT_FALSE(icon->AutoPopup());
  EXPECT_EQ(icon->Options(), toMinimizeToTray | toUnclutterMarlin1TaskBar | toCloseFormsOnHideApp);
  EXPECT_EQ(icon->Animation().Interval(), 1000);
  EXPECT_EQ(icon->Animation().Options(), aoIconsAreFiles);
  // The message window's double-click wait and tracking come first, then the animation.
  TQvTimerManager& manager = MsgWindowView().TimerManager();
  // The ASSERT stops the test before Timers(0) to Timers(2) are indexed if the manager holds any
  // other number of timers.
  ASSERT_EQ(manager.TimerCount(), 3);
  EXPECT_EQ(manager.Timers(0)->Interval(), 400);
  EXPECT_EQ(manager.Timers(1)->Interval(), 70);
  // The third timer is the animation's own timer object, so the same manager that runs the message
  // window's timers also drives the animation.
  EXPECT_EQ(manager.Timers(2), icon->Animation().AnimationTimer());
  EXPECT_TRUE(manager.Enabled());
}

// Between BeginLoading and Loaded, the setters only store their values. Loaded then sends one
// NIM_ADD built from the final values, not one call per setter.
TEST_F(TrayIconTest, LoadingAddsTheIconOnceWhenLoaded) {
  icon->BeginLoading();
  icon->SetIcon(red);
  icon->SetDisabledIcon(gray);
  icon->SetActive(true);
  icon->SetHint("Left Click to Start..Right Click For Menu!");
  icon->SetState(tsDisabled);
  EXPECT_TRUE(area.calls.empty());

  icon->Loaded();
  ASSERT_EQ(area.calls.size(), 1u);
  const TNotifyIconData& record = area.Last().data;
  EXPECT_EQ(area.Last().message, NIM_ADD);
  // Gray, not red, is expected because the state was set to tsDisabled, so the disabled picture is
  // the one shown.
  EXPECT_EQ(area.LastColour(), QColor(Qt::gray));
  EXPECT_EQ(record.Tip, "Left Click to Start..Right Click For Menu!");
  EXPECT_NE(record.Wnd, nullptr);
  EXPECT_EQ(record.uID, 42u);
  // The add always carries the callback message, the picture and the tip together.
  EXPECT_EQ(record.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  EXPECT_EQ(record.uCallbackMessage, 0x464u);
}

// Active stays false through loading, so Loaded has nothing to add to the area.
TEST_F(TrayIconTest, LoadedWithoutActiveAddsNothing) {
  icon->BeginLoading();
  icon->SetHint("tip");
  icon->Loaded();
  EXPECT_TRUE(area.calls.empty());
}

// The tip is the hint cut to 63 UTF-16 units, and it is empty when ShowHint is off. For example,
// 62 'e' plus one emoji (a surrogate pair) is 64 units; a cut at 63 would split the pair, so the
// tip stops at 62.
TEST_F(TrayIconTest, TheTipIsTheHintCutTo63Characters) {
  const QString hundred(100, 'h');
  const QString emojiAtTheCut = QString(62, 'e') + QString::fromUtf8("\U0001F600");
  struct Case {
    QString hint;
    bool showHint;
    QString tip;
  } cases[] = {
      {hundred, true, hundred.left(63)},
      {QString(63, 'x'), true, QString(63, 'x')},
      {"", true, ""},
      {hundred, false, ""},
      {emojiAtTheCut, true, QString(62, 'e')},  // never half a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint.toStdString());
    // Each case uses a new icon owned by the form, so the NIM_ADD read below carries only that
    // case's hint. The icon is deleted before the next case starts.
    auto* fresh = new TQvTrayIcon95(&form);
    fresh->SetHint(c.hint);
    fresh->SetShowHint(c.showHint);
    fresh->SetActive(true);
    // The last call is the NIM_ADD sent by SetActive(true), so its tip shows how the hint was cut.
    EXPECT_EQ(area.Last().data.Tip, c.tip);
    delete fresh;
  }
}

TEST_F(TrayIconTest, TheTipIsSentOnlyWhenItChangesOnAShownIcon) {
  icon->SetHint("first");  // hidden: stored only
  EXPECT_TRUE(area.calls.empty());
  icon->SetActive(true);
  EXPECT_EQ(area.Last().data.Tip, "first");

  icon->SetHint("second");
  // The hint changed on a shown icon, so exactly one NIM_MODIFY was sent.
  EXPECT_EQ(area.Count(NIM_MODIFY), 1);
  EXPECT_EQ(area.Last().data.Tip, "second");
  // Assigning the same hint again sends nothing, so the modify count stays at 1.
  icon->SetHint("second");
  EXPECT_EQ(area.Count(NIM_MODIFY), 1);

  // Turning ShowHint off on a shown icon sends a modify with an empty tip.
  icon->SetShowHint(false);
  EXPECT_EQ(area.Count(NIM_MODIFY), 2);
  EXPECT_EQ(area.Last().data.Tip, "");
  icon->SetHint("third");  // the shell keeps the empty tip
  EXPECT_EQ(area.Count(NIM_MODIFY), 2);
  // Turning ShowHint back on sends the latest stored hint, "third", and not the one that was last
  // sent.
  icon->SetShowHint(true);
  EXPECT_EQ(area.Count(NIM_MODIFY), 3);
  EXPECT_EQ(area.Last().data.Tip, "third");
}

TEST_F(TrayIconTest, ThePictureIsSentOnlyWhenTheOneOnShowChanges) {
  icon->SetActive(true);
  EXPECT_TRUE(area.Last().data.Icon.isNull());  // an Icon never given a picture
  icon->SetIcon(red);
  EXPECT_EQ(area.Count(NIM_MODIFY), 1);
  EXPECT_EQ(area.LastColour(), QColor(Qt::red));

  icon->SetIcon(red);           // the same picture
  icon->SetDisabledIcon(gray);  // the picture of another state
  icon->SetActive(true);        // already shown
  // None of the three calls above reached the area: there is still one modify and one add.
  EXPECT_EQ(area.Count(NIM_MODIFY), 1);
  EXPECT_EQ(area.Count(NIM_ADD), 1);

  icon->Refresh();  // asked for: always sent
  EXPECT_EQ(area.Count(NIM_MODIFY), 2);

  // The second SetActive(false) finds the icon already hidden, so only one NIM_DELETE is sent.
  icon->SetActive(false);
  icon->SetActive(false);
  EXPECT_EQ(area.Count(NIM_DELETE), 1);
  icon->SetIcon(gray);  // hidden: stored only
  // Four calls in all: the add, two modifies and the delete. The SetIcon on the hidden icon added
  // none.
  EXPECT_EQ(area.calls.size(), 4u);
}

TEST_F(TrayIconTest, StateAssignedWhileHiddenIsStoredAndShownLater) {
  struct Case {
    TQvTrayIconState state;
    QColor shown;
    bool animating;
  } cases[] = {{tsDisabled, Qt::gray, false}, {tsAnimated, Qt::green, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    auto* fresh = new TQvTrayIcon95(&form);
    int changing = 0;
    // The counter shows that a state assigned while the icon is hidden does not raise
    // OnStateChanging (see the check on changing below).
    fresh->SetOnStateChanging(
        TQvTrayIconStateChangingEvent([&](QObject*, TQvTrayIconState&) { ++changing; }));
    fresh->SetIcon(red);
    fresh->SetDisabledIcon(gray);
    fresh->Animation().SetOptions(aoIconsInExe);
    fresh->Animation().SetIcons({"smiley1"});  // a green frame
    const size_t callsBefore = area.calls.size();
    fresh->SetState(c.state);
    EXPECT_EQ(changing, 0);
    EXPECT_EQ(area.calls.size(), callsBefore);

    fresh->SetActive(true);
    // The ASSERT guards the index into calls on the next line.
    ASSERT_GT(area.calls.size(), callsBefore);
    // The first call after activation is the add, and it already shows the picture of the state
    // stored while hidden.
    EXPECT_EQ(area.calls[callsBefore].message, NIM_ADD);
    EXPECT_EQ(area.LastColour(), c.shown);
    // The animation timer runs only when the stored state is tsAnimated.
    EXPECT_EQ(fresh->Animation().AnimationTimer()->Enabled(), c.animating);
    delete fresh;
  }
}

TEST_F(TrayIconTest, StateChangesRaiseOnStateChangingAndSwapThePicture) {
  ShowRedAndGray();
  std::vector<TQvTrayIconState> asked;
  icon->SetOnStateChanging(
      TQvTrayIconStateChangingEvent([&](QObject* sender, TQvTrayIconState& newState) {
        EXPECT_EQ(sender, icon);
        asked.push_back(newState);
      }));
  icon->SetState(tsDisabled);
  icon->SetState(tsDisabled);  // unchanged: nothing
  // The handler ran once, with the requested state, and the repeated tsDisabled raised nothing.
  EXPECT_EQ(asked, std::vector<TQvTrayIconState>{tsDisabled});
  EXPECT_EQ(icon->State(), tsDisabled);
  EXPECT_EQ(area.Last().message, NIM_MODIFY);
  EXPECT_EQ(area.LastColour(), QColor(Qt::gray));
  // Two assignments of the same state led to exactly one modify.
  EXPECT_EQ(area.Count(NIM_MODIFY), 1);
}

// The handler writes into newState, and the icon takes whatever it leaves there. Writing back the
// current state vetoes the change. In the last case a request for tsDisabled is turned into
// tsAnimated, so the animation starts and the counting handler sees one step.
TEST_F(TrayIconTest, AHandlerMayVetoOrRedirectTheChange) {
  struct Case {
    const char* what;
    TQvTrayIconState from, to, handlerSets, result;
    int animationSteps;  // a vetoed change leaves a running animation alone
  } cases[] = {
      {"veto from tsEnabled", tsEnabled, tsDisabled, tsEnabled, tsEnabled, 0},
      {"veto from tsDisabled", tsDisabled, tsAnimated, tsDisabled, tsDisabled, 0},
      {"veto from tsAnimated", tsAnimated, tsEnabled, tsAnimated, tsAnimated, 0},
      {"a third state", tsEnabled, tsDisabled, tsAnimated, tsAnimated, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* fresh = new TQvTrayIcon95(&form);
    fresh->SetIcon(red);
    fresh->SetState(c.from);
    fresh->SetActive(true);
    const size_t callsBefore = area.calls.size();
    int animationSteps = 0;
    // The counting handler on OnAnimation shows whether the animation advanced during the change.
    fresh->SetOnAnimation(Count(animationSteps));
    fresh->SetOnStateChanging(TQvTrayIconStateChangingEvent(
        [&](QObject*, TQvTrayIconState& newState) { newState = c.handlerSets; }));
    fresh->SetState(c.to);
    EXPECT_EQ(fresh->State(), c.result);
    EXPECT_EQ(animationSteps, c.animationSteps);
    // The timer runs exactly when the resulting state is tsAnimated, whether that state came from
    // the request or from the handler.
    EXPECT_EQ(fresh->Animation().AnimationTimer()->Enabled(), c.result == tsAnimated);
    // When the handler keeps the old state, the area gets no call at all.
    if (c.result == c.from) {
      EXPECT_EQ(area.calls.size(), callsBefore);  // not even the picture is sent again
    }
    delete fresh;
  }
}

// The animation runs only on a shown icon, also when the handler hides it on the way.
TEST_F(TrayIconTest, AHandlerThatHidesTheIconKeepsTheAnimationFromStarting) {
  ShowRedAndGray();
  icon->SetOnStateChanging(
      TQvTrayIconStateChangingEvent([&](QObject*, TQvTrayIconState&) { icon->SetActive(false); }));
  // The handler hides the icon while the change is under way. The new state is still stored, but
  // the animation timer stays off and the last area call is the delete.
  icon->SetState(tsAnimated);
  EXPECT_EQ(icon->State(), tsAnimated);
  EXPECT_FALSE(icon->Active());
  EXPECT_FALSE(icon->Animation().AnimationTimer()->Enabled());
  EXPECT_EQ(area.Last().message, NIM_DELETE);
}

// SetState called from inside an OnStateChanging handler throws EInvalidOperation. This holds for
// any icon, not only the one whose state is changing.
TEST_F(TrayIconTest, NoStateMayBeAssignedFromOnStateChanging) {
  ShowRedAndGray();
  TQvTrayIcon95 other(&form);
  // The test runs twice: once with a handler that swallows each failure, and once with a handler
  // that rethrows the first one.
  for (bool handlerCatches : {false, true}) {
    SCOPED_TRACE(handlerCatches ? "the handler catches" : "the handler lets it pass");
    // Each pass starts from tsEnabled so that the tsDisabled assignment below is a real change
    // that raises the handler.
    icon->SetState(tsEnabled);
    QStringList failures;
    icon->SetOnStateChanging(TQvTrayIconStateChangingEvent([&](QObject*, TQvTrayIconState&) {
      for (TQvTrayIcon95* target : {icon, &other, icon}) {  // twice: the guard holds throughout
        try {
          target->SetState(tsAnimated);
        } catch (const EInvalidOperation& error) {
          failures << error.Message();
          // Rethrowing ends the handler and carries the error out of the outer SetState.
          if (!handlerCatches) throw;
        }
      }
    }));
    if (handlerCatches) {
      icon->SetState(tsDisabled);
      // All three inner assignments failed (icon, other, icon), and the outer one still completed.
      EXPECT_EQ(failures.size(), 3);
      EXPECT_EQ(icon->State(), tsDisabled);  // the outer assignment went on
    } else {
      EXPECT_THROW(icon->SetState(tsDisabled), EInvalidOperation);
      // The first rethrow ended the handler, so only one failure was recorded and the state stayed
      // tsEnabled.
      EXPECT_EQ(failures.size(), 1);
      EXPECT_EQ(icon->State(), tsEnabled);
    }
    EXPECT_EQ(failures.front(),
              "You cannot modify the state property in the OnStateChanging event !!!");
    // The other icon never changed, because each of its assignments was refused.
    EXPECT_EQ(other.State(), tsEnabled);
  }
  // The guard is clear again for every icon.
  icon->SetOnStateChanging(nullptr);
  icon->SetState(tsEnabled);
  other.SetState(tsDisabled);
  EXPECT_EQ(other.State(), tsDisabled);
}

// An exception thrown by the handler passes out of SetState. It leaves the old state in place and
// does not leave the guard set, so a later SetState still succeeds.
TEST_F(TrayIconTest, AFailingHandlerLeavesTheStateAndNoGuardBehind) {
  ShowRedAndGray();
  icon->SetOnStateChanging(TQvTrayIconStateChangingEvent(
      [](QObject*, TQvTrayIconState&) { throw Exception("handler failed"); }));
  EXPECT_THROW(icon->SetState(tsDisabled), Exception);
  EXPECT_EQ(icon->State(), tsEnabled);

  icon->SetOnStateChanging(nullptr);
  icon->SetState(tsDisabled);
  EXPECT_EQ(icon->State(), tsDisabled);
}

// The message window keeps one slot for posted events. A second post replaces the first, so after
// delivery only the latest handler has run, and it has run once.
TEST_F(TrayIconTest, OnlyTheLastOfTwoPostedEventsRunsOnce) {
  std::vector<std::pair<int, QObject*>> ran;
  auto record = [&](int which) {
    return TNotifyEvent([&ran, which](QObject* sender) { ran.emplace_back(which, sender); });
  };
  IQvTrayIcon& view = MsgWindowView();
  view.PostEvent(record(1));
  view.PostEvent(record(2));
  // The sender in the slot is overwritten after posting, so the delivered event reports the form
  // as its sender.
  view.PostedEventSlot().PostedEventSender = &form;  // as a post from the form leaves it
  EXPECT_TRUE(ran.empty());                          // later, from the message loop
  // Two posted messages are delivered, but the slot holds only one event, so only one handler
  // runs.
  EXPECT_EQ(windows.DeliverPosted(), 2);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], std::make_pair(2, static_cast<QObject*>(&form)));

  view.PostEvent(record(3));
  windows.DeliverPosted();
  // A new post with no sender set reports the icon itself as the sender.
  EXPECT_EQ(ran.back(), std::make_pair(3, static_cast<QObject*>(icon)));
}

// Deleting the icon before delivery means the pending message runs nothing.
TEST_F(TrayIconTest, APostedEventDiesWithTheIcon) {
  int ran = 0;
  MsgWindowView().PostEvent(Count(ran));
  delete icon;
  windows.DeliverPosted();
  EXPECT_EQ(ran, 0);
}

TEST_F(TrayIconTest, ARightPressOpensThePopupRightAlignedAtTheCursor) {
  auto* menu = new QMenu(&form);
  menu->addAction("Start");
  menu->addAction("Exit");
  QRect opened;
  // When the menu is about to show, a queued call records its geometry and closes it, so the test
  // does not wait on the menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
    QMetaObject::invokeMethod(
        menu,
        [&] {
          opened = menu->geometry();
          menu->close();
        },
        Qt::QueuedConnection);
  });
  int clicks = 0;
  icon->SetOnClick(Count(clicks));
  icon->SetAutoPopup(true);
  icon->SetPopupMenu(menu);
  icon->SetActive(true);

  desktop.cursor = {500, 300};
  // The mouse move reports the cursor at 500,300; the popup is placed from this reported point.
  area.SendMouse(WM_MOUSEMOVE);
  desktop.cursor = {10, 10};  // the menu goes where the mouse was reported
  area.SendMouse(WM_RBUTTONDOWN);
  area.SendMouse(WM_RBUTTONUP);
  windows.DeliverPosted();
  ASSERT_TRUE(opened.isValid());
  // The menu's right edge sits at the reported x and its top at the reported y.
  EXPECT_EQ(opened.x() + opened.width(), 500);
  EXPECT_EQ(opened.y(), 300);
  // With AutoPopup on and a menu set, the right press opens the menu instead of raising OnClick.
  EXPECT_EQ(clicks, 0);

  delete menu;  // forgotten: a right press is a click again
  EXPECT_EQ(icon->PopupMenu(), nullptr);
  // Deleting the menu clears PopupMenu and the view's display flag.
  EXPECT_FALSE(MsgWindowView().ShouldDisplayPopup());
  area.SendMouse(WM_RBUTTONDOWN);
  windows.DeliverPosted();
  // Without a menu, the right press raises OnClick once, after the posted event is delivered.
  EXPECT_EQ(clicks, 1);
}

// The area's record carries the menu only while both a menu and AutoPopup are set. Each change to
// that pair sends a modify.
TEST_F(TrayIconTest, TheAreaKnowsTheMenuExactlyWhileARightPressWouldOpenIt) {
  QMenu menu;
  icon->SetActive(true);
  icon->SetPopupMenu(&menu);  // AutoPopup is off: no menu for the host yet
  // Setting the menu with AutoPopup off sent nothing beyond the add.
  EXPECT_EQ(area.calls.size(), 1u);
  icon->SetAutoPopup(true);
  EXPECT_EQ(area.Last().message, NIM_MODIFY);
  EXPECT_EQ(area.Last().data.PopupMenu, &menu);
  icon->SetAutoPopup(false);
  EXPECT_EQ(area.Last().data.PopupMenu, nullptr);
  EXPECT_EQ(area.Count(NIM_MODIFY), 2);
}

// After a left press starts the wait for a double click, moves are no longer reported, so only the
// first move at 7,8 arrives.
TEST_F(TrayIconTest, MovesAreReportedOnlyWhileNoDoubleClickWaitRuns) {
  std::vector<QPoint> moves;
  icon->SetOnMouseMove(
      TMouseMoveEvent([&](QObject*, TShiftState, int x, int y) { moves.emplace_back(x, y); }));
  icon->SetOnDblClick(TNotifyEvent([](QObject*) {}));
  icon->SetActive(true);
  desktop.cursor = {7, 8};
  area.SendMouse(WM_MOUSEMOVE);
  area.SendMouse(WM_LBUTTONDOWN);  // the wait for a double click starts
  area.SendMouse(WM_MOUSEMOVE);
  EXPECT_EQ(moves, std::vector<QPoint>{QPoint(7, 8)});
}

// WM_QUERYENDSESSION is answered with 1. WM_ENDSESSION with 0 in the first parameter keeps the
// icon shown; with 1 it hides the icon and sends a delete.
TEST_F(TrayIconTest, TheEndOfTheSessionIsAllowedAndRemovesTheIcon) {
  icon->SetActive(true);
  // The message window is taken from the Wnd field of the add record.
  MessageWindow* window = area.Last().data.Wnd;
  EXPECT_EQ(window->Send(WM_QUERYENDSESSION, 0, 0), 1);
  window->Send(WM_ENDSESSION, 0, 0);  // cancelled after all
  EXPECT_TRUE(icon->Active());
  window->Send(WM_ENDSESSION, 1, 0);
  EXPECT_FALSE(icon->Active());
  EXPECT_EQ(area.Last().message, NIM_DELETE);
}

// Application minimize and restore notifications go only to the newest icon. When that icon is
// deleted, they do not pass back to the earlier one, whose count stays at 0.
TEST_F(TrayIconTest, TheLatestIconTakesTheApplicationNotificationsUntilItIsGone) {
  int firstMinimized = 0, secondMinimized = 0, secondRestored = 0;
  icon->SetOnAppMinimize(Count(firstMinimized));
  auto* second = new TQvTrayIcon95(&form);
  second->SetOnAppMinimize(Count(secondMinimized));
  second->SetOnAppRestore(Count(secondRestored));

  ApplicationEvents::Get().Minimized(&form);
  ApplicationEvents::Get().Restored(&form);
  EXPECT_EQ(firstMinimized, 0);  // replaced, not chained
  EXPECT_EQ(secondMinimized, 1);
  EXPECT_EQ(secondRestored, 1);

  delete second;
  ApplicationEvents::Get().Minimized(&form);
  ApplicationEvents::Get().Restored(&form);
  EXPECT_EQ(firstMinimized, 0);
  EXPECT_EQ(secondMinimized, 1);
}

// Deleting a shown icon removes it from the area and destroys its message window.
TEST_F(TrayIconTest, DestroyingAShownIconRemovesItFromTheArea) {
  ShowRedAndGray();
  delete icon;
  EXPECT_EQ(area.Last().message, NIM_DELETE);
  EXPECT_TRUE(area.shown.empty());
  EXPECT_EQ(windows.WindowsAlive(), 0);
}

}  // namespace
