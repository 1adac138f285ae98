// SPDX-License-Identifier: MIT
// The tray icon in real notification areas under a private X server: an XEmbed tray (trayer)
// and a StatusNotifierItem host (xfce4-panel, or a watcher of our own on Wayland). The icon must
// show each state's picture, turn the user's clicks into its events, open one menu, reach a host
// that comes after it, and come back when the host restarts.
#include "Probe.h"
#include "support/SkipUnlessInstalled.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLibraryInfo>

#include <memory>

namespace {

// The probe's pictures, by state.
struct Picture {
  int state;
  QColor colour;
};
const Picture Pictures[] = {{1, QColor(0, 0, 255)}, {0, QColor(255, 0, 0)}, {2, QColor(0, 200, 0)}};
const QColor Animated(0, 200, 0);
const QColor TipGround(255, 255, 220);  // of Qt's tooltips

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
class TrayerHost final : public TrayHost {
 public:
  explicit TrayerHost(const QProcessEnvironment& environment)
      : environment_(environment), trayer_(environment_) {}

  bool Start() override { return trayer_.Start(); }
  void Stop() override { trayer_.Stop(); }
  // Docked: the probe's window lies inside the tray's panel window.
  bool HoldsIcon() override { return trayer_.Docks("tray_probe"); }
  std::optional<Trayer::Docked> Icon() const { return trayer_.DockedWindow("tray_probe"); }
  QRect Area() const override { return Trayer::Area; }
  QProcessEnvironment Environment() const override { return environment_; }

 private:
  QProcessEnvironment environment_;
  Trayer trayer_;
};

// A StatusNotifierItem's property on the bus.
QJsonValue ItemProperty(const QProcessEnvironment& environment, const QString& item,
                        const QString& name) {
  const qsizetype slash = item.indexOf('/');
  return BusProperty(environment, item.left(slash), item.mid(slash), "org.kde.StatusNotifierItem",
                     name);
}

// Calls one of the item's methods that take a position (Activate, ContextMenu), as a host does.
bool CallItem(const QProcessEnvironment& environment, const QString& item, const QString& method) {
  const qsizetype slash = item.indexOf('/');
  return RunTool("busctl",
                 {"--user", "call", item.left(slash), item.mid(slash), "org.kde.StatusNotifierItem",
                  method, "ii", "0", "0"},
                 environment)
      .has_value();
}

// xfce4-panel with only its systray plugin, on a session bus of its own.
class XfcePanelHost final : public TrayHost {
 public:
  explicit XfcePanelHost(const XServer& x) : panel_(x.Environment()) {}

  bool StartBus() { return panel_.StartBus(); }
  bool Start() override { return panel_.Start(); }
  void Stop() override { panel_.Stop(); }
  bool HoldsIcon() override { return !ItemName().isEmpty(); }
  QRect Area() const override { return XfcePanel::Area; }
  QProcessEnvironment Environment() const override { return panel_.Environment(); }

  // The probe's item as the watcher lists it ("bus name/object path"); empty if none.
  QString ItemName() { return panel_.Items().value(0); }
  // A property of the probe's item, as busctl gives it in JSON.
  QJsonValue ItemProperty(const QString& name) {
    return ::ItemProperty(Environment(), ItemName(), name);
  }
  // Calls one of the item's methods that take a position, as a host does.
  bool CallItem(const QString& method) { return ::CallItem(Environment(), ItemName(), method); }

 private:
  XfcePanel panel_;
};

// Where the host shows that colour; empty when it shows it nowhere within the limit.
QRect WaitForPicture(TrayHost& host, const QColor& colour) {
  return WaitForColour(host.Environment(), colour, host.Area());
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
    LaunchProbe(host.Environment());
    ASSERT_TRUE(WaitUntil([&] { return host.HoldsIcon(); }, 10s)) << "the icon never arrived";
  }

  void LaunchProbe(const QProcessEnvironment& environment) {
    probe = std::make_unique<Probe>(environment, QStringList{"--dblclick"});
    ASSERT_FALSE(probe->WaitFor("ready").isEmpty());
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
    // The icon's own program hears of it too, a moment later.
    ASSERT_TRUE(WaitUntil([&] { return !host.HoldsIcon(); }, 5s)) << "the host did not go";
    ASSERT_TRUE(host.Start());
    EXPECT_TRUE(WaitUntil([&] { return host.HoldsIcon(); }, 15s)) << "the icon did not come back";
    EXPECT_FALSE(WaitForPicture(host, Animated).isEmpty()) << "without its picture";
  }

  std::unique_ptr<Probe> probe;
};

TEST_F(TrayDesktopTest, XEmbedTray) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "trayer", "xwininfo", "xdotool", "import"});
  XServer x;
  ASSERT_TRUE(x.Start());
  TrayerHost trayer(x.Environment());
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
  SKIP_UNLESS_INSTALLED({"Xvfb", "xfce4-panel", "dbus-daemon", "busctl", "xdotool", "import"});
  XServer x;
  ASSERT_TRUE(x.Start());
  XfcePanelHost panel(x);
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

  // Without a pop-up menu the host gets none, and its right click (ContextMenu) reaches the icon
  // as a click, as on an XEmbed tray; with one again the host has it.
  const QString menu = panel.ItemProperty("Menu").toString();
  probe->Send("autopopup 0");
  EXPECT_TRUE(WaitUntil([&] { return panel.ItemProperty("Menu").toString() != menu; }, 10s))
      << "the host kept the menu";
  probe->Send("menus");
  probe->WaitFor("menus");  // what the probe said before is past
  EXPECT_TRUE(panel.CallItem("ContextMenu"));
  EXPECT_FALSE(probe->WaitFor("click").isEmpty());
  probe->Send("autopopup 1");
  EXPECT_TRUE(WaitUntil([&] { return panel.ItemProperty("Menu").toString() == menu; }, 10s))
      << "the menu did not come back";

  // A state without a picture still holds its place, transparent, in every size.
  probe->Send("state 0");
  probe->Send("noicon");
  EXPECT_TRUE(
      WaitUntil([&] { return TransparentPixmaps(panel.ItemProperty("IconPixmap")) == 6; }, 10s));
  EXPECT_TRUE(panel.HoldsIcon());
}

// At login panels and programs start in no fixed order: a host that comes after the icon
// takes it, with its picture, tip and menu, and takes it again after a restart.
TEST_F(TrayDesktopTest, StatusNotifierItemHostAfterTheIcon) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "xfce4-panel", "dbus-daemon", "busctl", "xdotool", "import"});
  XServer x;
  ASSERT_TRUE(x.Start());
  XfcePanelHost panel(x);
  ASSERT_TRUE(panel.StartBus());
  LaunchProbe(panel.Environment());
  probe->Send("state 2");
  ASSERT_TRUE(panel.Start());
  ASSERT_TRUE(WaitUntil([&] { return panel.HoldsIcon(); }, 10s)) << "the icon never arrived";

  EXPECT_EQ(panel.ItemProperty("ToolTip").toArray().at(2).toString(), "Wirevane probe");
  const QRect icon = WaitForPicture(panel, Animated);
  ASSERT_FALSE(icon.isEmpty());
  CheckClicks(panel, icon.center());
  ASSERT_TRUE(Click(panel.Environment(), icon.center(), 3));
  ChooseFromMenu(panel);

  CheckRestart(panel);
}

// The same on Wayland, where no XEmbed tray can be: first a watcher that no host has joined,
// which shows nothing, then a host.
TEST_F(TrayDesktopTest, StatusNotifierItemHostAfterTheIconOnWayland) {
  SKIP_UNLESS_INSTALLED({"weston", "dbus-daemon", "busctl"});
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                     "/platforms/libqwayland-generic.so"))
    GTEST_SKIP() << "needs Qt's Wayland plugin (qt6-wayland)";
  WaylandServer wayland;
  ASSERT_TRUE(wayland.Start());
  SessionBus bus;
  ASSERT_TRUE(bus.Start(wayland.Environment()));
  const QProcessEnvironment environment = wayland.Environment(bus.Address());
  LaunchProbe(environment);
  probe->Send("state 2");

  Probe watcher(SNI_WATCHER_PATH, environment, {});
  ASSERT_FALSE(watcher.WaitFor("ready").isEmpty());
  watcher.Send("host");
  const QString item = watcher.WaitFor("item ").section(' ', 1);
  ASSERT_FALSE(item.isEmpty()) << "the icon never arrived";

  EXPECT_EQ(ItemProperty(environment, item, "ToolTip").toArray().at(2).toString(),
            "Wirevane probe");
  // The animation's green, in ARGB.
  const QJsonArray argb =
      ItemProperty(environment, item, "IconPixmap").toArray().at(0).toArray().at(2).toArray();
  EXPECT_EQ(argb.toVariantList().mid(0, 4), QVariantList({255, 0, 200, 0}));
  ASSERT_TRUE(CallItem(environment, item, "Activate"));
  EXPECT_FALSE(probe->WaitFor("click").isEmpty());
}

// A watcher that no host has joined shows nothing: the icon docks in the XEmbed tray beside it,
// and a right click opens exactly one menu, the program's own, where the user clicked.
TEST_F(TrayDesktopTest, WatcherWithoutHostBesideXEmbedTray) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "trayer", "dbus-daemon", "xwininfo", "xdotool", "import"});
  XServer x;
  ASSERT_TRUE(x.Start());
  SessionBus bus;
  ASSERT_TRUE(bus.Start(x.Environment()));
  TrayerHost trayer(x.Environment(bus.Address()));
  Probe watcher(SNI_WATCHER_PATH, trayer.Environment(), {});
  ASSERT_FALSE(watcher.WaitFor("ready").isEmpty());
  ASSERT_TRUE(trayer.Start());
  StartProbe(trayer);

  const QRect icon = WaitForPicture(trayer, QColor(0, 0, 255));
  ASSERT_FALSE(icon.isEmpty());
  ASSERT_TRUE(Click(trayer.Environment(), icon.center(), 3));
  ASSERT_FALSE(probe->WaitFor("popup").isEmpty());
  probe->Send("menus");
  EXPECT_EQ(probe->WaitFor("menus").toStdString(), "menus 1");
  PressKeys(trayer.Environment(), {"Escape"});
}

// A tray that another display server draws (GNOME's legacy tray under Xwayland) is clicked
// while the pointer is elsewhere: the menu opens at the icon, not at the pointer.
TEST_F(TrayDesktopTest, MenuAtTheIconWhenThePointerIsElsewhere) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "trayer", "xwininfo", "xdotool"});
  XServer x;
  ASSERT_TRUE(x.Start());
  TrayerHost trayer(x.Environment());
  ASSERT_TRUE(trayer.Start());
  StartProbe(trayer);
  const std::optional<Trayer::Docked> icon = trayer.Icon();
  ASSERT_TRUE(icon);

  ASSERT_TRUE(RunTool("xdotool", {"mousemove", "10", "700"}, trayer.Environment()));
  ASSERT_TRUE(RunTool("xdotool", {"click", "--window", icon->id, "3"}, trayer.Environment()));
  const QStringList popup = probe->WaitFor("popup").split(' ');
  ASSERT_EQ(popup.size(), 5);
  EXPECT_EQ(popup[1].toInt() + popup[3].toInt(), icon->area.center().x());
  EXPECT_EQ(popup[2].toInt(), icon->area.center().y());
}

// Icons bound to StatusNotifierItem hosts, whose host goes while an XEmbed tray is there: the
// icon moves to the tray, with its picture, clicks and one menu, and back when a host registers
// again.
TEST_F(TrayDesktopTest, IconMovesBetweenHostAndXEmbedTray) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "trayer", "dbus-daemon", "xwininfo", "xdotool", "import"});
  XServer x;
  ASSERT_TRUE(x.Start());
  SessionBus bus;
  ASSERT_TRUE(bus.Start(x.Environment()));
  TrayerHost trayer(x.Environment(bus.Address()));
  ASSERT_TRUE(trayer.Start());
  Probe host(SNI_WATCHER_PATH, trayer.Environment(), {"--host"});
  ASSERT_FALSE(host.WaitFor("ready").isEmpty());
  LaunchProbe(trayer.Environment());
  probe->Send("state 2");
  ASSERT_FALSE(host.WaitFor("item ").isEmpty()) << "the icon never reached the host";
  EXPECT_FALSE(trayer.HoldsIcon());

  host.Send("nohost");
  ASSERT_TRUE(WaitUntil([&] { return trayer.HoldsIcon(); }, 10s)) << "the icon stayed away";
  const QRect icon = WaitForPicture(trayer, Animated);
  ASSERT_FALSE(icon.isEmpty()) << "without its picture";
  // Its tip shows under the pointer, beneath the tray.
  ASSERT_TRUE(
      RunTool("xdotool",
              {"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y())},
              trayer.Environment()));
  const QRect belowTray(1024 - 320, Trayer::Area.bottom(), 320, 60);
  EXPECT_FALSE(WaitForColour(trayer.Environment(), TipGround, belowTray).isEmpty())
      << "without its tip";
  CheckClicks(trayer, icon.center());
  ASSERT_TRUE(Click(trayer.Environment(), icon.center(), 3));
  ASSERT_FALSE(probe->WaitFor("popup").isEmpty());
  probe->Send("menus");
  EXPECT_EQ(probe->WaitFor("menus").toStdString(), "menus 1");
  PressKeys(trayer.Environment(), {"Escape"});
  // The tray restarts: the icon waits for it.
  CheckRestart(trayer);

  host.Send("host");
  EXPECT_FALSE(host.WaitFor("item ").isEmpty()) << "the icon did not go back to the host";
  EXPECT_TRUE(WaitUntil([&] { return !trayer.HoldsIcon(); }, 10s)) << "the icon stayed in the tray";
}

}  // namespace
