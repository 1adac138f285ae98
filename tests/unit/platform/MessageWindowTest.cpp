// SPDX-License-Identifier: MIT
// The real message window on Qt's event loop: posting order, and a destroyed window's queue.
#include "fakes/FakeErrorReport.h"
#include "platform/MessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

// Post only queues; delivery happens when Qt processes posted events, in the order they were
// posted.
TEST(QtMessageWindow, DeliversPostedMessagesInOrderFromTheEventLoop) {
  std::vector<uint32_t> seen;
  auto window = MessageWindows::Default().Create([&](TMessage& m) { seen.push_back(m.Msg); });
  window->Post(WM_USER + 1, 0, 0);
  window->Post(WM_USER + 2, 7, -3);
  EXPECT_TRUE(seen.empty());  // not inside Post
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
}

TEST(QtMessageWindow, DestroyingTheWindowDropsWhatWasPosted) {
  int delivered = 0;
  auto window = MessageWindows::Default().Create([&](TMessage&) { ++delivered; });
  window->Post(WM_USER, 0, 0);
  // Destroying the window before delivery discards its queue, so the callback never runs.
  window.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(delivered, 0);
}

TEST(QtMessageWindow, SendRunsAtOnceAndAnExceptionReachesTheErrorReportNotQt) {
  FakeErrorReport report;
  auto window = MessageWindows::Default().Create([](TMessage& m) {
    if (m.Msg == WM_USER) throw Exception("boom");
    m.Result = 42;
  });
  // Send runs the callback at once and returns the Result it set.
  EXPECT_EQ(window->Send(WM_USER + 9, 0, 0), 42);
  window->Post(WM_USER, 0, 0);
  QCoreApplication::sendPostedEvents();
  // An exception thrown from a posted message's callback goes to the error report instead of
  // escaping into the event loop.
  EXPECT_EQ(report.shown, QStringList{"boom"});
}
