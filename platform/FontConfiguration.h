// SPDX-License-Identifier: MIT
// The desktop's font configuration, read beside the start-up's other work.
#pragma once

#include <thread>

// Reading the font configuration (a hundred small XML files, then the font caches) is about a
// third of the work before the first window shows, and Qt does it on the main thread at the
// first text it lays out. Started before QApplication, it is read on a thread of its own while Qt
// connects to the display. On two cores that connection takes a few milliseconds longer (any busy
// second thread does that), and the window's text about twice that less.
class FontConfigurationReader {
 public:
  FontConfigurationReader();
  ~FontConfigurationReader() { Wait(); }
  FontConfigurationReader(const FontConfigurationReader&) = delete;
  FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

  // Returns once the configuration is read: Qt would otherwise read a second copy of it.
  void Wait();

 private:
  std::thread reader_;
};
