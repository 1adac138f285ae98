// SPDX-License-Identifier: MIT
// A network namespace of the test's own: lo up, the addresses the test puts there, and nothing
// else, so every packet and every name lookup stays on this machine.
//
//   TEST(Echo, RingHostAnswers) {
//     WV_IN_PRIVATE_NETWORK({.loopbackAddresses = {"1.1.1.2"}});
//     ...  // runs in a child process inside the namespace
//   }
#pragma once

#include "support/PrivateNetwork.h"

namespace netns {

// True in the child process that RunInPrivateNetwork started for the running test.
bool InPrivateNetwork();

// Runs the running test again, in a child process inside a private network, and makes the
// child's failures and skip this test's own. Without a namespace the test is skipped.
void RunInPrivateNetwork(const Options& options);

}  // namespace netns

// The rest of the test body runs in a child process inside a private network namespace.
#define WV_IN_PRIVATE_NETWORK(...) \
  if (!netns::InPrivateNetwork()) return netns::RunInPrivateNetwork(__VA_ARGS__)
