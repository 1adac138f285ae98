// SPDX-License-Identifier: MIT
// The X display the program's windows are on.
#pragma once

struct _XDisplay;  // Xlib's Display, whose header clashes with Qt's names

// Null away from X11, and on a platform that answers as X11 without a display (Qt's offscreen
// one).
_XDisplay* X11Display();
