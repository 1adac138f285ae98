// SPDX-License-Identifier: MIT
// What a program given CAP_NET_RAW by its file does before Qt starts.
#pragma once

// The first call of main, while the program has one thread and has loaded no plugin. With
// capabilities granted and the datagram ICMP kind refused, it starts the echo helper, which
// alone holds the raw socket; then it gives up every capability of the program, and ends the
// program when it cannot. Does nothing for a program without granted capabilities.
void SeparateIcmpPrivilege();
