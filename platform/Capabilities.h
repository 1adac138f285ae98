// SPDX-License-Identifier: MIT
// The capabilities a process holds beyond those of its user, and giving them up for good.
#pragma once

namespace capabilities {

// True when a user other than root holds capabilities: given by the program file
// (`setcap cap_net_raw+ep`) or passed on as ambient ones. Root's own are its user's choice.
bool Granted();

// Clears the calling thread's effective, permitted and inheritable sets (and so the ambient
// one), after lowering the bounding set where CAP_SETPCAP allows it. Threads started earlier
// keep theirs: capabilities belong to each thread.
bool DropAll();

}  // namespace capabilities
