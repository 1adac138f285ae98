// SPDX-License-Identifier: MIT
// The main window: the pages the user works with, the Start and Stop buttons, the menus, and
// the parts that do the work — the ping component, the tray icon and the interval timer. Every
// handler forwards to the keep-alive controller or acts on the window itself.
#pragma once

#include "app/IntervalTimer.h"
#include "app/KeepAliveAdapters.h"
#include "app/KeepAliveController.h"
#include "app/VantorFormUi.h"
#include "ping/Ping.h"
#include "tray/Qvtray95.h"

#include <QFont>
#include <QMainWindow>
#include <QMenu>

#include <cstdint>
#include <memory>

class TVantorForm : public QMainWindow {
  Q_OBJECT

 public:
  // Throws when a part cannot be set up, e.g. the ping component's TICMPException when no ICMP
  // socket may be opened.
  explicit TVantorForm(QWidget* parent = nullptr);
  ~TVantorForm() override;

  // The font of the whole window, which its layout file gives the form.
  static QFont DesignFont();

  // True once a close went ahead (the close box, an Exit command) or SaveBeforeEnd ran.
  bool Closed() const { return FClosed; }
  // For an end that no one can refuse (a termination request, the end of the session, the
  // display gone): saves the interval without the error report, the screen untouched. Gives why
  // the save failed, empty when it went ahead. Closed() afterwards, whatever the outcome.
  QString SaveBeforeEnd();

  TPing* Ping1 = nullptr;
  TQvTrayIcon95* QvTrayIcon951 = nullptr;
  TTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;

  void FormCreate(QObject* Sender);
  // Saves the interval; throws when that fails, which keeps the window open.
  void FormClose(QObject* Sender);
  void PingButtonClick(QObject* Sender);
  void CancelButtonClick(QObject* Sender);
  void Ping1DnsLookupDone(QObject* Sender, uint16_t Error);
  void Ping1EchoRequest(QObject* Sender);
  void Ping1EchoReply(QObject* Sender, int32_t Error);
  void Ping1Display(QObject* Sender, const QString& Msg);
  void BitBtn1Click(QObject* Sender);
  void BitBtn2Click(QObject* Sender);
  void Start1Click(QObject* Sender);
  void Stop1Click(QObject* Sender);
  void Show1Click(QObject* Sender);
  void Hide1Click(QObject* Sender);
  void Exit1Click(QObject* Sender);
  void Exit2Click(QObject* Sender);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreatePing();
  void CreateTrayIcon();
  void CreateTimer();
  void BindControls();
  void PlaceWindow();
  void LoadGlyphs();
  void LoadPagePictures();
  void ChooseInterval(const TIntervalChoice& choice);

  // The controls as drawn; tests reach them by object name.
  Ui::VantorForm FUi;
  std::unique_ptr<FormControlsView> FView;
  std::unique_ptr<PingComponentAdapter> FPing;
  std::unique_ptr<TrayIconAdapter> FIcon;
  std::unique_ptr<TKeepAliveController> FController;
  bool FClosed = false;
};

// The program's main window while the program runs (set by the start-up), nullptr otherwise.
extern TVantorForm* VantorForm;
