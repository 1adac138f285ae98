// SPDX-License-Identifier: MIT
#include "CommandLine.h"
#include "IcmpPrivilege.h"
#include "Vantor.h"

#include <QApplication>

int main(int argc, char** argv) {
  SeparateIcmpPrivilege();
  if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) return *answered;
  QApplication application(argc, argv);
  return Vantor();
}
