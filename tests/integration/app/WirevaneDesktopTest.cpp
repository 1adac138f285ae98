// SPDX-License-Identifier: MIT
// The real program as a user meets it: started as the run command starts it, in a private
// network whose lo holds the seven ring hosts, on a private X server with a real tray, clicked
// and read off the screen. The echo requests are watched inside that network.
#include "Desktop.h"
#include "fakes/QtPrinters.h"
#include "support/NetNamespace.h"
#include "support/SkipUnlessInstalled.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QColor Gray(192, 192, 192);  // stopped
const QColor Red(255, 0, 0);       // started, no echo answered yet
const QColor Green(48, 200, 48);   // echoes answered: every frame of the animation has it
const QColor MenuBackground(255, 255, 255);

netns::Options RingNetwork(bool echoIgnored) {
  netns::Options network{.ignoreEcho = echoIgnored};
  for (int host = 1; host <= 7; ++host)
    network.loopbackAddresses.push_back("1.1.1." + std::to_string(host));
  return network;
}

// Whether the process has a handler of its own for the signal, as /proc tells.
bool Catches(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

// Every echo request sent in this network, in order: a raw ICMP socket gets a copy of each ICMP
// packet that arrives, answered or not.
class EchoRequests {
 public:
  EchoRequests()
      : socket_(socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
  ~EchoRequests() {
    if (socket_ >= 0) close(socket_);
  }
  EchoRequests(const EchoRequests&) = delete;
  EchoRequests& operator=(const EchoRequests&) = delete;

  bool Watching() const { return socket_ >= 0; }
  const QStringList& Destinations() {
    constexpr uint8_t EchoRequest = 8;
    uint8_t packet[1500];
    for (ssize_t size; (size = recv(socket_, packet, sizeof packet, 0)) > 0;) {
      const ssize_t header = (packet[0] & 0x0F) * 4;  // the IP header, destination at 16
      if (size > header && packet[header] == EchoRequest)
        destinations_ << QStringLiteral("%1.%2.%3.%4")
                             .arg(packet[16])
                             .arg(packet[17])
                             .arg(packet[18])
                             .arg(packet[19]);
    }
    return destinations_;
  }

 private:
  int socket_;
  QStringList destinations_;
};

// The image plugins the process has loaded, by file name.
QStringList ImagePlugins(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no such process)")};
  static const QRegularExpression plugin(QStringLiteral("/imageformats/([^/\\s]+)$"));
  QStringList plugins;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QRegularExpressionMatch found = plugin.match(QString::fromUtf8(line));
    if (found.hasMatch() && !plugins.contains(found.captured(1))) plugins << found.captured(1);
  }
  return plugins;
}

class WirevaneDesktop : public testing::Test {
 protected:
  enum class Tray { XEmbed, StatusNotifierItem };

  static QStringList ProgramsFor(Tray tray) {
    return tray == Tray::XEmbed ? QStringList{"Xvfb", "trayer", "xwininfo", "xdotool", "import"}
                                : QStringList{"Xvfb",     "xfce4-panel", "dbus-daemon", "busctl",
                                              "xwininfo", "xdotool",     "import"};
  }

  // The desktop (with a window manager when asked), the watch on the echo requests, the
  // profile with the interval 5 s, and the program.
  void Start(Tray tray, bool managed = false, const QString& path = WIREVANE_PATH,
             const QString& folder = QFileInfo(WIREVANE_PATH).path()) {
    ASSERT_TRUE(desktop.StartXServer());
    if (managed) {
      ASSERT_TRUE(desktop.StartWindowManager());
    }
    ASSERT_TRUE(tray == Tray::XEmbed ? desktop.StartTrayer() : desktop.StartXfcePanel());
    requests = std::make_unique<EchoRequests>();
    ASSERT_TRUE(requests->Watching());
    ASSERT_TRUE(QDir().mkpath(config.filePath("wirevane")));
    QFile profile(ProfilePath());
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("[Data]\nHost=5\n");
    profile.close();
    StartProgram(path, folder);
  }

  // By default as the run command starts it: in the folder that holds its animation frames.
  // What it writes to stdout and stderr is kept.
  void StartProgram(const QString& path = WIREVANE_PATH,
                    const QString& folder = QFileInfo(WIREVANE_PATH).path()) {
    program = Launch(path, folder);
  }
  std::unique_ptr<Process> Launch(const QString& path = WIREVANE_PATH,
                                  const QString& folder = QFileInfo(WIREVANE_PATH).path()) {
    QProcessEnvironment environment = desktop.Environment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("XDG_RUNTIME_DIR", config.path());
    return std::make_unique<Process>(path, QStringList{}, environment, Process::Output::KeepBoth,
                                     folder);
  }

  // Waits for the main window, which shows once the profile has been read, and checks its
  // caption; the profile then goes, so that only the program's save can bring it back.
  void WaitForMainWindow() {
    static const QRegularExpression line(
        R"re((0x[0-9a-f]+) "([^"]*)": \("wirevane" "wirevane"\)\s+359x)re");
    QRegularExpressionMatch window;
    ASSERT_TRUE(
        WaitUntil([&] { return (window = line.match(desktop.WindowTree())).hasMatch(); }, 10s))
        << "no main window";
    mainWindow = window.captured(1);
    EXPECT_EQ(window.captured(2), "Wirevane V1.2");
    ASSERT_TRUE(!QFile::exists(ProfilePath()) || QFile::remove(ProfilePath()));
  }

  QString ProfilePath() const { return config.filePath("wirevane/WVTIMER.ini"); }
  QByteArray Profile() const {
    QFile profile(ProfilePath());
    return profile.open(QIODevice::ReadOnly) ? profile.readAll() : QByteArray("(no profile)");
  }

  // A left click on the gray face starts the program: the face turns red at once; the first echo
  // goes out one interval (5 s) later.
  void StartFromTheIcon(QPoint icon) {
    ASSERT_TRUE(desktop.Click(icon, 1));
    EXPECT_FALSE(desktop.WaitForColour(Red, 3s).isEmpty()) << "not red at once";
  }

  // A right click on the icon opens its pop-up menu with the menu's right edge at the pointer;
  // once the menu is drawn, its item-th command is chosen from the keyboard.
  void ChooseFromPopUp(QPoint icon, int item) {
    ASSERT_TRUE(desktop.Click(icon, 3));
    QRect menu;
    const auto opened = [&] {
      for (const QRect& window : desktop.VisibleWindows("wirevane"))
        if (window.right() + 1 == icon.x() && window.top() == icon.y()) menu = window;
      return !menu.isEmpty();
    };
    ASSERT_TRUE(WaitUntil(opened, 5s)) << "no pop-up menu right-aligned at the pointer";
    ASSERT_FALSE(desktop.WaitForColour(MenuBackground, 5s, menu).isEmpty()) << "menu not drawn";
    ASSERT_TRUE(desktop.PressKeys(QStringList(item, "Down") << "Return"));
  }

  QTemporaryDir config;
  Desktop desktop;
  std::unique_ptr<EchoRequests> requests;
  std::unique_ptr<Process> program;  // ends before the desktop goes
  QString mainWindow;                // its X window, as xwininfo names it
};

TEST_F(WirevaneDesktop, OnAnXEmbedTrayTheFaceGoesGrayRedGreenAlongTheRingThenStopsAndExits) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed));
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";

  ASSERT_NO_FATAL_FAILURE(StartFromTheIcon(icon.center()));
  EXPECT_FALSE(desktop.WaitForColour(Green, 8s).isEmpty()) << "not green after the first echo";
  // Every picture so far was read by the reader of its own format: of the image plugins, only
  // the icon reader's came in, none to guess a format.
  EXPECT_EQ(ImagePlugins(program->Pid()), QStringList{"libqico.so"});
  EXPECT_TRUE(WaitUntil([&] { return requests->Destinations().size() >= 2; }, 8s));
  EXPECT_EQ(requests->Destinations().mid(0, 2), (QStringList{"1.1.1.2", "1.1.1.3"}));

  ASSERT_NO_FATAL_FAILURE(ChooseFromPopUp(icon.center(), 2));  // Stop
  EXPECT_FALSE(desktop.WaitForColour(Gray, 5s).isEmpty()) << "not gray after Stop";
  ASSERT_NO_FATAL_FAILURE(ChooseFromPopUp(icon.center(), 5));  // Exit
  EXPECT_TRUE(program->EndsWith(0, 10s));
  EXPECT_EQ(Profile(), "[Data]\nHost=5\n");
}

TEST_F(WirevaneDesktop, UnansweredEchoesKeepTheFaceRedAndSigtermSavesAndEnds) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed));
  WV_IN_PRIVATE_NETWORK(RingNetwork(true));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";

  ASSERT_NO_FATAL_FAILURE(StartFromTheIcon(icon.center()));
  // By the second request the first one's wait for an answer is long over.
  ASSERT_TRUE(WaitUntil([&] { return requests->Destinations().size() >= 2; }, 15s));
  EXPECT_TRUE(desktop.ShowsColour(Red));
  EXPECT_FALSE(desktop.ShowsColour(Green));

  program->Signal(SIGTERM);
  EXPECT_TRUE(program->EndsWith(0, 10s));
  EXPECT_EQ(Profile(), "[Data]\nHost=5\n");
}

TEST_F(WirevaneDesktop, OnAStatusNotifierItemHostTheFaceRegistersTurnsRedThenGreenAndLeaves) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::StatusNotifierItem));
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::StatusNotifierItem));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  EXPECT_TRUE(WaitUntil([&] { return desktop.StatusNotifierItems().size() == 1; }, 10s));
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face is not in the panel";

  ASSERT_NO_FATAL_FAILURE(StartFromTheIcon(icon.center()));
  EXPECT_FALSE(desktop.WaitForColour(Green, 8s).isEmpty()) << "not green after the first echo";

  program->Signal(SIGINT);
  EXPECT_TRUE(program->EndsWith(0, 10s));
  EXPECT_TRUE(WaitUntil([&] { return desktop.StatusNotifierItems().isEmpty(); }, 10s));
  EXPECT_EQ(Profile(), "[Data]\nHost=5\n");
}

TEST_F(WirevaneDesktop, WithoutAnyIcmpSocketTheStartShowsWhyAndEndsWithCodeZero) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "xwininfo", "xdotool"});
  WV_IN_PRIVATE_NETWORK({.datagramSockets = false, .rawSockets = false});
  ASSERT_TRUE(desktop.StartXServer());
  StartProgram();

  // The error report: a box with the application's title as its caption, and no main window.
  static const QRegularExpression box(R"re("([^"]*)": \("wirevane" "wirevane"\)\s+(\d+)x)re");
  QRegularExpressionMatch window;
  ASSERT_TRUE(
      WaitUntil([&] { return (window = box.match(desktop.WindowTree())).hasMatch(); }, 10s));
  EXPECT_EQ(window.captured(1), "Wirevane V1.2");
  EXPECT_NE(window.captured(2), "359");
  ASSERT_TRUE(desktop.PressKeys({"Return"}));
  EXPECT_TRUE(program->EndsWith(0, 10s));
}

TEST_F(WirevaneDesktop, ShowFromThePopUpBringsAMinimizedWindowBackInFrontAndActive) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed) + QStringList{"openbox"});
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed, true));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";

  ASSERT_TRUE(desktop.Minimize(mainWindow));
  ASSERT_TRUE(WaitUntil([&] { return !desktop.Mapped(mainWindow); }, 10s)) << "not minimized";
  ASSERT_NO_FATAL_FAILURE(ChooseFromPopUp(icon.center(), 3));  // Show
  EXPECT_TRUE(WaitUntil(
      [&] { return desktop.Mapped(mainWindow) && desktop.ActiveWindow() == mainWindow; }, 10s))
      << "not back, in front and active";
}

// A session may end the program in any of these ways; each keeps the interval.
TEST_F(WirevaneDesktop, AHangUpOrTheLossOfTheDisplayEndsTheProgramAndKeepsTheInterval) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed));
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  struct Case {
    const char* what;
    std::function<void()> end;
    int exitCode;
  };
  const Case cases[] = {
      {"SIGHUP", [&] { program->Signal(SIGHUP); }, 0},
      // Qt ends the program with code 1 when its X connection breaks.
      {"the X server gone", [&] { desktop.StopXServer(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop = Desktop();
    ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed));
    ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
    c.end();
    EXPECT_TRUE(program->EndsWith(c.exitCode, 10s)) << program->TakeOutput().toStdString();
    EXPECT_EQ(Profile(), "[Data]\nHost=5\n");
    program.reset();
  }
}

// Closing by the user keeps the window open when the interval cannot be saved, with the error
// report; a termination request ends the program all the same and says why.
TEST_F(WirevaneDesktop, WithAnUnwritableProfileAnExitStaysButSigtermEndsAndSaysWhy) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed));
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";
  // A file where the profile's folder should be stops every save, even root's.
  const QString folder = config.filePath("wirevane");
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  ASSERT_NO_FATAL_FAILURE(ChooseFromPopUp(icon.center(), 5));  // Exit
  static const QRegularExpression box(R"re("Wirevane V1.2": \("wirevane" "wirevane"\)\s+(\d+)x)re");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QString tree = desktop.WindowTree();
        const QRegularExpressionMatch match = box.match(tree);
        return match.hasMatch() && match.captured(1) != "359" && tree.contains(mainWindow);
      },
      10s))
      << "no error report beside the main window";
  EXPECT_TRUE(program->Running());

  program->Signal(SIGTERM);
  EXPECT_TRUE(program->EndsWith(1, 10s));
  const std::string why = QString("Wirevane V1.2: Unable to write to WVTIMER (" + folder +
                                  ": cannot create the folder: " + std::strerror(ENOTDIR) +
                                  "); the interval is not kept\n")
                              .toStdString();
  EXPECT_PRED_FORMAT2(testing::IsSubstring, why, program->TakeOutput().toStdString());
}

// Installed under any prefix and started from any folder, it finds the frames installed with it;
// its menu entries name no folder that is not there.
TEST_F(WirevaneDesktop, InstalledUnderAnyPrefixAndStartedFromAnotherFolderItAnimates) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed));
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  QTemporaryDir prefix, elsewhere;
  ASSERT_TRUE(RunTool(CMAKE_COMMAND_PATH,
                      {"--install", WIREVANE_BUILD_DIR, "--prefix", prefix.path()},
                      QProcessEnvironment::systemEnvironment()));
  const QStringList entries =
      QDir(prefix.filePath("share/applications")).entryList({"*.desktop"}, QDir::Files);
  ASSERT_EQ(entries.size(), 1);
  for (const QString& entry : QStringList{"share/applications/" + entries.first(),
                                          "share/wirevane/autostart/wirevane.desktop"}) {
    QFile file(prefix.filePath(entry));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.startsWith("Path=")) {
        EXPECT_TRUE(QDir(line.mid(5)).exists()) << line.toStdString();
      }
  }

  ASSERT_NO_FATAL_FAILURE(
      Start(Tray::XEmbed, false, prefix.filePath("bin/wirevane"), elsewhere.path()));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";
  ASSERT_NO_FATAL_FAILURE(StartFromTheIcon(icon.center()));
  EXPECT_FALSE(desktop.WaitForColour(Green, 8s).isEmpty()) << "no frame shown after the first echo";
}

// One Wirevane per session, also after one crashed: a later start brings the running one's
// window to the front and ends with code 0.
TEST_F(WirevaneDesktop, ALaterStartBringsTheRunningOnesWindowToTheFrontAndEnds) {
  SKIP_UNLESS_INSTALLED(ProgramsFor(Tray::XEmbed) + QStringList{"openbox"});
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  ASSERT_NO_FATAL_FAILURE(Start(Tray::XEmbed, true));
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QString crashed = mainWindow;
  program->Signal(SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !desktop.WindowTree().contains(crashed); }, 10s));

  StartProgram();
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  const QRect icon = desktop.WaitForColour(Gray);
  ASSERT_FALSE(icon.isEmpty()) << "the gray face did not dock";
  ASSERT_NO_FATAL_FAILURE(ChooseFromPopUp(icon.center(), 4));  // Hide
  ASSERT_TRUE(WaitUntil([&] { return !desktop.Mapped(mainWindow); }, 10s)) << "not hidden";

  const std::unique_ptr<Process> later = Launch();
  EXPECT_TRUE(later->EndsWith(0, 20s)) << later->TakeOutput().toStdString();
  EXPECT_TRUE(WaitUntil(
      [&] { return desktop.Mapped(mainWindow) && desktop.ActiveWindow() == mainWindow; }, 10s))
      << "the running one's window is not back in front";
  EXPECT_TRUE(program->Running());
}

// Another display is another session, also when only -display names it.
TEST_F(WirevaneDesktop, StartsOnTwoDisplaysAreTwoSessions) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "xwininfo"});
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  Desktop other;
  ASSERT_TRUE(desktop.StartXServer() && other.StartXServer());
  std::vector<std::unique_ptr<Process>> programs;
  for (Desktop* session : {&desktop, &other}) {
    QProcessEnvironment environment = session->Environment();
    environment.remove("DISPLAY");
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("XDG_RUNTIME_DIR", config.path());
    programs.push_back(std::make_unique<Process>(
        WIREVANE_PATH, QStringList{"-display", session->Environment().value("DISPLAY")},
        environment, Process::Output::KeepBoth, QFileInfo(WIREVANE_PATH).path()));
    EXPECT_TRUE(WaitUntil(
        [&] { return session->WindowTree().contains("\"Wirevane V1.2\": (\"wirevane\""); }, 10s))
        << "no main window on " << session->Environment().value("DISPLAY").toStdString();
  }
  for (const auto& program : programs) EXPECT_TRUE(program->Running());
}

// A platform without any display (Qt's offscreen one) names the session by no X display.
TEST_F(WirevaneDesktop, WithoutAnyDisplayItRunsAndSigtermEndsIt) {
  WV_IN_PRIVATE_NETWORK(RingNetwork(false));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("XDG_RUNTIME_DIR", config.path());
  program = std::make_unique<Process>(WIREVANE_PATH, QStringList{}, environment,
                                      Process::Output::KeepBoth, QFileInfo(WIREVANE_PATH).path());
  // Up once it answers termination requests, which it sets up after claiming the session.
  EXPECT_TRUE(WaitUntil([&] { return Catches(program->Pid(), SIGTERM); }, 10s))
      << "it never came up";
  ASSERT_TRUE(program->Running()) << program->TakeOutput().toStdString();
  program->Signal(SIGTERM);
  EXPECT_TRUE(program->EndsWith(0, 10s)) << program->TakeOutput().toStdString();
}

}  // namespace
