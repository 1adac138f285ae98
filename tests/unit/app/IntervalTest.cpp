// SPDX-License-Identifier: MIT
// The interval choice: buttons, the profile read at creation and written at close.
#include "KeepAliveFixture.h"
#include "fakes/FakeProfileStore.h"
#include "fakes/TemporaryConfigHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

// Tests how the controller's interval choice sets the timer's period and the interval text, and
// how that text is loaded from and saved to the profile key WVTIMER/Data/Host. The fixture's
// controller, timer and fake clock are used directly. For the profile, each test creates a
// FakeProfileStore or a TemporaryConfigHome itself and relies on the controller reaching it. The
// two file helpers write and read a real profile byte for byte, so a test can check that a save
// changes only the one value.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT_TRUE in a void helper returns only from the helper, but the failure still marks the
  // test as failed.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A missing or unreadable file gives a marker text rather than empty bytes, so a comparison with
  // the expected profile fails visibly.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

}  // namespace

// Every choice sets both the period and the text, but the timer stays off: even 120 s of fake
// clock later no lookup has begun.
TEST_F(KeepAliveTest, ChooseIntervalSetsThePeriodAndTheTextButNeverStartsTheTimer) {
  for (const TIntervalChoice& choice : IntervalChoices) {
    controller.ChooseInterval(choice.Period, choice.Text);
    EXPECT_EQ(timer.Interval(), choice.Period);
    EXPECT_EQ(view.interval, choice.Text);
  }
  EXPECT_FALSE(timer.Enabled());
  clock.Advance(120000);
  EXPECT_TRUE(ping.lookups.isEmpty());
}

// The fixture's period is 10000, so the first tick is due at 10000. Choosing 10000 at 4000 keeps
// that wait. Choosing 25000 at 13000 restarts it, so the next tick comes at 38000, not 35000.
TEST_F(KeepAliveTest, ChoosingWhileStartedRestartsTheWaitUnlessThePeriodIsTheSame) {
  controller.Start();
  clock.Advance(4000);
  controller.ChooseInterval(10000, "10");
  clock.Advance(6000);
  EXPECT_EQ(ping.lookups.size(), 1);  // still at 10000
  clock.Advance(3000);
  controller.ChooseInterval(25000, "25");
  clock.Advance(24999);
  EXPECT_EQ(ping.lookups.size(), 1);
  clock.Advance(1);
  EXPECT_EQ(ping.lookups.size(), 2);  // one full new period after the click
}

// Only the six exact texts map to a period. Leading zeros, spaces, a decimal, an empty text or a
// full-width digit are shown as stored while the period stays at 10000.
TEST_F(KeepAliveTest, LoadIntervalShowsTheStoredTextAndMapsOnlyTheSixTextsExactly) {
  struct Case {
    std::optional<QString> stored;
    QString shown;
    uint32_t period;
  };
  const Case cases[] = {
      {std::nullopt, "", 10000}, {"5", "5", 5000},    {"10", "10", 10000}, {"15", "15", 15000},
      {"20", "20", 20000},       {"25", "25", 25000}, {"30", "30", 30000}, {"7", "7", 10000},
      {"05", "05", 10000},       {" 5", " 5", 10000}, {"5 ", "5 ", 10000}, {"5.0", "5.0", 10000},
      {"", "", 10000},           {"５", "５", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)").toStdString());
    FakeProfileStore store;
    if (c.stored) store.values.insert("WVTIMER/Data/Host", *c.stored);
    // Reset on every pass, so the expected 10000 for an unmapped text does not depend on the
    // period the case before left.
    timer.SetInterval(10000);
    view.interval = "10";
    controller.LoadInterval();
    EXPECT_EQ(view.interval, c.shown);
    EXPECT_EQ(timer.Interval(), c.period);
  }
}

// The whole store is compared, so a save writes this one key and no other, with empty and spaced
// texts kept as typed.
TEST_F(KeepAliveTest, SaveIntervalWritesTheTextAsItStandsAndThrowsWhenTheWriteFails) {
  FakeProfileStore store;
  for (const QString text : {"", "25", " 5", "typed by hand"}) {
    view.interval = text;
    controller.SaveInterval();
    EXPECT_EQ(store.values, (QMap<QString, QString>{{"WVTIMER/Data/Host", text}}));
  }
  store.failWrites = true;
  EXPECT_EQ(ExceptionMessageOf([&] { controller.SaveInterval(); }), "Unable to write to WVTIMER");
}

// nextStart builds a fresh view, timer and controller, as a new start of the program would, and
// reads the profile written on disk. Typed texts come back as typed, but with the default period.
TEST_F(KeepAliveTest, TheIntervalTextReachesTheNextStartThroughARealProfile) {
  TemporaryConfigHome home;
  const auto nextStart = [&] {
    FakeView freshView;
    TTimer freshTimer(nullptr);
    freshTimer.SetInterval(10000);
    TKeepAliveController fresh(freshView, ping, icon, freshTimer);
    fresh.LoadInterval();
    return std::pair(freshView.interval, freshTimer.Interval());
  };
  EXPECT_EQ(nextStart(), std::pair(QString(""), 10000u));  // first run, no profile

  controller.ChooseInterval(25000, "25");
  controller.SaveInterval();
  EXPECT_EQ(nextStart(), std::pair(QString("25"), 25000u));

  for (const QString typed : {"7", " 5", "30 ", ""}) {
    view.interval = typed;
    controller.SaveInterval();
    EXPECT_EQ(nextStart(), std::pair(typed, 10000u));
  }
}

TEST_F(KeepAliveTest, SavingKeepsEveryOtherByteOfAnExistingProfile) {
  TemporaryConfigHome home;
  const QString path = home.ProfilePath("WVTIMER");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  // CRLF endings, comment lines and a second Host key in another section all have to survive, so
  // that only the [Data] Host line differs.
  const QByteArray before =
      "; Wirevane, edited by hand\r\n[Window]\r\nLeft = 10\r\n\r\n[Data]\r\n# the interval\r\n"
      "Host=10\r\nOther=x\r\n\r\n[Extra]\r\nHost=not this one";
  WriteFile(path, before);
  view.interval = "25";
  controller.SaveInterval();
  QByteArray expected = before;
  expected.replace("Host=10\r\n", "Host=25\r\n");
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(KeepAliveTest, AProfileThatCannotBeWrittenRaisesUnableToWrite) {
  TemporaryConfigHome home;
  // A plain file stands where the profile's folder would be made, so the write cannot succeed.
  WriteFile(home.Path() + "/wirevane", "a file where the folder should be");
  EXPECT_EQ(ExceptionMessageOf([&] { controller.SaveInterval(); }), "Unable to write to WVTIMER");
}
