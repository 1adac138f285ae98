// SPDX-License-Identifier: MIT
#include "Vantor.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return Vantor();
}
