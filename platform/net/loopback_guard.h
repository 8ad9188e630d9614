#pragma once
// The loopback-only guard of every outgoing connection the programs make.
//
// While the environment variable GPR_LOOPBACK_ONLY is set (to anything but an
// empty text), a connection may go only to an address of 127.0.0.0/8 (also in
// its IPv4-mapped IPv6 form) or to "localhost". Any other address, and any
// other name (its look-up alone could send a packet), is refused before
// anything is sent, and the refusal is logged as a warning that names the
// client, the host, the port and the variable. The test and run scripts set it,
// so that nothing they start reaches a radar network by mistake.
//
// Every client asks OutgoingConnectionAllowed before it opens a connection; a
// client whose library opens further connections by itself (the FTP client's
// data connections) asks again for each address it is about to connect to.
//
// Threads: any.

#include <QString>

#include <cstdint>

inline constexpr char LoopbackOnlyVariable[] = "GPR_LOOPBACK_ONLY";
bool LoopbackOnly();

// client names the kind of connection in the log ("TCP", "FTP").
bool OutgoingConnectionAllowed(const char* client, const QString& host, uint16_t port);
