// SPDX-License-Identifier: MIT
// Saves the interval profile over and over, "25" and "30" in turn, until it is killed; prints
// "saving" once the first save is done. The profile is the one XDG_CONFIG_HOME leads to.
#include "platform/ProfileStore.h"

#include <cstdio>

int main() {
  for (int turn = 0;; ++turn) {
    if (!ProfileStore::Get().WriteString("WVTIMER", "Data", "Host", turn % 2 ? "30" : "25"))
      return 1;
    if (turn == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
