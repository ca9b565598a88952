#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/modal.h"
#include "platform/msgbox.h"
#include "support/event_pump.h"

namespace {

namespace fs = std::filesystem;
using plat::SingleInstance;

// Handles events until done() holds. The bound is time, not rounds: a round
// takes microseconds when no event is due, so a round count gave a slow
// hand-over on a loaded machine far less than it seemed to.
bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, 60000); }

// A second start on a thread of its own: it blocks the way the real one does.
class SecondStart {
public:
  explicit SecondStart(std::function<SingleInstance::Send()> send)
      : thread_([this, send = std::move(send)] {
          result = send();
          done = true;
        }) {}
  ~SecondStart() { thread_.join(); }
  std::atomic<bool> done{false};
  SingleInstance::Send result = SingleInstance::Send::Failed;

private:
  std::thread thread_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
  SingleInstanceTest() {
    char t[] = "/tmp/luma_si_XXXXXX";
    dir = ::mkdtemp(t);
    path = dir + "/Dravolintech Quintaro-" + std::to_string(::getuid());
  }
  ~SingleInstanceTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  SingleInstance::Send SendFrom(const std::string& line) const {
    return SingleInstance(path).SendToRunning(line, 20000);
  }
  std::string dir;
  std::string path;
};

// The user's runtime folder is used as it is when it is private, and never
// has its permissions changed: when it is open to others the socket goes
// into a private folder of the program's own inside it.
TEST_F(SingleInstanceTest, DefaultSocketIsPerUserInAPrivateFolder) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  const std::string name = "/Dravolintech Quintaro-" + std::to_string(::getuid());
  auto mode = [](const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);

  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(SingleInstance::DefaultSocketPath(), path);
  EXPECT_FALSE(fs::exists(dir + "/lumavane"));

  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(SingleInstance::DefaultSocketPath(), dir + "/lumavane" + name);
  EXPECT_EQ(mode(dir), 0755u);
  EXPECT_EQ(mode(dir + "/lumavane"), 0700u);
  EXPECT_EQ(SingleInstance::DefaultSocketPath(), dir + "/lumavane" + name);  // found again

  // A folder of that name open to others is not ours to use or to tighten.
  ::chmod((dir + "/lumavane").c_str(), 0755);
  EXPECT_EQ(SingleInstance::DefaultSocketPath().rfind(dir, 0), std::string::npos);
  EXPECT_EQ(mode(dir + "/lumavane"), 0755u);
  EXPECT_EQ(mode(dir), 0755u);
  old ? ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SingleInstanceTest, SecondStartWaitsUntilTheLineIsHandled) {
  SingleInstance first(path);
  std::vector<std::string> lines;
  bool senderBackDuringHandling = false;
  SecondStart* sender = nullptr;
  first.SetHandler([&](const std::string& line) {
    lines.push_back(line);
    senderBackDuringHandling = senderBackDuringHandling || sender->done;
  });
  ASSERT_TRUE(first.Listen());

  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

  for (std::string line : {"/data/a b/trace.sor", "", "\"/x/y.sor\""}) {
    SecondStart s([&, line] { return SendFrom(line); });
    sender = &s;
    ASSERT_TRUE(PumpUntil([&] { return s.done.load(); }));
    EXPECT_EQ(s.result, SingleInstance::Send::Delivered) << line;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"/data/a b/trace.sor", "", "\"/x/y.sor\""}));
  EXPECT_FALSE(senderBackDuringHandling);
}

TEST_F(SingleInstanceTest, WaitsWhileAModalLoopRunsAndNeverReenters) {
  SingleInstance first(path);
  QWidget window;
  window.showMinimized();
  first.SetWindow(&window);
  std::vector<std::string> lines;
  int depth = 0, deepest = 0;
  std::unique_ptr<SecondStart> second;
  first.SetHandler([&](const std::string& line) {
    ++depth;
    deepest = std::max(deepest, depth);
    lines.push_back(line);
    if (line == "one") {
      // Opening "one" asks a question; meanwhile "two" arrives.
      plat::ModalScope box;
      window.showMinimized();
      second = std::make_unique<SecondStart>([&] { return SendFrom("two"); });
      EXPECT_TRUE(PumpUntil([&] { return !window.isMinimized(); }));  // it arrived
      EXPECT_EQ(lines.size(), 1u);
      EXPECT_FALSE(second->done);
    }
    --depth;
  });
  ASSERT_TRUE(first.Listen());

  std::unique_ptr<SecondStart> firstSend;
  {
    plat::ModalScope dialogUp;
    firstSend = std::make_unique<SecondStart>([&] { return SendFrom("one"); });
    ASSERT_TRUE(PumpUntil([&] { return !window.isMinimized(); }));  // brought to the front at once
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(firstSend->done);
  }
  ASSERT_TRUE(PumpUntil([&] { return firstSend->done && second && second->done; }));
  EXPECT_EQ(firstSend->result, SingleInstance::Send::Delivered);
  EXPECT_EQ(second->result, SingleInstance::Send::Delivered);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(deepest, 1);
}

// Watches the running instance's connections on the GUI thread: counts
// each one it lets go of (a deferred deletion), and keeps the object that
// takes their signals, so that a test can ask whether a connection's signal
// is what it is running inside.
class ConnectionWatch : public QObject {
public:
  ConnectionWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~ConnectionWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::DeferredDelete && qobject_cast<QLocalSocket*>(watched)) ++released;
    if (event->type() == QEvent::ChildAdded &&
        qobject_cast<QLocalSocket*>(static_cast<QChildEvent*>(event)->child())) {
      owner = watched;
    }
    return false;
  }
  // True while a connection's signal is being delivered to its owner.
  bool InsideConnectionSignal() const {
    struct Peek : QObject {
      using QObject::sender;
    };
    QObject* (QObject::*senderOf)() const = &Peek::sender;
    return owner && qobject_cast<QLocalSocket*>((owner->*senderOf)()) != nullptr;
  }
  int released = 0;
  QPointer<QObject> owner;
};

// A second start that ends early: it sends `bytes`, then closes at once or,
// with waitFor, once that flag is set.
SingleInstance::Send SendAndGo(const std::string& path, const QByteArray& bytes, const std::atomic<bool>* waitFor) {
  QLocalSocket s;
  s.connectToServer(QString::fromStdString(path));
  if (!s.waitForConnected(20000)) return SingleInstance::Send::NoInstance;
  s.write(bytes);
  s.waitForBytesWritten(20000);
  while (waitFor && !*waitFor) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  s.abort();
  return SingleInstance::Send::Failed;
}

QByteArray Framed(const std::string& line) {
  QByteArray out;
  const auto n = static_cast<uint32_t>(line.size());
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(line.data(), static_cast<qsizetype>(line.size()));
  return out;
}

// The open of a handed-over line asks a question; the second start may be
// gone by then, or go while the box is up. The running instance answers,
// handles the line, and serves the next start as before.
TEST_F(SingleInstanceTest, SecondStartThatEndsEarlyCostsNothing) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool closeWhileBoxUp;
    bool handled;
  };
  const Case cases[] = {
      {"closes while the question is up", Framed("/t/crc.sor"), true, true},
      {"closes right after a complete frame", Framed("/t/crc.sor"), false, true},
      {"closes mid-frame", Framed("/t/crc.sor").left(7), false, false},
      {"closes mid-header", Framed("/t/crc.sor").left(2), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SingleInstance first(path);
    ConnectionWatch watch;
    std::atomic<bool> boxUp{false};
    std::vector<std::string> lines;
    std::vector<std::string> answered;
    std::unique_ptr<SecondStart> early;
    const plat::MessageBoxHandler previous =
        plat::SetMessageBoxHandler([&](const plat::MessageBoxRequest& req) {
          // The box's own loop runs until the second start has gone and the
          // instance has let go of its connection.
          plat::ModalScope box;
          boxUp = true;
          EXPECT_TRUE(PumpUntil([&] { return early->done && watch.released > 0; }));
          answered.push_back(req.text);
          return static_cast<int>(plat::IDYES);
        });
    bool insideSignal = false;
    first.SetHandler([&](const std::string& line) {
      insideSignal = insideSignal || watch.InsideConnectionSignal();
      if (line == "/t/crc.sor") plat::MessageBox("CRC in file wrong!", plat::MB_YESNO);
      lines.push_back(line);
    });
    ASSERT_TRUE(first.Listen());

    early = std::make_unique<SecondStart>(
        [&] { return SendAndGo(path, c.bytes, c.closeWhileBoxUp ? &boxUp : nullptr); });
    ASSERT_TRUE(PumpUntil([&] { return early->done && watch.released > 0 && (!c.handled || !lines.empty()); }));

    SecondStart next([&] { return SendFrom("/t/next.sor"); });
    ASSERT_TRUE(PumpUntil([&] { return next.done.load(); }));
    EXPECT_EQ(next.result, SingleInstance::Send::Delivered);
    EXPECT_EQ(lines, c.handled ? (std::vector<std::string>{"/t/crc.sor", "/t/next.sor"})
                               : std::vector<std::string>{"/t/next.sor"});
    EXPECT_EQ(answered.size(), c.handled ? 1u : 0u);
    // The open and its boxes never run inside the connection's own signal:
    // the connection may be deleted under them.
    EXPECT_FALSE(insideSignal);
    plat::SetMessageBoxHandler(previous);
  }
}

TEST_F(SingleInstanceTest, StaleSocketIsReplacedLiveOneIsNot) {
  {
    // A socket file whose process is gone.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(SingleInstance(path).SendToRunning("x", 1000), SingleInstance::Send::NoInstance);

  SingleInstance first(path);
  std::vector<std::string> lines;
  first.SetHandler([&](const std::string& l) { lines.push_back(l); });
  ASSERT_TRUE(first.Listen());
  SingleInstance rival(path);
  EXPECT_FALSE(rival.Listen());

  SecondStart s([&] { return SingleInstance(path).StartOrHandOver("/t.sor") == SingleInstance::Start::HandedOver
                                 ? SingleInstance::Send::Delivered
                                 : SingleInstance::Send::Failed; });
  ASSERT_TRUE(PumpUntil([&] { return s.done.load(); }));
  EXPECT_EQ(s.result, SingleInstance::Send::Delivered);
  EXPECT_EQ(lines, std::vector<std::string>{"/t.sor"});
}

TEST_F(SingleInstanceTest, FirstStartBecomesTheRunningInstance) {
  SingleInstance first(path);
  EXPECT_EQ(first.StartOrHandOver("/a.sor"), SingleInstance::Start::First);
  EXPECT_TRUE(first.IsListening());
  EXPECT_EQ(SingleInstance("").StartOrHandOver("x"), SingleInstance::Start::Failed);
  // With no instance running, a long line is no reason not to start.
  SingleInstance other(dir + "/other");
  EXPECT_EQ(other.StartOrHandOver(std::string(SingleInstance::kMaxLine + 1, 'a')), SingleInstance::Start::First);
  EXPECT_FALSE(other.lineTooLong());
}

TEST_F(SingleInstanceTest, LinesOverTheCapAreRefused) {
  SingleInstance first(path);
  std::vector<size_t> sizes;
  first.SetHandler([&](const std::string& l) { sizes.push_back(l.size()); });
  ASSERT_TRUE(first.Listen());

  // The sender will not send one, and a second start with one ends instead
  // of running as an instance of its own.
  const std::string tooLong(SingleInstance::kMaxLine + 1, 'a');
  EXPECT_EQ(SingleInstance(path).SendToRunning(tooLong, 1000), SingleInstance::Send::TooLong);
  SingleInstance second(path);
  EXPECT_EQ(second.StartOrHandOver(tooLong), SingleInstance::Start::Failed);
  EXPECT_TRUE(second.lineTooLong());
  EXPECT_FALSE(second.IsListening());
  // A peer that claims one is cut off without an answer.
  SecondStart raw([&] {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path));
    if (!s.waitForConnected(20000)) return SingleInstance::Send::NoInstance;
    const uint32_t n = SingleInstance::kMaxLine + 1;
    const char header[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                            static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
    s.write(header, 4);
    s.write(std::string(1000, 'a').c_str(), 1000);
    s.waitForBytesWritten(20000);
    while (s.state() == QLocalSocket::ConnectedState && s.bytesAvailable() == 0) s.waitForReadyRead(20000);
    return s.bytesAvailable() > 0 ? SingleInstance::Send::Delivered : SingleInstance::Send::Failed;
  });
  ASSERT_TRUE(PumpUntil([&] { return raw.done.load(); }));
  EXPECT_EQ(raw.result, SingleInstance::Send::Failed);

  // Exactly at the cap is fine.
  SecondStart atCap([&] { return SendFrom(std::string(SingleInstance::kMaxLine, 'b')); });
  ASSERT_TRUE(PumpUntil([&] { return atCap.done.load(); }));
  EXPECT_EQ(atCap.result, SingleInstance::Send::Delivered);
  EXPECT_EQ(sizes, std::vector<size_t>{SingleInstance::kMaxLine});
}

}  // namespace
