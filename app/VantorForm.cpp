// SPDX-License-Identifier: MIT
#include "app/VantorForm.h"

#include "app/Pictures.h"
#include "core/ErrorReport.h"
#include "platform/WindowOperations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QValidator>

#include <utility>

namespace {

constexpr int QuickHelpOpensScrolledBy = 180;  // pixels: the first view starts mid-text
constexpr QSize DesignClientSize{359, 298};    // below the menu bar, at 96 dpi

// The profile keeps each value on one line: a line break that reaches the interval box (a
// pasted line, a text set by the program) is dropped, so that what the user sees is what is
// saved, and a save never fails over a character no one can see.
class WithoutLineBreaks final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& position) const override {
    QString kept;
    kept.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
      const bool lineBreak = input[i] == u'\r' || input[i] == u'\n';
      if (!lineBreak) kept += input[i];
      if (lineBreak && i < position) --position;
    }
    input = kept;
    return Acceptable;
  }
};

// The application's font while it lives. A text box lays its empty text out in the application's
// font as it is made: with the desktop's font, which the window never shows, that loaded a font
// for nothing, about a twentieth of the work before the window appears.
class ApplicationFontWhile final {
 public:
  // QGuiApplication's font, not QApplication's: that one would drop the fonts a desktop gives
  // classes of widgets (menus, tooltips).
  explicit ApplicationFontWhile(const QFont& font) : kept_(QGuiApplication::font()) {
    QGuiApplication::setFont(font);
  }
  ~ApplicationFontWhile() {
    QGuiApplication::setFont(kept_);
    // Qt tells windows only once its event loop runs: menus made meanwhile take the font back.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      QEvent changed(QEvent::ApplicationFontChange);
      QCoreApplication::sendEvent(window, &changed);
    }
  }
  ApplicationFontWhile(const ApplicationFontWhile&) = delete;
  ApplicationFontWhile& operator=(const ApplicationFontWhile&) = delete;

 private:
  const QFont kept_;
};

}  // namespace

TVantorForm* VantorForm = nullptr;

QFont TVantorForm::DesignFont() {
  return QFont(QStringLiteral("Liberation Sans"), 8);
}

TVantorForm::TVantorForm(QWidget* parent) : QMainWindow(parent) {
  {
    const ApplicationFontWhile building(DesignFont());
    FUi.setupUi(this);
  }
  LoadGlyphs();
  CreatePing();
  CreateTrayIcon();
  CreateTimer();
  FView = std::make_unique<FormControlsView>(FormControlsView::Controls{
      FUi.HostEdit, FUi.DisplayMemo, FUi.PingButton, FUi.CancelButton, FUi.Edit1});
  FPing = std::make_unique<PingComponentAdapter>(*Ping1);
  FIcon = std::make_unique<TrayIconAdapter>(*QvTrayIcon951);
  FController = std::make_unique<TKeepAliveController>(*FView, *FPing, *FIcon, *Timer1);
  BindControls();
  PlaceWindow();
  RunReported([this] { FormCreate(this); });
}

TVantorForm::~TVantorForm() {
  // Ping1 outlives the controller and the controls (Qt deletes children last), and a lookup
  // still pending reports its cancellation while Ping1 goes: nobody may hear it.
  Ping1->SetOnDnsLookupDone(nullptr);
  Ping1->SetOnDisplay(nullptr);
  Ping1->SetOnEchoRequest(nullptr);
  Ping1->SetOnEchoReply(nullptr);
}

void TVantorForm::CreatePing() {
  Ping1 = new TPing(this);
  Ping1->SetSize(56);
  Ping1->SetTimeout(1000);
  Ping1->SetTTL(64);
  Ping1->SetOnDisplay(TICMPDisplay(this, &TVantorForm::Ping1Display));
  Ping1->SetOnEchoRequest(TNotifyEvent(this, &TVantorForm::Ping1EchoRequest));
  Ping1->SetOnEchoReply(TICMPReply(this, &TVantorForm::Ping1EchoReply));
  Ping1->SetOnDnsLookupDone(TDnsLookupDone(this, &TVantorForm::Ping1DnsLookupDone));
}

// The icon takes its settings while loading, so that it reaches the notification area once,
// with all of them, as the gray face.
void TVantorForm::CreateTrayIcon() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->addActions({FUi.Start1, FUi.Stop1, FUi.Show1, FUi.Hide1, FUi.Exit1});

  QvTrayIcon951 = new TQvTrayIcon95(this);
  QvTrayIcon951->BeginLoading();
  QvTrayIcon951->SetIcon(QvLoadIconFile(":/faces/red-face.ico"));
  QvTrayIcon951->SetDisabledIcon(QvLoadIconFile(":/faces/gray-face.ico"));
  QvTrayIcon951->Animation().SetInterval(100);
  // Files read from the current folder, anew at every frame.
  QvTrayIcon951->Animation().SetIcons({"Smiley1.ico", "Smiley2.ico", "Smiley3.ico", "Smiley4.ico"});
  QvTrayIcon951->SetActive(true);
  QvTrayIcon951->SetAutoPopup(true);
  QvTrayIcon951->SetHint("Left Click to Start..Right Click For Menu!");
  QvTrayIcon951->SetOnClick(TNotifyEvent(this, &TVantorForm::BitBtn1Click));
  QvTrayIcon951->SetOptions({});
  QvTrayIcon951->SetPopupMenu(PopupMenu1);
  QvTrayIcon951->SetState(tsDisabled);
  QvTrayIcon951->Loaded();
}

void TVantorForm::CreateTimer() {
  Timer1 = new TTimer(this);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(10000);
  Timer1->SetOnTimer(TNotifyEvent(this, &TVantorForm::PingButtonClick));
}

// Each click and menu command enters our code through the error report, with the control
// that raised it as Sender.
void TVantorForm::BindControls() {
  const auto bind = [this](auto* control, auto signal, void (TVantorForm::*handler)(QObject*)) {
    connect(control, signal, this,
            [this, control, handler] { RunReported([&] { (this->*handler)(control); }); });
  };
  bind(FUi.PingButton, &QPushButton::clicked, &TVantorForm::PingButtonClick);
  bind(FUi.CancelButton, &QPushButton::clicked, &TVantorForm::CancelButtonClick);
  // Each button names its own period, so the window's layout and the list of choices may be
  // ordered apart.
  const std::pair<QToolButton*, TIntervalChoice> intervalButtons[] = {
      {FUi.SpeedButton1, Interval10s}, {FUi.SpeedButton2, Interval15s},
      {FUi.SpeedButton3, Interval5s},  {FUi.SpeedButton4, Interval20s},
      {FUi.SpeedButton5, Interval25s}, {FUi.SpeedButton6, Interval30s}};
  for (const auto& [button, interval] : intervalButtons)
    connect(button, &QToolButton::clicked, this,
            [this, choice = interval] { RunReported([&] { ChooseInterval(choice); }); });
  bind(FUi.BitBtn1, &QPushButton::clicked, &TVantorForm::BitBtn1Click);
  bind(FUi.BitBtn2, &QPushButton::clicked, &TVantorForm::BitBtn2Click);
  bind(FUi.Start1, &QAction::triggered, &TVantorForm::Start1Click);
  bind(FUi.Stop1, &QAction::triggered, &TVantorForm::Stop1Click);
  bind(FUi.Show1, &QAction::triggered, &TVantorForm::Show1Click);
  bind(FUi.Hide1, &QAction::triggered, &TVantorForm::Hide1Click);
  bind(FUi.Exit1, &QAction::triggered, &TVantorForm::Exit1Click);
  bind(FUi.Exit2, &QAction::triggered, &TVantorForm::Exit2Click);
  // Enter on a focused button presses that button, as on the desktop this window comes from;
  // anywhere else Enter runs a cycle (keyPressEvent).
  for (QPushButton* button : {FUi.CancelButton, FUi.BitBtn1, FUi.BitBtn2})
    button->setAutoDefault(true);
  FUi.Edit1->setValidator(new WithoutLineBreaks(FUi.Edit1));
}

void TVantorForm::PlaceWindow() {
  resize(DesignClientSize.width(), DesignClientSize.height() + FUi.MainMenu1->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
  // The pages cover the echo's display and the buttons beneath them: filled with the window's
  // own colour, they are opaque, so the display's changes at every echo repaint nothing.
  FUi.PageControl1->setAutoFillBackground(true);
  FUi.PageControl1->setCurrentWidget(FUi.TabSheet2);
  // Kept through the page's first layout: shrinking the range does not move a value within it.
  FUi.ScrollBox3->verticalScrollBar()->setValue(QuickHelpOpensScrolledBy);
  connect(FUi.PageControl1, &QTabWidget::currentChanged, this, &TVantorForm::LoadPagePictures);
}

void TVantorForm::LoadGlyphs() {
  const QIcon clock = GlyphIcon(QStringLiteral(":/glyphs/alarm-clock.png"),
                                QStringLiteral(":/glyphs/alarm-clock-disabled.png"));
  for (QToolButton* button : {FUi.SpeedButton1, FUi.SpeedButton2, FUi.SpeedButton3,
                              FUi.SpeedButton4, FUi.SpeedButton5, FUi.SpeedButton6})
    button->setIcon(clock);
  FUi.BitBtn1->setIcon(GlyphIcon(QStringLiteral(":/glyphs/start.png")));
  FUi.BitBtn2->setIcon(GlyphIcon(QStringLiteral(":/glyphs/stop.png")));
}

// The map and the help pictures are read as their pages first show: most runs never show them.
void TVantorForm::LoadPagePictures() {
  QWidget* page = FUi.PageControl1->currentWidget();
  if (page == FUi.TabSheet3 && FUi.Image1->Source().isEmpty())
    FUi.Image1->SetSource(QStringLiteral(":/usa-map.svg"));
  if (page != FUi.TabSheet4 || !FUi.Image2->pixmap().isNull()) return;
  const std::pair<QLabel*, const char*> help[] = {
      {FUi.Image2, ":/help/taskbar.png"},          {FUi.Image3, ":/help/start-stop.png"},
      {FUi.Image4, ":/help/interval-buttons.png"}, {FUi.Image7, ":/help/gray-face.png"},
      {FUi.Image5, ":/help/red-face.png"},         {FUi.Image6, ":/help/green-face.png"}};
  for (const auto& [image, path] : help) image->setPixmap(ReadPicture(QString::fromLatin1(path)));
}

void TVantorForm::closeEvent(QCloseEvent* event) {
  bool saved = false;
  RunReported([&] {
    FormClose(this);
    saved = true;
  });
  if (!saved) {
    event->ignore();
    return;
  }
  event->accept();
  FClosed = true;
  // Closing the program's main window ends the program, wherever the close came from.
  if (::VantorForm == this) QCoreApplication::exit(0);
}

// Qt gives default and cancel buttons only to dialogs. Here PingButton answers Enter and
// CancelButton Esc while enabled, although both lie beneath the pages.
void TVantorForm::keyPressEvent(QKeyEvent* event) {
  QPushButton* button = nullptr;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) button = FUi.PingButton;
    if (event->key() == Qt::Key_Escape) button = FUi.CancelButton;
  }
  if (button && button->isEnabled()) {
    button->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

QString TVantorForm::SaveBeforeEnd() {
  FClosed = true;
  try {
    FormClose(this);
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

void TVantorForm::FormCreate(QObject*) {
  FController->LoadInterval();
}

void TVantorForm::FormClose(QObject*) {
  FController->SaveInterval();
}

void TVantorForm::PingButtonClick(QObject*) {
  FController->PingCycle();
}

void TVantorForm::CancelButtonClick(QObject*) {
  FController->CancelLookup();
}

void TVantorForm::Ping1DnsLookupDone(QObject*, uint16_t Error) {
  FController->DnsLookupDone(Error);
}

void TVantorForm::Ping1EchoRequest(QObject*) {
  FController->EchoRequest();
}

void TVantorForm::Ping1EchoReply(QObject*, int32_t Error) {
  FController->EchoReply(Error);
}

void TVantorForm::Ping1Display(QObject*, const QString& Msg) {
  FController->Display(Msg);
}

void TVantorForm::ChooseInterval(const TIntervalChoice& choice) {
  FController->ChooseInterval(choice.Period, choice.Text);
}

void TVantorForm::BitBtn1Click(QObject*) {
  FController->Start();
}

void TVantorForm::BitBtn2Click(QObject*) {
  FController->Stop();
}

void TVantorForm::Start1Click(QObject*) {
  FController->Start();
}

void TVantorForm::Stop1Click(QObject*) {
  FController->Stop();
}

void TVantorForm::Show1Click(QObject*) {
  show();
  WindowOperations::Get().BringToFront(this);
}

void TVantorForm::Hide1Click(QObject*) {
  hide();
}

void TVantorForm::Exit1Click(QObject*) {
  close();
}

void TVantorForm::Exit2Click(QObject*) {
  close();
}
