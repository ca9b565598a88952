/*
 * Thin wrappers over POSIX IPv4 TCP sockets and a Linux event descriptor. Each call that can be
 * cut short by a signal is retried on EINTR. A call that fails after opening a descriptor closes
 * it and puts back the errno of the failing call, so the caller still sees why it failed. A
 * waiting thread passes WakeFd's descriptor to WaitReadable or WaitWritable; Signal from another
 * thread then makes that wait return Woken, and Clear takes the signal back before the next wait.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

// The counter starts at 0. It is non-blocking, so Clear on an unsignalled descriptor returns at
// once instead of hanging. fd_ stays -1 when eventfd fails, and then every method does nothing.
WakeFd::WakeFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) ::close(fd_);
}

// Adds 1 to the counter. Several Signals before a Clear add up, and a single read takes them all
// back.
void WakeFd::Signal() {
  if (fd_ < 0) return;
  uint64_t one = 1;
  ssize_t r;
  do {
    r = ::write(fd_, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}

// An eventfd read returns the whole counter and resets it to 0. With nothing pending it fails with
// EAGAIN, which is ignored.
void WakeFd::Clear() {
  if (fd_ < 0) return;
  uint64_t value;
  ssize_t r;
  do {
    r = ::read(fd_, &value, sizeof value);
  } while (r < 0 && errno == EINTR);
}

// A zero timeout makes poll only look, so the pending signal is left in place.
bool WakeFd::IsSignaled() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int ListenTcp(uint16_t port, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  // errno is saved before close, because close may overwrite it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// Reports the real port of a socket listened on with port 0.
uint16_t BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return 0;
  return ntohs(addr.sin_port);
}

bool SetNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

int AcceptTcp(int listenFd, std::string* peerAddress, uint16_t* peerPort) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  int fd;
  do {
    // No SOCK_NONBLOCK is passed, so the accepted socket blocks whatever the listening socket's
    // mode.
    fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  char text[INET_ADDRSTRLEN] = {};
  // When inet_ntop fails the address comes back as an empty string, not as an error.
  if (!::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) text[0] = '\0';
  if (peerAddress) *peerAddress = text;
  if (peerPort) *peerPort = ntohs(addr.sin_port);
  return fd;
}

int ConnectTcp(const std::string& host, uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Only a dotted numeric address is taken; no name lookup is done. Anything else fails with
  // EINVAL before any socket is made.
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    errno = EINVAL;
    return -1;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r < 0 && errno == EINTR);
  if (r != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

namespace {

WaitResult Wait(int fd, short events, int wakeFd, long long timeoutUs) {
  // With wakeFd at -1 only the first entry is polled, so the second entry's -1 is never read.
  pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  nfds_t n = wakeFd >= 0 ? 2 : 1;
  timespec ts{};
  timespec* pts = nullptr;
  // A negative timeout passes a null timespec, and ppoll then waits without limit. For example,
  // 1500000 us becomes 1 s and 500000000 ns.
  if (timeoutUs >= 0) {
    ts.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    ts.tv_nsec = static_cast<long>((timeoutUs % 1000000) * 1000);
    pts = &ts;
  }
  int r;
  do {
    r = ::ppoll(p, n, pts, nullptr);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return WaitResult::Error;
  if (r == 0) return WaitResult::Timeout;
  // Woken is tested before readiness, so a stop request wins even when data is waiting on fd.
  if (n == 2 && (p[1].revents & POLLIN)) return WaitResult::Woken;
  // POLLNVAL means fd is not an open descriptor. It is reported as Error with errno EBADF, because
  // ppoll itself succeeded.
  if (p[0].revents & POLLNVAL) {
    errno = EBADF;
    return WaitResult::Error;
  }
  // Errors and hang-ups count as ready: the next call reports them.
  return WaitResult::Ready;
}

}  // namespace

WaitResult WaitReadable(int fd, int wakeFd, long long timeoutUs) { return Wait(fd, POLLIN, wakeFd, timeoutUs); }
WaitResult WaitWritable(int fd, int wakeFd, long long timeoutUs) { return Wait(fd, POLLOUT, wakeFd, timeoutUs); }

ssize_t Receive(int fd, void* buffer, size_t size) {
  ssize_t r;
  do {
    r = ::recv(fd, buffer, size, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

ssize_t SendNoBlock(int fd, const void* data, size_t size) {
  ssize_t r;
  do {
    // MSG_DONTWAIT keeps this from blocking even on a blocking socket. The result can be a short
    // count, or -1 with EAGAIN when the send buffer is full.
    r = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Ends both directions but leaves the descriptor open. CloseSocket must still follow.
void ShutdownSocket(int fd) {
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void CloseSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace plat
