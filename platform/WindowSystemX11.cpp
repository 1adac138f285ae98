// SPDX-License-Identifier: MIT
// The window system beneath Qt on X11: the pointer's real state, EWMH window states, the focus.
#include "platform/WindowSystem.h"

#include "platform/X11Display.h"

#include <algorithm>
#include <vector>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: include it after Qt.
#include <X11/Xlib.h>

namespace {

// Gives the EWMH atom name that RequestState and PresetState both intern for a state.
const char* AtomName(WindowManagerState state) {
  switch (state) {
    case WindowManagerState::StaysOnTop:
      return "_NET_WM_STATE_ABOVE";
    case WindowManagerState::SkipTaskBar:
      return "_NET_WM_STATE_SKIP_TASKBAR";
  }
  return "";
}

class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(Display* display) : display_(display) {}

  // Asks the X server for the pointer's current mask on the root window; the positions and windows
  // it also returns are discarded, and Mod1 is taken as Alt.
  PointerState PressedKeysAndButtons() override {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, XDefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &mask);
    PointerState state;
    state.keys.setFlag(Qt::ShiftModifier, mask & ShiftMask);
    state.keys.setFlag(Qt::ControlModifier, mask & ControlMask);
    state.keys.setFlag(Qt::AltModifier, mask & Mod1Mask);
    state.buttons.setFlag(Qt::LeftButton, mask & Button1Mask);
    state.buttons.setFlag(Qt::MiddleButton, mask & Button2Mask);
    state.buttons.setFlag(Qt::RightButton, mask & Button3Mask);
    return state;
  }

  // Sends a _NET_WM_STATE client message to the root window, where the window manager listens
  // through substructure redirect; a zero window id is ignored, and data.l[2] stays zero from the
  // zeroed event since only one state changes.
  void RequestState(WId window, WindowManagerState state, bool on) override {
    if (!window) return;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = Atom("_NET_WM_STATE");
    request.xclient.format = 32;
    request.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    request.xclient.data.l[1] = static_cast<long>(Atom(AtomName(state)));
    request.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(display_, XDefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    // Flushed so the request leaves Xlib's output buffer now rather than with some later request.
    XFlush(display_);
  }

  // The window manager reads the property when the window is mapped.
  void PresetState(WId window, WindowManagerState state, bool on) override {
    // Reads the window's current state list, removes every copy of the wanted atom, then appends
    // it once when on, so repeated calls never duplicate it and other states are kept; the whole
    // list is written back in replace mode.
    if (!window) return;
    const ::Atom property = Atom("_NET_WM_STATE");
    const ::Atom atomType = Atom("ATOM");
    const ::Atom wanted = Atom(AtomName(state));
    std::vector<long> states = States(window, property, atomType);
    std::erase(states, static_cast<long>(wanted));
    if (on) states.push_back(static_cast<long>(wanted));
    XChangeProperty(display_, window, property, atomType, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    XFlush(display_);
  }

  void FocusDesktop() override {
    XSetInputFocus(display_, XDefaultRootWindow(display_), RevertToParent, CurrentTime);
    XFlush(display_);
  }

 private:
  ::Atom Atom(const char* name) const { return XInternAtom(display_, name, False); }

  // Reads up to 1024 items of type ATOM; a missing property, another type or a format other than
  // 32 gives an empty list, which PresetState then treats as no states set.
  std::vector<long> States(WId window, ::Atom property, ::Atom atomType) const {
    std::vector<long> states;
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, atomType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const long*>(data);  // format 32 comes as longs
      states.assign(atoms, atoms + count);
    }
    // Freed whenever Xlib allocated data, also when the format check failed.
    if (data) XFree(data);
    return states;
  }

  Display* display_;
};

}  // namespace

// A null display means Qt is not on X11 or has no display, and the caller falls back to the Qt
// backend.
std::unique_ptr<WindowSystem> MakeX11WindowSystem() {
  Display* display = X11Display();
  if (!display) return nullptr;
  return std::make_unique<X11WindowSystem>(display);
}
