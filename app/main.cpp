// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"
#include "app/Vantor.h"
#include "platform/FontConfiguration.h"
#include "platform/IcmpPrivilege.h"

#include <QApplication>

int main(int argc, char** argv) {
  // --help and --version answer without a window or a socket, so before anything is opened.
  if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) return *answered;
  // Before Qt loads a single plugin: no code it loads may reach the raw ICMP socket.
  SeparateIcmpPrivilege();
  FontConfigurationReader fonts;
  QApplication application(argc, argv);
  fonts.Wait();
  return Vantor();
}
