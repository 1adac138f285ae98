// SPDX-License-Identifier: MIT
// A save of the profile killed at any point leaves the old file or the new one, never a mix,
// and nothing else for good: the next save clears what a killed one left.
#include "fakes/QtPrinters.h"
#include "fakes/TemporaryConfigHome.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace {

QByteArray ProfileWith(const QByteArray& interval) {
  // Large enough that a save takes a while, so most kills land inside one.
  QByteArray text = "[Data]\nHost=" + interval + "\n[Notes]\n";
  for (int line = 0; text.size() < 4 * 1024 * 1024; ++line)
    text += "Line" + QByteArray::number(line) + "=kept as it is\n";
  return text;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

}  // namespace

TEST(ProfileKill, ASaveKilledAnywhereLeavesTheOldOrTheNewFileAndTheNextSaveLeavesNothingElse) {
  TemporaryConfigHome home;
  const QString path = home.ProfilePath("WVTIMER");
  const QByteArray saved25 = ProfileWith("25");
  const QByteArray saved30 = ProfileWith("30");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile initial(path);
  ASSERT_TRUE(initial.open(QIODevice::WriteOnly));
  ASSERT_EQ(initial.write(saved25), saved25.size());
  initial.close();

  QRandomGenerator random(12);
  for (int kill = 0; kill < 40; ++kill) {
    SCOPED_TRACE(kill);
    QProcess saver;
    saver.start(PROFILE_SAVER_PATH, {});
    ASSERT_TRUE(saver.waitForReadyRead(30000)) << "the saver never saved";
    // A kill point somewhere in the following saves, not a wait for anything.
    std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(60000)));
    saver.kill();
    ASSERT_TRUE(saver.waitForFinished(10000));
    const QByteArray left = Contents(path);
    EXPECT_TRUE(left == saved25 || left == saved30) << "a file of " << left.size() << " bytes";
  }

  ASSERT_TRUE(ProfileStore::Get().WriteString("WVTIMER", "Data", "Host", "25"));
  EXPECT_EQ(QDir(QFileInfo(path).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"WVTIMER.ini"});
  EXPECT_TRUE(Contents(path) == saved25);
}
