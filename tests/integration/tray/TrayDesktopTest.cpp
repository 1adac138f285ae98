// SPDX-License-Identifier: MIT
// The tray icon in real notification areas under a private X server: an XEmbed tray (trayer)
// and a StatusNotifierItem host (xfce4-panel). The icon must show each state's picture, turn
// the user's clicks into its events, open its menu, and come back when the host restarts.
#include "TrayHosts.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

namespace {

// The probe's pictures, by state.
struct Picture {
  int state;
  QColor colour;
};
const Picture Pictures[] = {{1, QColor(0, 0, 255)}, {0, QColor(255, 0, 0)}, {2, QColor(0, 200, 0)}};
const QColor Animated(0, 200, 0);

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // Starts the host and waits until it takes icons.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Whether the probe's icon is in the host.
  virtual bool HoldsIcon() = 0;
  // Where the host shows its icons.
  virtual QRect Area() const = 0;
  virtual QProcessEnvironment Environment() const = 0;
};

// trayer at the top right of the screen.
class Trayer final : public TrayHost {
 public:
  explicit Trayer(const XServer& x) : environment_(x.Environment()) {}

  bool Start() override {
    trayer_ = std::make_unique<ChildProcess>(
        "trayer", QStringList{"--edge",        "top",     "--align",  "right",    "--widthtype",
                              "pixel",         "--width", "120",      "--height", "32",
                              "--SetDockType", "true",    "--expand", "false",    "--transparent",
                              "true",          "--alpha", "0",        "--tint",   "0x404040"},
        environment_);
    // Ready once it owns the tray selection, which shows as its panel window.
    return WaitUntil(
        [&] {
          return RunTool("xwininfo", {"-root", "-tree"}, environment_).contains("\"panel\"");
        },
        10s);
  }
  void Stop() override {
    trayer_.reset();
    WaitUntil(
        [&] {
          return !RunTool("xwininfo", {"-root", "-tree"}, environment_).contains("\"panel\"");
        },
        10s);
  }

  // Docked: the probe's window lies inside the tray's panel window.
  bool HoldsIcon() override {
    static const QRegularExpression probeWindow(
        R"(\("tray_probe" [^)]*\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+))");
    const QString tree = RunTool("xwininfo", {"-root", "-tree"}, environment_);
    for (const QRegularExpressionMatch& window : probeWindow.globalMatch(tree)) {
      const QRect at(window.captured(3).toInt(), window.captured(4).toInt(),
                     window.captured(1).toInt(), window.captured(2).toInt());
      if (Area().contains(at)) return true;
    }
    return false;
  }
  QRect Area() const override { return {1024 - 120, 0, 120, 32}; }
  QProcessEnvironment Environment() const override { return environment_; }

 private:
  QProcessEnvironment environment_;
  std::unique_ptr<ChildProcess> trayer_;
};

// xfce4-panel with only its systray plugin, on a session bus of its own, with its settings in
// a temporary home.
class XfcePanel final : public TrayHost {
 public:
  explicit XfcePanel(const XServer& x) : x_(x) {}

  bool StartBus() {
    if (!WritePanelSettings()) return false;
    QProcessEnvironment environment = x_.Environment();
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    bus_ = std::make_unique<ChildProcess>("dbus-daemon",
                                          QStringList{"--session", "--nofork", "--print-address=1"},
                                          environment, ChildProcess::Output::Keep);
    QByteArray address;
    WaitUntil([&] { return (address += bus_->TakeOutput()).endsWith('\n'); }, 10s);
    if (address.trimmed().isEmpty()) return false;
    // The bus starts the panel's settings daemon, which reads the home above.
    environment_ = x_.Environment(QString::fromUtf8(address.trimmed()));
    environment_.insert("HOME", home_.path());
    environment_.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    return true;
  }

  bool Start() override {
    panel_ = std::make_unique<ChildProcess>("xfce4-panel", QStringList{"--disable-wm-check"},
                                            environment_);
    return WaitUntil([&] { return WatcherRunning(); }, 15s);
  }
  // Until its watcher has left the bus, with every registration it held.
  void Stop() override {
    panel_.reset();
    WaitUntil([&] { return !WatcherRunning(); }, 10s);
  }

  bool HoldsIcon() override { return !ItemName().isEmpty(); }
  QRect Area() const override { return {0, 0, 1024, 40}; }
  QProcessEnvironment Environment() const override { return environment_; }

  // The probe's item as the watcher lists it ("bus name/object path"); empty if none.
  QString ItemName() {
    const QJsonArray items =
        Property(Watcher, "/StatusNotifierWatcher", Watcher, "RegisteredStatusNotifierItems")
            .toArray();
    return items.isEmpty() ? QString() : items.first().toString();
  }
  // A property of the probe's item, as busctl gives it in JSON.
  QJsonValue ItemProperty(const QString& name) {
    const QString item = ItemName();
    const qsizetype slash = item.indexOf('/');
    return Property(item.left(slash), item.mid(slash), "org.kde.StatusNotifierItem", name);
  }

 private:
  static constexpr const char* Watcher = "org.kde.StatusNotifierWatcher";

  bool WatcherRunning() {
    return !RunTool("busctl", {"--user", "status", Watcher}, environment_).isEmpty();
  }

  QJsonValue Property(const QString& service, const QString& path, const QString& interface,
                      const QString& name) {
    const QString json = RunTool(
        "busctl", {"--user", "--json=short", "get-property", service, path, interface, name},
        environment_);
    return QJsonDocument::fromJson(json.toUtf8()).object().value("data");
  }

  bool WritePanelSettings() {
    const QString folder = home_.filePath(".config/xfce4/xfconf/xfce-perchannel-xml");
    QFile settings(folder + "/xfce4-panel.xml");
    if (!QDir().mkpath(folder) || !settings.open(QIODevice::WriteOnly)) return false;
    settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)");
    return true;
  }

  const XServer& x_;
  QTemporaryDir home_;
  QProcessEnvironment environment_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> panel_;
};

// Where the host shows that colour; empty when it shows it nowhere within the limit.
QRect WaitForPicture(TrayHost& host, const QColor& colour) {
  QRect at;
  WaitUntil(
      [&] {
        at = FindColour(Screenshot(host.Environment()), colour, host.Area());
        return !at.isEmpty();
      },
      10s);
  return at;
}

// How many of the item's pictures (each width, height, ARGB bytes) are wholly transparent.
int TransparentPixmaps(const QJsonValue& pixmaps) {
  int transparent = 0;
  for (const QJsonValue& pixmap : pixmaps.toArray()) {
    const QJsonArray argb = pixmap.toArray().at(2).toArray();
    bool clear = !argb.isEmpty();
    for (qsizetype alpha = 0; alpha < argb.size(); alpha += 4) clear &= argb.at(alpha).toInt() == 0;
    transparent += clear;
  }
  return transparent;
}

class TrayDesktopTest : public testing::Test {
 protected:
  void StartProbe(TrayHost& host) {
    probe = std::make_unique<Probe>(host.Environment(), QStringList{"--dblclick"});
    ASSERT_FALSE(probe->WaitFor("ready").isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return host.HoldsIcon(); }, 10s)) << "the icon never arrived";
  }

  // Each state shows its own picture; gives where the last one (animated) is.
  QRect CheckPictures(TrayHost& host) {
    QRect at;
    for (const Picture& picture : Pictures) {
      probe->Send(QStringLiteral("state %1").arg(picture.state));
      at = WaitForPicture(host, picture.colour);
      EXPECT_FALSE(at.isEmpty()) << "state " << picture.state << " not shown";
    }
    return at;
  }

  void CheckClicks(TrayHost& host, QPoint icon) {
    const QProcessEnvironment environment = host.Environment();
    ASSERT_TRUE(Click(environment, icon, 1));
    EXPECT_FALSE(probe->WaitFor("click").isEmpty());
    ASSERT_TRUE(Click(environment, icon, 1, 2));
    EXPECT_FALSE(probe->WaitFor("dblclick").isEmpty());
  }

  // Chooses the first item of the open menu from the keyboard, once the menu takes keys.
  void ChooseFromMenu(TrayHost& host) {
    const bool chosen = WaitUntil(
        [&] {
          PressKeys(host.Environment(), {"Down", "Return"});
          return !probe->WaitFor("action", 500ms).isEmpty();
        },
        10s);
    EXPECT_TRUE(chosen) << "no menu to choose from";
  }

  void CheckRestart(TrayHost& host) {
    host.Stop();
    ASSERT_FALSE(host.HoldsIcon()) << "the host did not go";
    ASSERT_TRUE(host.Start());
    EXPECT_TRUE(WaitUntil([&] { return host.HoldsIcon(); }, 15s)) << "the icon did not come back";
    EXPECT_FALSE(WaitForPicture(host, Animated).isEmpty()) << "without its picture";
  }

  std::unique_ptr<Probe> probe;
};

TEST_F(TrayDesktopTest, XEmbedTray) {
  const QStringList missing = MissingPrograms({"Xvfb", "trayer", "xwininfo", "xdotool", "import"});
  if (!missing.isEmpty()) GTEST_SKIP() << "needs " << missing.join(", ").toStdString();
  XServer x;
  ASSERT_TRUE(x.Start());
  Trayer trayer(x);
  ASSERT_TRUE(trayer.Start());
  StartProbe(trayer);

  const QRect icon = CheckPictures(trayer);
  ASSERT_FALSE(icon.isEmpty());
  CheckClicks(trayer, icon.center());

  // The program opens the menu itself: right-aligned at the pointer.
  ASSERT_TRUE(Click(trayer.Environment(), icon.center(), 3));
  const QStringList popup = probe->WaitFor("popup").split(' ');
  ASSERT_EQ(popup.size(), 5);
  EXPECT_EQ(popup[1].toInt() + popup[3].toInt(), icon.center().x());
  EXPECT_EQ(popup[2].toInt(), icon.center().y());
  ChooseFromMenu(trayer);

  CheckRestart(trayer);
}

TEST_F(TrayDesktopTest, StatusNotifierItemHost) {
  const QStringList missing =
      MissingPrograms({"Xvfb", "xfce4-panel", "dbus-daemon", "busctl", "xdotool", "import"});
  if (!missing.isEmpty()) GTEST_SKIP() << "needs " << missing.join(", ").toStdString();
  XServer x;
  ASSERT_TRUE(x.Start());
  XfcePanel panel(x);
  ASSERT_TRUE(panel.StartBus());
  ASSERT_TRUE(panel.Start());
  StartProbe(panel);

  // The tip, and every size of the picture for HiDPI panels.
  EXPECT_EQ(panel.ItemProperty("ToolTip").toArray().at(2).toString(), "Wirevane probe");
  QStringList sizes;
  for (const QJsonValue& pixmap : panel.ItemProperty("IconPixmap").toArray())
    sizes << QString::number(pixmap.toArray().at(0).toInt());
  EXPECT_EQ(sizes.join(' '), "16 22 24 32 48 64");

  const QRect icon = CheckPictures(panel);
  ASSERT_FALSE(icon.isEmpty());
  CheckClicks(panel, icon.center());
  ASSERT_TRUE(Click(panel.Environment(), icon.center(), 3));  // the panel opens the menu
  ChooseFromMenu(panel);

  CheckRestart(panel);
  EXPECT_EQ(panel.ItemProperty("ToolTip").toArray().at(2).toString(), "Wirevane probe");

  // A state without a picture still holds its place, transparent, in every size.
  probe->Send("state 0");
  probe->Send("noicon");
  EXPECT_TRUE(
      WaitUntil([&] { return TransparentPixmaps(panel.ItemProperty("IconPixmap")) == 6; }, 10s));
  EXPECT_TRUE(panel.HoldsIcon());
}

}  // namespace
