// SPDX-License-Identifier: MIT
// A program given CAP_NET_RAW by its file, as the package installs it, run by an ordinary user in
// a private network: it reaches the hosts through the raw socket the capability allowed, held by
// its echo helper alone; no thread of it holds any capability once it is up, code slipped in as a
// Qt plugin finds no raw socket to forge packets with, and the helper ends when it is killed.
#include "app/HostRing.h"
#include "support/DesktopParts.h"
#include "support/SkipUnlessInstalled.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SetUpFailed = 77;
const QString NoCapability = QStringLiteral("0000000000000000");

QString StatusField(const QString& status, const QString& name) {
  for (const QString& line : status.split('\n'))
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed();
  return {};
}

struct Threads {
  int count = 0;
  QStringList holding;  // "TID CapPrm CapEff" of each thread that holds a capability
};

Threads ThreadsOf(qint64 pid) {
  Threads threads;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile status(tasks.filePath(tid + "/status"));
    if (!status.open(QIODevice::ReadOnly)) continue;  // the thread has ended
    const QString text = QString::fromLatin1(status.readAll());
    const QString permitted = StatusField(text, "CapPrm");
    const QString effective = StatusField(text, "CapEff");
    ++threads.count;
    if (permitted != NoCapability || effective != NoCapability)
      threads.holding << tid + " CapPrm " + permitted + " CapEff " + effective;
  }
  return threads;
}

// Whether a raw ICMP socket of the user is open in the process's network namespace.
bool RawIcmpSocketOf(qint64 pid, uid_t user) {
  QFile table(QStringLiteral("/proc/%1/net/raw").arg(pid));
  if (!table.open(QIODevice::ReadOnly)) return false;
  table.readLine();  // the heading
  for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // local_address ends in the protocol, 1 for ICMP; the eighth field is the owner's uid.
    if (fields.size() > 7 && fields[1].endsWith(":0001") && fields[7].toUInt() == user) return true;
  }
  return false;
}

QString ProcessFile(qint64 pid, const QString& name) {
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
  return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The processes whose parent is the process: the echo helper of a granted program.
QList<qint64> ChildrenOf(qint64 pid) {
  QList<qint64> children;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    // pid (name) state ppid ...
    const QString stat = ProcessFile(entry.toLongLong(), "stat");
    const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == pid) children << entry.toLongLong();
  }
  return children;
}

// Gone, or a zombie that only waits to be reaped.
bool Ended(qint64 pid) {
  const QString stat = ProcessFile(pid, "stat");
  return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

// What the process's descriptors are ("socket:[INODE]", a path, ...).
QStringList DescriptorsOf(qint64 pid) {
  QStringList descriptors;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
    descriptors << QFile::symLinkTarget(fds.filePath(fd)).section('/', -1);
  return descriptors;
}

class GrantedProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, to give a program CAP_NET_RAW and run it as another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "needs the user nobody to run the program as";
    uid_ = nobody->pw_uid;
    SKIP_UNLESS_INSTALLED({"setcap"});
    ASSERT_TRUE(folder_.isValid());
    // The user must reach the copies.
    ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadOther |
                                                          QFile::ExeOther));
  }

  // A copy of the program in the test's folder, with CAP_NET_RAW in its file when granted.
  QString CopyOf(const QString& program, bool granted) {
    const QString copy = folder_.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, copy)) return {};
    if (granted && QProcess::execute("setcap", {"cap_net_raw+ep", copy}) != 0) return {};
    return copy;
  }

  // Starts the program as the user, in the folder, inside a private network whose lo holds the
  // addresses and that admits no one to datagram ICMP sockets.
  void Start(QProcess& process, const QString& program, const QStringList& arguments,
             const QStringList& addresses) {
    process.setWorkingDirectory(folder_.path());
    process.start(RUN_AS_USER, QStringList{"nobody", addresses.join(','), program} + arguments);
  }

  static bool SetUpFailedIn(QProcess& process) {
    return process.state() == QProcess::NotRunning && process.exitCode() == SetUpFailed;
  }

  QTemporaryDir folder_;
  uid_t uid_ = 0;
};

TEST_F(GrantedProgram, EchoesOnlyWithTheCapabilityAndKeepsNone) {
  struct Case {
    bool granted;
    const char* answer;
  };
  for (const Case& c : {Case{true, "replies 1"}, Case{false, "failed Unable to get ping handle"}}) {
    SCOPED_TRACE(c.granted ? "granted" : "not granted");
    const QString probe = CopyOf(PRIVILEGE_PROBE, c.granted);
    ASSERT_FALSE(probe.isEmpty()) << "cannot copy the probe or give it the capability";
    QProcess process;
    Start(process, probe, {"1.1.1.2"}, {"1.1.1.2"});
    process.waitForReadyRead(10000);
    if (SetUpFailedIn(process)) GTEST_SKIP() << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readLine().trimmed(), c.answer) << process.readAllStandardError().data();
    EXPECT_EQ(RawIcmpSocketOf(process.processId(), uid_), c.granted);

    const Threads threads = ThreadsOf(process.processId());
    EXPECT_EQ(threads.count, 1);
    EXPECT_TRUE(threads.holding.isEmpty()) << threads.holding.join('\n').toStdString();
    // The helper: none without the capability; with it, one holding no capability and only its
    // raw socket and its end of the channel, ended with the probe even when that is killed.
    const QList<qint64> helpers = ChildrenOf(process.processId());
    ASSERT_EQ(helpers.size(), c.granted ? 1 : 0);
    for (const qint64 helper : helpers) {
      const Threads helperThreads = ThreadsOf(helper);
      EXPECT_EQ(helperThreads.count, 1);
      EXPECT_TRUE(helperThreads.holding.isEmpty())
          << helperThreads.holding.join('\n').toStdString();
      const QStringList descriptors = DescriptorsOf(helper);
      EXPECT_EQ(descriptors.size(), 2) << descriptors.join(' ').toStdString();
      EXPECT_EQ(descriptors.filter(QRegularExpression("^socket:")).size(), 2);
    }
    process.kill();
    EXPECT_TRUE(process.waitForFinished(5000));
    for (const qint64 helper : helpers)
      EXPECT_TRUE(WaitUntil([&] { return Ended(helper); }, 5s)) << "the helper outlived the probe";
    QFile::remove(probe);
  }
}

// The program's own threads (Qt's X connection has one) start before its window is built; Qt
// loads plugins from QT_PLUGIN_PATH even in a program with a capability, and the seeker among
// them reports what it found as soon as it is loaded.
TEST_F(GrantedProgram, APluginFindsNoRawSocketAndNoCapabilityWhileTheProgramGetsReplies) {
#ifndef WIREVANE_PROGRAM
  GTEST_SKIP() << "the program is not built in this tree";
#else
  SKIP_UNLESS_INSTALLED({"Xvfb", "trayer", "xwininfo", "xdotool", "import"});
  const QString program = CopyOf(WIREVANE_PROGRAM, true);
  ASSERT_FALSE(program.isEmpty()) << "cannot copy the program or give it the capability";
  for (const QString& frame : QDir(WIREVANE_FRAMES).entryList({"Smiley*.ico"}))
    ASSERT_TRUE(QFile::copy(QDir(WIREVANE_FRAMES).filePath(frame), folder_.filePath(frame)));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("plugins/iconengines"));
  ASSERT_TRUE(QFile::copy(RAW_SOCKET_SEEKER, folder_.filePath("plugins/iconengines/seeker.so")));
  // The first echo one interval (5 s) after the start.
  ASSERT_TRUE(QDir(folder_.path()).mkpath("config/wirevane"));
  QFile profile(folder_.filePath("config/wirevane/WVTIMER.ini"));
  ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
  profile.write("[Data]\nHost=5\n");
  profile.close();

  XServer server;
  ASSERT_TRUE(server.Start());
  const QProcessEnvironment desktop = server.Environment();  // no session bus: the XEmbed tray
  Trayer tray(desktop);
  ASSERT_TRUE(tray.Start());

  // The session's lock and socket apart from those of other programs run as nobody.
  const QByteArray runtime = QFile::encodeName(folder_.filePath("runtime"));
  ASSERT_TRUE(QDir().mkpath(folder_.filePath("runtime")));
  ASSERT_EQ(chown(runtime.constData(), uid_, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(runtime.constData(), 0700), 0);

  QProcessEnvironment environment = desktop;
  environment.insert("HOME", folder_.path());
  environment.insert("XDG_CONFIG_HOME", folder_.filePath("config"));
  environment.insert("XDG_RUNTIME_DIR", folder_.filePath("runtime"));
  environment.insert("QT_PLUGIN_PATH", folder_.filePath("plugins"));
  QProcess wirevane;
  wirevane.setProcessEnvironment(environment);
  QStringList ring;
  for (const char* host : RingHosts) ring << host;
  Start(wirevane, program, {}, ring);
  const auto windowShown = [&] {
    return ToolOutput("xwininfo", {"-root", "-tree"}, desktop).contains("\"Wirevane V1.2\"");
  };
  WaitUntil([&] { return wirevane.state() == QProcess::NotRunning || windowShown(); }, 20s);
  if (SetUpFailedIn(wirevane)) GTEST_SKIP() << wirevane.readAllStandardError().toStdString();
  ASSERT_EQ(wirevane.state(), QProcess::Running) << wirevane.readAllStandardError().data();
  ASSERT_TRUE(windowShown()) << "the window did not come up";

  static const QRegularExpression report("raw-socket-seeker: own (\\d+) children (\\d+)");
  QString errors;
  ASSERT_TRUE(WaitUntil(
      [&] {
        errors += QString::fromLocal8Bit(wirevane.readAllStandardError());
        return report.match(errors).hasMatch();
      },
      5s))
      << "the plugin was not loaded: " << errors.toStdString();
  const QRegularExpressionMatch found = report.match(errors);
  EXPECT_EQ(found.captured(1).toInt(), 0) << "raw sockets in the process that loads plugins";
  EXPECT_EQ(found.captured(2).toInt(), 0) << "raw sockets taken from its child processes";

  EXPECT_TRUE(RawIcmpSocketOf(wirevane.processId(), uid_));
  const Threads threads = ThreadsOf(wirevane.processId());
  EXPECT_GT(threads.count, 1);
  EXPECT_TRUE(threads.holding.isEmpty()) << threads.holding.join('\n').toStdString();

  // A click on the gray face starts it; green means an echo was answered.
  const QColor gray(192, 192, 192), green(48, 200, 48);
  const QRect icon = WaitForColour(desktop, gray, Trayer::Area);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";
  ASSERT_TRUE(Click(desktop, icon.center(), 1));
  EXPECT_FALSE(WaitForColour(desktop, green, Trayer::Area, 10s).isEmpty())
      << "no echo answered: " << wirevane.readAllStandardError().data();
  wirevane.kill();
  wirevane.waitForFinished(5000);
#endif
}

}  // namespace
