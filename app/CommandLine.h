// SPDX-License-Identifier: MIT
// The command line. --help and --version are answered at once, as command-line programs do,
// before anything of the desktop or the network is touched; the options that Qt reads itself
// (-platform, -display, -style ...) pass through to the application object.
#pragma once

#include <optional>

// The exit status to end with at once: 0 when the command line was answered, 2 when it was
// refused (with a one-line reason on standard error), 1 when the answer could not be written.
// Nothing when the program is to start.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);
