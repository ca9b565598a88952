#pragma once
// A divisor that the device services (serial ports, USB) apply to every
// time-out they wait for, so that tests can run multi-second protocol waits
// in milliseconds. The program never sets it; it is 1 unless a test says
// otherwise.

#include <atomic>
#include <cstdint>

namespace plat {

inline std::atomic<uint32_t>& TestTimeScaleRef() {
  static std::atomic<uint32_t> scale{1};
  return scale;
}

inline uint32_t TestTimeScale() { return TestTimeScaleRef().load(std::memory_order_relaxed); }

// A time-out of ms milliseconds as the services wait for it.
inline uint64_t ScaledTimeout(uint64_t ms) {
  const uint32_t s = TestTimeScale();
  return s <= 1 ? ms : ms / s;
}

// Sets the divisor for its lifetime (tests).
class ScopedTestTimeScale {
public:
  explicit ScopedTestTimeScale(uint32_t divisor) : previous_(TestTimeScaleRef().exchange(divisor ? divisor : 1)) {}
  ~ScopedTestTimeScale() { TestTimeScaleRef().store(previous_); }
  ScopedTestTimeScale(const ScopedTestTimeScale&) = delete;
  ScopedTestTimeScale& operator=(const ScopedTestTimeScale&) = delete;

private:
  uint32_t previous_;
};

}  // namespace plat
