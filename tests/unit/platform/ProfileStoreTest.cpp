// SPDX-License-Identifier: MIT
// The INI profile store against real files in a folder of the test's own.
#include "fakes/QtPrinters.h"
#include "fakes/TemporaryConfigHome.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Helpers read and write the raw profile file directly, while Read and Write go through
// ProfileStore for the Data/Host entry.
class ProfileStoreTest : public testing::Test {
 protected:
  QString Path() const { return home.ProfilePath("WVTIMER"); }

  void Put(const QByteArray& bytes) {
    // Creates the folder first, since the profile may not exist yet.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  QByteArray File() const {
    QFile file(Path());
    // Returns a marker instead of empty bytes, so a missing file differs from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
  }
  void Remove() { QFile::remove(Path()); }

  static QString Read(const QString& defaultValue = "(default)") {
    return ProfileStore::Get().ReadString("WVTIMER", "Data", "Host", defaultValue);
  }
  static bool Write(const QString& value) {
    return ProfileStore::Get().WriteString("WVTIMER", "Data", "Host", value);
  }

  TemporaryConfigHome home;
};

// Lowers the largest file this process may write, as a full disk would stop a write midway.
class FileSizeLimit {
 public:
  // Keeps the old limit so the destructor can restore it; only the soft limit is lowered and the
  // hard limit stays.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of dying
    const rlimit lowered{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // Restores both the limit and the signal handler, so later tests write normally.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST_F(ProfileStoreTest, AMissingFileSectionOrKeyGivesTheDefault) {
  // None of these has a usable Data/Host: a key before any section, an unclosed header, a line
  // with no "=", lines commented with ";" or "#" even after blanks, and a section whose name only
  // begins with Data.
  const std::optional<QByteArray> files[] = {
      std::nullopt,
      "",
      "[Other]\nHost=1\n",
      "[Data]\nPort=1\n",
      "Host=1\n[Data]\n",  // before any section
      "[Data\nHost=1\n",   // no "]": not a section
      "[Data]\nHost\n",    // no "="
      "[Data]\n;Host=1\n  # Host=2\n",
      "[Database]\nHost=1\n",
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.value_or("(no file)").toStdString());
    Remove();
    if (file) Put(*file);
    EXPECT_EQ(Read(), "(default)");
  }
}

TEST_F(ProfileStoreTest, ReadsTakeTheValueUntrimmedAndTheFirstEntryOfTheKey) {
  struct Case {
    QByteArray file;
    QString value;
  };
  // Names match case-insensitively and CRLF works; blanks around "=" stay in the value, a padded
  // header may carry a ";" note, and the first Host wins even across split parts; nothing after
  // "=" is a comment, a byte-order mark is skipped, and bad UTF-8 becomes U+FFFD while NUL is
  // kept.
  const Case cases[] = {
      {"[data]\r\nHOST=5\r\n", "5"},
      {"[Data]\nHost = 10\n", " 10"},
      {"[Data]\nHost=7 \n", "7 "},
      {"  [ Data ]  ; note\n\tHost=x", "x"},
      {"[Data]\nHost=1\nHost=2\n", "1"},
      {"[Data]\nOther=0\n[X]\n[Data]\nHost=2\n", "2"},
      {"[Data]\nHost=1\n[Data]\nHost=2\n", "1"},
      {"[Data]\nHost=a=b ; c\n", "a=b ; c"},
      {"[Data]\nHost=\n", ""},
      {"[Data]\nHost=5\r\r\n", "5"},  // a stray carriage return no one can see ends the value
      {"[Data]\r\nHost=5\r \r\n", "5"},
      {"\xEF\xBB\xBF[Data]\nHost=bom\n", "bom"},
      {"[Data]\nHost=\xC3\xBC\xE2\x82\xAC\n", "\u00FC\u20AC"},
      {QByteArray("[Data]\nHost=\xFF\0z\n", 16), QString(QChar(0xFFFD)) + QChar(0) + "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    Put(c.file);
    EXPECT_EQ(Read(), c.value);
  }
}

TEST_F(ProfileStoreTest, AtMost1023CharactersComeBackAndNeverHalfACharacter) {
  Put("[Data]\nHost=" + QByteArray(2000, 'x') + "\n");
  // A long value is cut to 1023 characters.
  EXPECT_EQ(Read(), QString(1023, 'x'));
  Put("[Data]\nHost=" + QByteArray(1022, 'x') + "\xF0\x9F\x98\x80\n");  // U+1F600, two units
  // 1022 x's plus a two-unit character would make 1024, so the whole character is dropped, leaving
  // 1022.
  EXPECT_EQ(Read(), QString(1022, 'x'));
  Remove();
  // With no file, the default is capped the same way.
  EXPECT_EQ(Read(QString(1500, 'd')), QString(1023, 'd'));
}

TEST_F(ProfileStoreTest, WhatIsWrittenIsReadBackExactly) {
  // Values a plain INI reader would alter: blanks at either end, only blanks, tabs, "=", brackets,
  // comment marks, quotes, characters beyond the 16-bit range and an embedded NUL.
  const QString values[] = {"25",
                            "",
                            " 5",
                            "7 ",
                            "  ",
                            "\t7\t",
                            "a=b",
                            "[x]",
                            ";x",
                            "#x",
                            "\"q\"",
                            "\u00FC\u20AC\U0001F600",
                            QString("x") + QChar(0) + "y"};
  for (const QString& value : values) {
    SCOPED_TRACE(value.toStdString());
    ASSERT_TRUE(Write(value));
    EXPECT_EQ(Read(), value);
  }
}

TEST_F(ProfileStoreTest, AWriteChangesOnlyItsOwnLine) {
  struct Case {
    const char* what;
    std::optional<QByteArray> before;
    QByteArray after;
  };
  // A new key goes after the last entry of the section's first part; a new section is appended
  // with the file's line end, ending with a line end only if the file did.
  const Case cases[] = {
      {"no file", std::nullopt, "[Data]\nHost=25\n"},
      {"empty file", "", "[Data]\nHost=25\n"},
      {"value replaced, everything else kept",
       "; by hand\n\n[Other]\nHost=1\n\n[Data]\n# why\nHost = 10\nNext=1\n",
       "; by hand\n\n[Other]\nHost=1\n\n[Data]\n# why\nHost =25\nNext=1\n"},
      {"key added after the section's last entry, CRLF",
       "[Data]\r\nPort=1\r\n\r\n[Next]\r\nA=1\r\n",
       "[Data]\r\nPort=1\r\nHost=25\r\n\r\n[Next]\r\nA=1\r\n"},
      {"key added after a last header without a line end", "[Other]\nA=1\n[Data]",
       "[Other]\nA=1\n[Data]\nHost=25"},
      {"section added, no final line end", "[Other]\r\nA=1", "[Other]\r\nA=1\r\n[Data]\r\nHost=25"},
      {"section added, final line end", "[Other]\nA=1\n", "[Other]\nA=1\n[Data]\nHost=25\n"},
      {"first of two entries replaced", "[Data]\nHost=1\nHost=2\n", "[Data]\nHost=25\nHost=2\n"},
      {"entry in the section's second part replaced", "[Data]\nA=1\n[X]\n[Data]\nHost=2\n",
       "[Data]\nA=1\n[X]\n[Data]\nHost=25\n"},
      {"new entry in the section's first part", "[Data]\nA=1\n[X]\n[Data]\nB=2\n",
       "[Data]\nA=1\nHost=25\n[X]\n[Data]\nB=2\n"},
      {"lines without = kept", "[Data]\njunk line\nHost=1 ; not a comment\n[broken\n",
       "[Data]\njunk line\nHost=25\n[broken\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[Data]\r\nHost=1\r\n",
       "\xEF\xBB\xBF[Data]\r\nHost=25\r\n"},
      {"names as written kept", "[DATA]\nhost=1\n", "[DATA]\nhost=25\n"},
      {"the value as read replaced, the rest of its line kept", "[Data]\nHost=5\r\r\n",
       "[Data]\nHost=25\r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove();
    if (c.before) Put(*c.before);
    ASSERT_TRUE(Write("25"));
    EXPECT_EQ(File(), c.after);
  }
}

TEST_F(ProfileStoreTest, ABinaryFileReadsAsMissingAndAWriteAppendsToIt) {
  QByteArray junk(65536, '\0');
  QRandomGenerator random(7);
  // The fixed seed 7 gives the same bytes on every run.
  for (char& byte : junk) byte = static_cast<char>(random.bounded(256));
  Put(junk);
  EXPECT_EQ(Read(), "(default)");
  ASSERT_TRUE(Write("25"));
  // The junk stays untouched as a prefix, and the section is appended after it.
  EXPECT_TRUE(File().startsWith(junk));
  EXPECT_EQ(Read(), "25");
}

TEST_F(ProfileStoreTest, ATenMegabyteFileIsReadAndEditedInPlace) {
  QByteArray before = "[Data]\n";
  // Filler keys grow the section past 10 MiB, so Host sits at its end.
  while (before.size() < 10 * 1024 * 1024)
    before += "Filler" + QByteArray::number(before.size()) + "=v\n";
  before += "Host=10\n[Tail]\nA=1";
  Put(before);
  EXPECT_EQ(Read(), "10");
  ASSERT_TRUE(Write("25"));
  QByteArray after = before;
  after.replace("Host=10\n", "Host=25\n");
  // Comparing with == instead of EXPECT_EQ avoids printing 10 MB on failure.
  EXPECT_TRUE(File() == after);
}

TEST_F(ProfileStoreTest, AFailedWriteSaysSoAndLeavesTheOldFileAlone) {
  const QByteArray before = "; keep me\n[Data]\nHost=10\n";

  Put(before);
  {
    // The limit equals the current file size, so a new file with a 200-character value cannot be
    // finished.
    FileSizeLimit limit(static_cast<rlim_t>(before.size()));
    EXPECT_FALSE(Write(QString(200, '9')));  // the disk fills up midway
  }
  EXPECT_EQ(File(), before);
  // No temporary file remains beside the profile after the failure.
  EXPECT_EQ(QDir(QFileInfo(Path()).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"WVTIMER.ini"});

  // Values holding a line break are refused, since they would end the line and could add sections.
  for (const QString value : {"2\n[Evil]\nx=y", "2\r", "\n"}) {
    EXPECT_FALSE(Write(value));
    EXPECT_EQ(File(), before);
  }
  struct Names {
    const char* section;
    const char* key;
  };
  // Refused names: a line break, "]" or leading blanks in a section, empty names, "=" in a key, a
  // key starting with "[" or ";", and a key ending in a blank.
  for (const Names& n : {Names{"Da\nta", "Host"}, Names{"Data]", "Host"}, Names{" Data", "Host"},
                         Names{"", "Host"}, Names{"Data", "Ho=st"}, Names{"Data", ""},
                         Names{"Data", "[Host"}, Names{"Data", ";Host"}, Names{"Data", "Host "}}) {
    EXPECT_FALSE(ProfileStore::Get().WriteString("WVTIMER", n.section, n.key, "1")) << n.section;
    EXPECT_EQ(File(), before);
  }
}

TEST_F(ProfileStoreTest, AProfileInAPlaceThatCannotHoldItFailsEvenForRoot) {
  // The wirevane folder is where the profile should live.
  QFile folder(home.Path() + "/wirevane");  // a regular file where the folder should be
  ASSERT_TRUE(folder.open(QIODevice::WriteOnly));
  folder.close();
  // The obstacle is a file type, not a permission, so it holds even for root; both read and write
  // fail.
  EXPECT_FALSE(Write("25"));
  EXPECT_EQ(Read(), "(default)");
  ASSERT_TRUE(folder.remove());

  // Makes the profile path itself a directory.
  ASSERT_TRUE(QDir().mkpath(Path()));  // a folder where the file should be
  EXPECT_FALSE(Write("25"));
  EXPECT_EQ(Read(), "(default)");
}

TEST_F(ProfileStoreTest, AWriteKeepsTheFilesPermissionsAndALinkStaysALink) {
  Put("[Data]\nHost=10\n");
  ASSERT_EQ(chmod(QFile::encodeName(Path()).constData(), 0640), 0);
  ASSERT_TRUE(Write("25"));
  struct stat status {};
  ASSERT_EQ(stat(QFile::encodeName(Path()).constData(), &status), 0);
  // The 0640 mode survives the rewrite.
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  const QString real = home.Path() + "/dotfiles.ini";
  ASSERT_TRUE(QFile::rename(Path(), real));
  // The profile path becomes a symlink to the real file; the write must update the target and
  // leave the link in place.
  ASSERT_TRUE(QFile::link(real, Path()));
  ASSERT_TRUE(Write("30"));
  EXPECT_TRUE(QFileInfo(Path()).isSymLink());
  QFile target(real);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_EQ(target.readAll(), "[Data]\nHost=30\n");
}

TEST_F(ProfileStoreTest, ALinkIsWrittenThroughAlsoWhenItsFileIsNotThereYet) {
  struct Case {
    const char* what;
    QByteArray linkText;  // as the link holds it
    QString file;         // where the profile lands
  };
  const QString dotfiles = home.Path() + "/dotfiles/wirevane.ini";
  // Link targets: an absolute path in a folder not yet made, a path relative to the link's folder,
  // and a chain through second.ini to third.ini.
  const Case cases[] = {
      {"in a folder that is not there", QFile::encodeName(dotfiles), dotfiles},
      {"relative to the link's folder", "../real.ini", home.Path() + "/real.ini"},
      {"through a second link", QFile::encodeName(home.Path() + "/second.ini"),
       home.Path() + "/third.ini"},
  };
  // second.ini points at third.ini, relative to its folder, and third.ini does not exist yet.
  ASSERT_EQ(symlink("third.ini", QFile::encodeName(home.Path() + "/second.ini").constData()), 0);
  // The link's own folder must exist for symlink to succeed.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remove();
    ASSERT_EQ(symlink(c.linkText.constData(), QFile::encodeName(Path()).constData()), 0);
    ASSERT_TRUE(Write("30"));
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    QFile file(c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Data]\nHost=30\n");
    EXPECT_EQ(Read(), "30");
  }
}

namespace {

// The warnings the profile's log category gives while it lives.
class ProfileLog {
 public:
  // Installs Take as Qt's message handler and keeps the previous one to restore on destruction.
  ProfileLog() : previous_(qInstallMessageHandler(&ProfileLog::Take)) {}
  ~ProfileLog() { qInstallMessageHandler(previous_); }
  static inline QStringList warnings;

 private:
  // Keeps only warnings of the profile's category; every other message is dropped while installed.
  static void Take(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QLatin1StringView(context.category) == "wirevane.platform.profile")
      warnings << message;
  }
  QtMessageHandler previous_;
};

}  // namespace

TEST_F(ProfileStoreTest, AFailedWriteTellsWhichFileAndWhy) {
  const QString folder = QFileInfo(Path()).path();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString error;
  };
  // Each obstacle yields "path: what failed: strerror text": ENOTDIR for a file at the folder,
  // EISDIR for a folder at the file, and ELOOP for a self-link.
  const Case cases[] = {
      {"a file where the folder should be", [&] { QFile(folder).open(QIODevice::WriteOnly); },
       folder + ": cannot create the folder: " + std::strerror(ENOTDIR)},
      {"a folder where the file should be", [&] { QDir().mkpath(Path()); },
       Path() + ": cannot read the file: " + std::strerror(EISDIR)},
      {"a link that leads back to itself",
       [&] {
         QDir().mkpath(folder);
         symlink("WVTIMER.ini", QFile::encodeName(Path()).constData());
       },
       Path() + ": cannot follow the link: " + std::strerror(ELOOP)},
  };
  // Installed across the loop; warnings are cleared per case, so each case expects exactly one.
  const ProfileLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ProfileLog::warnings.clear();
    EXPECT_FALSE(Write("25"));
    EXPECT_EQ(ProfileStore::Get().WriteError(), c.error);
    EXPECT_EQ(ProfileLog::warnings, QStringList{"cannot save " + c.error});
    // Removes whichever obstacle was made, file or folder, before the next case.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
  }
  EXPECT_FALSE(Write("2\n"));
  // A refused value also sets WriteError, starting with the profile path.
  EXPECT_TRUE(ProfileStore::Get().WriteError().startsWith(Path() + ": a line break"));
  ASSERT_TRUE(Write("25"));
  // A successful write clears WriteError.
  EXPECT_EQ(ProfileStore::Get().WriteError(), "");
}

TEST_F(ProfileStoreTest, AWriteRemovesWhatAKilledWriteLeftButNotALiveWritersFile) {
  Put("[Data]\nHost=10\n");
  const QDir folder = QFileInfo(Path()).dir();
  // Creates a cut-short temporary file next to the profile and returns its descriptor.
  const auto leave = [&](const QString& name) {
    const int fd = open(QFile::encodeName(folder.filePath(name)).constData(),
                        O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_EQ(write(fd, "[Da", 3), 3);  // cut short
    return fd;
  };
  // A leftover named after the profile that no one holds locked is removed by the next write.
  close(leave("WVTIMER.ini.tmp1f3a"));  // its writer was killed: nothing holds its lock
  const int live = leave("WVTIMER.ini.tmp77");
  ASSERT_EQ(flock(live, LOCK_EX), 0);  // its writer is at work
  close(leave("WVTIMER.ini.tmpnotours"));
  close(leave("Other.ini.tmp12"));

  ASSERT_TRUE(Write("25"));
  // Kept: the live writer's locked file, one whose suffix differs in form from the removed one,
  // and another profile's file.
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
            (QStringList{"Other.ini.tmp12", "WVTIMER.ini", "WVTIMER.ini.tmp77",
                         "WVTIMER.ini.tmpnotours"}));
  EXPECT_EQ(File(), "[Data]\nHost=25\n");
  close(live);
}

TEST(ProfileStoreLocation, TheBareNameIsOneFileInTheUsersConfigurationFolder) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    std::optional<QByteArray> xdgConfigHome;
    QString file;
  };
  // An absolute XDG_CONFIG_HOME is used; when it is unset or relative, HOME/.config is used; the
  // file is wirevane/WVTIMER.ini there.
  const Case cases[] = {
      {"XDG_CONFIG_HOME", dir.path().toUtf8() + "/xdg", dir.path() + "/xdg/wirevane/WVTIMER.ini"},
      {"no XDG_CONFIG_HOME", std::nullopt, dir.path() + "/.config/wirevane/WVTIMER.ini"},
      {"relative XDG_CONFIG_HOME is ignored", "relative",
       dir.path() + "/.config/wirevane/WVTIMER.ini"},
  };
  // HOME points at the temporary folder for the whole test, so no case touches the real
  // configuration.
  ScopedEnvironment home("HOME", dir.path().toUtf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    // The case label doubles as the value written.
    ASSERT_TRUE(ProfileStore::Get().WriteString("WVTIMER", "Data", "Host", c.what));
    QFile file(c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Data]\nHost=" + QByteArray(c.what) + "\n");
    EXPECT_EQ(ProfileStore::Get().ReadString("WVTIMER", "Data", "Host", ""), c.what);
    file.remove();
  }
}
