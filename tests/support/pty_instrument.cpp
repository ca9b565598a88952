/*
 * Simulates a serial instrument on the master side of a pseudo-terminal, from one worker thread
 * started in the constructor and joined in the destructor. The thread first collects the greeting
 * the code under test writes. Only if it matched does the thread write the scripted answer, with
 * its pauses, baud pacing and cut, and then hang up or fall silent. Tests follow its progress
 * through atomics and read the greeting bytes under the mutex. WaitSent polls done_, which is set
 * once the thread has finished both phases or given up after the greeting.
 */
#include "support/pty_instrument.h"

#include "platform/test_time_scale.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ptyfix {

namespace {
const char kGreeting[] = "Xkcrlcsk Qlnn: Dtgcbfpn";
constexpr size_t kGreetingLength = 23;

// Appends v little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

Bytes Answer(uint32_t k, const std::vector<InstrumentFile>& files) {
  Bytes b;
  Put32(b, k);
  for (const InstrumentFile& f : files) {
    b.insert(b.end(), f.header.begin(), f.header.end());
    b.insert(b.end(), f.body.begin(), f.body.end());
  }
  return b;
}

// The name is copied into a zero-filled buffer of h bytes, so a longer name is cut and a shorter
// one padded; a 3-byte name with h = 11 leaves 8 zero bytes.
Bytes OldHeader(const std::string& name, int h) {
  Bytes b(static_cast<size_t>(h), 0);
  std::memcpy(b.data(), name.data(), std::min(b.size(), name.size()));
  return b;
}

// The name area is h - 4 bytes and the 4-byte length follows it, so the header is h bytes in all;
// with h = 32 the name gets 28.
Bytes NewHeader(const std::string& name, uint32_t length, int h) {
  Bytes b = OldHeader(name, h - 4);
  Put32(b, length);
  return b;
}

PtyInstrument::PtyInstrument(InstrumentScript script) : s_(std::move(script)) {
  thread_ = std::thread([this] { Run(); });
}

PtyInstrument::~PtyInstrument() {
  // stop_ is set before the join so the greeting and sending loops see it and Run returns.
  stop_.store(true);
  thread_.join();
}

Bytes PtyInstrument::greeting() const {
  std::lock_guard lock(m_);
  return greeting_;
}

void PtyInstrument::WaitSent() const {
  while (!done_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PtyInstrument::Run() {
  using Clock = std::chrono::steady_clock;
  // The greeting, byte by byte as it comes.
  while (!stop_.load()) {
    // The 20 ms wait keeps stop_ checked between reads.
    if (!pty_.WaitReadable(20)) continue;
    Bytes got = pty_.Drain();
    // Nothing read once the pair has hung up ends the wait for a greeting.
    if (got.empty() && pty_.hungUp()) break;
    std::lock_guard lock(m_);
    greeting_.insert(greeting_.end(), got.begin(), got.end());
    if (greeting_.size() >= kGreetingLength) break;
    // The bytes so far are compared as a prefix after every chunk, so a wrong first byte stops the
    // wait at once instead of after all 23.
    if (!got.empty() && std::memcmp(greeting_.data(), kGreeting, greeting_.size()) != 0) break;
  }
  {
    std::lock_guard lock(m_);
    // True only when exactly the expected length arrived and every byte matched; a longer burst
    // read in one chunk is refused.
    greeted_.store(greeting_.size() == kGreetingLength && std::memcmp(greeting_.data(), kGreeting, 23) == 0);
  }
  if (!greeted_.load()) {
    done_.store(true);
    return;  // silent
  }
  // cutAfter caps the bytes sent; its default of the largest size_t sends the whole answer.
  const size_t total = std::min(s_.answer.size(), s_.cutAfter);
  const auto start = Clock::now();
  const int fd = pty_.master();
  size_t pos = 0;
  size_t nextPause = 0;  // the first pause not yet kept
  while (pos < total && !stop_.load()) {
    // Pauses are taken in list order, so they must be sorted by at. One already passed is skipped,
    // and one at pos is waited out in 1 ms steps so that stop_ still ends it.
    while (nextPause < s_.pauses.size() && s_.pauses[nextPause].at <= pos) {
      if (s_.pauses[nextPause].at == pos) {
        const uint64_t ms = plat::ScaledTimeout(static_cast<uint64_t>(s_.pauses[nextPause].ms));
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ++nextPause;
    }
    size_t chunk = total - pos;
    // A chunk never crosses the next pause, so its silence falls exactly before byte at.
    if (nextPause < s_.pauses.size()) chunk = std::min(chunk, s_.pauses[nextPause].at - pos);
    if (s_.baud > 0) {
      // Every byte leaves at its own moment of the schedule: 10 bits each.
      const double bytesPerSecond = s_.baud / 10.0;
      // Byte pos is due pos / (baud / 10) seconds after start, an absolute schedule so that slow
      // writes do not add up; at 9600 baud, byte 960 is due at 1 s.
      const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                   static_cast<double>(pos) / bytesPerSecond));
      std::this_thread::sleep_until(due);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      // allowed is the bytes due by now plus one: 1.05 s at 960 bytes a second gives 1009, so from
      // pos 960 the chunk is 49 bytes; if the count lags pos, one byte still goes.
      const size_t allowed = static_cast<size_t>(elapsed * bytesPerSecond) + 1;
      chunk = std::min(chunk, allowed > pos ? allowed - pos : 1);
    }
    chunk = std::min<size_t>(chunk, 4096);
    const ssize_t w = ::write(fd, s_.answer.data() + pos, chunk);
    if (w > 0) {
      pos += static_cast<size_t>(w);
      sent_.store(pos);
      continue;
    }
    // EAGAIN (the non-blocking master's line is full) and EINTR fall through to a 20 ms wait for
    // room; any other error ends sending.
    if (w < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 20);
  }
  // The hang-up comes only when the whole answer, or its cut, went out, not when sending stopped
  // early.
  if (pos >= total && s_.hangUpAtCut) {
    hungUp_.store(true);
    pty_.HangUp();
  }
  done_.store(true);
  // Silence until stopped.
}

}  // namespace ptyfix
