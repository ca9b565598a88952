#pragma once
// The instrument side of the update tool's two uploads, on a
// pseudo-terminal. It tells the uploads apart by their password word,
// decodes the announced size (most significant byte first), answers from a
// script, keeps the body, sends the scripted flash progress, and records
// every byte it receives by phase, including any byte that comes after it
// refused or stayed silent.
//
// Delays are in protocol time, divided by the test time scale like the
// tool's own time-outs. A late answer is scripted as silence, never as a
// race against the tool's deadline.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace simfix {

struct ProgressStep {
  uint8_t value = 0;
  int delayMs = 0;  // before the byte
};

struct InstrumentScript {
  enum class Answer {
    Right,    // the size echo (program) or the 16-byte answer (language) below
    Given,    // the bytes in `given`, then silence
    Silence,  // nothing
    HangUp,   // the line hangs up instead
  };
  Answer answer = Answer::Right;
  std::vector<uint8_t> given = {};
  int answerDelayMs = 0;
  // The language answer when Right: size field, eight filler bytes, version.
  uint32_t answerSize = 65536;
  std::array<uint8_t, 8> filler{0xA5, 0x5A, 0x00, 0xFF, 0x11, 0x13, 0x0D, 0x0A};
  uint32_t answerVersion = 7;
  // Hang up once this many body bytes have come.
  std::optional<size_t> hangUpAfterBody = std::nullopt;
  // Sent once the whole body has come; then silence, or a hang-up.
  std::vector<ProgressStep> progress = {};
  bool hangUpAfterProgress = false;
};

class InstrumentSimulator {
public:
  enum class Kind { None, Program, Language, Wrong };

  explicit InstrumentSimulator(InstrumentScript script = {});
  ~InstrumentSimulator();
  InstrumentSimulator(const InstrumentSimulator&) = delete;
  InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

  const std::string& path() const { return pty_.slavePath(); }
  void MapAs(const std::string& comName) const { pty_.MapAs(comName); }

  // Takes what is still on the line and ends the simulator; the records
  // below are complete afterwards.
  void Stop();

  // While it runs.
  bool SizeReceived() const { return sizeReceived_.load(); }

  // Records (read after Stop).
  Kind kind() const { return kind_; }
  const std::vector<uint8_t>& password() const { return password_; }
  const std::vector<uint8_t>& sizeBytes() const { return sizeBytes_; }
  uint32_t announcedSize() const { return announced_; }
  const std::vector<uint8_t>& body() const { return body_; }
  // Bytes after the whole body came (the tool should send none).
  const std::vector<uint8_t>& afterBody() const { return afterBody_; }
  // Every byte, in order.
  std::vector<uint8_t> received() const;
  bool hungUp() const { return pty_.hungUp(); }

private:
  void Run();
  // Reads until into holds n bytes; false when stopped or hung up first.
  bool ReadInto(std::vector<uint8_t>& into, size_t n);
  bool Sleep(int protocolMs);
  void Send(const std::vector<uint8_t>& bytes);

  InstrumentScript script_;
  ptyfix::PtyPair pty_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sizeReceived_{false};
  Kind kind_ = Kind::None;
  std::vector<uint8_t> password_, sizeBytes_, body_, afterBody_;
  uint32_t announced_ = 0;
};

}  // namespace simfix
