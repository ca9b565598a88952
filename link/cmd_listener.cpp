// The listener's accept thread and the connections' receive threads.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <unistd.h>

#include "link/cmd_server.h"

// Every accepted connection of every listener, held by shared pointers; all reads and changes go
// under g_socketLock.
std::vector<std::shared_ptr<CCmdConnection>> g_socketList;
std::mutex g_socketLock;

namespace {
// Set by a receive thread to its own connection, so JoinReceiveThread can tell when it is called
// from that thread.
thread_local const CCmdConnection* t_receiveThreadOf = nullptr;
}

// ---- Connection ----

CCmdConnection::CCmdConnection()
    : m_cmd_buffer(new uint8_t[kCmdBufferSize]), m_traceBuffer(new uint8_t[kTraceBufferSize]) {}

// Shutdown wakes a blocked receive; the descriptor is closed only after the join, so the thread
// never uses a closed descriptor.
CCmdConnection::~CCmdConnection() {
  m_stopEvent.Signal();
  plat::ShutdownSocket(m_socket);
  JoinReceiveThread();
  plat::CloseSocket(m_socket);
}

bool CCmdConnection::OnOwnThread() const { return t_receiveThreadOf == this; }

// A receive thread's own callbacks may reach Close through a failed Send; joining itself would
// never return. m_joinLock keeps a join from racing the thread's assignment in Start.
void CCmdConnection::JoinReceiveThread() {
  if (OnOwnThread()) return;  // a thread never joins itself
  std::lock_guard<std::mutex> lock(m_joinLock);
  if (m_recvThread.joinable()) m_recvThread.join();
}

// The listener is stored before the thread starts, as RecvThreadProc reads it at once. If the
// thread cannot start, m_bFinished lets the next reap take the connection straight away.
bool CCmdConnection::Start(CCmdListener* listener) {
  m_pListener = listener;
  plat::SetNonBlocking(m_socket, true);
  m_stopEvent.Clear();
  try {
    std::lock_guard<std::mutex> lock(m_joinLock);
    m_recvThread = std::thread([this] { RecvThreadProc(); });
  } catch (const std::system_error&) {
    plat::ShutdownSocket(m_socket);
    m_bFinished = true;
    return false;
  }
  return true;
}

// m_sendLock keeps frames from different threads from interleaving on the socket.
bool CCmdConnection::Send(const uint8_t* bytes, int count) {
  if (!m_bActive || count < 0) return false;
  bool failed = false;
  int error = 0;
  {
    std::lock_guard<std::mutex> lock(m_sendLock);
    int sent = 0;
    // Between partial writes the wait is m_nSendWaitMs, or 1000 ms without a listener, converted
    // to microseconds below.
    const int waitMs = m_pListener ? m_pListener->m_nSendWaitMs : 1000;
    while (sent < count) {
      ssize_t r = plat::SendNoBlock(m_socket, bytes + sent, static_cast<size_t>(count - sent));
      if (r > 0) {
        sent += static_cast<int>(r);
        if (sent < count &&
            plat::WaitWritable(m_socket, m_stopEvent.fd(), static_cast<long long>(waitMs) * 1000) !=
                plat::WaitResult::Ready) {
          // The peer did not make room in time, or the connection is ending.
          failed = true;
          error = ETIMEDOUT;
          break;
        }
        continue;
      }
      // An error, or a full send buffer with nothing sent: a peer that does
      // not read is treated as gone.
      failed = true;
      error = r < 0 ? errno : EPIPE;
      break;
    }
  }
  // On failure the error and close callbacks run outside the send lock, then the connection
  // closes.
  if (!failed) return true;
  if (m_pListener && m_pListener->m_pfnError) m_pListener->m_pfnError(m_pListener->m_pContext, this, error);
  if (m_pListener && m_pListener->m_pfnClose) m_pListener->m_pfnClose(m_pListener->m_pContext, this);
  Close();
  return false;
}

bool CCmdConnection::Close() {
  m_bActive = false;
  m_stopEvent.Signal();
  plat::ShutdownSocket(m_socket);
  JoinReceiveThread();
  return true;
}

// Each wait is bounded by m_nRecvWaitMs, so the idle check below runs even when nothing arrives.
// Bytes go to m_pfnReceive as received, unparsed.
void CCmdConnection::RecvThreadProc() {
  t_receiveThreadOf = this;
  CCmdListener* l = m_pListener;
  auto lastActivity = std::chrono::steady_clock::now();
  auto closeWith = [&](bool error, int code) {
    if (error && l->m_pfnError) l->m_pfnError(l->m_pContext, this, code);
    if (l->m_pfnClose) l->m_pfnClose(l->m_pContext, this);
    m_bActive = false;
    plat::ShutdownSocket(m_socket);
  };
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kRecvChunk]);
  for (;;) {
    if (m_stopEvent.IsSignaled()) break;
    plat::WaitResult w =
        plat::WaitReadable(m_socket, m_stopEvent.fd(), static_cast<long long>(l->m_nRecvWaitMs) * 1000);
    // Woken means the stop event was signalled: the thread leaves without any callback.
    if (w == plat::WaitResult::Woken) break;
    if (w == plat::WaitResult::Error) {
      closeWith(true, 1);
      break;
    }
    if (w == plat::WaitResult::Ready) {
      ssize_t r = plat::Receive(m_socket, chunk.get(), kRecvChunk);
      // A readiness report with nothing to read is retried, not treated as an error.
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (r < 0) {
        closeWith(true, errno);
        break;
      }
      // An orderly close by the peer: the close callback alone, no error.
      if (r == 0) {
        closeWith(false, 0);
        break;
      }
      if (l->m_pfnReceive) l->m_pfnReceive(l->m_pContext, this, chunk.get(), static_cast<int>(r));
      lastActivity = std::chrono::steady_clock::now();
    }
    // Idle time counts from the last received chunk, or from the thread's start if nothing came.
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastActivity);
    if (idle.count() > l->m_nIdleTimeoutMs) {
      closeWith(false, 0);
      break;
    }
  }
  // m_bFinished is set last, so a reap that does not wait closes only connections whose thread has
  // ended.
  t_receiveThreadOf = nullptr;
  m_bFinished = true;
}

// ---- Listener ----

CCmdListener::CCmdListener() = default;

CCmdListener::~CCmdListener() { Stop(); }

// Returns -1 when already running, when the stop event is invalid or when the thread cannot start,
// -3 when listening fails, and 1 on success; the backlog is 8.
int CCmdListener::Start() {
  if (m_acceptThread.joinable() || !m_stopEvent.valid()) return -1;
  m_socket = plat::ListenTcp(m_nPort, 8);
  if (m_socket < 0) return -3;
  m_nBoundPort = plat::BoundPort(m_socket);
  plat::SetNonBlocking(m_socket, true);
  m_stopEvent.Clear();
  try {
    m_acceptThread = std::thread([this] { AcceptThreadProc(); });
  } catch (const std::system_error&) {
    plat::CloseSocket(m_socket);
    m_socket = -1;
    return -1;
  }
  return 1;
}

// Each round first closes retired connections whose threads have finished, then waits at most
// m_nAcceptWaitUs for a peer.
void CCmdListener::AcceptThreadProc() {
  while (!m_stopEvent.IsSignaled()) {
    ReapConnections(false);
    plat::WaitResult w = plat::WaitReadable(m_socket, m_stopEvent.fd(), m_nAcceptWaitUs);
    if (w == plat::WaitResult::Woken) break;
    if (w == plat::WaitResult::Error) {
      if (m_pfnListenerError) m_pfnListenerError(m_pContext, this, errno);
      plat::ShutdownSocket(m_socket);
      break;
    }
    if (w != plat::WaitResult::Ready) continue;
    auto conn = std::make_shared<CCmdConnection>();
    conn->m_socket = plat::AcceptTcp(m_socket, &conn->m_strPeerAddress, &conn->m_nPeerPort);
    if (conn->m_socket < 0) {
      // 100000 microseconds is a 100 ms pause, cut short by the stop event.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: give the others time to close rather than spin.
        plat::WaitReadable(-1, m_stopEvent.fd(), 100000);
      }
      continue;
    }
    conn->m_pListener = this;
    // The accept callback runs before the connection is listed or its thread started.
    if (m_pfnAccept) m_pfnAccept(m_pContext, conn.get());
    {
      // Listed before it starts, so that a peer closing at once finds it.
      std::lock_guard<std::mutex> lock(g_socketLock);
      g_socketList.push_back(conn);
    }
    if (!conn->Start(this)) Retire(conn.get());
  }
}

// Moves the connection from the global list to this listener's retired list; false if it is not
// listed.
bool CCmdListener::Retire(CCmdConnection* conn) {
  // Both steps under the list's lock: were the connection off the list and
  // not yet kept, a Stop in between would miss it, end, and leave its
  // receive thread to write into a listener that is gone.
  std::lock_guard<std::mutex> lock(g_socketLock);
  auto it = std::find_if(g_socketList.begin(), g_socketList.end(),
                         [conn](const std::shared_ptr<CCmdConnection>& c) { return c.get() == conn; });
  if (it == g_socketList.end()) return false;
  std::shared_ptr<CCmdConnection> found = std::move(*it);
  g_socketList.erase(it);
  if (m_onRetiring) m_onRetiring();
  std::lock_guard<std::mutex> grave(m_graveLock);
  m_retired.push_back(std::move(found));
  return true;
}

// With wait set, every retired connection is taken whether its thread has finished or not; Stop
// uses this.
void CCmdListener::ReapConnections(bool wait) {
  std::vector<std::shared_ptr<CCmdConnection>> done;
  {
    std::lock_guard<std::mutex> lock(m_graveLock);
    for (auto it = m_retired.begin(); it != m_retired.end();) {
      if (wait || (*it)->m_bFinished) {
        done.push_back(std::move(*it));
        it = m_retired.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside every lock: the threads may still need them.
  for (auto& c : done) c->Close();
  done.clear();
}

// The accept thread is joined first, so no new connection is listed while this listener's are
// collected. If closing the socket fails, -1 returns with the connections untouched.
int CCmdListener::Stop() {
  if (m_acceptThread.joinable()) {
    m_stopEvent.Signal();
    m_acceptThread.join();
  }
  if (m_socket >= 0) {
    if (::close(m_socket) != 0 && errno != EINTR) {
      m_socket = -1;
      return -1;
    }
    m_socket = -1;
  }
  // Every connection of this listener goes, without a disconnect message.
  std::vector<std::shared_ptr<CCmdConnection>> mine;
  {
    std::lock_guard<std::mutex> lock(g_socketLock);
    for (auto it = g_socketList.begin(); it != g_socketList.end();) {
      if ((*it)->m_pListener == this) {
        mine.push_back(std::move(*it));
        it = g_socketList.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : mine) c->Close();
  mine.clear();
  // Then every retired connection, finished or not; the stop event is cleared afterwards so Start
  // can run again.
  ReapConnections(true);
  m_stopEvent.Clear();
  return 1;
}
