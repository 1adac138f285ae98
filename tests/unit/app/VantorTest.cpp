// SPDX-License-Identifier: MIT
// The start-up run as the program runs it, message loop included, on the fakes: a failing
// start ends at once with its message; a termination signal or the end of the message loop
// saves the interval and ends the program, also when the save fails.
#include "VantorFormFixture.h"
#include "app/Vantor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <csignal>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Steps run from the message loop one after the other, each once its condition holds. The
// loop must end within the time limit, else the test fails and the loop is ended.
class LoopScript {
 public:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit LoopScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { RunNextStep(); });
    timer_.start(1);
  }

 private:
  void RunNextStep() {
    if (deadline_.hasExpired()) {
      ADD_FAILURE() << (next_ < steps_.size() ? "a step never became ready"
                                              : "the message loop did not end");
      timer_.stop();
      QCoreApplication::exit(1);
      return;
    }
    if (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
  QDeadlineTimer deadline_{10000};
};

class VantorTest : public VantorFormFixture {
 protected:
  static bool Shown() { return VantorForm && VantorForm->isVisible(); }
};

TEST_F(VantorTest, AFailingStartShowsItsMessageAndEndsWithCodeZeroWithoutTheLoop) {
  icmp.failCreateFile = true;
  bool loopRan = false;
  QTimer loopProbe;
  loopProbe.setSingleShot(true);
  QObject::connect(&loopProbe, &QTimer::timeout, [&] {
    loopRan = true;
    QCoreApplication::exit(0);
  });
  loopProbe.start(0);

  EXPECT_EQ(Vantor(), 0);
  EXPECT_FALSE(loopRan);
  EXPECT_EQ(errors.shown, QStringList{"Unable to get ping handle"});
  EXPECT_TRUE(area.calls.empty());
}

TEST_F(VantorTest, EachTerminationSignalSavesAndEndsWithCodeZero) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    profile.values.clear();
    LoopScript script({{Shown, [&] {
                          FormControl<QToolButton>(VantorForm, "SpeedButton3")->click();
                          raise(signal);
                        }}});
    EXPECT_EQ(Vantor(), 0);
    EXPECT_EQ(profile.values.value(IntervalKey), "5");
    EXPECT_EQ(VantorForm, nullptr);
    EXPECT_EQ(area.Last().message, NIM_DELETE);
  }
  EXPECT_TRUE(errors.shown.isEmpty());
}

// Closing by the user keeps the window open when the save fails, with the error report; a
// termination request ends the program all the same, and says why on standard error.
TEST_F(VantorTest, ATerminationSignalEndsTheProgramEvenWhenTheIntervalCannotBeSaved) {
  LoopScript script({{Shown, [&] {
                        profile.failWrites = true;
                        FormControl<QAction>(VantorForm, "Exit2")->trigger();
                        EXPECT_EQ(errors.shown, QStringList{"Unable to write to WVTIMER"});
                        EXPECT_TRUE(VantorForm->isVisible());
                        raise(SIGTERM);
                      }}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(Vantor(), 1);
  EXPECT_PRED_FORMAT2(
      testing::IsSubstring,
      "Wirevane V1.2: Unable to write to WVTIMER (refused); the interval is not kept\n",
      testing::internal::GetCapturedStderr());
  EXPECT_EQ(errors.shown.size(), 1);
  EXPECT_EQ(area.Last().message, NIM_DELETE);
}

// nohup, and a shell that starts a job in the background, ask for that signal to be ignored.
TEST_F(VantorTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const auto before = std::signal(SIGHUP, SIG_IGN);
  LoopScript script({{Shown, [&] {
                        raise(SIGHUP);
                        QCoreApplication::processEvents();  // a request would be taken here
                        EXPECT_FALSE(VantorForm->Closed()) << "ended by SIGHUP";
                        raise(SIGTERM);
                      }}});
  EXPECT_EQ(Vantor(), 0);
  std::signal(SIGHUP, before);
}

TEST_F(VantorTest, AStartWhileWirevaneRunsInTheSessionMakesNoWindowAndEnds) {
  struct Case {
    SingleInstance::Outcome outcome;
    int exitCode;
  };
  for (const Case& c : {Case{SingleInstance::Outcome::ShownElsewhere, 0},
                        Case{SingleInstance::Outcome::Unanswered, 1}}) {
    SCOPED_TRACE(c.exitCode);
    instance.outcome = c.outcome;
    EXPECT_EQ(Vantor(), c.exitCode);
    EXPECT_TRUE(area.calls.empty());
    EXPECT_TRUE(errors.shown.isEmpty());
    EXPECT_EQ(VantorForm, nullptr);
  }
}

TEST_F(VantorTest, ALaterStartBringsTheHiddenWindowToTheFront) {
  LoopScript script({{Shown, [&] {
                        FormControl<QAction>(VantorForm, "Hide1")->trigger();
                        ASSERT_TRUE(instance.showRequest);
                        desktop.calls.clear();
                        instance.showRequest();
                        EXPECT_TRUE(Shown());
                        EXPECT_EQ(desktop.calls, QStringList{"front VantorForm"});
                        raise(SIGTERM);
                      }}});
  EXPECT_EQ(Vantor(), 0);
  EXPECT_FALSE(instance.showRequest) << "the place is still held";
}

TEST_F(VantorTest, AMessageLoopThatEndsOtherwiseStillSavesTheIntervalAndRemovesTheIcon) {
  LoopScript script({{Shown, [&] {
                        FormControl<QAction>(VantorForm, "Hide1")->trigger();
                        FormControl<QToolButton>(VantorForm, "SpeedButton2")->click();
                        QCoreApplication::exit(0);  // as a desktop session that ends does
                      }}});
  EXPECT_EQ(Vantor(), 0);
  EXPECT_EQ(profile.values.value(IntervalKey), "15");
  EXPECT_EQ(area.Last().message, NIM_DELETE);
  EXPECT_TRUE(errors.shown.isEmpty());
}

}  // namespace
