#pragma once
// A running command server on a free loopback port with short timings, a
// recording notification window, and a pump for the Qt event loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

#include "link/cmd_server.h"
#include "support/frame_client.h"
#include "support/qt_application.h"
#include "support/recording_window.h"

namespace linktest {

inline const CmdToken kAccess = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
inline const CmdToken kReply = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};

// Runs the event loop until pred holds or timeoutMs pass.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 3000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

inline size_t ListedConnections() {
  std::lock_guard<std::mutex> lock(g_socketLock);
  return g_socketList.size();
}

class CmdServerTest : public ::testing::Test {
protected:
  void SetUp() override { StartServer(); }
  void TearDown() override {
    server_.reset();
    EXPECT_EQ(ListedConnections(), 0u);
  }
  void StartServer(int idleMs = 15000) {
    server_ = std::make_unique<CCmdServerWnd>(kAccess, kReply);
    server_->SetPort(0);
    server_->SetNotifyWindow(&window_);
    auto& l = server_->Listener();
    l.m_nAcceptWaitUs = 50000;
    l.m_nRecvWaitMs = 20;
    l.m_nIdleTimeoutMs = idleMs;
    ASSERT_EQ(server_->Listen(), 1);
    port_ = server_->Listener().BoundPort();
    ASSERT_NE(port_, 0);
  }
  // A connected and handshaken client.
  std::unique_ptr<testsupport::FrameClient> Client(bool handshake = true) {
    auto c = std::make_unique<testsupport::FrameClient>();
    EXPECT_TRUE(c->Connect(port_));
    if (handshake) {
      EXPECT_TRUE(c->Handshake(kAccess, kReply));
    }
    return c;
  }
  // Code 2 with the given bytes; true when the code-18 answer came back.
  static bool Ping(testsupport::FrameClient& c, uint8_t tag = 0) {
    if (!c.SendFrame(testsupport::MakePayload(2, {tag, 2, 3, 4, 5, 6, 7, 8}))) return false;
    auto p = c.ReadPayload();
    return p && *p == std::vector<uint8_t>{18, 0, 0, 0, 0};
  }

  testsupport::RecordingWindow window_;
  std::unique_ptr<CCmdServerWnd> server_;
  uint16_t port_ = 0;
};

}  // namespace linktest
