// SPDX-License-Identifier: MIT
// What each tray's reports become as mouse messages.
#include "platform/NotificationArea.h"
#include "platform/TrayReports.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Reason = QSystemTrayIcon::ActivationReason;

// One report from a tray host: the tick count it arrives at and the activation reason it carries.
struct Report {
  uint32_t at;
  Reason reason;
};

// what names the case in the failure trace; messages is the whole stream expected from all of the
// case's reports, in order.
struct Case {
  const char* what;
  std::vector<Report> reports;
  std::vector<intptr_t> messages;
};

// A single click as the decoder emits it: a move onto the icon, then the left button's press and
// release.
const std::vector<intptr_t> Click{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
// The second half of a double click, with no move before it; it always follows a Click, so the
// cases Join the two.
const std::vector<intptr_t> DoubleClick{WM_LBUTTONDBLCLK, WM_LBUTTONUP};

// Concatenates the sequences in the order given; an empty list gives an empty vector.
std::vector<intptr_t> Join(std::initializer_list<std::vector<intptr_t>> parts) {
  std::vector<intptr_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TrayReportDecoder, TurnsEachTraysReportsIntoMouseMessages) {
  const Case cases[] = {
      {"a click", {{0, Reason::Trigger}}, Click},
      {"XEmbed double click",
       {{0, Reason::Trigger}, {150, Reason::DoubleClick}},
       Join({Click, DoubleClick})},
      {"StatusNotifierItem double click: two Triggers",
       {{0, Reason::Trigger}, {150, Reason::Trigger}},
       Join({Click, DoubleClick})},
      {"a host sending both counts the double click once",
       {{0, Reason::Trigger}, {150, Reason::Trigger}, {151, Reason::DoubleClick}},
       Join({Click, DoubleClick})},
      {"Triggers slower than the double-click time are two clicks",
       {{0, Reason::Trigger}, {400, Reason::Trigger}},
       Join({Click, Click})},
      {"a third quick click starts afresh",
       {{0, Reason::Trigger}, {100, Reason::Trigger}, {200, Reason::Trigger}},
       Join({Click, DoubleClick, Click})},
      {"XEmbed triple click",
       {{0, Reason::Trigger}, {100, Reason::DoubleClick}, {200, Reason::Trigger}},
       Join({Click, DoubleClick, Click})},
      {"another button between two clicks",
       {{0, Reason::Trigger}, {50, Reason::MiddleClick}, {100, Reason::Trigger}},
       Join({Click, {WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP}, Click})},
      {"a right click between two clicks",
       {{0, Reason::Trigger}, {50, Reason::Context}, {100, Reason::Trigger}},
       Join({Click, {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}, Click})},
      {"a right click", {{0, Reason::Context}}, {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"across the tick counter's wrap",
       {{0xFFFFFF00u, Reason::Trigger}, {0x10, Reason::Trigger}},
       Join({Click, DoubleClick})},
      {"an unknown report", {{0, Reason::Unknown}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh decoder with a 400 ms double-click time for each case, so no pairing state leaks
    // between cases. Two Triggers exactly 400 ms apart are two clicks. Across the wrap, 0x10 -
    // 0xFFFFFF00 in unsigned arithmetic is 0x110 (272) ms, under 400, so that pair is a double
    // click.
    TrayReportDecoder decoder(400);
    std::vector<intptr_t> messages;
    for (const Report& report : c.reports) {
      // Each Decode returns only that report's messages; appending them lets the whole stream be
      // compared at once.
      const std::vector<intptr_t> some = decoder.Decode(report.reason, report.at);
      messages.insert(messages.end(), some.begin(), some.end());
    }
    EXPECT_EQ(messages, c.messages);
  }
}

}  // namespace
