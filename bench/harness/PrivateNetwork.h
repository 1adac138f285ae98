// SPDX-License-Identifier: MIT
// The network every subject of the benchmarks runs in: a namespace of this process's own whose
// only interface is its loopback, holding the program's ring hosts. Nothing sent from inside can
// leave the machine, so the program may ping its real ring.
#pragma once

#include <QString>
#include <QStringList>

// Moves this process into a new network namespace (and a user namespace when it is not root).
// Must run before the process starts any thread: a namespace is entered by one thread only.
// Gives an empty string, or why it failed.
QString EnterNewNetwork();

// Brings the loopback up with the addresses on it, lets our group open datagram ICMP sockets
// (as desktops let everyone, for ping), and checks that the loopback is the only interface. Gives
// an empty string, or why the network is not safe to use.
QString HoldOnLoopback(const QStringList& addresses);
