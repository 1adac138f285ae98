// SPDX-License-Identifier: MIT
#include "platform/Capabilities.h"

#include <sys/capability.h>
#include <unistd.h>

#include <memory>
#include <type_traits>

namespace capabilities {

namespace {

struct CapFree {
  void operator()(cap_t caps) const { cap_free(caps); }
};
using Caps = std::unique_ptr<std::remove_pointer_t<cap_t>, CapFree>;

// A failed query counts as not held.
bool Effective(const Caps& held, cap_value_t capability) {
  cap_flag_value_t value = CAP_CLEAR;
  return cap_get_flag(held.get(), capability, CAP_EFFECTIVE, &value) == 0 && value == CAP_SET;
}

}  // namespace

bool Granted() {
  // A real or effective root id gives false, whatever the sets hold.
  if (getuid() == 0 || geteuid() == 0) return false;
  const Caps held(cap_get_proc());
  const Caps none(cap_init());
  // cap_init gives an empty set, so any differing flag means something is held; a failed
  // allocation gives false.
  return held && none && cap_compare(held.get(), none.get()) != 0;
}

bool DropAll() {
  const Caps held(cap_get_proc());
  const Caps none(cap_init());
  if (!held || !none) return false;
  // The bounding set limits what a later exec could gain; a lone CAP_NET_RAW cannot lower it.
  if (Effective(held, CAP_SETPCAP))
    for (cap_value_t capability = 0; capability < cap_max_bits(); ++capability)
      cap_drop_bound(capability);
  // An empty set clears effective, permitted and inheritable at once; the result reflects only
  // this call, not the bounding drops.
  return cap_set_proc(none.get()) == 0;
}

}  // namespace capabilities
