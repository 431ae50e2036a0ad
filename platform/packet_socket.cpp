/*
 * Wraps Unix-domain sequenced-packet sockets. Address builds the socket address and NewSocket the
 * non-blocking descriptor for both PacketConnect and PacketListen. PacketSend, PacketReceive and
 * PacketWait then move one whole packet per call, and PacketClose ends either side.
 */
#include "platform/packet_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {
namespace {

bool Address(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The path must leave room for the terminating NUL that memset left in sun_path, and an empty
  // path is refused too.
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

}  // namespace

int PacketConnect(const std::string& path) {
  sockaddr_un addr;
  if (!Address(path, &addr)) return -1;
  int fd = NewSocket();
  if (fd < 0) return -1;
  // A local connect completes at once or fails; EAGAIN means the listener's
  // queue is full, which counts as a failure here too.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int PacketListen(const std::string& path) {
  sockaddr_un addr;
  if (!Address(path, &addr)) return -1;
  int fd = NewSocket();
  if (fd < 0) return -1;
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int PacketAccept(int listen_fd, int timeout_ms) {
  if (!PacketWait(listen_fd, timeout_ms)) return -1;
  // accept4 sets the flags itself because an accepted descriptor does not inherit O_NONBLOCK from
  // the listener.
  return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

bool PacketSend(int fd, const void* bytes, size_t n) {
  if (fd < 0) return false;
  for (;;) {
    ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
    // A sequenced packet goes whole or not at all, so any other count ends in failure below.
    if (sent == static_cast<ssize_t>(n)) return true;
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The peer's queue is full: wait for room a little, never for ever.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
    }
    return false;
  }
}

long PacketReceive(int fd, void* buf, size_t cap) {
  if (fd < 0) return kPacketClosed;
  for (;;) {
    // MSG_TRUNC makes recv report the packet's full length even when only cap bytes fit, so the
    // caller can tell a cut packet by a result above cap.
    ssize_t n = ::recv(fd, buf, cap, MSG_DONTWAIT | MSG_TRUNC);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) {
      // Zero bytes are either an empty packet or the end of the link.
      pollfd p{fd, POLLRDHUP, 0};
      bool gone = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
      return gone ? kPacketClosed : 0;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kPacketNone : kPacketClosed;
  }
}

bool PacketWait(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    // An interrupted poll restarts with the whole timeout again.
    int r = ::poll(&p, 1, timeout_ms);
    if (r > 0) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

void PacketClose(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace plat
