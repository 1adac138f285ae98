// SPDX-License-Identifier: MIT
// Waiting in the Qt event loop for something that happens elsewhere (a resolver thread, a
// socket), with a limit so that a test that goes wrong ends.
#pragma once

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the limit has passed; gives the condition.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
