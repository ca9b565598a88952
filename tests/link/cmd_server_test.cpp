// The server over real loopback TCP: handshake, answers, ignored input,
// frames, idle peers, ports in use, many clients, stopping.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "link/cmd_server_env.h"
#include "support/scripted_boxes.h"

using linktest::CmdServerTest;
using linktest::kAccess;
using linktest::kReply;
using linktest::PumpUntil;
using testsupport::FrameClient;
using testsupport::MakeFrame;
using testsupport::MakePayload;

namespace {

TEST_F(CmdServerTest, HandshakeReplyAckAndPostedMessages) {
  auto c = Client();
  ASSERT_TRUE(Ping(*c, 9));
  ASSERT_TRUE(PumpUntil([&] { return window_.messages.size() >= 2; }));
  EXPECT_EQ(window_.messages[0].message, static_cast<unsigned>(WM_REMOTE_CONNECTED));
  EXPECT_EQ(window_.messages[0].text, "127.0.0.1");
  EXPECT_EQ(window_.messages[1].message, static_cast<unsigned>(WM_REMOTE_ACK));
  EXPECT_EQ(window_.messages[1].data, (std::vector<uint8_t>{9, 2, 3, 4, 5, 6, 7, 8}));
  // The send operations reach the peer by its address.
  EXPECT_EQ(server_->SendCmd14("127.0.0.1", 1, 2, 3), 1);
  auto p = c->ReadPayload();
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (std::vector<uint8_t>{14, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(server_->SendAck("127.0.0.1"), 1);
  EXPECT_EQ(c->ReadPayload(), (std::vector<uint8_t>{18, 0, 0, 0, 0}));
  EXPECT_EQ(server_->SendCmd3("10.9.9.9"), 1);  // nobody there: nothing sent
}

// Every send operation, as the peer reads it: the code, the length, the
// zero bytes, the caller's bytes and the order of the values.
TEST_F(CmdServerTest, EverySendOperationOnTheWire) {
  // The handshake reply goes to the connection that asked.
  FrameClient raw;
  ASSERT_TRUE(raw.Connect(port_));
  ASSERT_TRUE(raw.SendFrame(MakePayload(0, {kAccess.begin(), kAccess.end()})));
  EXPECT_EQ(raw.ReadPayload(), MakePayload(0, {kReply.begin(), kReply.end()}));
  raw.Close();
  ASSERT_TRUE(PumpUntil([] { return linktest::ListedConnections() == 0; }));

  auto c = Client();
  const std::string peer = "127.0.0.1";
  uint8_t b28[28], b3[3] = {0xFF, 0x00, 0x7E};
  for (int i = 0; i < 28; ++i) b28[i] = static_cast<uint8_t>(0xF0 - i);
  std::vector<uint8_t> p28(b28, b28 + 28);
  const std::vector<uint8_t> zero4(4, 0);
  struct Row {
    const char* name;
    std::function<int()> send;
    std::vector<uint8_t> payload;
  } rows[] = {
      {"reply token", [&] { return server_->SendReplyToken(peer); }, MakePayload(0, {kReply.begin(), kReply.end()})},
      {"1", [&] { return server_->SendCmd1(peer); }, MakePayload(1, zero4)},
      {"2", [&] { return server_->SendCmd2(peer); }, MakePayload(2, zero4)},
      {"3", [&] { return server_->SendCmd3(peer); }, MakePayload(3, {0})},
      {"4", [&] { return server_->SendCmd4(peer, b28); }, MakePayload(4, p28)},
      {"5", [&] { return server_->SendCmd5(peer, b3); }, MakePayload(5, {0xFF, 0x00, 0x7E})},
      {"6", [&] { return server_->SendCmd6(peer); }, MakePayload(6, zero4)},
      {"7", [&] { return server_->SendCmd7(peer); }, MakePayload(7, zero4)},
      {"8", [&] { return server_->SendCmd8(peer); }, MakePayload(8, zero4)},
      {"12", [&] { return server_->SendCmd12(peer, 0x04030201, 0x08070605); },
       MakePayload(12, {1, 2, 3, 4, 5, 6, 7, 8})},
      {"13", [&] { return server_->SendCmd13(peer, 0xA1A2A3A4, 7); },
       MakePayload(13, {0xA4, 0xA3, 0xA2, 0xA1, 7, 0, 0, 0})},
      {"14", [&] { return server_->SendCmd14(peer, 1, 0x0200, 0x030000); },
       MakePayload(14, {0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0})},
      {"15", [&] { return server_->SendCmd15(peer, 0xFFFFFFFE); }, MakePayload(15, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"16", [&] { return server_->SendCmd16(peer, 0x80); }, MakePayload(16, {0x80, 0, 0, 0})},
      {"17", [&] { return server_->SendCmd17(peer); }, MakePayload(17, zero4)},
      {"18", [&] { return server_->SendAck(peer); }, MakePayload(18, zero4)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.send(), 1);
    EXPECT_EQ(c->ReadPayload(), r.payload);
  }
  EXPECT_FALSE(c->ReadPayload(50)) << "nothing more";
  // To an address with no active connection: still 1, nothing sent.
  EXPECT_EQ(server_->SendCmd16("10.9.9.9", 1), 1);
}

// A peer written with plain sockets, for what the frame client does not
// do: end its connection with a reset.
class ResettingPeer {
public:
  explicit ResettingPeer(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~ResettingPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool Send(const std::vector<uint8_t>& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Reads until n bytes came or the peer closed.
  std::vector<uint8_t> Read(size_t n) {
    std::vector<uint8_t> got(n);
    size_t at = 0;
    while (at < n) {
      const ssize_t r = ::recv(fd_, got.data() + at, n - at, 0);
      if (r <= 0) break;
      at += static_cast<size_t>(r);
    }
    got.resize(at);
    return got;
  }
  // Closes at once with a reset instead of an orderly end.
  void Reset() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_ = -1;
  bool connected_ = false;
};

// The ways a connection fails all end the same: one disconnect message
// after the connect message, the connection off the list, and later sends
// to its address sending nothing.
TEST_F(CmdServerTest, AResetRightAfterTheHandshake) {
  ResettingPeer peer(port_);
  ASSERT_TRUE(peer.connected());
  ASSERT_TRUE(peer.Send(MakeFrame(MakePayload(0, {kAccess.begin(), kAccess.end()}))));
  ASSERT_EQ(peer.Read(15).size(), 15u);  // the reply
  peer.Reset();
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_DISCONNECTED) == 1; }));
  ASSERT_TRUE(PumpUntil([] { return linktest::ListedConnections() == 0; }));
  QCoreApplication::processEvents();
  ASSERT_EQ(window_.messages.size(), 2u);
  EXPECT_EQ(window_.messages[0].message, static_cast<unsigned>(WM_REMOTE_CONNECTED));
  EXPECT_EQ(window_.messages[1].message, static_cast<unsigned>(WM_REMOTE_DISCONNECTED));
  EXPECT_EQ(window_.messages[1].text, "127.0.0.1");
  EXPECT_EQ(server_->SendCmd15("127.0.0.1", 1), 1);
}

// The peer resets as soon as its handshake is out, so the reply usually
// meets a closed connection on the receive thread; whichever comes first,
// the outcome is the same.
TEST_F(CmdServerTest, AHandshakeReplyThatCannotBeSent) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    window_.messages.clear();
    ResettingPeer peer(port_);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.Send(MakeFrame(MakePayload(0, {kAccess.begin(), kAccess.end()}))));
    peer.Reset();
    ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_DISCONNECTED) == 1; }));
    ASSERT_TRUE(PumpUntil([] { return linktest::ListedConnections() == 0; }));
    QCoreApplication::processEvents();
    // The handshake may be lost with the reset; a connect message, when
    // there is one, comes first.
    ASSERT_LE(window_.messages.size(), 2u);
    EXPECT_EQ(window_.messages.back().message, static_cast<unsigned>(WM_REMOTE_DISCONNECTED));
    if (window_.messages.size() == 2) {
      EXPECT_EQ(window_.messages[0].message, static_cast<unsigned>(WM_REMOTE_CONNECTED));
    }
  }
  // The server still serves.
  auto c = Client();
  EXPECT_TRUE(Ping(*c, 3));
}

// A peer that stops reading: the caller's sends fill the line, the one that
// cannot finish in time fails, and the connection is reported gone once.
TEST_F(CmdServerTest, APeerThatStopsReading) {
  server_->Listener().m_nSendWaitMs = 50;
  auto c = Client();
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_CONNECTED) == 1; }));
  const std::vector<uint8_t> big(65535, 0x5A);
  int sends = 0;
  while (linktest::ListedConnections() > 0 && sends < 100000) {
    server_->SendFrameTo("127.0.0.1", big.data(), static_cast<int>(big.size()));
    ++sends;
  }
  EXPECT_EQ(linktest::ListedConnections(), 0u) << sends << " sends";
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_DISCONNECTED) == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.Count(WM_REMOTE_DISCONNECTED), 1);
  EXPECT_EQ(server_->SendCmd17("127.0.0.1"), 1);  // to nobody now
  EXPECT_FALSE(server_->SendFrameTo("127.0.0.1", big.data(), 5));
}

TEST_F(CmdServerTest, IgnoredInputGetsNoAnswer) {
  auto c = Client(false);
  auto wrong = kAccess;
  wrong[0] ^= 0x80;
  c->SendFrame(MakePayload(2, std::vector<uint8_t>(8, 1)));  // before the handshake
  c->SendFrame(MakePayload(0, {wrong.begin(), wrong.end()}));
  ASSERT_TRUE(c->Handshake(kAccess, kReply));
  c->SendFrame(MakePayload(2, std::vector<uint8_t>(7, 1)));  // wrong length
  c->SendFrame(MakePayload(0x40, std::vector<uint8_t>(8, 1)));  // unknown code
  // The first answer after all that is the one to this ping.
  ASSERT_TRUE(Ping(*c, 5));
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_ACK) == 1; }));
  EXPECT_EQ(window_.messages.size(), 2u);
  EXPECT_EQ(window_.messages.back().data[0], 5);
}

TEST_F(CmdServerTest, FramesOverTheWire) {
  auto c = Client();
  auto ping = [](uint8_t tag) { return MakeFrame(MakePayload(2, {tag, 0, 0, 0, 0, 0, 0, 0})); };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Even-sized, so that what follows it stays at an even offset.
  auto bad = MakeFrame(MakePayload(2, {9, 9, 9, 9, 9, 9, 9}));
  bad.back() = 0x00;
  // Two in one write; split; an empty payload; a bad trailer that must not
  // wedge the connection; then a frame behind one odd garbage byte, which
  // is lost with the buffer.
  ASSERT_TRUE(c->SendBytes(cat({ping(1), ping(2)})));
  auto split = ping(3);
  ASSERT_TRUE(c->SendInPieces(split, {5, 100}));
  ASSERT_TRUE(c->SendBytes(MakeFrame({})));
  ASSERT_TRUE(c->SendBytes(bad));
  ASSERT_TRUE(c->SendBytes(ping(4)));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(c->ReadPayload(), (std::vector<uint8_t>{18, 0, 0, 0, 0})) << i;
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_ACK) == 4; }));
  std::vector<uint8_t> tags;
  for (const auto& m : window_.messages)
    if (m.message == WM_REMOTE_ACK) tags.push_back(m.data[0]);
  EXPECT_EQ(tags, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(CmdServerTest, ByteByByteClientAndTraceTransfer) {
  auto c = Client(false);
  auto hs = MakeFrame(MakePayload(0, {kAccess.begin(), kAccess.end()}));
  ASSERT_TRUE(c->SendInPieces(hs, {1}));
  auto reply = c->ReadPayload();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], 0);
  std::vector<uint8_t> trace(300);
  for (size_t i = 0; i < trace.size(); ++i) trace[i] = static_cast<uint8_t>(i * 3);
  for (uint8_t phase = 0; phase < 3; ++phase) {
    std::vector<uint8_t> p = {8, 0x2C, 0x01, 0, 0, phase};
    p.insert(p.end(), trace.begin() + phase * 100, trace.begin() + (phase + 1) * 100);
    ASSERT_TRUE(c->SendInPieces(MakeFrame(p), {1}));
  }
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_TRACE) == 1; }));
  EXPECT_EQ(window_.messages.back().data, trace);
}

TEST_F(CmdServerTest, IdlePeerIsClosedAndReportedOnce) {
  server_.reset();
  StartServer(300);
  auto c = Client();
  EXPECT_TRUE(c->WaitForEof(5000));
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_DISCONNECTED) == 1; }));
  ASSERT_TRUE(PumpUntil([] { return linktest::ListedConnections() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.Count(WM_REMOTE_DISCONNECTED), 1);
  EXPECT_EQ(window_.messages.back().text, "127.0.0.1");
}

TEST_F(CmdServerTest, PortInUse) {
  CCmdListener second;
  second.m_nPort = port_;
  EXPECT_EQ(second.Start(), -3);
  EXPECT_EQ(server_->Listener().Start(), -1);  // running already

  CCmdServerWnd other(kAccess, kReply);
  other.SetPort(port_);
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  EXPECT_EQ(other.Listen(), 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Listen failed"});
}

TEST_F(CmdServerTest, StopWithThreeClients) {
  std::vector<std::unique_ptr<FrameClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Client());
  ASSERT_TRUE(PumpUntil([&] { return linktest::ListedConnections() == 3; }));
  EXPECT_EQ(server_->StopListen(), 1);
  EXPECT_EQ(linktest::ListedConnections(), 0u);
  for (auto& c : clients) EXPECT_TRUE(c->WaitForEof());
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.Count(WM_REMOTE_DISCONNECTED), 0);
  // It listens again after a stop.
  EXPECT_EQ(server_->Listen(), 1);
}

TEST_F(CmdServerTest, TwoClientsOnOneAddress) {
  auto a = Client();
  auto b = Client();
  a->Close();
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_DISCONNECTED) == 1; }));
  EXPECT_EQ(linktest::ListedConnections(), 1u);
  EXPECT_TRUE(Ping(*b, 1));
  // Sends by address now reach the one that is left.
  server_->SendCmd15("127.0.0.1", 0x01020304);
  EXPECT_EQ(b->ReadPayload(), (std::vector<uint8_t>{15, 4, 3, 2, 1}));
}

TEST_F(CmdServerTest, SixtyFourClientsGetTheirOwnAnswersThenStop) {
  std::vector<std::unique_ptr<FrameClient>> clients;
  for (int i = 0; i < 64; ++i) clients.push_back(Client());
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int i = 0; i < 64; ++i)
    threads.emplace_back([&, i] {
      bool ok = true;
      for (int k = 0; k < 5; ++k) ok = ok && Ping(*clients[static_cast<size_t>(i)], static_cast<uint8_t>(i));
      // Nothing more for this client.
      ok = ok && !clients[static_cast<size_t>(i)]->ReadPayload(50);
      good += ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 64);
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_ACK) == 320; }));
  EXPECT_EQ(linktest::ListedConnections(), 64u);
  EXPECT_EQ(server_->StopListen(), 1);
  EXPECT_EQ(linktest::ListedConnections(), 0u);
  for (auto& c : clients) EXPECT_TRUE(c->WaitForEof());
}

// A client that stops in the middle of a frame blocks neither the server
// nor the window: another client's handshake reaches a window in a running
// event loop.
TEST_F(CmdServerTest, AbandonedClientBlocksNothing) {
  auto stuck = Client();
  auto half = MakeFrame(MakePayload(2, std::vector<uint8_t>(8, 1)));
  half.resize(7);
  ASSERT_TRUE(stuck->SendBytes(half));
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_CONNECTED) == 1; }));
  window_.messages.clear();
  FrameClient other;
  ASSERT_TRUE(other.Connect(port_));
  ASSERT_TRUE(other.SendFrame(MakePayload(0, {kAccess.begin(), kAccess.end()})));
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window_.Count(WM_REMOTE_CONNECTED) == 1) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(window_.Count(WM_REMOTE_CONNECTED), 1);
}

// A peer hangs up just as the server goes: its receive thread is taking the
// connection off the list while the server stops. The stop waits for that
// thread (the sanitizers catch any thread still writing into the stopped
// listener), and nothing stays listed. The receive thread lingers between
// its two steps long enough for a stop that does not wait to finish.
TEST_F(CmdServerTest, APeerHangingUpAsTheServerStopsLeavesNothingBehind) {
  std::atomic<bool> retiring{false};
  server_->Listener().m_onRetiring = [&retiring] {
    retiring = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  FrameClient c;
  ASSERT_TRUE(c.Connect(port_));
  ASSERT_TRUE(PumpUntil([] { return linktest::ListedConnections() == 1; }));
  c.Close();
  ASSERT_TRUE(PumpUntil([&retiring] { return retiring.load(); }));
  server_.reset();
  EXPECT_EQ(linktest::ListedConnections(), 0u);
}

TEST_F(CmdServerTest, MessagesToAWindowThatHasGoneAreDropped) {
  auto gone = std::make_unique<testsupport::RecordingWindow>();
  server_->SetNotifyWindow(gone.get());
  auto c = Client();
  gone.reset();
  ASSERT_TRUE(Ping(*c));
  // The message was posted before the answer: relay it now, to nobody.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  server_->SetNotifyWindow(&window_);
  ASSERT_TRUE(Ping(*c));
  ASSERT_TRUE(PumpUntil([&] { return window_.Count(WM_REMOTE_ACK) == 1; }));
}

}  // namespace
