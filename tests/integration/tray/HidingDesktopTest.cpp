// SPDX-License-Identifier: MIT
// Hiding and showing the application on a real X desktop: a private X server with a window
// manager that keeps the task list (openbox) and an XEmbed tray (trayer). The task list is read
// as a task bar reads it: the windows of _NET_CLIENT_LIST not marked _NET_WM_STATE_SKIP_TASKBAR.
#include "Probe.h"
#include "support/SkipUnlessInstalled.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <iostream>
#include <memory>

namespace {

// Options of the tray icon.
constexpr int CloseFormsOnHideApp = 4;
constexpr int HideTaskBarIconOnShowApp = 8;

// The windows an xprop line lists ("... window id # 0x400007, 0x600003").
QStringList WindowIds(const QString& xprop) {
  static const QRegularExpression id(R"(0x[0-9a-f]+)");
  QStringList ids;
  for (const QRegularExpressionMatch& match : id.globalMatch(xprop.section('#', 1)))
    ids << match.captured();
  return ids;
}

class Desktop {
 public:
  bool Start() {
    if (!x_.Start()) return false;
    environment_ = x_.Environment();
    // An X server starts over when its last client leaves, refusing clients meanwhile: one
    // client stays connected for the whole test. It says so by printing the property at once.
    keeper_ = std::make_unique<Process>("xprop", QStringList{"-root", "-spy", "WM_NAME"},
                                        environment_, Process::Output::Keep);
    if (!WaitUntil([&] { return !keeper_->TakeOutput().isEmpty(); }, 10s)) return false;
    windowManager_ = std::make_unique<Openbox>(environment_);
    tray_ = std::make_unique<Trayer>(environment_);
    return windowManager_->Start() && tray_->Start();
  }

  const QProcessEnvironment& Environment() const { return environment_; }

  QString Root(const QString& property) const {
    return ToolOutput("xprop", {"-root", property}, environment_);
  }
  QString Property(const QString& window, const QString& property) const {
    return ToolOutput("xprop", {"-id", window, property}, environment_);
  }
  QString ActiveWindow() const { return WindowIds(Root("_NET_ACTIVE_WINDOW")).value(0); }
  bool Mapped(const QString& window) const {
    return ToolOutput("xwininfo", {"-id", window}, environment_).contains("IsViewable");
  }
  // The task list and the active window, for a failure's message.
  std::string Describe() const {
    QString text = Root("_NET_ACTIVE_WINDOW");
    for (const QString& window : WindowIds(Root("_NET_CLIENT_LIST")))
      text += window + ": " + Property(window, "_NET_WM_PID").trimmed() + ", " +
              Property(window, "_NET_WM_STATE").trimmed() + '\n';
    return text.toStdString();
  }
  // The program's entries on the task bar.
  QStringList TaskBarEntries(qint64 pid) const {
    QStringList entries;
    for (const QString& window : WindowIds(Root("_NET_CLIENT_LIST"))) {
      if (!Property(window, "_NET_WM_PID").trimmed().endsWith(" = " + QString::number(pid)))
        continue;
      if (!Property(window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"))
        entries << window;
    }
    return entries;
  }
  // What the user does through the window manager.
  bool Xdotool(const QStringList& arguments) const {
    return RunTool("xdotool", arguments, environment_).has_value();
  }
  // The tray has docked a window of the probe.
  bool HoldsIcon() const { return tray_->Docks("hiding_probe"); }

 private:
  XServer x_;
  QProcessEnvironment environment_;
  std::unique_ptr<Process> keeper_;
  std::unique_ptr<Openbox> windowManager_;
  std::unique_ptr<Trayer> tray_;
};

class HidingDesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_INSTALLED({"Xvfb", "openbox", "trayer", "xprop", "xwininfo", "xdotool"});
    ASSERT_TRUE(desktop.Start()) << "no X server with a window manager";
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << desktop.Describe();
  }

  // Starts the probe with these options and waits until its main window is on the task bar.
  void StartProbe(int options) {
    probe = std::make_unique<Probe>(desktop.Environment(),
                                    QStringList{"--options", QString::number(options)});
    const QStringList ready = probe->WaitFor("ready").split(' ');
    ASSERT_EQ(ready.size(), 3) << "the probe did not start";
    mainWindow = ready[1];
    pid = ready[2].toLongLong();
    ASSERT_TRUE(WaitUntil([&] { return Listed(); }, 10s)) << "the main window never got an entry";
  }

  bool Listed() { return desktop.TaskBarEntries(pid) == QStringList{mainWindow}; }
  bool MappedAndActive() {
    return desktop.Mapped(mainWindow) && desktop.ActiveWindow() == mainWindow;
  }
  QString Hidden() {
    probe->Send("query");
    return probe->WaitFor("hidden");
  }

  Desktop desktop;
  std::unique_ptr<Probe> probe;
  QString mainWindow;
  qint64 pid = 0;
};

TEST_F(HidingDesktopTest, HidingTakesTheEntryAwayAndShowingBringsTheMainWindowBack) {
  StartProbe(CloseFormsOnHideApp);
  probe->Send("hide");
  EXPECT_TRUE(WaitUntil(
      [&] { return !desktop.Mapped(mainWindow) && desktop.TaskBarEntries(pid).isEmpty(); }, 10s))
      << "still on the screen or the task bar";
  EXPECT_EQ(Hidden(), "hidden 1");

  probe->Send("show");
  EXPECT_TRUE(WaitUntil([&] { return MappedAndActive() && Listed(); }, 10s))
      << "not back, active and listed";
  EXPECT_EQ(Hidden(), "hidden 0");

  // The docked tray icon is no form: without a visible one the application is hidden.
  ASSERT_TRUE(WaitUntil([&] { return desktop.HoldsIcon(); }, 10s)) << "the icon never docked";
  probe->Send("hidemain");
  EXPECT_EQ(Hidden(), "hidden 1");
}

TEST_F(HidingDesktopTest, ShowingWithoutTaskBarIconShowsTheMainWindowWithoutAnEntry) {
  StartProbe(CloseFormsOnHideApp | HideTaskBarIconOnShowApp);
  probe->Send("hide");
  ASSERT_TRUE(WaitUntil([&] { return !desktop.Mapped(mainWindow); }, 10s));
  probe->Send("show");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return MappedAndActive() &&
               desktop.Property(mainWindow, "_NET_WM_STATE").contains("SKIP_TASKBAR");
      },
      10s))
      << "not shown without an entry";
  EXPECT_TRUE(desktop.TaskBarEntries(pid).isEmpty());
  EXPECT_TRUE(WindowIds(desktop.Root("_NET_CLIENT_LIST")).contains(mainWindow));
}

TEST_F(HidingDesktopTest, AUserMinimizeStaysOnTheTaskBarAndARestoreBringsTheWindowToTheFront) {
  StartProbe(0);
  ASSERT_TRUE(desktop.Xdotool({"windowminimize", mainWindow}));
  EXPECT_FALSE(probe->WaitFor("appminimize").isEmpty());
  EXPECT_TRUE(WaitUntil(
      [&] {
        return desktop.Property(mainWindow, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN") &&
               Listed();
      },
      10s))
      << "not minimized on the task bar";

  ASSERT_TRUE(desktop.Xdotool({"windowactivate", mainWindow}));
  EXPECT_FALSE(probe->WaitFor("apprestore").isEmpty());
  EXPECT_TRUE(WaitUntil(
      [&] {
        return MappedAndActive() && Listed() &&
               !desktop.Property(mainWindow, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN");
      },
      10s))
      << "not restored to the front";
}

TEST_F(HidingDesktopTest, ShowingTheApplicationBringsAMinimizedMainWindowBackToTheFront) {
  StartProbe(0);
  ASSERT_TRUE(desktop.Xdotool({"windowminimize", mainWindow}));
  ASSERT_TRUE(WaitUntil([&] { return !desktop.Mapped(mainWindow); }, 10s)) << "not minimized";

  probe->Send("show");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return MappedAndActive() && Listed() &&
               !desktop.Property(mainWindow, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN");
      },
      10s))
      << "not back in front";
}

}  // namespace
