#pragma once
// An instrument on a pseudo-terminal for the serial upload: it waits for
// the 23-byte greeting, checks it byte for byte (and stays silent after a
// wrong one), then answers from a script: the 4-byte count, then every
// file's header and body, optionally paced at a line rate against an
// absolute schedule. Its failure modes cut the answer short after a number
// of bytes, and there fall silent or hang up.
//
//   ptyfix::InstrumentScript s;
//   s.answer = ptyfix::Answer(30002, {{header0, body0}, {header1, body1}});
//   ptyfix::PtyInstrument inst(s);
//   doc->m_uploadSettings.m_strPort = inst.port();

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace ptyfix {

using Bytes = std::vector<uint8_t>;

struct InstrumentFile {
  Bytes header;
  Bytes body;
};

// The count K little-endian, then each file's header and body.
Bytes Answer(uint32_t k, const std::vector<InstrumentFile>& files);
// Headers of the two layouts: an old one of h bytes (the name cut or
// zero-padded), a new one with the name in h - 4 bytes and then L.
Bytes OldHeader(const std::string& name, int h = 11);
Bytes NewHeader(const std::string& name, uint32_t length, int h = 32);

struct InstrumentScript {
  Bytes answer;  // sent after a right greeting
  size_t cutAfter = std::numeric_limits<size_t>::max();  // bytes of the answer sent, then ...
  bool hangUpAtCut = false;                                // ... silence, or a hang-up
  int baud = 0;  // paced at this rate, 10 bits a byte; 0: as fast as the line takes it
  // Silences: before the answer's byte at `at`, wait `ms` of protocol time
  // (divided by the test time scale, like the port's time-outs).
  struct Pause {
    size_t at = 0;
    int ms = 0;
  };
  std::vector<Pause> pauses = {};
};

class PtyInstrument {
public:
  explicit PtyInstrument(InstrumentScript script);
  ~PtyInstrument();
  PtyInstrument(const PtyInstrument&) = delete;
  PtyInstrument& operator=(const PtyInstrument&) = delete;

  const std::string& port() const { return pty_.slavePath(); }
  PtyPair& pty() { return pty_; }
  // What came as the greeting, and whether it was right.
  Bytes greeting() const;
  bool greeted() const { return greeted_.load(); }
  // The answer's bytes that went out.
  size_t sent() const { return sent_.load(); }
  bool hungUp() const { return hungUp_.load(); }
  // Waits until the whole answer (or its cut) has gone out.
  void WaitSent() const;

private:
  void Run();
  InstrumentScript s_;
  PtyPair pty_;
  mutable std::mutex m_;
  Bytes greeting_;
  std::atomic<bool> greeted_{false}, done_{false}, stop_{false}, hungUp_{false};
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

}  // namespace ptyfix
