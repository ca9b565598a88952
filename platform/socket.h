#pragma once
// TCP over IPv4 on POSIX sockets: a listening socket, accept with the
// peer's dotted address, waits that a wake-up descriptor can cut short (so
// that stopping a thread needs no fixed sleep), receive and send.
//
// Descriptors are plain ints; -1 is "none". Every call keeps errno from the
// failing system call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace plat {

// An event descriptor that a waiting thread watches besides its socket.
// Signal may be called from any thread; Clear takes the signal back.
class WakeFd {
public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Signal();
  void Clear();
  // True while a signal is pending (does not take it).
  bool IsSignaled() const;

private:
  int fd_ = -1;
};

// A listening socket bound to every local address (port 0: any free port),
// with SO_REUSEADDR so that a port in TIME_WAIT can be bound again; a port
// with a live listener is still refused. -1 on failure.
int ListenTcp(uint16_t port, int backlog);
// The port a socket is bound to, 0 when unknown.
uint16_t BoundPort(int fd);
bool SetNonBlocking(int fd, bool on = true);
// Accepts one connection: its descriptor (blocking, TCP_NODELAY set), or -1.
int AcceptTcp(int listenFd, std::string* peerAddress, uint16_t* peerPort);
// A connected client socket to host (dotted IPv4) and port, or -1.
int ConnectTcp(const std::string& host, uint16_t port);

enum class WaitResult { Ready, Timeout, Woken, Error };
// Waits until fd is readable (or writable), at most timeoutUs microseconds
// (negative: no limit), or until wakeFd (may be -1) is signalled.
WaitResult WaitReadable(int fd, int wakeFd, long long timeoutUs);
WaitResult WaitWritable(int fd, int wakeFd, long long timeoutUs);

// recv and send; send never raises SIGPIPE and never blocks.
ssize_t Receive(int fd, void* buffer, size_t size);
ssize_t SendNoBlock(int fd, const void* data, size_t size);
void ShutdownSocket(int fd);
void CloseSocket(int fd);

}  // namespace plat
