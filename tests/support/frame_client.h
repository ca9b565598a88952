#pragma once
// A peer of the command server for tests, written apart from the server's
// own code: it builds and cuts frames itself, connects over loopback,
// handshakes, and sends whole, byte by byte or in chosen read sizes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload);
// A payload: the code and then the bytes.
std::vector<uint8_t> MakePayload(uint8_t code, const std::vector<uint8_t>& rest = {});

class FrameClient {
public:
  FrameClient() = default;
  ~FrameClient();
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;

  bool Connect(uint16_t port, const std::string& host = "127.0.0.1");
  bool connected() const { return fd_ >= 0; }
  void Close();

  bool SendBytes(const std::vector<uint8_t>& bytes);
  bool SendFrame(const std::vector<uint8_t>& payload) { return SendBytes(MakeFrame(payload)); }
  // In pieces of the given sizes (the last one repeated), each its own write.
  bool SendInPieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes);

  // The next frame's payload, or nothing after timeoutMs or at end of file.
  std::optional<std::vector<uint8_t>> ReadPayload(int timeoutMs = 2000);
  // True when the server closed the connection within timeoutMs (any
  // frames on the way are skipped).
  bool WaitForEof(int timeoutMs = 2000);
  // Code 0 with the token; true when the reply token came back.
  bool Handshake(const std::array<uint8_t, 8>& access, const std::array<uint8_t, 8>& reply, int timeoutMs = 2000);

private:
  int fd_ = -1;
  std::vector<uint8_t> pending_;
  bool eof_ = false;
};

}  // namespace testsupport
