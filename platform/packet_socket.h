// Unix-domain SOCK_SEQPACKET sockets: the debugger link carries one message
// per packet, so a packet is read whole or not at all and its length tells a
// well-formed message from garbage. Both sides use these: the runtime
// connects, the debugger listens and accepts. Every descriptor is
// non-blocking and closed on exec.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// Connects to the socket at path; the descriptor, or -1.
int PacketConnect(const std::string& path);
// Creates and listens on a socket at path (an old socket file there is
// replaced); the descriptor, or -1.
int PacketListen(const std::string& path);
// Waits up to timeout_ms for a connection; the new descriptor, or -1.
int PacketAccept(int listen_fd, int timeout_ms);

// Sends one packet; false when the peer is gone. Never raises SIGPIPE.
bool PacketSend(int fd, const void* bytes, size_t n);

constexpr long kPacketNone = -1;
constexpr long kPacketClosed = -2;
// Reads one packet into buf without waiting. Returns the packet's full
// length (larger than cap when it was cut; 0 for an empty packet), kPacketNone when none is
// waiting, kPacketClosed when the peer closed the link or it failed.
long PacketReceive(int fd, void* buf, size_t cap);
// Waits up to timeout_ms (-1: no limit) until a packet or the peer's close
// can be read; false on timeout.
bool PacketWait(int fd, int timeout_ms);

void PacketClose(int fd);

}  // namespace plat
