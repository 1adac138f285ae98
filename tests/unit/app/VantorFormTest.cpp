// SPDX-License-Identifier: MIT
// The main window's bindings: every control, key and command reaches the keep-alive controller,
// the tray icon is set up once as the gray face, closing saves the interval, and the window
// opens where and how the user expects it.
#include "VantorFormFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <functional>

namespace {

// The tray icon's face colours as the tests read them back through area.LastColour(): gray while
// stopped, red while the timer is expected to run, green while a ping animates the icon.
const QColor Red(255, 0, 0);
const QColor Gray(192, 192, 192);
const QColor Green(48, 200, 48);

// Tests call Open before any check, since every check reads the form it creates.
class VantorFormTest : public VantorFormFixture {
 protected:
  // Assigning a new form destroys any earlier one, so a test that loops over cases starts each
  // case on a fresh window. processEvents lets the show and the start-up events run before the
  // caller looks at anything.
  TVantorForm& Open() {
    form = std::make_unique<TVantorForm>();
    form->show();
    QApplication::processEvents();
    return *form;
  }
  // A left click on the tray icon, as the notification area reports it.
  void ClickTrayIcon() {
    // The press and the release are both sent, then DeliverPosted runs whatever they posted, so
    // the form has reacted by the time the caller checks the timer.
    area.SendMouse(WM_LBUTTONDOWN);
    area.SendMouse(WM_LBUTTONUP);
    windows.DeliverPosted();
  }
};

// Exactly one notification-area call after opening, so the icon is added once as gray rather than
// added and then changed.
TEST_F(VantorFormTest, TheIconJoinsTheNotificationAreaOnceAsTheGrayFaceWithItsHintAndMenu) {
  Open();
  ASSERT_EQ(area.calls.size(), 1u);
  EXPECT_EQ(area.Last().message, NIM_ADD);
  EXPECT_EQ(area.LastColour(), Gray);
  EXPECT_EQ(area.Last().data.Tip, "Left Click to Start..Right Click For Menu!");
  ASSERT_EQ(area.Last().data.PopupMenu, form->PopupMenu1);
  QStringList items;
  for (const QAction* item : form->PopupMenu1->actions()) items << item->text();
  EXPECT_EQ(items, (QStringList{"Start", "Stop", "Show", "Hide", "Exit"}));
  // No option of application hiding: the user's minimize leaves the program on the task bar.
  EXPECT_EQ(form->QvTrayIcon951->Options(), TQvTrayIconOptions());
  // Opening never starts the keep-alive timer by itself.
  EXPECT_FALSE(form->Timer1->Enabled());
}

TEST_F(VantorFormTest, OpensCentredAtItsDesignSizeOnTimerControlsWithQuickHelpScrolledDown) {
  Open();
  // The design size is checked on the central widget, so the frame and the menu bar do not count.
  EXPECT_EQ(form->centralWidget()->size(), QSize(359, 298));
  // One pixel of Manhattan distance is allowed, as integer halving can leave an odd width such as
  // 359 one pixel off centre.
  const QPoint offCentre =
      form->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 1);
  EXPECT_EQ(Control<QTabWidget>("PageControl1")->currentWidget(), Control<QWidget>("TabSheet2"));

  // The scroll box is read only after its tab has been shown and events processed. The bar at 180
  // and the contents at y -180 are the same scroll seen from both sides.
  Control<QTabWidget>("PageControl1")->setCurrentWidget(Control<QWidget>("TabSheet4"));
  QApplication::processEvents();
  EXPECT_EQ(Control<QScrollArea>("ScrollBox3")->verticalScrollBar()->value(), 180);
  EXPECT_EQ(Control<QWidget>("ScrollBox3Contents")->y(), -180);
}

TEST_F(VantorFormTest, TheCreationReadsTheInterval) {
  // The profile holds seconds: 25 shows as 25 in the box and becomes a 25000 ms timer interval.
  profile.values[IntervalKey] = "25";
  Open();
  EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "25");
  EXPECT_EQ(form->Timer1->Interval(), 25000u);
}

TEST_F(VantorFormTest, PingButtonEnterAndTimerEachRunOneCycleAlongTheRing) {
  // The animation's frames are files in the current folder, as beside the program.
  QTemporaryDir frames;
  for (const char* frame : {"Smiley1.ico", "Smiley2.ico", "Smiley3.ico", "Smiley4.ico"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(WIREVANE_RESOURCES_DIR "/animation/") + frame,
                            frames.filePath(frame)));
  const QString folder = QDir::currentPath();
  // Restores the working directory when the test ends, also after an ASSERT returns early, so
  // later tests do not run inside the removed temporary folder.
  const auto back = qScopeGuard([&] { QDir::setCurrent(folder); });
  QDir::setCurrent(frames.path());
  Open();

  Control<QPushButton>("PingButton")->click();
  EXPECT_EQ(DisplayLines(), (QStringList{"Resolving host '1.1.1.2'", "Host '1.1.1.2' is 1.1.1.2",
                                         "Sending 56 bytes to 1.1.1.2 (1.1.1.2)"}));
  ASSERT_EQ(icmp.echoes.size(), 1u);
  EXPECT_EQ(icmp.echoes[0].data.size(), 56);
  EXPECT_EQ(icmp.echoes[0].timeout, 1000u);
  EXPECT_EQ(icmp.echoes[0].options.TTL, 64);
  EXPECT_EQ(form->QvTrayIcon951->State(), tsAnimated);
  EXPECT_EQ(area.LastColour(), Green);

  PressKey(Control<QLineEdit>("Edit1"), Qt::Key_Return);  // stopped, the focus in the interval box
  // From here every echo times out, so the running icon is expected to stay red rather than turn
  // green.
  icmp.answer = [this](const FakeIcmpEchoService::Echo& echo, uint8_t* reply) {
    return icmp.TimeOut(echo, reply);
  };
  Control<QPushButton>("BitBtn1")->click();
  // One 10000 ms step of the fake clock fires the started timer once: the third cycle, to 1.1.1.4.
  clock.Advance(10000);
  EXPECT_EQ(EchoDestinations(), (QStringList{"1.1.1.2", "1.1.1.3", "1.1.1.4"}));
  EXPECT_EQ(area.LastColour(), Red);

  // Calls the ping component's display handler directly, to check that any text it reports is
  // appended to the display.
  form->Ping1->OnDisplay()(form->Ping1, "Invalid host address");
  EXPECT_EQ(DisplayLines().last(), "Invalid host address");
}

// BitBtn1 starts the timer and BitBtn2 stops it, and no echo goes out, so neither key fell through
// to a ping cycle.
TEST_F(VantorFormTest, EnterOnAFocusedButtonPressesThatButtonInsteadOfRunningACycle) {
  Open();
  PressKey(Control<QPushButton>("BitBtn1"), Qt::Key_Return);
  EXPECT_TRUE(form->Timer1->Enabled());
  PressKey(Control<QPushButton>("BitBtn2"), Qt::Key_Enter);
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_TRUE(icmp.echoes.empty());
}

TEST_F(VantorFormTest, EscCancelsAPendingLookupAndALaterCompletionGoesOnToTheEcho) {
  Open();
  Control<QLineEdit>("HostEdit")->setText("wirevane.test");  // not on the ring: stays the host
  Control<QPushButton>("PingButton")->click();
  // While the lookup is pending, PingButton is disabled so no second ping can start.
  EXPECT_FALSE(Control<QPushButton>("PingButton")->isEnabled());
  PressKey(Control<QLineEdit>("Edit1"), Qt::Key_Return);  // the default button waits for the lookup
  // Still one lookup: Return did not start another while the first was pending.
  EXPECT_EQ(lookups.lookups.size(), 1u);

  // Esc cancels the lookup, reports the host as unknown and puts both buttons back in their idle
  // states.
  PressKey(Control<QLineEdit>("Edit1"), Qt::Key_Escape);
  EXPECT_EQ(DisplayLines(),
            (QStringList{"Resolving host 'wirevane.test'", "Unknown Host 'wirevane.test'"}));
  EXPECT_TRUE(Control<QPushButton>("PingButton")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("CancelButton")->isEnabled());
  PressKey(Control<QLineEdit>("Edit1"), Qt::Key_Escape);  // nothing to cancel: Esc does nothing
  // Only the first Esc reached the lookup service.
  EXPECT_EQ(lookups.cancels.size(), 1u);

  Control<QPushButton>("PingButton")->click();
  lookups.Complete(lookups.Last().id, 0, ParseIPv4Address("1.1.1.5"));
  windows.DeliverPosted();
  EXPECT_EQ(EchoDestinations(), QStringList{"1.1.1.5"});
  EXPECT_EQ(DisplayLines().last(), "Sending 56 bytes to 1.1.1.5 (1.1.1.5)");
  EXPECT_TRUE(errors.shown.isEmpty());
}

TEST_F(VantorFormTest, StartAndStopFromTheButtonsThePopUpMenuAndTheTrayIcon) {
  Open();
  // Each of the three starts is paired with each of the two stops on one form, six rounds, so
  // every start is checked after every kind of stop.
  const std::pair<const char*, std::function<void()>> starts[] = {
      {"Start button", [&] { Control<QPushButton>("BitBtn1")->click(); }},
      {"pop-up Start", [&] { Control<QAction>("Start1")->trigger(); }},
      {"left click on the icon", [&] { ClickTrayIcon(); }},
  };
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"Stop button", [&] { Control<QPushButton>("BitBtn2")->click(); }},
      {"pop-up Stop", [&] { Control<QAction>("Stop1")->trigger(); }},
  };
  for (const auto& [startName, start] : starts) {
    for (const auto& [stopName, stop] : stops) {
      SCOPED_TRACE(std::string(startName) + ", then " + stopName);
      start();
      EXPECT_TRUE(form->Timer1->Enabled());
      EXPECT_EQ(area.LastColour(), Red);
      stop();
      EXPECT_FALSE(form->Timer1->Enabled());
      EXPECT_EQ(area.LastColour(), Gray);
    }
  }
  EXPECT_TRUE(icmp.echoes.empty());  // the first ping comes one full interval after Start
}

TEST_F(VantorFormTest, EachSpeedButtonChoosesItsIntervalWithoutStartingTheTimer) {
  Open();
  // Each speed button sets the interval in milliseconds and shows it in seconds. The table keeps
  // the order of the button names, not the order of the values.
  const struct {
    const char* button;
    uint32_t period;
    const char* text;
  } cases[] = {{"SpeedButton1", 10000, "10"}, {"SpeedButton2", 15000, "15"},
               {"SpeedButton3", 5000, "5"},   {"SpeedButton4", 20000, "20"},
               {"SpeedButton5", 25000, "25"}, {"SpeedButton6", 30000, "30"}};
  for (const auto& c : cases) {
    Control<QToolButton>(c.button)->click();
    EXPECT_EQ(form->Timer1->Interval(), c.period) << c.button;
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), c.text) << c.button;
  }
  EXPECT_FALSE(form->Timer1->Enabled());
}
TEST_F(VantorFormTest, HideKeepsProgramAndIconAndShowBringsTheWindowBackWhereItWas) {
  Open();
  // The window is moved to a known place first, so that Show can be checked to restore exactly
  // that geometry.
  form->move(120, 90);
  const QRect place = form->geometry();
  // Hiding removes no icon (no NIM_DELETE), and the pop-up menu can still start the timer.
  Control<QAction>("Hide1")->trigger();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->QvTrayIcon951->Active());
  EXPECT_EQ(area.Count(NIM_DELETE), 0);
  Control<QAction>("Start1")->trigger();
  EXPECT_TRUE(form->Timer1->Enabled());

  Control<QAction>("Show1")->trigger();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->geometry(), place);
  // Show also asks the desktop to bring the window to the front.
  EXPECT_EQ(desktop.calls.last(), "front VantorForm");
}

TEST_F(VantorFormTest, EveryWayOfClosingSavesTheIntervalOrStaysOpenWhenThatFails) {
  // Each way of closing runs on a fresh form with a cleared profile, so each save is seen on its
  // own; SpeedButton4 makes the saved value 20.
  const std::pair<const char*, std::function<void(TVantorForm&)>> closes[] = {
      {"close box", [](TVantorForm& f) { f.close(); }},
      {"File > Exit", [](TVantorForm& f) { FormControl<QAction>(&f, "Exit2")->trigger(); }},
      {"pop-up Exit", [](TVantorForm& f) { FormControl<QAction>(&f, "Exit1")->trigger(); }},
      {"pop-up Exit while hidden",
       [](TVantorForm& f) {
         FormControl<QAction>(&f, "Hide1")->trigger();
         FormControl<QAction>(&f, "Exit1")->trigger();
       }},
  };
  for (const auto& [how, close] : closes) {
    SCOPED_TRACE(how);
    profile.values.clear();
    Open();
    Control<QToolButton>("SpeedButton4")->click();
    close(*form);
    EXPECT_EQ(profile.values.value(IntervalKey), "20");
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(form->isVisible());
  }

  // With writes failing, the close is refused: one error message, and the window stays open and
  // not closed.
  profile.failWrites = true;
  Open().close();
  EXPECT_EQ(errors.shown, QStringList{"Unable to write to WVTIMER"});
  EXPECT_FALSE(form->Closed());
  EXPECT_TRUE(form->isVisible());
}

// The profile holds one line per value: what the box shows is what is saved.
TEST_F(VantorFormTest, TheIntervalBoxTakesNoLineBreakFromAPasteTypingOrTheProgram) {
  struct Case {
    const char* what;
    std::function<void(QLineEdit&)> enter;
    QString shown;
  };
  // Line breaks are dropped wherever they come from. For example, 15 with the cursor at 1 and a
  // newline, 0 and a carriage return inserted gives 105.
  const Case cases[] = {
      {"a pasted line",
       [](QLineEdit& box) {
         QGuiApplication::clipboard()->setText("25\n");
         box.paste();
       },
       "25"},
      {"pasted lines",
       [](QLineEdit& box) {
         QGuiApplication::clipboard()->setText("2\r\n5\r");
         box.paste();
       },
       "25"},
      {"typed in the middle",
       [](QLineEdit& box) {
         box.setText("15");
         box.setCursorPosition(1);
         box.insert("\n0\r");
       },
       "105"},
      {"set by the program", [](QLineEdit& box) { box.setText("\r30\n"); }, "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile.values.clear();
    Open();
    // The box is emptied first so the paste replaces nothing; the value written on close must
    // equal what the box shows.
    Control<QLineEdit>("Edit1")->clear();
    c.enter(*Control<QLineEdit>("Edit1"));
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), c.shown);
    form->close();
    EXPECT_EQ(profile.values.value(IntervalKey), c.shown);
    EXPECT_TRUE(errors.shown.isEmpty());
  }
}

// Destroying the form with a lookup pending cancels exactly that lookup, shows no error and leaves
// no window alive.
TEST_F(VantorFormTest, ALookupPendingWhenTheWindowGoesReachesNothing) {
  Open();
  Control<QLineEdit>("HostEdit")->setText("wirevane.test");
  Control<QPushButton>("PingButton")->click();
  const HostLookups::LookupId pending = lookups.Last().id;
  form.reset();
  EXPECT_EQ(lookups.cancels, std::vector<HostLookups::LookupId>{pending});
  EXPECT_TRUE(errors.shown.isEmpty());
  EXPECT_EQ(windows.WindowsAlive(), 0);
}

}  // namespace
