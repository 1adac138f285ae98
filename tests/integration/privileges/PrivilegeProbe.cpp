// SPDX-License-Identifier: MIT
// Sends one echo with the program's ICMP client to the address given, prints the number of
// replies, and keeps the client until its input ends, so that the test can look at the process.
#include "ping/Icmp.h"
#include "platform/IcmpPrivilege.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  SeparateIcmpPrivilege();
  if (argc != 2) return 2;
  std::unique_ptr<TICMP> icmp;
  try {
    icmp = std::make_unique<TICMP>();
    icmp->SetAddress(QString::fromLocal8Bit(argv[1]));
    icmp->SetTimeout(2000);
    std::printf("replies %d\n", icmp->Ping());
  } catch (const TICMPException& error) {
    std::printf("failed %s\n", qPrintable(error.Message()));
  }
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
