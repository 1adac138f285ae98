// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The picture the tray icon shows: Icon, DisabledIcon, or the animation frames.
enum TQvTrayIconState : uint8_t { tsEnabled = 0, tsDisabled = 1, tsAnimated = 2 };
