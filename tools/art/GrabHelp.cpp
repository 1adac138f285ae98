// SPDX-License-Identifier: MIT
// Renders the help pictures that show the window's own controls (the Start and Stop buttons,
// three interval buttons with their labels) into the resource folder given as the argument.
// Run with QT_QPA_PLATFORM=offscreen after wv_draw_art, from a build made after it.
#include "app/VantorFormUi.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    QTextStream(stderr) << "usage: wv_grab_help RESOURCE_FOLDER\n";
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));

  QMainWindow window;
  Ui::VantorForm form;
  form.setupUi(&window);
  window.show();
  QApplication::processEvents();

  // The places cut out are those of the controls on the window, with a small margin.
  const bool written =
      form.Panel1->grab(QRect(197, 2, 96, 61)).save(root.filePath("help/start-stop.png")) &&
      form.TabSheet2->grab(QRect(10, 42, 108, 119))
          .save(root.filePath("help/interval-buttons.png"));
  if (!written)
    QTextStream(stderr) << "cannot write the help pictures into " << root.path() << '\n';
  return written ? 0 : 1;
}
