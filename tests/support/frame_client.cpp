/*
 * Frames consist of FF 00, a two-byte little-endian payload length, the payload, then 00 FF, and
 * travel over a blocking TCP socket. Connect resets the receive buffer and the end-of-file flag.
 * ReadPayload gathers received bytes in pending_ and cuts one whole frame at a time from its
 * front, so the bytes of a following frame stay buffered for the next call. Handshake sends a
 * code-0 payload carrying the access token and compares the nine-byte reply.
 */
#include "support/frame_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload) {
  // Six bytes of framing surround the payload. A 3-byte payload makes a 9-byte frame with 03 00 in
  // bytes 2 and 3.
  std::vector<uint8_t> f(payload.size() + 6);
  f[0] = 0xFF;
  f[1] = 0x00;
  f[2] = static_cast<uint8_t>(payload.size() & 0xFF);
  f[3] = static_cast<uint8_t>((payload.size() >> 8) & 0xFF);
  std::copy(payload.begin(), payload.end(), f.begin() + 4);
  f[f.size() - 2] = 0x00;
  f[f.size() - 1] = 0xFF;
  return f;
}

std::vector<uint8_t> MakePayload(uint8_t code, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> p(rest.size() + 1);
  p[0] = code;
  std::copy(rest.begin(), rest.end(), p.begin() + 1);
  return p;
}

FrameClient::~FrameClient() { Close(); }

bool FrameClient::Connect(uint16_t port, const std::string& host) {
  // Any earlier connection is closed first, so a reconnect does not leak a descriptor.
  Close();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Only numeric dotted addresses are accepted; a host name fails here.
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fd_ = fd;
  pending_.clear();
  eof_ = false;
  return true;
}

void FrameClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FrameClient::SendBytes(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. An interrupted
    // send is retried. A zero or failed send ends with false.
    ssize_t r = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    at += static_cast<size_t>(r);
  }
  return true;
}

bool FrameClient::SendInPieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes) {
  size_t at = 0, k = 0;
  while (at < bytes.size()) {
    // Sizes are picked by piece count, and the last size is reused. With sizes {2, 1} and 5 bytes,
    // the pieces are 2, 1, 1, 1. An empty list or a zero size sends single bytes.
    size_t n = sizes.empty() ? 1 : sizes[std::min(k, sizes.size() - 1)];
    if (n == 0) n = 1;
    n = std::min(n, bytes.size() - at);
    if (!SendBytes(std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n))))
      return false;
    at += n;
    ++k;
    // Give the server a chance to read each piece on its own.
    ::usleep(200);
  }
  return true;
}

std::optional<std::vector<uint8_t>> FrameClient::ReadPayload(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pending_.size() >= 4) {
      if (pending_[0] != 0xFF || pending_[1] != 0x00) return std::nullopt;  // the server never sends garbage
      // The length is taken from bytes 2 and 3, low byte first, so 05 01 gives 261.
      size_t len = pending_[2] | (pending_[3] << 8);
      if (pending_.size() >= len + 6) {
        if (pending_[len + 4] != 0x00 || pending_[len + 5] != 0xFF) return std::nullopt;
        std::vector<uint8_t> payload(pending_.begin() + 4, pending_.begin() + 4 + static_cast<long>(len));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(len + 6));
        return payload;
      }
    }
    // This check comes after the buffer is cut, so frames already received are still returned
    // after the peer closed.
    if (fd_ < 0 || eof_) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // A return of zero means end of file, and an error is treated the same way. The loop goes
    // round again to cut anything still buffered.
    if (n <= 0) {
      eof_ = true;
      continue;
    }
    pending_.insert(pending_.end(), buf, buf + n);
  }
}

bool FrameClient::WaitForEof(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!eof_ && fd_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // Received data is discarded here; only the end of file counts.
    if (n <= 0) eof_ = true;
  }
  return eof_;
}

bool FrameClient::Handshake(const std::array<uint8_t, 8>& access, const std::array<uint8_t, 8>& reply,
                            int timeoutMs) {
  if (!SendFrame(MakePayload(0, std::vector<uint8_t>(access.begin(), access.end())))) return false;
  auto p = ReadPayload(timeoutMs);
  // The reply payload must be exactly code 0 followed by the eight reply bytes.
  return p && p->size() == 9 && (*p)[0] == 0 && std::equal(reply.begin(), reply.end(), p->begin() + 1);
}

}  // namespace testsupport
