// SPDX-License-Identifier: MIT
// The program's start-up: the title, the main window, the message loop, and the ways the
// program ends.
#pragma once

// Runs the program once the application object exists, and gives its exit code: 0, also when
// the main window cannot be created (the error report shows why); 1 when a termination request
// or the end of the session came while the interval could not be saved (standard error says
// why).
int Vantor();
