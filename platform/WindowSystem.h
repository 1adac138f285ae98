// SPDX-License-Identifier: MIT
// What the window operations need from beneath Qt: the few requests Qt has no word for. One
// backend per window system, chosen once when the operations first need one.
#pragma once

#include "platform/WindowOperations.h"

#include <QWindow>

#include <memory>

// The window manager's states of a window that the operations change (EWMH _NET_WM_STATE).
enum class WindowManagerState { StaysOnTop, SkipTaskBar };

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The X11 backend when Qt runs on X11; elsewhere what Qt itself can do.
  static std::unique_ptr<WindowSystem> ForThisSession();

  virtual PointerState PressedKeysAndButtons() = 0;
  // Asks the window manager to change a state of a mapped window.
  virtual void RequestState(WId window, WindowManagerState state, bool on) = 0;
  // Sets the state a window that is not mapped yet will be mapped with.
  virtual void PresetState(WId window, WindowManagerState state, bool on) = 0;
  // Moves the keyboard focus away from our windows to the desktop.
  virtual void FocusDesktop() = 0;
};

// Only what Qt reports; window-manager states and the desktop's focus are left as they are.
class QtWindowSystem final : public WindowSystem {
 public:
  PointerState PressedKeysAndButtons() override;
  void RequestState(WId, WindowManagerState, bool) override {}
  void PresetState(WId, WindowManagerState, bool) override {}
  void FocusDesktop() override {}
};

// nullptr unless Qt runs on X11 (WindowSystemX11.cpp).
std::unique_ptr<WindowSystem> MakeX11WindowSystem();
