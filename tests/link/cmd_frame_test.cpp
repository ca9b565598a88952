// The frame parser: byte-stream tables through a connection whose
// dispatcher records what it is given, and the bounded-input run.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "link/cmd_server.h"
#include "support/frame_client.h"

using testsupport::MakeFrame;

namespace {

// A CCmdConnection whose DispatchCommand keeps a copy of each payload it is given. It also sets
// outside when the pointer or length falls outside the filled part of CmdBuffer(), so a test
// checks both what was delivered and where it came from.
class RecordingConnection : public CCmdConnection {
public:
  std::vector<std::vector<uint8_t>> payloads;
  bool outside = false;  // a payload that did not lie inside the buffer
  void DispatchCommand(const uint8_t* payload, int n) override {
    const uint8_t* b = CmdBuffer();
    // The check runs at dispatch time, against the fill before the parser consumes the frame. A
    // negative n counts as outside, and the copy below clamps it to zero so recording still works.
    // Once set, outside stays true.
    if (n < 0 || payload < b || payload + n > b + CmdFill()) outside = true;
    payloads.emplace_back(payload, payload + std::max(n, 0));
  }
  // One Feed stands for one receive: an append followed by a parse. Split-read cases call it once
  // per piece.
  void Feed(const std::vector<uint8_t>& bytes) {
    AppendToCmdBuffer(bytes.data(), static_cast<int>(bytes.size()));
    ParseCmdBuffer();
  }
};

// Joins byte vectors in order, so that several frames or garbage bytes arrive in a single read.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The first byte of each payload is its code. MakeFrame(kA) is odd-sized, which the odd-sized bad
// frame case below relies on.
const std::vector<uint8_t> kA = {2, 1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<uint8_t> kB = {3, 9, 9};

TEST(CmdFrameParser, StreamTable) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> reads;
    std::vector<std::vector<uint8_t>> expected;
    // The bytes still held in the command buffer after the last read: 0 when everything was
    // dispatched or discarded.
    int fillAfter;
  };
  const auto fa = MakeFrame(kA), fb = MakeFrame(kB);
  std::vector<uint8_t> badTrailer = fa;
  // Only the last byte changes, so the header and payload stay valid.
  badTrailer[badTrailer.size() - 1] = 0xFE;
  // A two-byte payload gives the even-sized frame the case name needs. The byte before the last is
  // then corrupted.
  std::vector<uint8_t> badEven = MakeFrame({4, 4});
  badEven[badEven.size() - 2] = 0x01;
  // Each row's reads are fed in order. For example, "split frame" cuts fa after 5 bytes: the first
  // Feed leaves 5 bytes waiting, and the second completes kA. "header split" relies on fa
  // beginning with FF 00.
  const Case cases[] = {
      {"two frames in one read", {Concat({fa, fb})}, {kA, kB}, 0},
      {"split frame", {{fa.begin(), fa.begin() + 5}, {fa.begin() + 5, fa.end()}}, {kA}, 0},
      {"header split", {{0xFF, 0x00}, {fa.begin() + 2, fa.end()}}, {kA}, 0},
      {"one garbage byte discards the buffer", {Concat({{0x55}, fa})}, {}, 0},
      {"two garbage bytes are skipped", {Concat({{0x55, 0x66}, fa})}, {kA}, 0},
      {"empty payload alone (case 2)", {MakeFrame({})}, {{}}, 0},
      {"empty payload then a frame", {Concat({MakeFrame({}), fa})}, {{}, kA}, 0},
      {"empty payload behind garbage is never found", {Concat({{0x55, 0x66}, MakeFrame({})})}, {}, 0},
      {"a wrong trailer no longer wedges", {badTrailer, fa}, {kA}, 0},
      {"even-sized bad frame, then a good one in one read", {Concat({badEven, fb})}, {kB}, 0},
      {"odd-sized bad frame hides the next one", {Concat({badTrailer, fb})}, {}, 0},
      {"incomplete frame waits", {{fa.begin(), fa.end() - 1}}, {}, static_cast<int>(fa.size()) - 1},
      {"three bytes wait", {{0xFF, 0x00, 0x03}}, {}, 3},
  };
  // Each case gets a fresh connection, so no fill left by one case reaches the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConnection conn;
    for (const auto& r : c.reads) conn.Feed(r);
    EXPECT_EQ(conn.payloads, c.expected);
    EXPECT_EQ(conn.CmdFill(), c.fillAfter);
    EXPECT_FALSE(conn.outside);
  }
}

// Long trace chunks arrive whole wherever the reads end, also when a read
// ends on payload bytes 00 FF far into the frame.
TEST(CmdFrameParser, LongFramesArriveWholeWhateverTheReadBoundaries) {
  struct Case {
    int payload;  // bytes, the code among them
    int cut;      // the first read's length, ending in 00 FF when inside the payload
  } cases[] = {{50001, 50001}, {50001, 50005}, {60000, 50002}, {60000, 59990}, {65529, 50002},
               {65529, 65532}, {65535, 60000}, {65535, 65538}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.payload << " cut at " << c.cut);
    std::vector<uint8_t> payload(static_cast<size_t>(c.payload));
    // Payload bytes follow i*13+1, so every offset carries a known, varied value. Byte 0 is then
    // set to code 8.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 13 + 1);
    payload[0] = 8;
    std::vector<uint8_t> frame = MakeFrame(payload);
    // This runs only when frame bytes cut-2 and cut-1 lie in the payload, which starts at frame
    // offset 4. Example: payload 60000, cut 50002 gives frame[50000..50001] = 00 FF, mirrored in
    // payload[49996..49997] so the expected value matches.
    if (c.cut - 2 >= 4 && c.cut <= c.payload + 4) {
      frame[static_cast<size_t>(c.cut) - 2] = 0x00;
      frame[static_cast<size_t>(c.cut) - 1] = 0xFF;
      payload[static_cast<size_t>(c.cut) - 6] = 0x00;
      payload[static_cast<size_t>(c.cut) - 5] = 0xFF;
    }
    RecordingConnection conn;
    conn.Feed({frame.begin(), frame.begin() + c.cut});
    // The first read must stay wholly buffered and undispatched, even though it ends in 00 FF.
    EXPECT_EQ(conn.CmdFill(), c.cut);
    conn.Feed({frame.begin() + c.cut, frame.end()});
    ASSERT_EQ(conn.payloads.size(), 1u);
    EXPECT_TRUE(conn.payloads[0] == payload);
    EXPECT_EQ(conn.CmdFill(), 0);
    EXPECT_FALSE(conn.outside);
  }
}

// Only appends are made and nothing is parsed, so the fill grows toward kCmdBufferSize. The
// header's length also keeps a parser waiting.
TEST(CmdFrameParser, OverflowingReadIsDroppedWhole) {
  RecordingConnection conn;
  std::vector<uint8_t> head = {0xFF, 0x00, 0xFF, 0xFF};  // waits for 65,541 bytes
  conn.AppendToCmdBuffer(head.data(), 4);
  // The filler leaves exactly 10 bytes of room.
  std::vector<uint8_t> filler(kCmdBufferSize - 4 - 10, 0x22);
  conn.AppendToCmdBuffer(filler.data(), static_cast<int>(filler.size()));
  EXPECT_EQ(conn.CmdFill(), kCmdBufferSize - 10);
  std::vector<uint8_t> eleven(11, 0x33);
  // Eleven bytes do not fit, so the whole read is dropped rather than truncated, and the fill
  // stays where it was.
  conn.AppendToCmdBuffer(eleven.data(), 11);
  EXPECT_EQ(conn.CmdFill(), kCmdBufferSize - 10);
  conn.AppendToCmdBuffer(eleven.data(), 10);
  EXPECT_EQ(conn.CmdFill(), kCmdBufferSize);
  // At capacity, even one byte is refused.
  conn.AppendToCmdBuffer(eleven.data(), 1);
  EXPECT_EQ(conn.CmdFill(), kCmdBufferSize);
  conn.AppendToCmdBuffer(eleven.data(), 0);
  // Zero and negative lengths leave the fill unchanged.
  conn.AppendToCmdBuffer(eleven.data(), -5);
  EXPECT_EQ(conn.CmdFill(), kCmdBufferSize);
  EXPECT_EQ(std::memcmp(conn.CmdBuffer() + kCmdBufferSize - 10, eleven.data(), 10), 0);
}

// Every truncation and many seeded mutations of a valid stream, fed in
// random read sizes; the parser must stay inside its buffer and recover.
TEST(CmdFrameParser, BoundedInput) {
  // The fixed seed makes every truncation and mutation repeat exactly from run to run.
  std::mt19937 rng(20261212);
  std::vector<uint8_t> stream;
  for (int i = 0; i < 12; ++i) {
    // Payload lengths vary from 1 to 300: i=0 gives 1, i=1 gives 38, i=9 gives 34.
    std::vector<uint8_t> p(static_cast<size_t>(1 + (i * 37) % 300));
    for (auto& b : p) b = static_cast<uint8_t>(rng());
    p[0] = static_cast<uint8_t>(i % 12);
    auto f = MakeFrame(p);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // Reads are split into random sizes from 1 to 700, with a parse after each. A failing ASSERT
  // leaves only this lambda.
  auto feed = [&](RecordingConnection& conn, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      size_t n = std::min<size_t>(bytes.size() - at, 1 + rng() % 700);
      conn.AppendToCmdBuffer(bytes.data() + at, static_cast<int>(n));
      conn.ParseCmdBuffer();
      ASSERT_GE(conn.CmdFill(), 0);
      ASSERT_LE(conn.CmdFill(), kCmdBufferSize);
      ASSERT_FALSE(conn.outside);
      at += n;
    }
  };
  // Valid frames of up to 64 bytes, one per read, must get through again
  // within 66,000 bytes, whatever came before.
  auto expectRecovery = [&](RecordingConnection& conn) {
    size_t sent = 0;
    size_t before = conn.payloads.size();
    int run = 0;
    while (sent < 66000) {
      // Payloads of 1 to 58 bytes of 0x42, all sent whole in one append.
      std::vector<uint8_t> p(static_cast<size_t>(1 + rng() % 58), 0x42);
      auto f = MakeFrame(p);
      conn.AppendToCmdBuffer(f.data(), static_cast<int>(f.size()));
      conn.ParseCmdBuffer();
      ASSERT_FALSE(conn.outside);
      sent += f.size();
      // Only a new payload equal to the one just sent counts. Any miss resets the run of three.
      if (conn.payloads.size() > before && conn.payloads.back() == p) {
        if (++run == 3) return;
      } else {
        run = 0;
      }
      before = conn.payloads.size();
    }
    FAIL() << "no recovery within 66,000 bytes";
  };
  // Every prefix length is tried, from empty to the whole stream, each on a fresh connection.
  // Every 97th prefix also checks recovery from the state it leaves behind.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    RecordingConnection conn;
    feed(conn, std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(cut)));
    if (cut % 97 == 0) expectRecovery(conn);
  }
  // Leftover buffer state from each mutated stream carries into the next.
  RecordingConnection conn;  // one connection lives through every mutation
  for (int iter = 0; iter < 100000; ++iter) {
    std::vector<uint8_t> m = stream;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !m.empty(); ++e) {
      size_t at = rng() % m.size();
      switch (rng() % 4) {
        // The edits are a flipped bit, an inserted random byte, and a deleted byte.
        case 0: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: m.insert(m.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        case 2: m.erase(m.begin() + static_cast<long>(at)); break;
        case 3: {
          // A changed length field of some frame start.
          size_t start = at & ~size_t{1};
          if (start + 3 < m.size()) {
            m[start] = 0xFF;
            m[start + 1] = 0x00;
            m[start + 2] = static_cast<uint8_t>(rng());
            m[start + 3] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);
          }
          break;
        }
      }
    }
    // Every fourth stream is also cut to a random length, possibly empty.
    if (iter % 4 == 0) m.resize(rng() % (m.size() + 1));
    feed(conn, m);
    if (iter % 1000 == 0) expectRecovery(conn);
    // Clearing only bounds memory. expectRecovery counts from the size it sees on entry.
    if (conn.payloads.size() > 10000) conn.payloads.clear();
  }
}

}  // namespace
