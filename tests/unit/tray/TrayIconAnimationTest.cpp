// SPDX-License-Identifier: MIT
// The animated state on the fake clock, with real frame files in a temporary folder.
#include "TrayIconFixture.h"
#include "core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <vector>

namespace {

// Frame i, Smiley{i+1}.ico, is filled with FrameColours[i]. None is red, so red on show means no
// frame replaced the fixture's resting icon.
const QColor FrameColours[] = {Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

void WriteIconFile(const QString& path, const QColor& colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  // An ICO image is written through QImageWriter. An ASSERT in a void helper only leaves the
  // helper, so the calling test goes on after a failed write.
  ASSERT_TRUE(QImageWriter(path, "ico").write(image)) << path.toStdString();
}

void WriteTextFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Text rather than an image, for the case where a frame file opens but holds no icon.
  file.write("no icon here\n");
}

// Each test starts with the red icon shown, a 100 ms interval, four frame names in the temporary
// folder and the icon active. The frame files exist only once a test calls WriteFrames.
class TrayAnimationTest : public TrayIconFixture {
 protected:
  TrayAnimationTest() {
    icon->SetIcon(red);
    icon->Animation().SetInterval(100);
    icon->Animation().SetIcons(FrameNames());
    icon->SetOnAnimation(
        TNotifyEvent([this](QObject*) { shownAtOnAnimation.push_back(area.LastColour()); }));
    icon->SetActive(true);
  }

  QStringList FrameNames() const {
    QStringList names;
    // The names are absolute paths inside the temporary folder, so they do not depend on the
    // current folder.
    for (int i = 1; i <= 4; ++i) names << frames.filePath(QStringLiteral("Smiley%1.ico").arg(i));
    return names;
  }
  void WriteFrames() {
    const QStringList names = FrameNames();
    for (int i = 0; i < 4; ++i) WriteIconFile(names[i], FrameColours[i]);
  }
  // The colours shown after each of the next steps of 100 ms.
  std::vector<QColor> Steps(int count) {
    std::vector<QColor> shown;
    for (int i = 0; i < count; ++i) {
      // Each step is exactly one interval, so every step is due exactly once.
      clock.Advance(100);
      shown.push_back(area.LastColour());
    }
    return shown;
  }

  // QTemporaryDir deletes the folder and the frames written into it when the fixture is destroyed.
  QTemporaryDir frames;
  std::vector<QColor> shownAtOnAnimation;
};

// Trace: entering tsAnimated shows green at once with one OnAnimation. Nothing changes at 99 ms,
// and blue shows at 100. Four more steps give yellow and cyan, wrap to green, then blue. That
// makes six OnAnimation calls, one at the start and one for each of the five steps.
TEST_F(TrayAnimationTest, ShowsFrameZeroAtOnceThenOneFramePerInterval) {
  WriteFrames();
  icon->SetState(tsAnimated);
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  EXPECT_EQ(shownAtOnAnimation.size(), 1u);

  clock.Advance(99);
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  clock.Advance(1);
  EXPECT_EQ(area.LastColour(), QColor(Qt::blue));
  const std::vector<QColor> expected{Qt::yellow, Qt::cyan, Qt::green, Qt::blue};
  EXPECT_EQ(Steps(4), expected);

  // OnAnimation comes before each frame, the first one included: it still sees the frame before.
  const std::vector<QColor> beforeEachFrame{Qt::green,  Qt::green, Qt::blue,
                                            Qt::yellow, Qt::cyan,  Qt::green};
  EXPECT_EQ(shownAtOnAnimation, beforeEachFrame);
  EXPECT_TRUE(errors.shown.isEmpty());
}

TEST_F(TrayAnimationTest, BareFrameNamesAreLookedUpInTheCurrentFolder) {
  WriteFrames();
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(frames.path()));
  // Only two bare names are listed, so frame 0 is Smiley2 (blue) and the next step shows Smiley3
  // (yellow).
  icon->Animation().SetIcons({"Smiley2.ico", "Smiley3.ico"});
  icon->SetState(tsAnimated);
  // Both colours are captured before the folder is restored, and the folder is restored before any
  // check can fail.
  const std::vector<QColor> shown{area.LastColour(), Steps(1).front()};
  QDir::setCurrent(before);
  EXPECT_EQ(shown, (std::vector<QColor>{Qt::blue, Qt::yellow}));
}

// Six attempts in all, the start plus five steps, over four frames leave IconIndex at 6 mod 4 = 2.
// The index advances past every frame that is skipped, while the red icon stays on show and
// OnAnimation still fires each time.
TEST_F(TrayAnimationTest, FramesThatCannotBeOpenedAreSkippedSilently) {
  // None written; the second is a folder, which opens as no file.
  ASSERT_TRUE(QDir(frames.path()).mkdir("Smiley2.ico"));
  icon->SetState(tsAnimated);
  EXPECT_EQ(Steps(5), std::vector<QColor>(5, QColor(Qt::red)));
  EXPECT_EQ(shownAtOnAnimation.size(), 6u);
  // IconIndex names the next frame to try. After the start showed frame 0, it is already 1.
  EXPECT_EQ(icon->Animation().IconIndex(), 2);
  EXPECT_TRUE(errors.shown.isEmpty());
}

// The second frame is overwritten with text. Each step then throws out of clock.Advance, without
// recording to the error report. The index stays on that frame and green stays on show.
TEST_F(TrayAnimationTest, AFrameThatIsNoIconFailsTheStepUntilItIsOne) {
  WriteFrames();
  WriteTextFile(FrameNames()[1]);
  icon->SetState(tsAnimated);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      clock.Advance(100);
      ADD_FAILURE() << "the broken frame passed";
    } catch (const Exception& error) {
      // The message quotes the frame's path, so the check matches the file name followed by the
      // closing quote.
      EXPECT_TRUE(error.Message().contains("Smiley2.ico\" is not an icon")) << error.what();
    }
    EXPECT_EQ(icon->Animation().IconIndex(), 1);  // the same frame is tried again
    EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  }
  // Frames are read anew at every step: the repaired file shows at its next turn.
  WriteIconFile(FrameNames()[1], Qt::magenta);
  EXPECT_EQ(Steps(1), std::vector<QColor>{Qt::magenta});
}

// The resource path is ":/icons/" followed by the name, with only the letters a to z upper-cased,
// so "ä" and the punctuation pass unchanged.
TEST_F(TrayAnimationTest, ResourceNamesAreUpperCasedAndAMissingOneIsAnEmptyPicture) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"smiley1", ":/icons/SMILEY1"},
      {"Smiley-1_ä.ico", ":/icons/SMILEY-1_ä.ICO"},  // only a..z change
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvIconResourcePath(QString::fromUtf8(c.name)), QString::fromUtf8(c.path));

  // With aoIconsInExe the names go through QvIconResourcePath. The missing "nosuch" shows a null
  // icon rather than failing the step.
  icon->Animation().SetOptions(aoIconsInExe);
  icon->Animation().SetIcons({"smiley1", "nosuch"});
  icon->SetState(tsAnimated);
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  clock.Advance(100);
  EXPECT_TRUE(area.Last().data.Icon.isNull());
  EXPECT_TRUE(errors.shown.isEmpty());
}

// With no frames, every start and step still raises OnAnimation: one at the start plus three steps
// makes four. The index stays at 0, and red is never replaced.
TEST_F(TrayAnimationTest, AnEmptyListOnlyRaisesOnAnimation) {
  icon->Animation().SetIcons({});
  icon->SetState(tsAnimated);
  EXPECT_EQ(Steps(3), std::vector<QColor>(3, QColor(Qt::red)));
  EXPECT_EQ(shownAtOnAnimation.size(), 4u);
  EXPECT_EQ(icon->Animation().IconIndex(), 0);
}

// A new interval only takes effect through the timer once the animation runs. A value equal to the
// current one does nothing. A different value while running restarts at frame 0 at once.
TEST_F(TrayAnimationTest, ChangingTheIntervalRestartsOnlyARunningAnimation) {
  WriteFrames();
  TQvTrayIconAnimation& animation = icon->Animation();
  animation.SetInterval(120);  // stopped: stored only
  EXPECT_FALSE(animation.AnimationTimer()->Enabled());
  EXPECT_TRUE(shownAtOnAnimation.empty());

  icon->SetState(tsAnimated);
  EXPECT_EQ(animation.AnimationTimer()->Interval(), 120);
  // At 100 ms the 120 ms interval is not yet due, so frame 0 stays. The next 20 ms bring frame 1.
  Steps(1);  // not yet due at 100 ms
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  clock.Advance(20);
  EXPECT_EQ(area.LastColour(), QColor(Qt::blue));

  const size_t steps = shownAtOnAnimation.size();
  animation.SetInterval(120);  // unchanged: nothing
  EXPECT_EQ(shownAtOnAnimation.size(), steps);

  animation.SetInterval(200);  // running: back to frame 0 at once, then every 200 ms
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  EXPECT_EQ(animation.AnimationTimer()->Interval(), 200);
  clock.Advance(299);  // the shared timer ticks every 150 ms: 200 ms have passed at 300
  EXPECT_EQ(area.LastColour(), QColor(Qt::green));
  clock.Advance(1);
  EXPECT_EQ(area.LastColour(), QColor(Qt::blue));
}

// After two steps yellow is on show. The new list, [cyan frame, green frame], leaves the display
// unchanged until the next step, which starts the new list at its frame 0.
TEST_F(TrayAnimationTest, NewIconsWhileRunningRestartTheCycleAtItsNextStep) {
  WriteFrames();
  icon->SetState(tsAnimated);
  Steps(2);  // yellow on show
  icon->Animation().SetIcons({FrameNames()[3], FrameNames()[0]});
  EXPECT_EQ(area.LastColour(), QColor(Qt::yellow));
  EXPECT_EQ(Steps(2), (std::vector<QColor>{Qt::cyan, Qt::green}));
}

TEST_F(TrayAnimationTest, LeavingTheAnimatedStateStopsTheCycleWhereItIs) {
  WriteFrames();
  // The first pass leaves the animation through tsEnabled, the second through SetActive(false).
  // The re-activation at the end of each pass lets the next pass start again.
  for (int leave = 0; leave < 2; ++leave) {
    icon->SetState(tsAnimated);
    Steps(1);  // frame 1 on show, frame 2 next
    if (leave == 0)
      icon->SetState(tsEnabled);
    else
      icon->SetActive(false);
    EXPECT_FALSE(icon->Animation().AnimationTimer()->Enabled());
    EXPECT_EQ(icon->Animation().IconIndex(), 2);
    // While stopped, new icons do not reset the index, unlike the restart at the next step seen
    // while running.
    icon->Animation().SetIcons(FrameNames());  // stopped: the index stays too
    EXPECT_EQ(icon->Animation().IconIndex(), 2);
    const size_t calls = area.calls.size();
    // No area calls in 500 ms shows that the stopped timer produces no further frames.
    clock.Advance(500);
    EXPECT_EQ(area.calls.size(), calls);
    icon->SetActive(true);
  }
}

TEST_F(TrayAnimationTest, DestroyingAnAnimatedIconStopsItAndRemovesIt) {
  WriteFrames();
  icon->SetState(tsAnimated);
  // Deleting a QObject removes it from its parent, so the form does not delete the icon a second
  // time. The fixture's pointer is not used again after this.
  delete icon;
  EXPECT_EQ(area.Last().message, NIM_DELETE);
  EXPECT_TRUE(clock.Timers().empty());
  // Advancing after the deletion must reach no timer that still points at the freed icon.
  clock.Advance(1000);
}

}  // namespace
