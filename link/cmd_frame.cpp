// The frame parser of a connection and the frame builder of the server.

#include <cstring>

#include "link/cmd_server.h"

void CCmdConnection::AppendToCmdBuffer(const uint8_t* bytes, int count) {
  if (count <= 0 || !bytes) return;
  if (count > kCmdBufferSize - m_nCmdFill) return;  // dropped whole
  std::memcpy(m_cmd_buffer.get() + m_nCmdFill, bytes, static_cast<size_t>(count));
  m_nCmdFill += count;
}

int CCmdConnection::ParseCmdBuffer() {
  uint8_t* b = m_cmd_buffer.get();
  int result = 0;
  auto removeFront = [&](int n) {
    std::memmove(b, b + n, static_cast<size_t>(m_nCmdFill - n));
    m_nCmdFill -= n;
    result = 1;
  };
  for (;;) {
    const int f = m_nCmdFill;
    if (f < 4) return result;
    bool resync = true;
    if (b[0] == 0xFF && b[1] == 0x00) {
      const int len = b[2] | (b[3] << 8);
      const bool endsInTrailer = b[f - 2] == 0x00 && b[f - 1] == 0xFF;
      if (endsInTrailer && len == f - 6) {
        DispatchCommand(b + 4, len);
        m_nCmdFill = 0;
        return 1;
      }
      if (len > f - 6) {
        // Incomplete: wait for the rest, however the reads fall. Even the
        // longest frame (65,541 bytes) fits the buffer, so a frame being
        // received is never given up.
        return result;
      }
      // The whole frame is here (len <= f - 6).
      if (len < f - 6 && b[len + 4] == 0x00 && b[len + 5] == 0xFF) {
        DispatchCommand(b + 4, len);
        removeFront(len + 6);
        continue;
      }
      // A complete frame with a wrong trailer: resynchronise rather than
      // keep it at the front for ever.
    }
    if (resync) {
      bool found = false;
      for (int j = 0; j + 6 <= f; j += 2) {
        if (b[j] != 0xFF || b[j + 1] != 0x00) continue;
        const int len = b[j + 2] | (b[j + 3] << 8);
        if (len == 0 || len > f - j - 6) continue;
        if (b[j + len + 4] != 0x00 || b[j + len + 5] != 0xFF) continue;
        DispatchCommand(b + j + 4, len);
        removeFront(j + len + 6);
        found = true;
        break;
      }
      if (!found) {
        m_nCmdFill = 0;
        return 1;
      }
    }
  }
}

namespace {

std::vector<uint8_t> BuildFrame(const uint8_t* payload, int n) {
  std::vector<uint8_t> frame(static_cast<size_t>(n) + 6);
  frame[0] = 0xFF;
  frame[1] = 0x00;
  frame[2] = static_cast<uint8_t>(n & 0xFF);
  frame[3] = static_cast<uint8_t>((n >> 8) & 0xFF);
  if (n > 0) std::memcpy(frame.data() + 4, payload, static_cast<size_t>(n));
  frame[static_cast<size_t>(n) + 4] = 0x00;
  frame[static_cast<size_t>(n) + 5] = 0xFF;
  return frame;
}

}  // namespace

bool CCmdServerWnd::SendFrame(CCmdConnection* conn, const uint8_t* payload, int n) {
  if (!conn || n < 0 || n > 0xFFFF) return false;
  std::vector<uint8_t> frame = BuildFrame(payload, n);
  return conn->Send(frame.data(), static_cast<int>(frame.size()));
}

bool CCmdServerWnd::SendFrameTo(const std::string& peer, const uint8_t* payload, int n) {
  std::shared_ptr<CCmdConnection> target;
  {
    std::lock_guard<std::mutex> lock(g_socketLock);
    for (const auto& c : g_socketList) {
      if (c->m_pOwner == this && c->m_bActive && c->m_strPeerAddress == peer) {
        target = c;
        break;
      }
    }
  }
  // Sent outside the lock; the reference keeps the connection alive.
  return target && SendFrame(target.get(), payload, n);
}
