// SPDX-License-Identifier: MIT
// The command line as a user meets it: the real program, run with options. The answers come
// without any desktop (no DISPLAY, no Wayland, no QT_QPA_PLATFORM), where starting the window
// would abort the program; Qt's own options still reach Qt.
#include "Desktop.h"
#include "fakes/QtPrinters.h"
#include "support/NetNamespace.h"
#include "support/SkipUnlessInstalled.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString Program = QStringLiteral(WIREVANE_PATH);

const QString Help = QStringLiteral(
    "Usage: wirevane \\[options\\]\n.+\n"
    "Options:\n"
    "  -h, --help +Show this help and exit\\.\n"
    "  -v, --version +Show the version and exit\\.\n.*");
const QString Version = QStringLiteral("wirevane ") +
                        QRegularExpression::escape(QStringLiteral(WIREVANE_VERSION)) + '\n';
// One line on stderr, which names the program, then why, then where to look.
QString Refusal(const QString& why) {
  return QStringLiteral("wirevane: ") + QRegularExpression::escape(why) +
         QStringLiteral(" Try 'wirevane --help'\\.\n");
}

QProcessEnvironment WithoutDesktop() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    environment.remove(name);
  return environment;
}

struct Ended {
  bool normally = false;
  int exitCode = -1;
  QString out;
  QString err;
};

Ended RunToItsEnd(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(WithoutDesktop());
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) process.kill();
  process.waitForFinished(3000);
  return {process.exitStatus() == QProcess::NormalExit, process.exitCode(),
          QString::fromLocal8Bit(process.readAllStandardOutput()),
          QString::fromLocal8Bit(process.readAllStandardError())};
}

bool Matches(const QString& text, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                            QRegularExpression::DotMatchesEverythingOption)
      .match(text)
      .hasMatch();
}

const struct {
  QStringList arguments;
  int exitCode;
  QString out;  // patterns of the whole of each stream
  QString err;
} Cases[] = {
    {{"--help"}, 0, Help, ""},
    {{"-h"}, 0, Help, ""},
    {{"--version"}, 0, Version, ""},
    {{"-v"}, 0, Version, ""},
    // Qt's own options are let through, not refused, whether they take a value or not.
    {{"-platform", "offscreen", "--version"}, 0, Version, ""},
    {{"--style", "fusion", "-reverse", "-help"}, 0, Help, ""},
    {{"--frobnicate"}, 2, "", Refusal("Unknown option 'frobnicate'.")},
    {{"-display"}, 2, "", Refusal("Missing value after '-display'.")},
    {{"somewhere"}, 2, "", Refusal("Unexpected argument 'somewhere'.")},
};

TEST(CommandLine, AnswersAndRefusalsComeOnTheirStreamsWithTheirStatusWithoutADesktop) {
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Ended ended = RunToItsEnd(Program, c.arguments);
    ASSERT_TRUE(ended.normally) << ended.err.toStdString();
    EXPECT_EQ(ended.exitCode, c.exitCode);
    EXPECT_TRUE(Matches(ended.out, c.out)) << ended.out.toStdString();
    EXPECT_TRUE(Matches(ended.err, c.err)) << ended.err.toStdString();
  }
}

TEST(CommandLine, AnswersAndRefusalsOpenNoSocket) {
  SKIP_UNLESS_INSTALLED({"strace"});
  const QTemporaryDir folder;
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const QString trace = folder.filePath("trace");
    const Ended ended = RunToItsEnd(
        "strace", QStringList{"-f", "-qq", "-o", trace, "-e", "trace=socket,exit_group", Program} +
                      c.arguments);
    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err.toStdString();
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(calls.contains("exit_group(")) << "the trace missed the program";
    EXPECT_FALSE(calls.contains("socket(")) << calls.toStdString();
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  QProcess process;
  process.setProcessEnvironment(WithoutDesktop());
  process.setStandardOutputFile("/dev/full");
  process.start(Program, {"--help"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
}

// Every paragraph of --help but the usage line and the pointer to the manual page.
TEST(CommandLine, TheManualPageSaysWhatHelpSays) {
  SKIP_UNLESS_INSTALLED({"man"});
  QProcess man;
  QProcessEnvironment environment = WithoutDesktop();
  environment.insert("LC_ALL", "C");
  environment.insert("MANWIDTH", "1000");
  man.setProcessEnvironment(environment);
  man.start("man", {"-l", "-P", "cat", WIREVANE_MANUAL});
  ASSERT_TRUE(man.waitForFinished(10000));
  ASSERT_EQ(man.exitCode(), 0) << man.readAllStandardError().toStdString();
  const QString manual = QString::fromLocal8Bit(man.readAllStandardOutput()).simplified();

  const QString help = RunToItsEnd(Program, {"--help"}).out;
  const QStringList paragraphs = help.section('\n', 1).split("\n\n");
  ASSERT_GE(paragraphs.size(), 3) << help.toStdString();
  for (const QString& paragraph : paragraphs) {
    if (paragraph.contains("wirevane(1)")) continue;
    for (const QString& part : paragraph.split("Options:\n", Qt::SkipEmptyParts)) {
      const QString said = part.simplified();
      EXPECT_TRUE(manual.contains(said)) << said.toStdString();
    }
  }
}

// -platform and -display name the X server, with no DISPLAY to fall back on.
TEST(CommandLine, QtsOwnOptionsReachQt) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "xwininfo"});
  // The program opens its ICMP socket as it starts: in a network of its own.
  WV_IN_PRIVATE_NETWORK({});
  Desktop desktop;
  ASSERT_TRUE(desktop.StartXServer());
  const QTemporaryDir config;
  QProcessEnvironment environment = WithoutDesktop();
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("XDG_RUNTIME_DIR", config.path());
  Process program(Program, {"-platform", "xcb", "-display", desktop.Environment().value("DISPLAY")},
                  environment, Process::Output::Keep, QFileInfo(Program).path());

  EXPECT_TRUE(WaitUntil([&] { return desktop.WindowTree().contains("\"Wirevane V1.2\""); }, 10s))
      << "no main window";
  program.Signal(SIGTERM);
  EXPECT_TRUE(program.EndsWith(0, 10s));
}

}  // namespace
