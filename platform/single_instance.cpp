#include "platform/single_instance.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/modal.h"

namespace plat {

namespace {

constexpr char kAck = 0x06;
constexpr int kHeader = 4;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A folder that exists, is no symbolic link and belongs to the user.
bool IsUsersFolder(const std::string& dir, mode_t* mode = nullptr) {
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if (mode != nullptr) *mode = st.st_mode;
  return true;
}

// ... and closed to everyone else. A folder is never tightened: the
// program may not have made it.
bool IsPrivateFolder(const std::string& dir) {
  mode_t mode = 0;
  return IsUsersFolder(dir, &mode) && (mode & 077) == 0;
}

// A user-only folder of the program's own at dir, made when missing.
std::string OwnFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(dir) ? dir : std::string();
}

std::string RuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    if (IsPrivateFolder(xdg)) return xdg;
    // The user's folder, open to others: a folder of our own inside it.
    if (IsUsersFolder(xdg)) {
      std::string own = OwnFolder(std::string(xdg) + "/lumavane");
      if (!own.empty()) return own;
    }
  }
  return OwnFolder("/tmp/lumavane-" + std::to_string(getuid()));
}

bool PeerIsSameUser(QLocalSocket* socket) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

QByteArray Frame(std::string_view line) {
  QByteArray out;
  const auto n = static_cast<uint32_t>(line.size());
  for (int i = 0; i < kHeader; ++i) out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(line.data(), static_cast<qsizetype>(line.size()));
  return out;
}

}  // namespace

class SingleInstance::Server : public QObject {
public:
  explicit Server(std::string path) : path_(std::move(path)) {
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, [this] { Drain(); });
    connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
  }
  ~Server() override {
    if (listener_ != 0) RemoveModalEndListener(listener_);
    server_.close();
    for (QLocalSocket* peer : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
      disconnect(peer, nullptr, this, nullptr);
      delete peer;
    }
  }

  bool Listen() {
    if (server_.isListening()) return true;
    struct stat st{};
    if (lstat(path_.c_str(), &st) == 0) {
      // A user-only server is put in place by renaming, which would take
      // the name from a live instance: look first. A socket nobody answers
      // on was left behind by an instance that died.
      if (IsLive()) return false;
      QLocalServer::removeServer(Q(path_));
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(Q(path_));
  }

  bool IsListening() const { return server_.isListening(); }

  std::function<void(const std::string&)> handler;
  QPointer<QWidget> window;

private:
  struct Pending {
    QPointer<QLocalSocket> peer;
    std::string line;
  };

  bool IsLive() const {
    QLocalSocket probe;
    probe.connectToServer(Q(path_));
    const bool live = probe.waitForConnected(2000);
    probe.abort();
    return live;
  }

  void Accept() {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      peer->setParent(this);
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      if (!PeerIsSameUser(peer)) {
        peer->abort();
        peer->deleteLater();
        continue;
      }
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] { Read(peer); });
      Read(peer);
    }
  }

  // Takes a whole line off the peer, and nothing more: the line is handled
  // later from the event loop. The handler's open may run a modal loop, and
  // a peer that goes meanwhile is deleted there; it must not be deleted
  // under its own signal.
  void Read(QLocalSocket* peer) {
    if (peer->property("framed").toBool()) {
      peer->readAll();  // one line per connection
      return;
    }
    QByteArray buf = peer->property("buf").toByteArray();
    buf.append(peer->readAll());
    if (buf.size() >= kHeader) {
      uint32_t n = 0;
      for (int i = 0; i < kHeader; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(buf[i])) << (8 * i);
      if (n > kMaxLine) {
        peer->abort();
        peer->deleteLater();
        return;
      }
      if (buf.size() >= kHeader + static_cast<qsizetype>(n)) {
        peer->setProperty("framed", true);
        peer->setProperty("buf", QVariant());
        queue_.push_back({peer, std::string(buf.constData() + kHeader, n)});
        BringToFront();
        QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
        return;
      }
    }
    peer->setProperty("buf", buf);
  }

  void BringToFront() {
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
  }

  void Drain() {
    while (!queue_.empty()) {
      if (busy_ || InModalLoop()) {
        WaitForModalEnd();
        return;
      }
      Pending p = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      if (handler) handler(p.line);
      busy_ = false;
      // A second start that has gone gets no answer.
      if (p.peer && p.peer->state() == QLocalSocket::ConnectedState) {
        p.peer->write(&kAck, 1);
        p.peer->flush();
      }
    }
  }

  void WaitForModalEnd() {
    if (listener_ == 0) {
      listener_ = AddModalEndListener([this] { QTimer::singleShot(0, this, [this] { Drain(); }); });
    }
    // A modal window that is not the layer's own says nothing when it
    // closes: look again shortly.
    if (!busy_) retry_.start();
  }

  std::string path_;
  QLocalServer server_;
  QTimer retry_;
  std::deque<Pending> queue_;
  bool busy_ = false;
  int listener_ = 0;
};

std::string SingleInstance::DefaultSocketPath() {
  const std::string dir = RuntimeFolder();
  if (dir.empty()) return {};
  return dir + "/" + std::string(kName) + "-" + std::to_string(getuid());
}

SingleInstance::SingleInstance(std::string socketPath) : path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Send SingleInstance::SendToRunning(std::string_view line, int ackTimeoutMs) const {
  if (path_.empty()) return Send::Failed;
  QLocalSocket socket;
  socket.connectToServer(Q(path_));
  if (!socket.waitForConnected(5000)) {
    const auto err = socket.error();
    return err == QLocalSocket::ServerNotFoundError || err == QLocalSocket::ConnectionRefusedError ? Send::NoInstance
                                                                                                   : Send::Failed;
  }
  // Too long for the hand-over matters only when there is someone to
  // hand over to; the running instance sees a connection that ends.
  if (line.size() > kMaxLine) {
    socket.abort();
    return Send::TooLong;
  }
  socket.write(Frame(line));
  if (!socket.waitForBytesWritten(5000)) return Send::Failed;
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(ackTimeoutMs)) return Send::Failed;
  }
  char ack = 0;
  const bool ok = socket.read(&ack, 1) == 1 && ack == kAck;
  socket.disconnectFromServer();
  return ok ? Send::Delivered : Send::Failed;
}

bool SingleInstance::Listen() {
  if (path_.empty()) return false;
  if (!server_) server_ = std::make_unique<Server>(path_);
  return server_->Listen();
}

bool SingleInstance::IsListening() const { return server_ && server_->IsListening(); }

void SingleInstance::SetHandler(std::function<void(const std::string&)> handler) {
  if (!server_) server_ = std::make_unique<Server>(path_);
  server_->handler = std::move(handler);
}

void SingleInstance::SetWindow(QWidget* window) {
  if (!server_) server_ = std::make_unique<Server>(path_);
  server_->window = window;
}

SingleInstance::Start SingleInstance::StartOrHandOver(std::string_view line) {
  lineTooLong_ = false;
  // Twice: another instance may have started between our look and our
  // listen.
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (SendToRunning(line)) {
      case Send::Delivered:
        return Start::HandedOver;
      case Send::TooLong:
        lineTooLong_ = true;
        return Start::Failed;
      case Send::Failed:
        return Start::Failed;
      case Send::NoInstance:
        break;
    }
    if (Listen()) return Start::First;
  }
  return Start::Failed;
}

}  // namespace plat
