// SPDX-License-Identifier: MIT
// The program's start-up: the title, the main window, the message loop, and the ways the
// program ends.
#pragma once

// Runs the program once the application object exists, and gives its exit code: 0, also when
// the main window cannot be created (the error report shows why) and when Wirevane runs in this
// session already (its window comes to the front instead); 1 when a termination request or the
// end of the session came while the interval could not be saved, or when the Wirevane running
// in this session does not answer (standard error says why).
int Vantor();
