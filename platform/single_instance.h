#pragma once
// One running instance per user. A second start hands its command line to
// the running instance over a local socket and waits until that instance
// has handled it (its open finished, message boxes included), then ends.
//
// The socket lives in a folder only the user can enter, its name carries
// the user id, the server accepts only peers of the same user, and a
// command line is at most kMaxLine bytes; the receiver gets the bytes as a
// line and nothing more (the shell treats it as a path to open).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace plat {

class SingleInstance {
public:
  static constexpr size_t kMaxLine = 64 * 1024;
  // The name every instance of the program looks for.
  static constexpr std::string_view kName = "Dravolintech Quintaro";

  // The user's socket: "<runtime folder>/Dravolintech Quintaro-<uid>", the
  // runtime folder being $XDG_RUNTIME_DIR when it is the user's alone, a
  // user-only "lumavane" folder inside it when it is the user's but open to
  // others, else a user-only /tmp/lumavane-<uid>. No existing folder's
  // permissions are changed. Empty when no safe folder can be had.
  static std::string DefaultSocketPath();

  explicit SingleInstance(std::string socketPath = DefaultSocketPath());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  const std::string& socketPath() const { return path_; }

  // ---- The second start ----
  enum class Send { Delivered, NoInstance, TooLong, Failed };
  // Sends line and blocks until the running instance acknowledged it after
  // handling it. ackTimeoutMs < 0 waits as long as it takes. An empty line
  // is sent too (it only brings the running instance to the front); a line
  // longer than kMaxLine is not sent (TooLong when an instance runs,
  // NoInstance when none does). Needs no event loop.
  Send SendToRunning(std::string_view line, int ackTimeoutMs = -1) const;

  // ---- The running instance ----
  // Starts serving. A socket left behind by an instance that died is
  // removed; a live one makes this fail.
  bool Listen();
  bool IsListening() const;
  // Receives every line, in arrival order, on the GUI thread, never while a
  // modal loop runs and never inside itself: a line that comes meanwhile
  // waits, and so does its sender.
  void SetHandler(std::function<void(const std::string& line)> handler);
  // The window shown normal, raised and activated when a line arrives.
  void SetWindow(QWidget* window);

  // ---- Start-up ----
  enum class Start { First, HandedOver, Failed };
  // Hands line to a running instance (HandedOver: end the program), or
  // becomes the running instance (First).
  Start StartOrHandOver(std::string_view line);
  // After a Failed start: an instance runs, but the line is over kMaxLine
  // and was not handed over. The program ends too, after saying so, and
  // opens no window: a second start never runs as an instance of its own.
  bool lineTooLong() const { return lineTooLong_; }

private:
  class Server;
  std::string path_;
  std::unique_ptr<Server> server_;
  bool lineTooLong_ = false;
};

}  // namespace plat
