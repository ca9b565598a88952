// The command set: the dispatcher on a connection over a socket pair, with
// a server that records what it would post, and the trace transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "link/cmd_server.h"
#include "link/cmd_server_env.h"

using testsupport::MakePayload;

namespace {

// Records each post under a mutex instead of posting, so tests can read what the dispatcher would
// post.
class SinkServer : public CCmdServerWnd {
public:
  SinkServer() : CCmdServerWnd(linktest::kAccess, linktest::kReply) {}
  void PostNotify(unsigned message, std::vector<uint8_t> data, const std::string& peer) override {
    std::lock_guard<std::mutex> lock(mu);
    posted.push_back({message, std::move(data), peer});
  }
  std::mutex mu;
  std::vector<testsupport::RecordedMessage> posted;
};

// A connection whose socket is one end of a pair; the test reads the other.
struct PairedConnection {
  SinkServer server;
  CCmdConnection conn;
  int peer = -1;
  PairedConnection() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    conn.m_socket = sv[0];
    peer = sv[1];
    conn.m_pOwner = &server;
    // Every posted message carries this address as its text.
    conn.m_strPeerAddress = "10.0.0.7";
  }
  ~PairedConnection() { ::close(peer); }
  void Dispatch(const std::vector<uint8_t>& p) { conn.DispatchCommand(p.data(), static_cast<int>(p.size())); }
  // Everything the connection sent so far.
  std::vector<uint8_t> Sent() {
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    for (;;) {
      // MSG_DONTWAIT returns only what is already queued; the first empty or failing read ends the
      // loop instead of blocking.
      ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // Sends command 0 with the access bytes, then drains the reply and clears the posts, so later
  // checks see only their own traffic.
  void Handshake() {
    Dispatch(MakePayload(0, {linktest::kAccess.begin(), linktest::kAccess.end()}));
    Sent();
    server.posted.clear();
  }
};

std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  // Values count up from first and wrap at 256.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

TEST(CmdDispatch, HandshakeActivatesRepliesAndPosts) {
  PairedConnection pc;
  auto wrong = linktest::kAccess;
  // One flipped bit, and then a payload of the wrong length: neither activates the connection,
  // sends a reply or posts.
  wrong[7] ^= 1;
  pc.Dispatch(MakePayload(0, {wrong.begin(), wrong.end()}));
  pc.Dispatch(MakePayload(0, Bytes(7)));  // wrong length
  EXPECT_FALSE(pc.conn.m_bActive);
  EXPECT_TRUE(pc.Sent().empty());
  EXPECT_TRUE(pc.server.posted.empty());

  pc.Dispatch(MakePayload(0, {linktest::kAccess.begin(), linktest::kAccess.end()}));
  EXPECT_TRUE(pc.conn.m_bActive);
  // The reply is command 0 carrying kReply, framed.
  std::vector<uint8_t> reply = testsupport::MakeFrame(MakePayload(0, {linktest::kReply.begin(), linktest::kReply.end()}));
  EXPECT_EQ(pc.Sent(), reply);
  ASSERT_EQ(pc.server.posted.size(), 1u);
  EXPECT_EQ(pc.server.posted[0].message, static_cast<unsigned>(WM_REMOTE_CONNECTED));
  EXPECT_TRUE(pc.server.posted[0].data.empty());
  EXPECT_EQ(pc.server.posted[0].text, "10.0.0.7");
}

TEST(CmdDispatch, NothingButTheHandshakeIsActedOnBeforeIt) {
  PairedConnection pc;
  // Before the handshake, codes 2, 3 and 8 are dropped without any post or reply.
  pc.Dispatch(MakePayload(2, Bytes(8)));
  pc.Dispatch(MakePayload(3, Bytes(8)));
  pc.Dispatch(MakePayload(8, {3, 0, 0, 0, 0, 1, 2, 3}));
  pc.Dispatch(MakePayload(8, {3, 0, 0, 0, 2}));
  EXPECT_TRUE(pc.server.posted.empty());
  EXPECT_TRUE(pc.Sent().empty());
  // A send before the handshake is refused and sends nothing.
  const uint8_t x[3] = {1, 2, 3};
  EXPECT_FALSE(pc.conn.Send(x, 3));
  EXPECT_TRUE(pc.Sent().empty());
}

TEST(CmdDispatch, CodesAndLengthsTable) {
  struct Case {
    uint8_t code;
    size_t n;
    int message;  // -1: ignored
  };
  // n is the payload length including the code byte, because the data is Bytes(n - 1). Each code
  // is acted on only at its listed length: code 4 at 441 but not 440, code 11 at 13 but not 12.
  // Codes 1, 12 and 0xFF are always ignored.
  const Case cases[] = {
      {1, 9, -1},  {2, 9, WM_REMOTE_ACK},   {2, 8, -1},   {3, 9, WM_REMOTE_MSG3},   {4, 441, WM_REMOTE_MSG4},
      {4, 440, -1}, {5, 33, WM_REMOTE_MSG5}, {5, 9, -1},   {6, 13, WM_REMOTE_MSG6},  {7, 9, WM_REMOTE_MSG7},
      {9, 9, WM_REMOTE_MSG9}, {10, 9, WM_REMOTE_MSG10}, {11, 13, WM_REMOTE_MSG11}, {11, 12, -1},
      {12, 9, -1}, {0xFF, 9, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " n " << c.n);
    // A fresh connection per case keeps posts and sent bytes apart.
    PairedConnection pc;
    pc.Handshake();
    auto data = Bytes(c.n - 1, 0x30);
    pc.Dispatch(MakePayload(c.code, data));
    auto sent = pc.Sent();
    if (c.message < 0) {
      EXPECT_TRUE(pc.server.posted.empty());
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(pc.server.posted.size(), 1u);
    EXPECT_EQ(pc.server.posted[0].message, static_cast<unsigned>(c.message));
    EXPECT_EQ(pc.server.posted[0].data, data);
    EXPECT_EQ(pc.server.posted[0].text, "10.0.0.7");
    // Only code 2 also answers, with the frame {18, 0, 0, 0, 0}.
    if (c.code == 2)
      EXPECT_EQ(sent, testsupport::MakeFrame({18, 0, 0, 0, 0}));
    else
      EXPECT_TRUE(sent.empty());
  }
}

// A code 8 payload: byte 0 is the code, bytes 1 to 4 hold the total T little-endian, byte 5 the
// phase (0 start, 1 continuation, 2 end), and the chunk starts at byte 6.
std::vector<uint8_t> Chunk(uint32_t total, uint8_t phase, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> p(bytes.size() + 6);
  p[0] = 8;
  for (int k = 0; k < 4; ++k) p[1 + k] = static_cast<uint8_t>(total >> (8 * k));
  p[5] = phase;
  std::copy(bytes.begin(), bytes.end(), p.begin() + 6);
  return p;
}

TEST(CmdDispatch, TraceTransferPhases) {
  auto trace = Bytes(300, 7);
  // part(k) is the k-th 100-byte slice of the 300-byte trace.
  auto part = [&](int k) { return std::vector<uint8_t>(trace.begin() + k * 100, trace.begin() + (k + 1) * 100); };
  {
    SCOPED_TRACE("300 bytes in three chunks");
    PairedConnection pc;
    pc.Handshake();
    pc.Dispatch(Chunk(300, 0, part(0)));
    pc.Dispatch(Chunk(300, 1, part(1)));
    EXPECT_TRUE(pc.server.posted.empty());
    pc.Dispatch(Chunk(300, 2, part(2)));
    ASSERT_EQ(pc.server.posted.size(), 1u);
    EXPECT_EQ(pc.server.posted[0].message, static_cast<unsigned>(WM_REMOTE_TRACE));
    EXPECT_EQ(pc.server.posted[0].data, trace);
  }
  {
    SCOPED_TRACE("start with T of 131,072: the continuation resets");
    PairedConnection pc;
    pc.Handshake();
    // A T of 131,072 is not taken as the expected total (it reads back 0), yet phase 0 still
    // copies its 100 bytes. The continuation then resets the count to 0, and the end posts
    // nothing.
    pc.Dispatch(Chunk(131072, 0, part(0)));
    EXPECT_EQ(pc.conn.TraceExpected(), 0);
    EXPECT_EQ(pc.conn.TraceReceived(), 100);
    pc.Dispatch(Chunk(131072, 1, part(1)));
    EXPECT_EQ(pc.conn.TraceReceived(), 0);
    pc.Dispatch(Chunk(131072, 2, part(2)));
    EXPECT_TRUE(pc.server.posted.empty());
  }
  {
    SCOPED_TRACE("an end short of T resets; a new start begins afresh");
    PairedConnection pc;
    pc.Handshake();
    pc.Dispatch(Chunk(300, 0, part(0)));
    // The end arrives with 200 of 300 bytes, so the transfer resets without posting.
    pc.Dispatch(Chunk(300, 2, part(1)));
    EXPECT_EQ(pc.conn.TraceReceived(), 0);
    EXPECT_TRUE(pc.server.posted.empty());
    pc.Dispatch(Chunk(200, 0, part(0)));
    pc.Dispatch(Chunk(200, 2, part(1)));
    ASSERT_EQ(pc.server.posted.size(), 1u);
    EXPECT_EQ(pc.server.posted[0].data.size(), 200u);
  }
  {
    SCOPED_TRACE("a continuation must stay strictly below the buffer");
    PairedConnection pc;
    pc.Handshake();
    pc.Dispatch(Chunk(131071, 0, std::vector<uint8_t>(65000, 1)));
    pc.Dispatch(Chunk(131071, 1, std::vector<uint8_t>(65000, 2)));
    EXPECT_EQ(pc.conn.TraceReceived(), 130000);
    // 130,000 + 1,072 = 131,072 is not strictly below the buffer, so the continuation is refused
    // and the count resets.
    pc.Dispatch(Chunk(131071, 1, std::vector<uint8_t>(1072, 3)));  // 131,072: refused
    EXPECT_EQ(pc.conn.TraceReceived(), 0);
  }
  {
    SCOPED_TRACE("phase 0 copies its chunk even when T is 0; other phases are ignored");
    PairedConnection pc;
    pc.Handshake();
    pc.Dispatch(Chunk(0, 0, part(0)));
    EXPECT_EQ(pc.conn.TraceReceived(), 100);
    pc.Dispatch(Chunk(0, 3, part(1)));
    EXPECT_EQ(pc.conn.TraceReceived(), 100);
    pc.Dispatch(Chunk(0, 2, {}));  // n = 6 is not a chunk
    EXPECT_EQ(pc.conn.TraceReceived(), 100);
  }
}

// Mutated payloads of every length from 0 to 600, before and after the
// handshake: no crash, nothing read past the payload.
TEST(CmdDispatch, BoundedInput) {
  // A fixed seed makes the mutated payloads the same on every run.
  std::mt19937 rng(7);
  for (int active = 0; active < 2; ++active) {
    PairedConnection pc;
    if (active) pc.Handshake();
    for (int n = 0; n <= 600; ++n) {
      for (int k = 0; k < 20; ++k) {
        // An exactly sized heap block, so that ASan sees any over-read.
        std::unique_ptr<uint8_t[]> p(new uint8_t[static_cast<size_t>(std::max(n, 1))]);
        for (int i = 0; i < n; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
        // The first byte is kept to codes 0 to 13 so most payloads reach a handler; for code 8,
        // the phase is kept to 0 to 3.
        if (n > 0) p[0] = static_cast<uint8_t>(rng() % 14);
        if (n > 5 && p[0] == 8) p[5] = static_cast<uint8_t>(rng() % 4);
        // Each payload is dispatched twice: first with a null pointer when n is 0, then with the
        // heap block itself.
        pc.conn.DispatchCommand(n ? p.get() : nullptr, n);
        pc.conn.DispatchCommand(p.get(), n);
      }
      // Drains anything the connection sent for this length before the next.
      pc.Sent();
      // Whatever arrives, the received count stays within 0 and kTraceBufferSize.
      EXPECT_GE(pc.conn.TraceReceived(), 0);
      EXPECT_LT(pc.conn.TraceReceived(), kTraceBufferSize);
    }
  }
}

}  // namespace
