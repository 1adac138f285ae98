// SPDX-License-Identifier: MIT
// The tray message window on the fake clock, driven through a stand-in for its tray icon.
#include "core/Exceptions.h"
#include "fakes/FakeMessageWindows.h"
#include "fakes/FakeTimerSystem.h"
#include "fakes/FakeWindowOperations.h"
#include "tray/QvTrayIconMsgWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers the message window's questions the way the tray icon does, and posts its events to a
// hidden window whose procedure is the message window's.
class TestTrayIcon final : public IQvTrayIcon {
 public:
  // msgWindow exists before the window is created, so any message the window's procedure forwards
  // finds it.
  TestTrayIcon() {
    manager_->SetEnabled(true);
    msgWindow = std::make_unique<TQvTrayIconMsgWindow>(*this);
    window_ = MessageWindows::Get().Create([this](TMessage& m) { msgWindow->TrayIconCallback(m); });
  }
  // The window is destroyed while msgWindow still exists, since the window's procedure calls into
  // it.
  ~TestTrayIcon() override {
    manager_->SetEnabled(false);
    window_.reset();
  }

  // Delivers synchronously through the window's procedure and returns what it answers.
  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return window_->Send(msg, wParam, lParam);
  }

  const TNotifyEvent& OnClick() const override { return onClick; }
  const TNotifyEvent& OnDblClick() const override { return onDblClick; }
  const TMouseMoveEvent& OnMouseMove() const override { return onMouseMove; }
  const TMouseMoveEvent& OnMouseEnter() const override { return onMouseEnter; }
  const TMouseMoveEvent& OnMouseExit() const override { return onMouseExit; }
  TQvTimerManager& TimerManager() override { return *manager_; }
  // Runs the handler at once with the icon as sender; an unassigned handler is skipped.
  void FireEvent(TNotifyEvent event) override {
    if (event) event(this);
  }
  // The single slot is overwritten and a message is posted; the handler only runs when posted
  // messages are delivered, so a second post before delivery replaces the first.
  void PostEvent(TNotifyEvent event) override {
    posted = {std::move(event), this};
    window_->Post(PostedEventMessage, 0, 0);
  }
  TQvPostedEventSlot& PostedEventSlot() override { return posted; }
  bool ShouldDisplayPopup() override { return popup; }
  void ShowPopupAtCursor() override { onPopup(msgWindow->MousePosition()); }
  // Enter and exit are tracked only while at least one of their handlers is set.
  bool ShouldDoMouseEnterOrMouseExit() override { return onMouseEnter || onMouseExit; }
  bool ShouldDoMouseMove() override {
    return onMouseMove && !msgWindow->WaitingForDoubleClick() &&
           msgWindow->AlreadyFiredMouseEnterEvent();
  }
  void HideIcon() override { ++hideIconCalls; }

  TNotifyEvent onClick, onDblClick;
  TMouseMoveEvent onMouseMove, onMouseEnter, onMouseExit;
  std::function<void(QPoint)> onPopup = [](QPoint) {};
  bool popup = false;  // AutoPopup on and a PopupMenu set
  // Counts HideIcon calls for the end-of-session test.
  int hideIconCalls = 0;
  TQvPostedEventSlot posted;
  std::unique_ptr<TQvTrayIconMsgWindow> msgWindow;

 private:
  std::unique_ptr<TQvTimerManager> manager_ = std::make_unique<TQvTimerManager>();
  std::unique_ptr<MessageWindow> window_;
};

class MsgWindowTest : public testing::Test {
 protected:
  MsgWindowTest() { FreshIcon(); }

  // The old icon, and with it its window, goes first; the cursor starts at (100,100), the same
  // default as a Step's, and the log is cleared after construction.
  void FreshIcon() {
    icon.reset();
    clock.SetNow(0);
    desktop.cursor = {100, 100};
    icon = std::make_unique<TestTrayIcon>();
    log.clear();
  }

  // Formats e.g. "click@450" from the current tick.
  std::string At(const std::string& what) { return what + '@' + std::to_string(clock.TickCount()); }
  std::string At(const std::string& what, int x, int y) {
    return At(what + '(' + std::to_string(x) + ',' + std::to_string(y) + ')');
  }
  TNotifyEvent Log(const std::string& what) {
    return TNotifyEvent([this, what](QObject*) { log.push_back(At(what)); });
  }
  TMouseMoveEvent LogMouse(const std::string& what) {
    return TMouseMoveEvent(
        [this, what](QObject*, TShiftState, int x, int y) { log.push_back(At(what, x, y)); });
  }
  // Installs a handler that logs its name; "popup" also makes ShouldDisplayPopup answer true.
  void Handle(const char* event) {
    const std::string name = event;
    if (name == "click") icon->onClick = Log("click");
    if (name == "dblclick") icon->onDblClick = Log("dblclick");
    if (name == "move") icon->onMouseMove = LogMouse("move");
    if (name == "enter") icon->onMouseEnter = LogMouse("enter");
    if (name == "exit") icon->onMouseExit = LogMouse("exit");
    if (name == "popup") {
      icon->popup = true;
      icon->onPopup = [this](QPoint p) { log.push_back(At("popup", p.x(), p.y())); };
    }
  }

  void AdvanceTo(uint32_t time) { clock.Advance(time - clock.TickCount()); }
  // One mouse notification from the shell, then the message loop runs what it posted.
  void Notify(intptr_t mouseMessage) {
    // The mouse message travels in lParam.
    icon->Send(TrayCallbackMessage, 0, mouseMessage);
    windows.DeliverPosted();
  }

  FakeTimerSystem clock;
  FakeMessageWindows windows;
  FakeWindowOperations desktop;
  std::unique_ptr<TestTrayIcon> icon;
  std::vector<std::string> log;
};

// At a time: a mouse notification (0 for none) with the cursor where it is then.
struct Step {
  // at is an absolute tick; a message of 0 only moves the cursor.
  uint32_t at;
  intptr_t message;
  QPoint cursor{100, 100};
};

struct Sequence {
  const char* action;
  std::vector<const char*> handlers;
  std::vector<Step> steps;
  std::vector<std::string> events;  // until 2000 ms
};

// A waited click lands on a timer tick: 450 when the wait's item alone drives the 150 ms period,
// 420 when the 70 ms tracking poll shares the timer. On an exit, the wait restarts at the exit's
// 150 and ends on the 600 tick. With no OnDblClick the click comes at once from the posted event.
// A second plain press inside a wait adds no click, and with the pop-up enabled a right press
// opens it at the cursor instead of clicking.
TEST_F(MsgWindowTest, MouseNotificationsBecomeTheseEvents) {
  const std::vector<const char*> withDbl{"click", "dblclick"};
  const std::vector<const char*> clickOnly{"click"};
  const Sequence sequences[] = {
      {"single left click", withDbl, {{0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}}, {"click@450"}},
      {"single middle click", withDbl, {{0, WM_MBUTTONDOWN}, {90, WM_MBUTTONUP}}, {"click@450"}},
      {"double click within the wait",
       withDbl,
       {{0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}, {200, WM_LBUTTONDBLCLK}, {290, WM_LBUTTONUP}},
       {"dblclick@200"}},
      {"middle double click",
       withDbl,
       {{0, WM_MBUTTONDOWN}, {200, WM_MBUTTONDBLCLK}},
       {"dblclick@200"}},
      {"double click slower than the wait",
       withDbl,
       {{0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}, {480, WM_LBUTTONDBLCLK}, {560, WM_LBUTTONUP}},
       {"click@450", "dblclick@480"}},
      {"two presses 300 ms apart, not reported as a double click",
       withDbl,
       {{0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}, {300, WM_LBUTTONDOWN}, {390, WM_LBUTTONUP}},
       {"click@450"}},
      {"single left click without OnDblClick",
       clickOnly,
       {{0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}},
       {"click@0"}},
      {"double click without OnDblClick, then a single click",
       clickOnly,
       {{0, WM_LBUTTONDOWN},
        {90, WM_LBUTTONUP},
        {200, WM_LBUTTONDBLCLK},
        {290, WM_LBUTTONUP},
        {1000, WM_LBUTTONDOWN},
        {1090, WM_LBUTTONUP}},
       {"click@0", "click@1000"}},
      {"right press with the pop-up",
       {"click", "dblclick", "popup"},
       {{0, WM_MOUSEMOVE}, {0, WM_RBUTTONDOWN}, {90, WM_RBUTTONUP}},
       {"popup(100,100)@0"}},
      {"right press with the pop-up, without OnDblClick",
       {"click", "popup"},
       {{0, WM_MOUSEMOVE}, {0, WM_RBUTTONDOWN}, {90, WM_RBUTTONUP}},
       {"popup(100,100)@0"}},
      {"right press without the pop-up",
       withDbl,
       {{0, WM_RBUTTONDOWN}, {90, WM_RBUTTONUP}},
       {"click@450"}},
      {"right press without the pop-up and OnDblClick",
       clickOnly,
       {{0, WM_RBUTTONDOWN}, {90, WM_RBUTTONUP}},
       {"click@0"}},
      {"right double click without the pop-up",
       withDbl,
       {{0, WM_RBUTTONDOWN}, {200, WM_RBUTTONDBLCLK}},
       {"dblclick@200"}},
      {"the pop-up during a wait leaves the wait alone",
       {"click", "dblclick", "popup"},
       {{0, WM_LBUTTONDOWN}, {100, WM_MOUSEMOVE, {120, 90}}, {100, WM_RBUTTONDOWN, {120, 90}}},
       {"popup(120,90)@100", "click@450"}},
      {"single click while the mouse is tracked",
       {"click", "dblclick", "enter"},
       {{0, WM_MOUSEMOVE}, {0, WM_LBUTTONDOWN}, {90, WM_LBUTTONUP}},
       {"enter(100,100)@0", "click@420"}},
      {"a mouse exit during the wait starts the wait again",
       {"click", "dblclick", "exit"},
       {{0, WM_MOUSEMOVE}, {10, WM_LBUTTONDOWN}, {100, 0, {110, 100}}},
       {"exit(100,100)@150", "click@600"}},
      {"the first move enters, later moves move",
       {"move", "enter", "exit"},
       {{0, WM_MOUSEMOVE}, {20, WM_MOUSEMOVE, {101, 100}}, {40, WM_MOUSEMOVE, {102, 101}}},
       {"enter(100,100)@0", "move(101,100)@20", "move(102,101)@40"}},
      {"without enter and exit handlers every move moves",
       {"move"},
       {{0, WM_MOUSEMOVE}, {20, WM_MOUSEMOVE, {300, 5}}},
       {"move(100,100)@0", "move(300,5)@20"}},
      {"no move is reported during a wait",
       {"move", "click", "dblclick"},
       {{0, WM_MOUSEMOVE},
        {10, WM_LBUTTONDOWN},
        {20, WM_MOUSEMOVE},
        {300, WM_MOUSEMOVE},
        {500, WM_MOUSEMOVE}},
       {"move(100,100)@0", "click@460", "move(100,100)@500"}},
      {"releases and unknown notifications do nothing",
       {"click", "move", "enter", "exit"},
       {{0, WM_LBUTTONUP}, {10, WM_RBUTTONUP}, {20, WM_MBUTTONUP}, {30, 0x20A}},
       {}},
  };
  // Each sequence gets a fresh icon and clock, with handlers set before the first step; the cursor
  // is placed before each notification, and the run ends at 2000.
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.action);
    FreshIcon();
    for (const char* handler : s.handlers) Handle(handler);
    for (const Step& step : s.steps) {
      AdvanceTo(step.at);
      desktop.cursor = step.cursor;
      if (step.message != 0) Notify(step.message);
    }
    AdvanceTo(2000);
    EXPECT_EQ(log, s.events);
  }
}

// Without a double click to wait for, the click still waits for the message loop: it runs from
// the icon's one posted-event slot, where a failure is dropped and a later post replaces it.
TEST_F(MsgWindowTest, WithoutOnDblClickAPressClicksFromThePostedEvent) {
  int clicks = 0;
  icon->onClick = TNotifyEvent([&](QObject*) {
    ++clicks;
    throw Exception("click handler failed");
  });
  // The press only posts the click; nothing runs while the message is sent.
  EXPECT_NO_THROW(icon->Send(TrayCallbackMessage, 0, WM_LBUTTONDOWN));
  EXPECT_EQ(clicks, 0);
  // The click's failure is dropped inside the delivery.
  EXPECT_NO_THROW(windows.DeliverPosted());
  EXPECT_EQ(clicks, 1);

  // This press posts a click again, but the next post replaces it in the slot, so the click count
  // stays at 1.
  icon->Send(TrayCallbackMessage, 0, WM_LBUTTONDOWN);
  icon->PostEvent(TNotifyEvent([](QObject*) {}));
  windows.DeliverPosted();
  EXPECT_EQ(clicks, 1);
}

// Up to two pixels of drift on each axis still counts as over the icon; three on either axis is an
// exit, found by the poll at 70.
TEST_F(MsgWindowTest, ACursorThatDriftsMoreThanTwoPixelsHasLeftTheIcon) {
  struct Drift {
    int dx, dy;
    bool leaves;
  } drifts[] = {{2, 2, false}, {-2, 2, false}, {3, 0, true}, {0, -3, true}, {-3, 3, true}};
  for (const Drift& d : drifts) {
    SCOPED_TRACE(testing::Message() << d.dx << ',' << d.dy);
    FreshIcon();
    Handle("enter");
    Handle("exit");
    Notify(WM_MOUSEMOVE);
    AdvanceTo(10);
    desktop.cursor = {100 + d.dx, 100 + d.dy};
    AdvanceTo(1000);
    std::vector<std::string> expected{"enter(100,100)@0"};
    if (d.leaves) expected.push_back("exit(100,100)@70");  // the last position over the icon
    EXPECT_EQ(log, expected);
    // Polling stops with the exit and continues otherwise.
    EXPECT_EQ(icon->msgWindow->TrackingMouseMovement(), !d.leaves);  // polling ends with it
  }
}

// The failing exit handler's exception does not leave the tick, and tracking stays on, so each 70
// ms poll reports the exit again.
TEST_F(MsgWindowTest, AFailingExitHandlerIsDroppedAndTheExitComesAgainNextTick) {
  icon->onMouseExit = TMouseMoveEvent([this](QObject*, TShiftState, int, int) {
    log.push_back(At("exit"));
    throw Exception("exit handler failed");
  });
  Notify(WM_MOUSEMOVE);
  desktop.cursor = {50, 50};
  EXPECT_NO_THROW(AdvanceTo(210));
  EXPECT_EQ(log, (std::vector<std::string>{"exit@70", "exit@140", "exit@210"}));
}

TEST_F(MsgWindowTest, EnterAndExitHandlersAssignedAfterTheMouseCameOverTheIconStillWork) {
  // With no enter or exit handler this move starts no tracking; the move at 100 enters and starts
  // the poll, which finds the exit at 170.
  Notify(WM_MOUSEMOVE);  // nobody asks for enter or exit yet
  Handle("enter");
  Handle("exit");
  AdvanceTo(100);
  Notify(WM_MOUSEMOVE);
  desktop.cursor = {10, 10};
  AdvanceTo(300);
  EXPECT_EQ(log, (std::vector<std::string>{"enter(100,100)@100", "exit(100,100)@170"}));
}

// The keys and buttons come from the desktop at the time of the notification.
TEST_F(MsgWindowTest, MouseEventsCarryTheKeysAndButtonsHeldNow) {
  TShiftState seen;
  icon->onMouseMove = TMouseMoveEvent([&](QObject*, TShiftState shift, int, int) { seen = shift; });
  desktop.pressed = {Qt::ShiftModifier, Qt::LeftButton};
  Notify(WM_MOUSEMOVE);
  EXPECT_EQ(seen, ssShift | ssLeft);
}

// A 200 ms wait armed at 0 ends on the 300 tick; the 400 ms wait armed at 1000 ends on the 1450
// tick (1150, 1300, 1450).
TEST_F(MsgWindowTest, EveryWaitReadsTheDoubleClickTimeAnew) {
  Handle("click");
  Handle("dblclick");
  QvTrayIconDoubleClickTime = 200;
  Notify(WM_LBUTTONDOWN);
  QvTrayIconDoubleClickTime = 400;
  AdvanceTo(1000);
  Notify(WM_LBUTTONDOWN);
  AdvanceTo(2000);
  EXPECT_EQ(log, (std::vector<std::string>{"click@300", "click@1450"}));
}

// Unlike a posted event, a waited click's failure leaves through the timer tick; the wait is over
// by then, so the click is not raised again.
TEST_F(MsgWindowTest, AFailingClickHandlerLeavesThroughTheTickAndIsNotRaisedAgain) {
  int clicks = 0;
  icon->onClick = TNotifyEvent([&](QObject*) {
    ++clicks;
    throw Exception("click handler failed");
  });
  Handle("dblclick");
  Notify(WM_LBUTTONDOWN);
  EXPECT_THROW(AdvanceTo(450), Exception);
  AdvanceTo(2000);
  EXPECT_EQ(clicks, 1);
}

// WM_QUERYENDSESSION answers 1; WM_ENDSESSION hides the icon only when wParam is nonzero.
TEST_F(MsgWindowTest, TheEndOfTheSessionRemovesTheIcon) {
  struct Case {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t result;
    int hides;
  } cases[] = {
      {WM_QUERYENDSESSION, 0, 1, 0},  // the session may end
      {WM_ENDSESSION, 1, 0, 1},       // it does
      {WM_ENDSESSION, 0, 0, 0},       // it was called off
      {WM_USER + 7, 1, 0, 0},         // anything else is left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    FreshIcon();
    EXPECT_EQ(icon->Send(c.msg, c.wParam, 0), c.result);
    EXPECT_EQ(icon->hideIconCalls, c.hides);
  }
}

// Two posts deliver two messages, but the slot holds only the second handler: the first delivery
// runs it with the sender in the slot and clears it, and the second finds the slot empty.
TEST_F(MsgWindowTest, ThePendingEventRunsOnceWithItsSenderAndTheLastPostWins) {
  QObject other;
  std::vector<std::string> ran;
  icon->PostEvent(TNotifyEvent([&](QObject*) { ran.push_back("first"); }));
  icon->PostEvent(TNotifyEvent(
      [&](QObject* sender) { ran.push_back(sender == &other ? "second from other" : "second"); }));
  icon->posted.PostedEventSender = &other;
  EXPECT_EQ(windows.DeliverPosted(), 2);
  EXPECT_EQ(ran, (std::vector<std::string>{"second from other"}));
  EXPECT_FALSE(icon->posted.PostedEvent.Assigned());
  EXPECT_EQ(icon->posted.PostedEventSender.data(), &other);  // the sender stays
}

// The failing handler's own post is dropped with it, and the slot is emptied, sender included.
TEST_F(MsgWindowTest, AFailingPostedEventIsDroppedWithWhatItPosted) {
  int laterRuns = 0;
  icon->PostEvent(TNotifyEvent([&](QObject*) {
    icon->PostEvent(TNotifyEvent([&](QObject*) { ++laterRuns; }));
    throw Exception("posted handler failed");
  }));
  EXPECT_NO_THROW(windows.DeliverPosted());
  EXPECT_EQ(laterRuns, 0);
  EXPECT_FALSE(icon->posted.PostedEvent.Assigned());
  EXPECT_EQ(icon->posted.PostedEventSender.data(), nullptr);
}

}  // namespace
