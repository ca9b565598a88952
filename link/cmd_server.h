#pragma once
// The TCP command server through which a remote device connects,
// authenticates with an 8-byte token, sends measurement and trace data and
// receives commands. It runs one accept thread and one receive thread per
// connection; what it receives reaches a window only as posted messages.
// Nothing in the program creates it.
//
// Frames on the wire: FF 00, payload length L (16-bit little-endian), the
// payload (its first byte the command code), 00 FF.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posted_message.h"
#include "platform/socket.h"

class QObject;

// Messages posted to the notification window. Their data are the command's
// bytes after the code; the text is the peer's dotted address.
enum : unsigned {
  WM_REMOTE_CONNECTED = 0x908,
  WM_REMOTE_DISCONNECTED = 0x909,
  WM_REMOTE_MSG5 = 0x910,
  WM_REMOTE_MSG3 = 0x911,
  WM_REMOTE_MSG4 = 0x912,
  WM_REMOTE_MSG6 = 0x913,
  WM_REMOTE_ACK = 0x914,
  WM_REMOTE_TRACE = 0x915,
  WM_REMOTE_MSG7 = 0x916,
  WM_REMOTE_MSG9 = 0x917,
  WM_REMOTE_MSG10 = 0x918,
  WM_REMOTE_MSG11 = 0x919,
};

inline constexpr int kCmdBufferSize = 149600;
inline constexpr int kTraceBufferSize = 0x20000;
inline constexpr int kRecvChunk = 10240;

using CmdToken = std::array<uint8_t, 8>;

class CCmdConnection;
class CCmdListener;
class CCmdServerWnd;

// Every open connection of the process, guarded by g_socketLock. A
// reference kept outside the lock keeps a connection alive while it is used.
extern std::vector<std::shared_ptr<CCmdConnection>> g_socketList;
extern std::mutex g_socketLock;

class CCmdConnection {
public:
  CCmdConnection();
  virtual ~CCmdConnection();
  CCmdConnection(const CCmdConnection&) = delete;
  CCmdConnection& operator=(const CCmdConnection&) = delete;

  // Starts the receive thread; false (the socket shut down) when it cannot
  // be created.
  bool Start(CCmdListener* listener);
  // True when every byte went out. Refused while the connection is not
  // active. Sends on one connection never interleave.
  bool Send(const uint8_t* bytes, int count);
  // Deactivates, wakes the receive thread and joins it (unless called on
  // that thread), and shuts the socket down; the descriptor itself is
  // closed only when the object goes, after the join.
  bool Close();

  // Received bytes: appended when they fit, otherwise dropped whole.
  void AppendToCmdBuffer(const uint8_t* bytes, int count);
  // Cuts the buffer into frames and dispatches them; 1 when it consumed or
  // discarded data, 0 when it waits for more.
  int ParseCmdBuffer();
  // One frame's payload of n bytes.
  virtual void DispatchCommand(const uint8_t* payload, int n);

  const uint8_t* CmdBuffer() const { return m_cmd_buffer.get(); }
  int CmdFill() const { return m_nCmdFill; }
  int TraceReceived() const { return m_nTraceReceived; }
  int TraceExpected() const { return m_nTraceExpected; }

  CCmdListener* m_pListener = nullptr;
  std::string m_strPeerAddress;
  uint16_t m_nPeerPort = 0;
  int m_socket = -1;
  std::atomic<bool> m_bActive{false};
  CCmdServerWnd* m_pOwner = nullptr;

private:
  friend class CCmdListener;
  void RecvThreadProc();
  void JoinReceiveThread();
  void TraceChunk(const uint8_t* payload, int n);
  bool OnOwnThread() const;

  plat::WakeFd m_stopEvent;
  std::thread m_recvThread;
  std::mutex m_joinLock;
  std::mutex m_sendLock;
  std::atomic<bool> m_bFinished{false};
  std::unique_ptr<uint8_t[]> m_cmd_buffer;
  int m_nCmdFill = 0;
  std::unique_ptr<uint8_t[]> m_traceBuffer;
  int m_nTraceReceived = 0;
  int m_nTraceExpected = 0;
};

class CCmdListener {
public:
  using AcceptFn = void (*)(void* context, CCmdConnection* conn);
  using CloseFn = void (*)(void* context, CCmdConnection* conn);
  using ReceiveFn = void (*)(void* context, CCmdConnection* conn, const uint8_t* bytes, int count);
  using ErrorFn = void (*)(void* context, CCmdConnection* conn, int error);
  using ListenerErrorFn = void (*)(void* context, CCmdListener* listener, int error);

  CCmdListener();
  virtual ~CCmdListener();
  CCmdListener(const CCmdListener&) = delete;
  CCmdListener& operator=(const CCmdListener&) = delete;

  // 1; -1 when running already or the thread cannot be made; -3 when the
  // port cannot be bound or listened on.
  int Start();
  // Ends the accept thread, closes the listening socket, then closes and
  // destroys every connection of this listener (posting nothing); 1, or -1
  // when the listening socket cannot be closed.
  int Stop();
  bool IsRunning() const { return m_acceptThread.joinable(); }
  // The bound port (useful when m_nPort is 0).
  uint16_t BoundPort() const { return m_nBoundPort; }

  // Joins and destroys removed connections whose threads have ended (all
  // of them when wait is set).
  void ReapConnections(bool wait);
  // Takes conn off g_socketList; true when it was there. The object is
  // destroyed later, after its receive thread has been joined. Off the list
  // and into the listener's keeping in one step: a Stop running meanwhile
  // finds the connection in one place or the other, and joins its thread.
  bool Retire(CCmdConnection* conn);

  uint16_t m_nPort = 0;
  void* m_pContext = nullptr;
  AcceptFn m_pfnAccept = nullptr;
  CloseFn m_pfnClose = nullptr;
  ReceiveFn m_pfnReceive = nullptr;
  ErrorFn m_pfnError = nullptr;
  ListenerErrorFn m_pfnListenerError = nullptr;

  // Runs in Retire between the two steps, for tests that stop the listener
  // right then.
  std::function<void()> m_onRetiring;

  // Timings; tests shorten them.
  long long m_nAcceptWaitUs = 1000001;
  int m_nRecvWaitMs = 1000;
  int m_nIdleTimeoutMs = 15000;
  int m_nSendWaitMs = 1000;

private:
  void AcceptThreadProc();

  int m_socket = -1;
  uint16_t m_nBoundPort = 0;
  std::thread m_acceptThread;
  plat::WakeFd m_stopEvent;
  std::mutex m_graveLock;
  std::vector<std::shared_ptr<CCmdConnection>> m_retired;
};

class CCmdServerWnd {
public:
  // The access token a peer must send and the token sent back; the program
  // builds in neither.
  CCmdServerWnd(const CmdToken& accessToken, const CmdToken& replyToken);
  virtual ~CCmdServerWnd();
  CCmdServerWnd(const CCmdServerWnd&) = delete;
  CCmdServerWnd& operator=(const CCmdServerWnd&) = delete;

  void SetPort(int port) { m_nPort = port; }
  // The window that receives the posted messages (as plat::PostedMessageEvent);
  // without one they are dropped. Call on the thread that made the server.
  void SetNotifyWindow(QObject* window);
  // Starts the listener with this server as the callbacks' context; 1, or
  // the box "Listen failed" and 0.
  int Listen();
  int StopListen();
  CCmdListener& Listener() { return m_listener; }

  // Takes conn off the list by identity; true when it was there.
  bool RemoveConnection(CCmdConnection* conn);

  bool SendFrame(CCmdConnection* conn, const uint8_t* payload, int n);
  // To the first active connection of the peer address; nothing when none.
  bool SendFrameTo(const std::string& peer, const uint8_t* payload, int n);

  // The reply token, to the connection that sent the handshake.
  int SendHandshakeReply(CCmdConnection* conn);
  // The reply token to a peer.
  int SendReplyToken(const std::string& peer);
  // Code 18, to a peer.
  int SendAck(const std::string& peer);
  int SendCmd1(const std::string& peer);
  int SendCmd2(const std::string& peer);
  int SendCmd3(const std::string& peer);
  int SendCmd4(const std::string& peer, const uint8_t (&bytes)[28]);
  int SendCmd5(const std::string& peer, const uint8_t (&bytes)[3]);
  int SendCmd6(const std::string& peer);
  int SendCmd7(const std::string& peer);
  int SendCmd8(const std::string& peer);
  int SendCmd12(const std::string& peer, uint32_t first, uint32_t second);
  int SendCmd13(const std::string& peer, uint32_t first, uint32_t second);
  // Sends the second value, then the first, then the third.
  int SendCmd14(const std::string& peer, uint32_t first, uint32_t second, uint32_t third);
  int SendCmd15(const std::string& peer, uint32_t value);
  int SendCmd16(const std::string& peer, uint32_t value);
  int SendCmd17(const std::string& peer);

  // Marks the connection active, when it is still listed.
  void ActivatePeer(CCmdConnection* conn);
  // Whether bytes match the access token; looks at all 8 bytes every time.
  bool IsAccessToken(const uint8_t* bytes) const;

  // Hands a message to the notification window; from any thread.
  virtual void PostNotify(unsigned message, std::vector<uint8_t> data, const std::string& peer);

  static void OnAcceptCallback(void* context, CCmdConnection* conn);
  static void OnCloseCallback(void* context, CCmdConnection* conn);
  static void OnReceiveCallback(void* context, CCmdConnection* conn, const uint8_t* bytes, int count);
  static void OnErrorCallback(void* context, CCmdConnection* conn, int error);

private:
  int SendPayload(const std::string& peer, std::initializer_list<uint8_t> head, const uint8_t* tail = nullptr,
                  int tailLen = 0);

  CmdToken m_accessToken;
  CmdToken m_replyToken;
  int m_nPort = 0;
  plat::MessageRelay m_relay;
  CCmdListener m_listener;
};
