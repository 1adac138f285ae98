// SPDX-License-Identifier: MIT
#include "platform/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontConfigurationReader::FontConfigurationReader() {
  try {
    reader_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread to spare: Qt reads the configuration itself when it first needs it.
  }
}

void FontConfigurationReader::Wait() {
  if (reader_.joinable()) reader_.join();
}
