// SPDX-License-Identifier: MIT
// The main window's layout as the user meets it: places and sizes at 96 dpi, every text, the
// hidden and default controls, the pages, the menus and the pictures on them. The window is the
// program's own, on fakes of the platform, since it sets some of its pictures itself.
#include "VantorFormFixture.h"
#include "app/SvgPicture.h"
#include "app/VantorForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QScopeGuard>

namespace {

// The platform as a user's first start finds it, but with the design's interval saved: the
// window shows the saved interval.
struct FakePlatform : FormPlatformFakes {
  // Builds the real TVantorForm on the platform fakes and checks the window as designed: places
  // and parents of the controls, exact texts, starting states, page order, menus, fonts, layout
  // after showing and resizing, and the pictures. FakePlatform stores "10" under the interval key
  // before the window exists. platform is declared before window, so the fakes are in place while
  // the window's constructor runs and are destroyed after it. Controls are found by object name
  // through FormControl, which throws for a missing name. ShowPage switches PageControl1 and
  // processes events, so the pictures on pages hidden at start can be checked before and after
  // their pages are shown.
  FakePlatform() {
    profile.values.insert(QStringLiteral("WVTIMER/Data/Host"), QStringLiteral("10"));
  }
};

class VantorFormLayout : public testing::Test {
 protected:
  // Child defaults to QWidget, so checks of geometry need no type.
  template <typename Child = QWidget>
  Child* Control(const char* name) const {
    return FormControl<Child>(&window, name);
  }
  // Shows the window with the design's client area of 359 x 298 below the menu bar.
  void ShowAtDesignSize() {
    // The design's 359 x 298 is the client area alone, so the menu bar's hinted height, which
    // depends on the style and font, is added to it.
    window.resize(359, 298 + Control<QMenuBar>("MainMenu1")->sizeHint().height());
    window.show();
    // Processing events lets the show and the layout take effect before anything is measured.
    QApplication::processEvents();
  }
  void ShowPage(QWidget* page) {
    Control<QTabWidget>("PageControl1")->setCurrentWidget(page);
    QApplication::processEvents();
  }

  FakePlatform platform;
  TVantorForm window;
};

// Each place is in design pixels and relative to the named parent, which is checked by object name
// first so that a control moved to another parent cannot pass by chance.
TEST_F(VantorFormLayout, PlacesEveryControlAtItsDesignPlaceInItsParent) {
  const struct {
    const char* name;
    const char* parent;
    QRect place;
  } cases[] = {
      {"PingButton", "ClientArea", {168, 8, 75, 21}},
      {"DisplayMemo", "ClientArea", {8, 40, 305, 153}},
      {"CancelButton", "ClientArea", {248, 8, 65, 21}},
      {"BitBtn1", "Panel1", {208, 8, 73, 25}},
      {"BitBtn2", "Panel1", {208, 32, 73, 25}},
      {"SpeedButton1", "TabSheet2", {16, 48, 25, 25}},
      {"SpeedButton2", "TabSheet2", {16, 88, 25, 25}},
      {"SpeedButton3", "TabSheet2", {16, 128, 25, 25}},
      {"SpeedButton4", "TabSheet2", {216, 48, 25, 25}},
      {"SpeedButton5", "TabSheet2", {216, 88, 25, 25}},
      {"SpeedButton6", "TabSheet2", {216, 128, 25, 25}},
      {"Edit1", "TabSheet2", {160, 168, 25, 21}},
      {"HostEdit", "TabSheet3", {8, 8, 121, 21}},
      {"Memo2", "ScrollBox3Contents", {0, 64, 169, 480}},
      {"Image2", "ScrollBox3Contents", {168, 64, 225, 49}},
      {"Image3", "ScrollBox3Contents", {208, 128, 105, 65}},
      {"Image4", "ScrollBox3Contents", {192, 200, 113, 121}},
      {"Image7", "ScrollBox3Contents", {192, 328, 49, 33}},
      {"Image5", "ScrollBox3Contents", {192, 408, 49, 33}},
      {"Image6", "ScrollBox3Contents", {192, 472, 49, 33}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* control = Control(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.parent));
    EXPECT_EQ(control->geometry(), c.place);
  }
}

// Only the positions are fixed; the sizes follow the texts. Trailing spaces such as "Every 25 sec.
// " and "Sec. " must stay, since the comparison is exact.
TEST_F(VantorFormLayout, LabelsStartAtTheirDesignPlacesWithTheirExactTexts) {
  const struct {
    const char* name;
    QPoint place;
    const char* text;
  } cases[] = {
      {"Label8", {48, 56}, "Every 10 sec."},    {"Label9", {48, 96}, "Every 15 sec."},
      {"Label12", {48, 136}, "Every 5 sec."},   {"Label13", {248, 56}, "Every 20 sec."},
      {"Label14", {248, 96}, "Every 25 sec. "}, {"Label15", {248, 136}, "Every 30 sec."},
      {"Label10", {120, 176}, "Every "},        {"Label11", {200, 176}, "Sec. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = qobject_cast<QLabel*>(Control(c.name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), Control("TabSheet2"));
    EXPECT_EQ(label->pos(), c.place);
    EXPECT_EQ(label->text(), QLatin1String(c.text));
  }
}

// Captions keep their ampersand mnemonics. Edit1's "10" is the value FakePlatform saved, shown by
// the window.
TEST_F(VantorFormLayout, ShowsEveryCaptionExactly) {
  const struct {
    QString shown;
    const char* expected;
  } cases[] = {
      {window.windowTitle(), "Wirevane V1.2"},
      {Control<QPushButton>("PingButton")->text(), "&Ping"},
      {Control<QPushButton>("CancelButton")->text(), "&Cancel"},
      {Control<QPushButton>("BitBtn1")->text(), "Start"},
      {Control<QPushButton>("BitBtn2")->text(), "Stop"},
      {Control<QLabel>("Panel3")->text(),
       "Click a button to choose a time to ping. (default is 10 sec.)"},
      {Control<QLabel>("Panel2")->text(),
       "Wirevane secretly pings hundreds of sites acrossed America"},
      {Control<QLineEdit>("Edit1")->text(), "10"},
      {Control<QLineEdit>("HostEdit")->text(), "1.1.1.1"},  // ring host 1: every start begins there
      {Control<QMenu>("File1")->title(), "File"},
      {Control<QAction>("Exit2")->text(), "Exit"},
      {Control<QAction>("Start1")->text(), "Start"},
      {Control<QAction>("Stop1")->text(), "Stop"},
      {Control<QAction>("Show1")->text(), "Show"},
      {Control<QAction>("Hide1")->text(), "Hide"},
      {Control<QAction>("Exit1")->text(), "Exit"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, QLatin1String(c.expected));
}

// Splitting on newlines keeps empty lines, trailing spaces and double spaces, so each line must
// match exactly.
TEST_F(VantorFormLayout, HelpTextKeepsEveryLineWithItsSpaces) {
  const QStringList expected = {
      "To run Wirevane V1.2 ",
      "connect to your internet provider",
      "the usual way. Then left click the",
      "gray face to start or right click for",
      "the controls menu.",
      "You can also click the button",
      "with the green check mark",
      "to start Wirevane V1.2",
      "",
      "",
      "",
      "Last click the time interval",
      "for the amount of seconds",
      "that you wish to use. The",
      "defalt is every 10 seconds. ",
      "It is recomended that you ",
      "leave it there.",
      "",
      "",
      "When the face is gray it",
      "means that the ",
      "Wirevane",
      "program is open but not",
      "connected.",
      "",
      "When the face is red it",
      "means that  the",
      "Wirevane",
      "program is trying to",
      "connect.",
      "",
      "When the face is green",
      "it means that  the",
      "Wirevane",
      "program is connected!",
  };
  EXPECT_EQ(Control<QPlainTextEdit>("Memo2")->toPlainText().split(QLatin1Char('\n')), expected);
  EXPECT_TRUE(Control<QPlainTextEdit>("Memo2")->isReadOnly());
  // One row per line, so each paragraph stays beside its face picture.
  EXPECT_EQ(Control<QPlainTextEdit>("Memo2")->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// Three pages in this order, with Timer Controls current when the window opens.
TEST_F(VantorFormLayout, PagesComeInOrderAndOpenOnTimerControls) {
  ASSERT_EQ(Control<QTabWidget>("PageControl1")->count(), 3);
  const struct {
    QWidget* page;
    const char* title;
  } pages[] = {{Control("TabSheet2"), "Timer Controls"},
               {Control("TabSheet3"), "Ping Sites"},
               {Control("TabSheet4"), "Quick Help"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Control<QTabWidget>("PageControl1")->widget(i), pages[i].page);
    EXPECT_EQ(Control<QTabWidget>("PageControl1")->tabText(i), QLatin1String(pages[i].title));
  }
  EXPECT_EQ(Control<QTabWidget>("PageControl1")->currentWidget(), Control("TabSheet2"));
}

TEST_F(VantorFormLayout, ButtonsAndHiddenControlsStartInTheirDesignStates) {
  // Ping is the default button, Cancel starts disabled, and the display and the host field are
  // hidden.
  EXPECT_TRUE(Control<QPushButton>("PingButton")->isDefault());
  EXPECT_FALSE(Control<QPushButton>("CancelButton")->isEnabled());
  EXPECT_TRUE(Control<QPlainTextEdit>("DisplayMemo")->isHidden());
  EXPECT_TRUE(Control<QPlainTextEdit>("DisplayMemo")->toPlainText().isEmpty());
  EXPECT_TRUE(Control<QLineEdit>("HostEdit")->isHidden());
  EXPECT_TRUE(Control<QPushButton>("BitBtn1")->font().bold());
  EXPECT_TRUE(Control<QPushButton>("BitBtn2")->font().bold());
  EXPECT_EQ(window.font().pointSize(), 8);
}

// The window is built in its own font, the application's only meanwhile: the menus, which are
// windows of their own, later message boxes and the fonts a desktop gives classes of widgets stay
// the desktop's.
TEST(VantorFormFont, BuildingTheWindowLeavesTheDesktopsFontsAsTheyWere) {
  // Saved and put back by the guard, so the fonts set below do not reach later tests.
  const QFont before = QApplication::font();
  const auto restore = qScopeGuard([&] {
    QApplication::setFont(before);  // drops the class font too
  });
  const QFont desktops(QStringLiteral("DejaVu Serif"), 13);
  const QFont tooltips(QStringLiteral("DejaVu Sans Mono"), 11);
  QApplication::setFont(desktops);
  // A font for the tooltip class shows whether building the window replaces the per-class fonts as
  // well.
  QApplication::setFont(tooltips, "QTipLabel");
  FakePlatform platform;
  TVantorForm window;
  EXPECT_EQ(window.font(), TVantorForm::DesignFont());
  EXPECT_EQ(QApplication::font(), desktops);
  EXPECT_EQ(QApplication::font("QTipLabel"), tooltips);
  // Menus are windows of their own, so both the File menu and the popup menu keep the desktop's
  // font and not the window's.
  EXPECT_EQ(FormControl<QMenu>(&window, "File1")->font(), desktops);
  EXPECT_EQ(window.PopupMenu1->font(), desktops);
}

// The menu bar holds only File, File holds only Exit, and neither these items nor the popup's
// items have a shortcut.
TEST_F(VantorFormLayout, MainMenuHoldsFileExitAndNoItemHasAShortcut) {
  EXPECT_EQ(Control<QMenuBar>("MainMenu1")->actions(),
            QList<QAction*>{Control<QMenu>("File1")->menuAction()});
  EXPECT_EQ(Control<QMenu>("File1")->actions(), QList<QAction*>{Control<QAction>("Exit2")});
  EXPECT_EQ(window.menuBar(), Control<QMenuBar>("MainMenu1"));
  for (QAction* item :
       {Control<QAction>("Exit2"), Control<QAction>("Start1"), Control<QAction>("Stop1"),
        Control<QAction>("Show1"), Control<QAction>("Hide1"), Control<QAction>("Exit1")})
    EXPECT_TRUE(item->shortcut().isEmpty()) << item->objectName().toStdString();
}

TEST_F(VantorFormLayout, PagesCoverTheTopControlsAndTheBottomPanelHoldsItsHeight) {
  ShowAtDesignSize();
  ASSERT_EQ(Control("ClientArea")->size(), QSize(359, 298));
  // At the design size the pages take the top 234 rows and Panel1 the last 64 rows, which together
  // make 298.
  EXPECT_EQ(Control<QTabWidget>("PageControl1")->geometry(), QRect(0, 0, 359, 234));
  EXPECT_EQ(Control<QFrame>("Panel1")->geometry(), QRect(0, 234, 359, 64));
  // PingButton and CancelButton belong to ClientArea but lie under the pages. At PingButton's
  // centre (205, 18), childAt finds the tab widget or one of its children.
  for (QWidget* beneath :
       {Control<QPushButton>("PingButton"), Control<QPushButton>("CancelButton")}) {
    QWidget* seen = Control("ClientArea")->childAt(beneath->geometry().center());
    EXPECT_TRUE(seen == Control<QTabWidget>("PageControl1") ||
                Control<QTabWidget>("PageControl1")->isAncestorOf(seen))
        << beneath->objectName().toStdString();
  }
}

TEST_F(VantorFormLayout, AlignedControlsFollowTheWindowSize) {
  ShowAtDesignSize();
  // After growing by 141 x 100, the bottom panel keeps its 64 rows and the pages take the rest of
  // the client area.
  window.resize(window.width() + 141, window.height() + 100);
  QApplication::processEvents();
  const QSize client = Control("ClientArea")->size();
  EXPECT_EQ(Control<QFrame>("Panel1")->geometry(),
            QRect(0, client.height() - 64, client.width(), 64));
  EXPECT_EQ(Control<QTabWidget>("PageControl1")->geometry(),
            QRect(0, 0, client.width(), client.height() - 64));

  // Each page is shown before its children are measured. The two top panels span their page's
  // width and 41 rows, the map fills the rest of the page below Panel2, and ScrollBox3 fills its
  // whole page.
  EXPECT_EQ(Control<QLabel>("Panel3")->geometry(), QRect(0, 0, Control("TabSheet2")->width(), 41));
  ShowPage(Control("TabSheet3"));
  EXPECT_EQ(Control<QLabel>("Panel2")->geometry(), QRect(0, 0, Control("TabSheet3")->width(), 41));
  EXPECT_EQ(Control<SvgPicture>("Image1")->geometry(),
            QRect(0, 41, Control("TabSheet3")->width(), Control("TabSheet3")->height() - 41));
  ShowPage(Control("TabSheet4"));
  EXPECT_EQ(Control<QScrollArea>("ScrollBox3")->geometry(), Control("TabSheet4")->rect());
}

TEST_F(VantorFormLayout, CarriesItsPicturesAtTheirOwnSizes) {
  EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(16, 16)));
  const struct {
    QAbstractButton* button;
    const char* glyph;
  } glyphs[] = {{Control<QPushButton>("BitBtn1"), ":/glyphs/start.png"},
                {Control<QPushButton>("BitBtn2"), ":/glyphs/stop.png"}};
  // Each glyph is compared pixel for pixel at the button's icon size and a pixel ratio of 1.0.
  // Both images are converted to one format, so different loaded formats cannot decide the result.
  for (const auto& c : glyphs)
    EXPECT_EQ(
        c.button->icon()
            .pixmap(c.button->iconSize(), 1.0)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied),
        QImage(QString::fromLatin1(c.glyph)).convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << c.glyph;

  // The pictures of the pages not shown at start come with their pages.
  const struct {
    QLabel* image;
    QSize size;
  } help[] = {{Control<QLabel>("Image2"), {220, 41}},  {Control<QLabel>("Image3"), {96, 61}},
              {Control<QLabel>("Image4"), {108, 119}}, {Control<QLabel>("Image7"), {46, 33}},
              {Control<QLabel>("Image5"), {49, 33}},   {Control<QLabel>("Image6"), {47, 33}}};
  // The map and the help pictures are empty until their pages are shown. Showing Ping Sites loads
  // the map but none of the help pictures.
  EXPECT_FALSE(Control<SvgPicture>("Image1")->HasPicture());
  for (const auto& c : help) EXPECT_TRUE(c.image->pixmap().isNull());
  ShowPage(Control("TabSheet3"));
  EXPECT_TRUE(Control<SvgPicture>("Image1")->HasPicture());
  EXPECT_TRUE(Control<QLabel>("Image2")->pixmap().isNull());
  ShowPage(Control("TabSheet4"));
  // Each help picture keeps its own size and is not scaled to its label, but drawn from the top
  // left.
  for (const auto& c : help) {
    SCOPED_TRACE(c.image->objectName().toStdString());
    EXPECT_EQ(c.image->pixmap().size(), c.size);
    EXPECT_FALSE(c.image->hasScaledContents());
    EXPECT_EQ(c.image->alignment() & (Qt::AlignTop | Qt::AlignLeft), Qt::AlignTop | Qt::AlignLeft);
  }
}

// The clock's disabled image must be this file and not a greyed copy of the normal one, which a
// QIcon derives when it is given no disabled image.
TEST_F(VantorFormLayout, SpeedButtonsCarryTheClockWithItsOwnDisabledImage) {
  const QImage normal(QStringLiteral(":/glyphs/alarm-clock.png"));
  const QImage disabled(QStringLiteral(":/glyphs/alarm-clock-disabled.png"));
  ASSERT_EQ(normal.size(), QSize(16, 16));
  ASSERT_NE(normal, disabled);
  const auto shown = [](QToolButton* button, QIcon::Mode mode) {
    return button->icon()
        .pixmap(QSize(16, 16), 1.0, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  for (QToolButton* button :
       {Control<QToolButton>("SpeedButton1"), Control<QToolButton>("SpeedButton2"),
        Control<QToolButton>("SpeedButton3"), Control<QToolButton>("SpeedButton4"),
        Control<QToolButton>("SpeedButton5"), Control<QToolButton>("SpeedButton6")}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(shown(button, QIcon::Normal),
              normal.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(shown(button, QIcon::Disabled),
              disabled.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
}

}  // namespace
