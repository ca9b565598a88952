// The commands the server understands and the ones it sends.

#include <cstring>

#include "link/cmd_server.h"

namespace {

// Reads four bytes least significant first, so the bytes 0x10 0x27 0x00 0x00 give 10000.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of ReadU32: 10000 is written as 0x10 0x27 0x00 0x00.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The exact payload length of each code that carries data, and the message
// it posts.
struct DataCommand {
  // The length counts the code byte, so 9 is the code plus eight data bytes; a payload of any
  // other length is dropped.
  int n;
  unsigned message;
};

// Codes 0, 1, 8 and every code above 11 give false and leave out untouched; 0 and 8 are handled
// before this lookup.
bool LookUpDataCommand(uint8_t code, DataCommand* out) {
  switch (code) {
    case 2: *out = {9, WM_REMOTE_ACK}; return true;
    case 3: *out = {9, WM_REMOTE_MSG3}; return true;
    case 4: *out = {441, WM_REMOTE_MSG4}; return true;
    case 5: *out = {33, WM_REMOTE_MSG5}; return true;
    case 6: *out = {13, WM_REMOTE_MSG6}; return true;
    case 7: *out = {9, WM_REMOTE_MSG7}; return true;
    case 9: *out = {9, WM_REMOTE_MSG9}; return true;
    case 10: *out = {9, WM_REMOTE_MSG10}; return true;
    case 11: *out = {13, WM_REMOTE_MSG11}; return true;
    default: return false;
  }
}

}  // namespace

// The payload is a frame's contents without header and trailer: a code byte, then its data. The
// handshake is tested first, then the active gate, then trace chunks, then the table of
// fixed-length commands.
void CCmdConnection::DispatchCommand(const uint8_t* payload, int n) {
  if (n <= 0 || !payload) return;  // an empty payload has no code
  CCmdServerWnd* server = m_pOwner;
  if (!server) return;
  const uint8_t code = payload[0];
  if (code == 0) {
    // A handshake of any other length or with a wrong token gets no reply and leaves the
    // connection inactive.
    if (n != 9 || !server->IsAccessToken(payload + 1)) return;
    // Must precede the reply: Send refuses to write while m_bActive is false.
    m_bActive = true;
    server->ActivatePeer(this);
    server->PostNotify(WM_REMOTE_CONNECTED, {}, m_strPeerAddress);
    server->SendHandshakeReply(this);
    return;
  }
  // The handshake is the only access check: nothing else is acted on
  // before it.
  if (!m_bActive) return;
  // A trace chunk is the code, a four-byte total, a phase byte and then data; six bytes or fewer
  // carry no data and are ignored.
  if (code == 8) {
    if (n > 6) TraceChunk(payload, n);
    return;
  }
  DataCommand cmd{};
  // An unknown code or a wrong length is dropped without an answer.
  if (!LookUpDataCommand(code, &cmd) || n != cmd.n) return;
  // Posted before the answer, so that a peer holding the answer knows the
  // message is on its way.
  server->PostNotify(cmd.message, std::vector<uint8_t>(payload + 1, payload + n), m_strPeerAddress);
  // Only code 2 is answered, with the same five bytes as SendAck, but sent on this connection
  // rather than looked up by address.
  if (code == 2) {
    // The answer goes to the connection that asked.
    const uint8_t ack[5] = {18, 0, 0, 0, 0};
    server->SendFrame(this, ack, 5);
  }
}

// Phase 0 starts a transfer, 1 appends and 2 completes it and posts the whole trace. Each chunk
// must repeat the total from phase 0; on any mismatch the received count drops to 0 and later
// chunks are refused until a new phase 0.
void CCmdConnection::TraceChunk(const uint8_t* payload, int n) {
  const uint32_t total = ReadU32(payload + 1);
  const uint8_t phase = payload[5];
  const uint8_t* chunk = payload + 6;
  const int d = n - 6;
  uint8_t* buf = m_traceBuffer.get();
  switch (phase) {
    case 0:
      m_nTraceReceived = 0;
      // A total of zero or of the buffer size or more leaves expected at 0; no phase 2 can then
      // match, so that transfer never posts.
      m_nTraceExpected = (total > 0 && total < static_cast<uint32_t>(kTraceBufferSize)) ? static_cast<int>(total) : 0;
      // A payload is at most 65,535 bytes, so a chunk always fits.
      std::memcpy(buf, chunk, static_cast<size_t>(d));
      m_nTraceReceived = d;
      break;
    case 1:
      // For example, expected 1000 and 400 received: a 300-byte chunk brings the count to 700.
      if (total == static_cast<uint32_t>(m_nTraceExpected) && m_nTraceReceived > 0 &&
          m_nTraceReceived + d < kTraceBufferSize) {
        std::memcpy(buf + m_nTraceReceived, chunk, static_cast<size_t>(d));
        m_nTraceReceived += d;
      } else {
        m_nTraceReceived = 0;
      }
      break;
    case 2:
      if (total == static_cast<uint32_t>(m_nTraceExpected) && m_nTraceReceived > 0 &&
          static_cast<uint32_t>(m_nTraceReceived + d) == total) {
        std::memcpy(buf + m_nTraceReceived, chunk, static_cast<size_t>(d));
        m_nTraceReceived = static_cast<int>(total);
        // The message carries a copy of the first total bytes of the buffer.
        if (m_pOwner)
          m_pOwner->PostNotify(WM_REMOTE_TRACE, std::vector<uint8_t>(buf, buf + total), m_strPeerAddress);
      } else {
        m_nTraceReceived = 0;
      }
      break;
    default:
      break;
  }
}

// Every byte is compared and the differences ORed, so the loop runs the token's full length
// wherever a mismatch lies.
bool CCmdServerWnd::IsAccessToken(const uint8_t* bytes) const {
  uint8_t diff = 0;
  for (size_t i = 0; i < m_accessToken.size(); ++i) diff |= static_cast<uint8_t>(bytes[i] ^ m_accessToken[i]);
  return diff == 0;
}

// Marks the connection only if it is in the global list; under the list's lock, like the other
// list walks.
void CCmdServerWnd::ActivatePeer(CCmdConnection* conn) {
  std::lock_guard<std::mutex> lock(g_socketLock);
  for (const auto& c : g_socketList) {
    if (c.get() == conn) {
      c->m_bActive = true;
      return;
    }
  }
}

// Code 0 followed by the first eight bytes of the reply token; returns 1 whether or not the send
// succeeded.
int CCmdServerWnd::SendHandshakeReply(CCmdConnection* conn) {
  uint8_t payload[9] = {0};
  std::memcpy(payload + 1, m_replyToken.data(), 8);
  SendFrame(conn, payload, 9);
  return 1;
}

// The head bytes, then the tail if given, framed and sent to this server's active connection for
// that peer address; returns 1 even when no such connection exists or the send fails.
int CCmdServerWnd::SendPayload(const std::string& peer, std::initializer_list<uint8_t> head, const uint8_t* tail,
                               int tailLen) {
  std::vector<uint8_t> payload(head);
  if (tail && tailLen > 0) payload.insert(payload.end(), tail, tail + tailLen);
  SendFrameTo(peer, payload.data(), static_cast<int>(payload.size()));
  return 1;
}

int CCmdServerWnd::SendReplyToken(const std::string& peer) { return SendPayload(peer, {0}, m_replyToken.data(), 8); }
int CCmdServerWnd::SendAck(const std::string& peer) { return SendPayload(peer, {18, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd1(const std::string& peer) { return SendPayload(peer, {1, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd2(const std::string& peer) { return SendPayload(peer, {2, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd3(const std::string& peer) { return SendPayload(peer, {3, 0}); }
int CCmdServerWnd::SendCmd4(const std::string& peer, const uint8_t (&bytes)[28]) {
  return SendPayload(peer, {4}, bytes, 28);
}
int CCmdServerWnd::SendCmd5(const std::string& peer, const uint8_t (&bytes)[3]) {
  return SendPayload(peer, {5}, bytes, 3);
}
int CCmdServerWnd::SendCmd6(const std::string& peer) { return SendPayload(peer, {6, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd7(const std::string& peer) { return SendPayload(peer, {7, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd8(const std::string& peer) { return SendPayload(peer, {8, 0, 0, 0, 0}); }
int CCmdServerWnd::SendCmd17(const std::string& peer) { return SendPayload(peer, {17, 0, 0, 0, 0}); }

namespace {
// The code, then each value as four bytes least significant first: two values give a 9-byte
// payload.
std::vector<uint8_t> Values(uint8_t code, std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> p(1 + 4 * values.size());
  p[0] = code;
  size_t at = 1;
  for (uint32_t v : values) {
    PutU32(p.data() + at, v);
    at += 4;
  }
  return p;
}
}  // namespace

int CCmdServerWnd::SendCmd12(const std::string& peer, uint32_t first, uint32_t second) {
  auto p = Values(12, {first, second});
  SendFrameTo(peer, p.data(), static_cast<int>(p.size()));
  return 1;
}
int CCmdServerWnd::SendCmd13(const std::string& peer, uint32_t first, uint32_t second) {
  auto p = Values(13, {first, second});
  SendFrameTo(peer, p.data(), static_cast<int>(p.size()));
  return 1;
}
int CCmdServerWnd::SendCmd14(const std::string& peer, uint32_t first, uint32_t second, uint32_t third) {
  // The second argument is written before the first: code 14, second, first, third.
  auto p = Values(14, {second, first, third});
  SendFrameTo(peer, p.data(), static_cast<int>(p.size()));
  return 1;
}
int CCmdServerWnd::SendCmd15(const std::string& peer, uint32_t value) {
  auto p = Values(15, {value});
  SendFrameTo(peer, p.data(), static_cast<int>(p.size()));
  return 1;
}
int CCmdServerWnd::SendCmd16(const std::string& peer, uint32_t value) {
  auto p = Values(16, {value});
  SendFrameTo(peer, p.data(), static_cast<int>(p.size()));
  return 1;
}
