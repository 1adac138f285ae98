// SPDX-License-Identifier: MIT
#include "platform/NotificationArea.h"

#include "core/ErrorReport.h"
#include "platform/PeriodicTimer.h"
#include "platform/ReadyPictures.h"
#include "platform/TrayReports.h"
#include "platform/X11Display.h"
#include "platform/XEmbedTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcNotificationArea, "wirevane.platform.notificationarea", QtWarningMsg)

namespace {

// Qt puts every tray icon of the process into one kind of tray, chosen as the first icon is made
// and kept from then on: a StatusNotifierItem host when one exists then, an XEmbed tray
// otherwise. Each kind comes back by itself when its host restarts (Qt registers again with a
// new watcher, and docks again in a new tray). So the first icon is made only once a tray
// exists: made earlier, it would be bound to XEmbed for good and never reach a host that comes
// later, as panels often do at login. Once bound to StatusNotifierItem, Qt cannot follow the
// user to an XEmbed tray when the host goes: an icon of our own goes there (OwnXEmbed).
enum class TrayKind { Undecided, XEmbed, StatusNotifierItem, OwnXEmbed };

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Qt's own rule: a watcher on the session bus is a host only when it says a host has registered
// with it; a watcher alone shows nothing.
bool StatusNotifierHostPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage ask = QDBusMessage::createMethodCall(
      WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  ask << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
  // A watcher that hangs must not hang the program for long.
  const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The tray an icon made now would go to, by Qt's choice; Undecided while there is none.
TrayKind AvailableTray() {
  if (StatusNotifierHostPresent()) return TrayKind::StatusNotifierItem;
  if (XEmbedTrayWindow()) return TrayKind::XEmbed;
  return TrayKind::Undecided;
}

// Follows the trays: calls back with the tray an icon made now would go to, each time that
// changes, and when another XEmbed tray has taken the selection. It listens on the bus for a
// watcher taking or leaving its name and for hosts registering or leaving, and on X11, while no
// StatusNotifierItem host is there, asks twice a second for an XEmbed tray, which announces
// itself only to windows listening on the root window.
class TrayWatch final : public QObject {
  Q_OBJECT

 public:
  TrayWatch(TrayKind now, std::function<void(TrayKind)> changed)
      : reported_(now), changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
      watcher_.setConnection(bus);
      watcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
      watcher_.addWatchedService(WatcherService);
      connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayWatch::Look);
      // From any sender: the new watcher's name may not be known yet when its host registers.
      for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QString(), WatcherPath, WatcherService, QString::fromLatin1(signal), this,
                    SLOT(Look()));
    }
    connect(&xembedPoll_, &QTimer::timeout, this, &TrayWatch::Look);
    PollWhileNoHost(now);
  }

  // The XEmbed tray has let go of the icons: it has gone, though another may have taken the
  // selection (with the same window id, even) before a look found it gone.
  void XEmbedTrayLost() {
    reported_ = TrayKind::Undecided;
    reportedXEmbedTray_ = 0;
  }

 private slots:
  void Look() {
    const TrayKind available = AvailableTray();
    PollWhileNoHost(available);
    const TrayKind tray = Settled(available);
    const unsigned long xembedTray = tray == TrayKind::XEmbed ? XEmbedTrayWindow() : 0;
    if (tray == reported_ && xembedTray == reportedXEmbedTray_) return;
    reported_ = tray;
    reportedXEmbedTray_ = xembedTray;
    changed_(tray);
  }

 private:
  // A host that is there says when it goes; only an XEmbed tray has to be looked for.
  void PollWhileNoHost(TrayKind available) {
    if (!X11Display()) return;
    if (available == TrayKind::StatusNotifierItem)
      xembedPoll_.stop();
    else if (!xembedPoll_.isActive())
      xembedPoll_.start(500);
  }

  // A panel holding both kinds (xfce4-panel) takes the tray selection a moment before its host
  // registers: an XEmbed tray counts once it has stood alone for a second.
  TrayKind Settled(TrayKind available) {
    if (available != TrayKind::XEmbed) {
      xembedAlone_.invalidate();
      return available;
    }
    if (!xembedAlone_.isValid()) xembedAlone_.start();
    return xembedAlone_.elapsed() < 1000 ? reported_ : available;
  }

  TrayKind reported_;
  unsigned long reportedXEmbedTray_ = 0;
  std::function<void(TrayKind)> changed_;
  QDBusServiceWatcher watcher_;
  QTimer xembedPoll_;
  QElapsedTimer xembedAlone_;
};

// What trays ask for, from the classic 16 px to HiDPI panels.
constexpr int TraySizes[] = {16, 22, 24, 32, 48, 64};

QList<QSize> UsualTraySizes() {
  QList<QSize> sizes;
  for (int size : TraySizes) sizes << QSize(size, size);
  return sizes;
}

// The picture at each of the sizes, never scaled up; a null picture becomes a transparent one,
// since Qt refuses to show a tray icon without a picture. The tray gets pictures that stay out of
// Qt's pixmap cache: an animation hands over a new picture at every step.
QIcon TrayPicture(const QIcon& picture, const QList<QSize>& sizes) {
  QList<QPixmap> pictures;
  for (const QSize& size : sizes) {
    QPixmap shown = picture.pixmap(size, 1.0);
    if (shown.isNull()) {
      shown = QPixmap(size);
      shown.fill(Qt::transparent);
    }
    if (std::none_of(pictures.cbegin(), pictures.cend(),
                     [&](const QPixmap& held) { return held.size() == shown.size(); }))
      pictures << shown;
  }
  return ReadyPicturesIcon(pictures);
}

// Where the user clicked, when the pointer cannot say: a tray drawn by another display server
// (GNOME's legacy tray under Xwayland) is clicked while the pointer is elsewhere. The icon's
// middle stands in, when the tray tells where the icon is (an XEmbed tray does).
std::optional<QPoint> ClickedAt(const QRect& icon) {
  if (!icon.isValid() || icon.contains(QCursor::pos())) return std::nullopt;
  return icon.center();
}

// One icon in the tray, with the window its mouse messages go to. It keeps its picture, tip and
// menu, so it can be placed in a tray that comes after it.
class TrayEntry final : public QObject {
 public:
  // trayLost: called when an XEmbed tray holding an icon of our own lets go of it.
  TrayEntry(const TNotifyIconData& data, TrayKind kind, std::function<void()> trayLost)
      : trayLost_(std::move(trayLost)),
        window_(data.Wnd),
        id_(data.uID),
        decoder_(static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
    Apply(data);
    Place(kind);
  }

  void Apply(const TNotifyIconData& data) {
    if (data.uFlags & NIF_MESSAGE) callbackMessage_ = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
      picture_ = TrayPicture(data.Icon, PictureSizes());
      if (tray_) tray_->setIcon(picture_);
      if (own_) own_->SetPicture(picture_);
    }
    // Every change of the picture comes with the tip, mostly the same.
    if (data.uFlags & NIF_TIP && NotifyTip(data.Tip) != tip_) {
      tip_ = NotifyTip(data.Tip);
      if (tray_) tray_->setToolTip(tip_);
      if (own_) own_->setToolTip(tip_);
    }
    source_ = data.PopupMenu;
    HandMenu();
  }

  // Shows the icon in the tray it goes to now, leaving the one it was in; nothing while there
  // is none.
  void Place(TrayKind kind) {
    kind_ = kind;
    dockedAskedAt_.reset();
    tray_.reset();
    own_.reset();
    if (kind_ == TrayKind::Undecided) return;
    if (kind_ == TrayKind::OwnXEmbed) {
      own_ = std::make_unique<XEmbedTrayIcon>(picture_, tip_);
      connect(own_.get(), &XEmbedTrayIcon::Activated, this, &TrayEntry::Report);
      connect(own_.get(), &XEmbedTrayIcon::TrayLost, this, [this] { trayLost_(); });
      return;
    }
    tray_ = std::make_unique<QSystemTrayIcon>(picture_);
    tray_->setToolTip(tip_);
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &TrayEntry::Report);
    if (kind_ == TrayKind::StatusNotifierItem && source_) tray_->setContextMenu(ExportedMenu());
    tray_->show();
  }

  // An XEmbed tray shows the picture at the size of the docked icon, in the screen's pixels; an
  // icon not placed or not docked yet, and a StatusNotifierItem host (which takes several and
  // chooses by the panel's size and scale), get the usual ones.
  QList<QSize> PictureSizes() {
    if (own_) {
      const int side = std::min(own_->width(), own_->height());
      return {QSize(side, side) * own_->devicePixelRatio()};
    }
    if (kind_ != TrayKind::XEmbed || !tray_) return UsualTraySizes();
    // Asking the tray is a round trip to the X server, and an animation changes pictures ten
    // times a second: a docked icon's size is asked at most once a second.
    const uint32_t now = TimerSystem::Get().TickCount();
    if (!dockedAskedAt_ || now - *dockedAskedAt_ >= DockedSizeLife) {
      const QRect docked = tray_->geometry();
      // Square pictures, at the largest square the icon's window holds (trayer's are taller).
      dockedSide_ = std::min(docked.width(), docked.height());
      dockedAskedAt_ = now;
    }
    if (dockedSide_ <= 0) return UsualTraySizes();
    return {QSize(dockedSide_, dockedSide_) * qApp->devicePixelRatio()};
  }

 private:
  void Report(QSystemTrayIcon::ActivationReason reason) {
    qCDebug(lcNotificationArea) << "tray reports" << reason;
    if (!callbackMessage_) return;
    std::vector<intptr_t> messages = decoder_.Decode(reason, TimerSystem::Get().TickCount());
    // Sent from the event loop, after the tray's own call has returned: a pop-up menu opened
    // by the receiver must not hold a host's D-Bus call open while it runs.
    QMetaObject::invokeMethod(
        this,
        [this, messages = std::move(messages), at = ClickedAt(IconGeometry())] {
          Deliver(messages, at);
        },
        Qt::QueuedConnection);
  }

  QRect IconGeometry() const {
    if (own_) return own_->IconGeometry();
    return tray_ ? tray_->geometry() : QRect();
  }

  void Deliver(const std::vector<intptr_t>& messages, std::optional<QPoint> clickedAt) {
    const QPointer<TrayEntry> alive(this);  // a receiver may delete the icon on any message
    for (intptr_t message : messages) {
      if (!alive) return;
      const ReportedPointer pointer(message == WM_MOUSEMOVE ? clickedAt : std::nullopt);
      RunReported([&] { window_->Send(*callbackMessage_, id_, message); });
    }
  }

  // A StatusNotifierItem host that finds a menu opens it on a right click and never tells the
  // item, so the host has a menu exactly while the caller has one: a right click without one
  // reaches the caller as on an XEmbed tray. There the caller opens its menu itself, so the tray
  // gets none: it would open a second one.
  void HandMenu() {
    if (!tray_ || kind_ != TrayKind::StatusNotifierItem) return;
    if (source_) ExportedMenu();
    // Hosts read the menu as the item registers, and Qt lets go of a menu only with its icon:
    // the icon is made again. From the event loop: the host's call that led here (a menu item
    // chosen) may still be running inside the icon.
    if (MenuChanged())
      QMetaObject::invokeMethod(
          this, [this] { Remake(); }, Qt::QueuedConnection);
  }

  bool MenuChanged() const { return !source_ != !tray_->contextMenu(); }

  void Remake() {
    if (tray_ && MenuChanged()) Place(kind_);
  }

  // The host gets a menu of our own holding the caller's actions: Qt keeps using an exported
  // menu after it is destroyed, and the caller may destroy its menu at any time.
  QMenu* ExportedMenu() {
    if (!exported_) {
      exported_ = std::make_unique<QMenu>();
      // Actions added to the caller's menu later show from the next opening on.
      connect(exported_.get(), &QMenu::aboutToShow, this, [this] { CopyActions(); });
    }
    CopyActions();
    return exported_.get();
  }

  void CopyActions() {
    const QList<QAction*> actions = source_ ? source_->actions() : QList<QAction*>();
    if (exported_->actions() == actions) return;
    for (QAction* action : exported_->actions()) exported_->removeAction(action);
    exported_->addActions(actions);
  }

  static constexpr uint32_t DockedSizeLife = 1000;  // ms
  std::function<void()> trayLost_;
  TrayKind kind_ = TrayKind::Undecided;
  int dockedSide_ = 0;
  std::optional<uint32_t> dockedAskedAt_;
  MessageWindow* window_;
  uint32_t id_;
  std::optional<uint32_t> callbackMessage_;
  TrayReportDecoder decoder_;
  QIcon picture_;
  QString tip_;
  QPointer<QMenu> source_;
  std::unique_ptr<QMenu> exported_;  // outlives tray_, which refers to it
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<XEmbedTrayIcon> own_;  // instead of tray_, where Qt's cannot go
};

class QtNotificationArea final : public NotificationArea {
 public:
  bool NotifyIcon(TNotifyIconMessage message, const TNotifyIconData& data) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      qCWarning(lcNotificationArea) << "no tray icon without a QApplication";
      return false;
    }
    const Key key{data.Wnd, data.uID};
    const auto found = entries_.find(key);
    const bool present = found != entries_.end();
    switch (message) {
      case NIM_ADD:
        if (present || !data.Wnd) return false;
        if (!started_) Start();
        entries_.emplace(key,
                         std::make_unique<TrayEntry>(data, kind_, [this] { XEmbedTrayLost(); }));
        return true;
      case NIM_MODIFY:
        if (!present) return false;
        found->second->Apply(data);
        return true;
      case NIM_DELETE:
        if (!present) return false;
        entries_.erase(found);
        return true;
    }
    return false;
  }

  // Those of the icons shown, or the usual ones while none is.
  QList<QSize> PictureSizes() const override {
    QList<QSize> sizes;
    for (const auto& [key, entry] : entries_)
      for (const QSize& size : entry->PictureSizes())
        if (!sizes.contains(size)) sizes << size;
    return sizes.isEmpty() ? UsualTraySizes() : sizes;
  }

 private:
  void Start() {
    started_ = true;
    // Qt's tray objects must go before the application object does.
    qAddPostRoutine(DropAll);
    qtKind_ = kind_ = AvailableTray();
    if (kind_ == TrayKind::Undecided)
      qCDebug(lcNotificationArea) << "no tray yet: icons wait for one";
    else
      Report();
    // Qt follows XEmbed trays by itself.
    if (kind_ != TrayKind::XEmbed)
      watch_ = std::make_unique<TrayWatch>(kind_, [this](TrayKind tray) { Follow(tray); });
  }

  void Follow(TrayKind available) {
    if (qtKind_ == TrayKind::Undecided) {
      qtKind_ = available;  // by the first icon that Qt makes, just below
      if (qtKind_ == TrayKind::XEmbed) watch_.release()->deleteLater();  // it is calling
    }
    Place(Destination(available));
  }

  // Qt's icons wait for a host, and ours go to the next XEmbed tray when the watch finds one. From
  // the event loop: the icon that tells is inside its own event handling.
  void XEmbedTrayLost() {
    QMetaObject::invokeMethod(
        watch_.get(),
        [this] {
          watch_->XEmbedTrayLost();
          Place(Destination(TrayKind::Undecided));
        },
        Qt::QueuedConnection);
  }

  // Qt's icons stay in the kind of tray Qt chose, and wait there while there is none; only an
  // XEmbed tray that comes while Qt's icons are StatusNotifierItems gets icons of our own.
  TrayKind Destination(TrayKind available) const {
    if (qtKind_ == TrayKind::StatusNotifierItem && available == TrayKind::XEmbed)
      return TrayKind::OwnXEmbed;
    return qtKind_;
  }

  // Every icon goes there. Qt's own stay where they are; ours dock anew in a tray that has
  // replaced the one they were in.
  void Place(TrayKind kind) {
    if (kind == kind_ && kind != TrayKind::OwnXEmbed) return;
    kind_ = kind;
    Report();
    for (const auto& [key, entry] : entries_) entry->Place(kind_);
  }

  void Report() const {
    static const std::map<TrayKind, const char*> names{
        {TrayKind::Undecided, "no tray"},
        {TrayKind::XEmbed, "an XEmbed tray"},
        {TrayKind::StatusNotifierItem, "a StatusNotifierItem host"},
        {TrayKind::OwnXEmbed, "an XEmbed tray, as icons of our own"}};
    qCDebug(lcNotificationArea) << "tray icons go to" << names.at(kind_);
  }

  static void DropAll() {
    auto& area = static_cast<QtNotificationArea&>(Default());
    area.entries_.clear();
    area.watch_.reset();
  }

  using Key = std::pair<const MessageWindow*, uint32_t>;
  bool started_ = false;
  TrayKind qtKind_ = TrayKind::Undecided;  // where Qt puts its icons, once it has chosen
  TrayKind kind_ = TrayKind::Undecided;    // where the icons are
  std::unique_ptr<TrayWatch> watch_;       // until Qt has chosen XEmbed, which it follows itself
  std::map<Key, std::unique_ptr<TrayEntry>> entries_;
};

}  // namespace

NotificationArea& NotificationArea::Default() {
  static QtNotificationArea area;
  return area;
}

#include "NotificationAreaQt.moc"
