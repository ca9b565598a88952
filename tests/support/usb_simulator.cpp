/*
 * Simulates an instrument behind the USB provider interface. Open hands out Device and Pipe
 * channels, and both forward into the Simulator, where every call takes the mutex m_. Control
 * checks and records each request, then stages its scripted reply in reply_. StartRead parks one
 * pending read in read_. The thread running Run waits on cv_ until a read can complete, copies
 * reply bytes into it, and calls its callback. The program is expected to send the count request
 * first, then a header request followed by its body request for each file. Reply numbers follow
 * request numbers.
 */
#include "support/usb_simulator.h"

#include <chrono>
#include <cstring>

namespace usbsim {

namespace {
// The control code and pipe-reset code the simulator accepts. Any other code sent to the device is
// recorded as a violation; on the pipe it simply fails.
constexpr uint32_t kControl = 0x80002010;
constexpr uint32_t kResetPipe = 0x220008;
constexpr uint32_t kBlockConstant = 0x471;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Exactly n bytes: the name cut to n, or followed by zero bytes.
Bytes NameField(const std::string& name, size_t n) {
  Bytes f(n, 0);
  std::memcpy(f.data(), name.data(), std::min(n, name.size()));
  return f;
}
}  // namespace

File OldFile(const std::string& name, Bytes body, int h) {
  File f;
  f.header = NameField(name, static_cast<size_t>(h));
  f.body = std::move(body);
  // The announced length is fixed whatever body is given, so a body of any other size is never
  // counted as sent whole.
  f.bodyLength = 147456;
  return f;
}

File NewFile(const std::string& name, Bytes body, int h, std::optional<uint32_t> L) {
  File f;
  // The header is h - 4 name bytes followed by the little-endian length, so h = 32 gives 28 name
  // bytes. An L that differs from the body's size is what the body request must announce and what
  // the whole-body check compares against.
  f.header = NameField(name, static_cast<size_t>(h - 4));
  const uint32_t len = L ? *L : static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) f.header.push_back(static_cast<uint8_t>(len >> (8 * i)));
  f.body = std::move(body);
  f.bodyLength = len;
  return f;
}

class Simulator::Device : public plat::usb::Channel {
public:
  explicit Device(Simulator* s) : s_(s) {}
  bool Control(uint32_t code, const uint8_t* block, size_t blockLen, const uint8_t* request,
               size_t requestLen) override {
    return s_->Control(code, block, blockLen, request, requestLen);
  }
  // The device channel carries only control requests; all reads go through the pipe.
  bool StartRead(uint8_t*, size_t, std::function<void(size_t, bool)>) override { return false; }
  void CancelRead() override {}

private:
  Simulator* s_;
};

class Simulator::Pipe : public plat::usb::Channel {
public:
  explicit Pipe(Simulator* s) : s_(s) {}
  bool Control(uint32_t code, const uint8_t*, size_t, const uint8_t*, size_t) override {
    // Only the reset code succeeds, and only while the device is still present.
    return code == kResetPipe && s_->Reset();
  }
  bool StartRead(uint8_t* buf, size_t len, std::function<void(size_t, bool)> done) override {
    return s_->StartRead(buf, len, std::move(done));
  }
  void CancelRead() override { s_->CancelRead(); }

private:
  Simulator* s_;
};

Simulator::Simulator(Script script) : s_(std::move(script)) {
  // Registration happens before the thread starts. previous_ keeps the earlier providers so the
  // destructor can restore them.
  previous_ = plat::usb::SetProviders({this});
  thread_ = std::thread([this] { Run(); });
}

Simulator::~Simulator() {
  // Unregistering comes first so no new opens reach a simulator that is being torn down. stop_ is
  // set under the lock so Run cannot miss it between its predicate check and its wait.
  plat::usb::SetProviders(previous_);
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

std::vector<plat::usb::InterfaceEntry> Simulator::ListInterfaces(const plat::usb::Guid& cls) {
  // s_ is only ever read after construction, so it is read here without the lock.
  if (!(cls == kOtdrGuid)) return {};
  return s_.interfaces;
}

std::unique_ptr<plat::usb::Channel> Simulator::Open(const std::string& path, bool overlapped) {
  std::lock_guard lock(m_);
  // Every attempted path is recorded, including those that are refused below.
  opened_.push_back(path);
  if (gone_) return nullptr;
  for (const auto& e : s_.interfaces) {
    if (e.fault != plat::usb::InterfaceEntry::Fault::None) continue;
    if (path == e.path) {
      // A wrong I/O mode is only recorded; the open still goes ahead.
      if (overlapped) violations_.push_back("device opened for overlapped I/O");
      // deviceOpens_ counts device opens that reach this point. With refuseDeviceOpenFrom = 1 the
      // first open works and every later one is refused.
      const int n = deviceOpens_++;
      if (s_.refuseDeviceOpenFrom >= 0 && n >= s_.refuseDeviceOpenFrom) return nullptr;
      return std::make_unique<Device>(this);
    }
    if (path == e.path + "\\PIPE02") {
      if (!overlapped) violations_.push_back("pipe opened without overlapped I/O");
      if (s_.refusePipe) return nullptr;
      return std::make_unique<Pipe>(this);
    }
  }
  return nullptr;
}

// The caller must hold m_; Control calls it with the lock held.
void Simulator::Violation(std::string what) { violations_.push_back(std::move(what)); }

bool Simulator::Control(uint32_t code, const uint8_t* block, size_t blockLen, const uint8_t* request,
                        size_t requestLen) {
  std::lock_guard lock(m_);
  if (gone_) return false;
  if (code != kControl) {
    Violation("unknown control code");
    return false;
  }
  if (block == nullptr || blockLen != 16 || request == nullptr || requestLen != 6) {
    Violation("control block or request of the wrong size");
    return false;
  }
  if (Le32(block) != 0 || Le32(block + 4) != 6 || Le32(block + 8) != 0 || Le32(block + 12) != kBlockConstant)
    Violation("control block fields");
  if (request[0] != 0 || request[1] != 0 || request[2] != 0) Violation("request zero fields");
  // Request layout: three zero bytes, a 16-bit little-endian length, then the command byte. For
  // example, 00 00 00 0B 00 82 is a header request announcing 11 bytes.
  Request r{request[5], static_cast<uint16_t>(request[3] | request[4] << 8)};
  const int n = static_cast<int>(requests_.size());
  // The request is recorded before failRequest is tested, so a failed request still appears in
  // requests() and still uses up its number.
  requests_.push_back(r);
  if (n == s_.failRequest) return false;

  Bytes reply;
  int file = -1;
  switch (r.command) {
    case 0x81:
      if (n != 0) Violation("count request out of order");
      if (r.length != 4) Violation("count request length");
      if (s_.count) {
        for (int i = 0; i < 4; ++i) reply.push_back(static_cast<uint8_t>(*s_.count >> (8 * i)));
      }
      break;
    case 0x82:
      if (r.length != s_.headerLength) Violation("header request length");
      // headersAsked_ advances even past the script's files, and those header replies are empty.
      // An empty reply that is not silent leaves any read of nonzero length pending until it is
      // cancelled.
      file = headersAsked_++;
      if (file < static_cast<int>(s_.files.size())) reply = s_.files[static_cast<size_t>(file)].header;
      // Reset to -1 so Run never treats a header reply as a body.
      file = -1;
      break;
    case 0x83: {
      // A body always belongs to the most recent header request.
      file = headersAsked_ - 1;
      if (file < 0 || file >= static_cast<int>(s_.files.size())) {
        Violation("body request without its header");
        file = -1;
        break;
      }
      const File& f = s_.files[static_cast<size_t>(file)];
      // Only the low 16 bits travel, so an OldFile's 147,456 bytes must be announced as 16,384.
      if (r.length != (f.bodyLength & 0xFFFF)) Violation("body request length field");
      reply = f.body;
      // A zero-length body never reaches Run's whole-body check through a read, so it is recorded
      // here.
      if (f.bodyLength == 0 && f.body.empty()) whole_.push_back({});  // nothing to read
      break;
    }
    default:
      Violation("unknown command");
      return false;
  }
  // A new request replaces any reply that has not been fully read.
  reply_ = std::move(reply);
  replyPos_ = 0;
  replyNo_ = n;
  bodyFile_ = file;
  // The count reply is silent when the script has no count.
  replySilent_ = n == s_.silentReply || (r.command == 0x81 && !s_.count);
  cv_.notify_all();
  return true;
}

bool Simulator::Reset() {
  std::lock_guard lock(m_);
  ++resets_;
  return !gone_;
}

bool Simulator::StartRead(uint8_t* buf, size_t len, std::function<void(size_t, bool)> done) {
  std::lock_guard lock(m_);
  if (read_) return false;
  read_ = Read{buf, len, std::move(done)};
  cancel_ = false;
  cv_.notify_all();
  return true;
}

void Simulator::CancelRead() {
  std::lock_guard lock(m_);
  ++cancels_;
  cancel_ = true;
  cv_.notify_all();
}

void Simulator::Run() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] {
      // Wakes for stop, or for a pending read that can finish: a cancel, a vanished device, reply
      // bytes still left, or a zero-length read. A silent reply can only be ended by a cancel, a
      // vanished device or stop.
      return stop_ || (read_ && (cancel_ || gone_ || (!replySilent_ && replyPos_ < reply_.size()) ||
                                 (!replySilent_ && read_->len == 0)));
    });
    if (stop_) {
      if (read_) {
        auto done = std::move(read_->done);
        read_.reset();
        done(0, false);
      }
      return;
    }
    if (cancel_ || gone_) {
      auto done = std::move(read_->done);
      read_.reset();
      cancel_ = false;
      // done runs outside the lock because the callback may call StartRead, which locks m_ again.
      lock.unlock();
      done(0, false);
      lock.lock();
      continue;
    }
    if (s_.replyDelayMs > 0) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(s_.replyDelayMs));
      lock.lock();
      // The read may have been cancelled during the delay. Looping back lets the cancel branch
      // complete it.
      if (!read_ || cancel_) continue;
    }
    Read r = std::move(*read_);
    read_.reset();
    size_t n = std::min(r.len, reply_.size() - replyPos_);
    bool ok = true;
    // Worked cut with cutReply 2, cutAt 100 and reads of 64: the first read gets 64 and the second
    // gets 36 (100 - 64). The reply then turns silent, so later reads wait for a cancel.
    if (replyNo_ == s_.cutReply && s_.cutAt < reply_.size() && replyPos_ + n >= s_.cutAt) {
      n = s_.cutAt > replyPos_ ? s_.cutAt - replyPos_ : 0;
      // The read ends with ok false, and every later Control, Reset, Open or read fails from then
      // on.
      if (s_.goneAtCut) {
        gone_ = true;
        ok = false;
      }
      replySilent_ = true;  // nothing more of this reply
    }
    // Streaming applies only to body replies. Each piece is copied under the lock, between sleeps
    // taken without it.
    if (bodyFile_ >= 0 && s_.streamStepMs > 0 && s_.streamBytes > 0) {
      // Piece by piece; a cancel ends the read with what arrived so far.
      size_t sent = 0;
      while (sent < n) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(s_.streamStepMs));
        lock.lock();
        if (cancel_ || stop_) {
          cancel_ = false;
          ok = false;
          break;
        }
        const size_t piece = std::min(s_.streamBytes, n - sent);
        std::memcpy(r.buf + sent, reply_.data() + replyPos_ + sent, piece);
        sent += piece;
      }
      n = sent;
    } else if (n > 0) {
      std::memcpy(r.buf, reply_.data() + replyPos_, n);
    }
    // replyPos_ advances only by the bytes actually copied, so the next read resumes there. A cut
    // or cancelled body, or one whose bodyLength differs from its size, never counts as whole.
    replyPos_ += n;
    // Whole: every byte of a body of the announced length went out to reads
    // that ended well, in one read or in several.
    if (ok && bodyFile_ >= 0 && replyPos_ == reply_.size() &&
        reply_.size() == s_.files[static_cast<size_t>(bodyFile_)].bodyLength)
      whole_.push_back(reply_);
    lock.unlock();
    r.done(n, ok);
    lock.lock();
  }
}

// Each accessor returns a copy taken under the lock, so tests can call it while the thread is
// running.
std::vector<Simulator::Request> Simulator::requests() const {
  std::lock_guard lock(m_);
  return requests_;
}
std::vector<std::string> Simulator::opened() const {
  std::lock_guard lock(m_);
  return opened_;
}
int Simulator::resets() const {
  std::lock_guard lock(m_);
  return resets_;
}
int Simulator::cancels() const {
  std::lock_guard lock(m_);
  return cancels_;
}
std::vector<std::string> Simulator::violations() const {
  std::lock_guard lock(m_);
  return violations_;
}
std::vector<Bytes> Simulator::bodiesSentWhole() const {
  std::lock_guard lock(m_);
  return whole_;
}

}  // namespace usbsim
