// The server object: its listener, its callbacks and its notification
// window.

#include "link/cmd_server.h"
#include "platform/msgbox.h"

// Stores both tokens by value, so the caller's arrays need not outlive the server.
CCmdServerWnd::CCmdServerWnd(const CmdToken& accessToken, const CmdToken& replyToken)
    : m_accessToken(accessToken), m_replyToken(replyToken) {}

CCmdServerWnd::~CCmdServerWnd() {
  // Every thread ends before the relay and the tokens go.
  m_listener.Stop();
}

void CCmdServerWnd::SetNotifyWindow(QObject* window) { m_relay.SetTarget(window); }

// All listener fields are filled before Start, because the accept and receive threads read them;
// the listener-error callback does nothing, so a failed Start shows up only in the return value
// and the box.
int CCmdServerWnd::Listen() {
  m_listener.m_nPort = static_cast<uint16_t>(m_nPort);
  m_listener.m_pContext = this;
  m_listener.m_pfnAccept = &CCmdServerWnd::OnAcceptCallback;
  m_listener.m_pfnClose = &CCmdServerWnd::OnCloseCallback;
  m_listener.m_pfnReceive = &CCmdServerWnd::OnReceiveCallback;
  m_listener.m_pfnError = &CCmdServerWnd::OnErrorCallback;
  // A lambda without captures converts to the plain function pointer the field needs.
  m_listener.m_pfnListenerError = [](void*, CCmdListener*, int) {};
  if (m_listener.Start() == 1) return 1;
  plat::MessageBox("Listen failed");
  return 0;
}

int CCmdServerWnd::StopListen() { return m_listener.Stop(); }

bool CCmdServerWnd::RemoveConnection(CCmdConnection* conn) { return m_listener.Retire(conn); }

void CCmdServerWnd::PostNotify(unsigned message, std::vector<uint8_t> data, const std::string& peer) {
  m_relay.Post(message, std::move(data), peer);
}

void CCmdServerWnd::OnAcceptCallback(void* context, CCmdConnection* conn) {
  // The context is the server that Listen registered; it is recorded as the connection's owner.
  conn->m_pOwner = static_cast<CCmdServerWnd*>(context);
}

namespace {

// The callback that takes a connection off the list reports it, once.
void Disconnected(CCmdServerWnd* server, CCmdConnection* conn) {
  // Retire is true only for the call that really takes the connection off the list, so when both
  // the close and the error callback fire for one connection only the first posts; a connection
  // with no peer address posts nothing.
  if (server->RemoveConnection(conn) && !conn->m_strPeerAddress.empty())
    server->PostNotify(WM_REMOTE_DISCONNECTED, {}, conn->m_strPeerAddress);
}

}  // namespace

void CCmdServerWnd::OnCloseCallback(void* context, CCmdConnection* conn) {
  Disconnected(static_cast<CCmdServerWnd*>(context), conn);
}

void CCmdServerWnd::OnErrorCallback(void* context, CCmdConnection* conn, int) {
  Disconnected(static_cast<CCmdServerWnd*>(context), conn);
}

// The context is not needed here: the bytes go into the connection's own buffer, and every
// complete frame in it is dispatched at once.
void CCmdServerWnd::OnReceiveCallback(void*, CCmdConnection* conn, const uint8_t* bytes, int count) {
  conn->AppendToCmdBuffer(bytes, count);
  conn->ParseCmdBuffer();
}
