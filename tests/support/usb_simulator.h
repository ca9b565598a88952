#pragma once
// An instrument on the USB device-interface service: a provider that lists
// the instrument's interface, opens its device and data pipe, parses every
// control request (the input block and the request it refers to) and
// answers the count, header and body requests from a script. Reads are
// completed from the simulator's own thread, so the pending paths run.
//
// It checks what the program sends: the block's fields, the request's
// zero fields, the command order and the length field (the low 16 bits of
// the real length). Every mismatch is recorded in violations().
//
//   usbsim::Script s;
//   s.count = 2;  s.headerLength = 11;
//   s.files = {usbsim::OldFile("A0001.SOR", body), ...};
//   usbsim::Simulator sim(s);          // the only provider while it lives

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/usb_device.h"

namespace usbsim {

using Bytes = std::vector<uint8_t>;

// The instrument's interface class.
inline const plat::usb::Guid kOtdrGuid = {0x77F49320, 0x16EF, 0x11D2, {0xAD, 0x51, 0x00, 0x60, 0x97, 0xB5, 0x14, 0xDD}};
inline const std::string kDefaultPath = "\\\\?\\usb#vid_4c56&pid_0716#otdr0#{77f49320-16ef-11d2-ad51-006097b514dd}";

struct File {
  Bytes header;             // sent whole for the header request
  Bytes body;               // sent for the body request
  uint32_t bodyLength = 0;  // the length the body request must announce
};

// A file of the old layouts: the name in a header of h bytes (11 or 16),
// zero-padded or cut; the body as given (147,456 bytes when whole).
File OldFile(const std::string& name, Bytes body, int h = 11);
// A file of the new layouts: the name in the first h - 4 bytes, then L.
// L defaults to the body's size.
File NewFile(const std::string& name, Bytes body, int h = 32, std::optional<uint32_t> L = std::nullopt);

struct Script {
  std::vector<plat::usb::InterfaceEntry> interfaces{{kDefaultPath, plat::usb::InterfaceEntry::Fault::None}};
  bool refusePipe = false;
  int refuseDeviceOpenFrom = -1;  // device opens from this one on (0-based) are refused
  std::optional<uint32_t> count;  // K; none: the count never comes
  int headerLength = 11;          // H the header requests must announce
  std::vector<File> files;
  int failRequest = -1;           // the n-th control request (0-based) fails
  // Replies are numbered in request order: 0 the count, 1 header 0, 2 body
  // 0, 3 header 1, ...
  int silentReply = -1;           // this reply never comes
  int cutReply = -1;              // this reply stops after cutAt bytes ...
  size_t cutAt = 0;
  bool goneAtCut = false;         // ... and the device goes away there
  int replyDelayMs = 0;           // before each delivery
  // A slow but steady device: when streamStepMs is set, a body goes out
  // streamBytes at a time, one piece every streamStepMs (real time), and a
  // read ends once it is filled.
  size_t streamBytes = 0;
  int streamStepMs = 0;
};

class Simulator : public plat::usb::Provider {
public:
  // Registers itself as the only provider; the previous ones come back
  // when it is destroyed.
  explicit Simulator(Script script);
  ~Simulator() override;
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  std::vector<plat::usb::InterfaceEntry> ListInterfaces(const plat::usb::Guid& cls) override;
  std::unique_ptr<plat::usb::Channel> Open(const std::string& path, bool overlapped) override;

  struct Request {
    uint8_t command = 0;
    uint16_t length = 0;
  };
  std::vector<Request> requests() const;
  std::vector<std::string> opened() const;
  int resets() const;
  int cancels() const;
  std::vector<std::string> violations() const;
  // Whole bodies sent: what the program may have stored.
  std::vector<Bytes> bodiesSentWhole() const;

private:
  class Device;
  class Pipe;
  struct Read {
    uint8_t* buf;
    size_t len;
    std::function<void(size_t, bool)> done;
  };
  bool Control(uint32_t code, const uint8_t* block, size_t blockLen, const uint8_t* request, size_t requestLen);
  bool Reset();
  bool StartRead(uint8_t* buf, size_t len, std::function<void(size_t, bool)> done);
  void CancelRead();
  void Violation(std::string what);
  void Run();

  Script s_;
  std::vector<plat::usb::Provider*> previous_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Request> requests_;
  std::vector<std::string> opened_;
  std::vector<std::string> violations_;
  std::vector<Bytes> whole_;
  int resets_ = 0, cancels_ = 0, deviceOpens_ = 0;
  int headersAsked_ = 0;
  bool gone_ = false;
  // The reply being sent: its bytes, how far, and its number.
  Bytes reply_;
  size_t replyPos_ = 0;
  int replyNo_ = -1;
  bool replySilent_ = false;
  int bodyFile_ = -1;  // the file whose body is the reply
  std::optional<Read> read_;
  bool cancel_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace usbsim
