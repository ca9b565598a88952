/*
 * Opens serial devices by port name and drives them with the system code's calls, on non-blocking
 * descriptors. Open takes an exclusive flock, sets the line raw and copies the process-wide test
 * hooks for that open. GetCommState and SetCommState translate between DCB and termios, and
 * SetCommState reads the settings back to check what the driver accepted. ReadFile and WriteFile
 * retry non-blocking transfers and sleep in WaitFor, whose poll also watches the object's eventfd
 * and the worker thread's stop descriptor. Each deadline comes from COMMTIMEOUTS, passes through
 * ScaledTimeout, and is counted on the steady clock.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>

#include "platform/registry.h"
#include "platform/test_time_scale.h"
#include "platform/worker_thread.h"

namespace plat {

namespace {

// Function-local statics are built on first use, so hooks may be set before any port exists.
std::mutex& HooksMutex() {
  static std::mutex m;
  return m;
}
// SetSerialTestHooks replaces these and each Open copies them under the mutex, so a change reaches
// only ports opened later.
SerialTestHooks& Hooks() {
  static SerialTestHooks hooks;
  return hooks;
}

struct BaudEntry {
  uint32_t rate;
  speed_t code;
};
constexpr BaudEntry kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Only an exact rate matches: 9600 gives B9600, while 9601 returns false, and SetCommState then
// fails without touching the line.
bool SpeedOf(uint32_t rate, speed_t& code) {
  for (const BaudEntry& e : kBauds) {
    if (e.rate == rate) {
      code = e.code;
      return true;
    }
  }
  return false;
}

// A speed code not in the table gives 0, so GetCommState then reports BaudRate 0.
uint32_t RateOf(speed_t code) {
  for (const BaudEntry& e : kBauds)
    if (e.code == code) return e.rate;
  return 0;
}

// Raw bytes both ways, whatever the device had before.
void MakeRaw(termios& t) {
  // Clears every input mapping, output processing and local mode; CLOCAL and CREAD keep the
  // receiver on whatever the modem lines say.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// The bits SetCommState compares after tcsetattr, to catch settings the driver did not take.
constexpr tcflag_t kCflagMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CLOCAL | CREAD;
constexpr tcflag_t kIflagMask = IXON | IXOFF | IXANY | INPCK | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK;
constexpr tcflag_t kLflagMask = ICANON | ECHO | ISIG | IEXTEN;

using Clock = std::chrono::steady_clock;

// Deadlines past about 30 years are no deadline at all: the clock
// arithmetic must not overflow.
Clock::time_point After(Clock::time_point from, uint64_t ms) {
  // 30 years is about 9.5e11 ms, far inside int64; a total such as multiplier MAXDWORD times n
  // MAXDWORD would otherwise turn negative when cast.
  constexpr uint64_t kFar = 1000ull * 3600 * 24 * 365 * 30;
  return from + std::chrono::milliseconds(static_cast<int64_t>(std::min(ms, kFar)));
}

// The +1 rounds up a truncated remainder: 2.4 ms left gives 3, so a poll woken on time does not
// wake just before the deadline.
int64_t MsUntil(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
}

}  // namespace

// Ports already open keep the copy they took.
void SetSerialTestHooks(const SerialTestHooks& hooks) {
  std::lock_guard<std::mutex> lock(HooksMutex());
  Hooks() = hooks;
}

void ResetSerialTestHooks() { SetSerialTestHooks(SerialTestHooks{}); }

// The 64-bit product cannot overflow: even MAXDWORD times MAXDWORD plus MAXDWORD stays below 2^64.
// Multiplier 10, n 1000 and constant 50 give 10050.
std::optional<uint64_t> ReadTotalTimeoutMs(const COMMTIMEOUTS& t, uint32_t n) {
  if (t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) return std::nullopt;
  return static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * n + t.ReadTotalTimeoutConstant;
}

std::string SerialDevicePath(std::string_view name) {
  // At most 12 characters leaves at most nine digits, so stoul cannot overflow. "com3" looks up
  // key "COM3" and falls back to /dev/ttyS2; "COM007" uses key "COM7".
  if (name.size() > 3 && name.size() <= 12 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(name[2])) == 'M' &&
      std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const unsigned long n = std::stoul(std::string(name.substr(3)));
    // "COM0" fails this test and is opened as the path "COM0".
    if (n >= 1) {
      const std::string key = "COM" + std::to_string(n);
      if (std::optional<std::string> mapped = Registry::GetValue("Ports", key); mapped && !mapped->empty())
        return *mapped;
      return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return std::string(name);
}

// Should eventfd fail, cancelFd_ is -1; poll ignores a negative descriptor, so Cancel then works
// only through the flag checked before each poll.
SerialPort::SerialPort() : cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialPort::~SerialPort() {
  Close();
  if (cancelFd_ >= 0) ::close(cancelFd_);
}

// A second Open on an open object fails and leaves the first descriptor untouched.
bool SerialPort::Open(std::string_view name) {
  if (fd_ >= 0) return false;
  const std::string path = SerialDevicePath(name);
  // No controlling terminal: a hang-up must not signal the program. Not
  // blocking: a real port without carrier would hold the open.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock keeps out every other opener, root and this process included;
  // TIOCEXCL below only stops unprivileged ones.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // A node that is not a terminal skips the termios calls, and GetCommState, SetCommState and
  // PurgeComm later refuse it.
  isTty_ = ::isatty(fd) != 0;
  if (isTty_) {
    ::ioctl(fd, TIOCEXCL);
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
      // Start as a freshly opened port of the system the code was written
      // for: raw, no software or hardware flow control, DTR and RTS on.
      MakeRaw(t);
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK);
      t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines
  }
  {
    std::lock_guard<std::mutex> lock(HooksMutex());
    hooks_ = Hooks();
  }
  // fd_ is set only after every step that can fail, and the per-open state goes back to the DCB
  // defaults, so an earlier open's settings never carry over.
  fd_ = fd;
  timeouts_ = COMMTIMEOUTS{};
  mask_ = 0;
  xonLim_ = 2048;
  xoffLim_ = 512;
  dtrControl_ = DTR_CONTROL_ENABLE;
  rtsControl_ = RTS_CONTROL_ENABLE;
  // Restarting the count makes failWriteNumber count from this open.
  writes_ = 0;
  return true;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  // A leftover exclusive flag would refuse the next unprivileged open while
  // another descriptor keeps the line up.
  if (isTty_) ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // Clearing fd_ makes a second Close, and every other call, see a closed port.
  fd_ = -1;
  isTty_ = false;
}

// Builds the DCB from the current termios; XON/XOFF limits and the DTR and RTS modes come from the
// stored fields, since termios does not keep them.
bool SerialPort::GetCommState(DCB& dcb) {
  termios t{};
  if (fd_ < 0 || !isTty_ || ::tcgetattr(fd_, &t) != 0) return false;
  dcb = DCB{};
  dcb.BaudRate = RateOf(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  if ((t.c_cflag & PARENB) == 0) {
    dcb.Parity = NOPARITY;
  } else if (t.c_cflag & CMSPAR) {
    dcb.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    dcb.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  if (t.c_cflag & CSTOPB) {
    // SetCommState turns both 1.5 and 2 stop bits into CSTOPB, so this reads CSTOPB back as 1.5
    // when there are five data bits.
    dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  } else {
    dcb.StopBits = ONESTOPBIT;
  }
  dcb.fParity = (t.c_iflag & INPCK) != 0;
  dcb.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
  dcb.fOutX = (t.c_iflag & IXON) != 0;
  dcb.fInX = (t.c_iflag & IXOFF) != 0;
  dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  dcb.XonLim = xonLim_;
  dcb.XoffLim = xoffLim_;
  dcb.fDtrControl = dtrControl_;
  dcb.fRtsControl = rtsControl_;
  return true;
}

// Every check runs before the device is touched: 8 data bits with ONE5STOPBITS, DTR handshake, RTS
// toggle or DSR flow each return false at once.
bool SerialPort::SetCommState(const DCB& dcb) {
  if (fd_ < 0 || !isTty_) return false;
  speed_t speed{};
  if (!SpeedOf(dcb.BaudRate, speed)) return false;
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS) return false;
  // One and a half stop bits exist only with five data bits.
  if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return false;
  // What termios cannot express.
  if (!dcb.fBinary || dcb.fOutxDsrFlow || dcb.fDsrSensitivity || dcb.fDtrControl > DTR_CONTROL_ENABLE ||
      dcb.fRtsControl == RTS_CONTROL_TOGGLE || dcb.fRtsControl > RTS_CONTROL_TOGGLE)
    return false;

  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  // MakeRaw is applied again so the line stays raw whatever tcgetattr returned.
  MakeRaw(t);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // ByteSize is 5..8 by the check above, so the index is 0..3.
  t.c_cflag |= kSizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  // CRTSCTS covers both directions, so either CTS output flow or RTS handshake turns it on.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK);
  if (dcb.fOutX) t.c_iflag |= IXON;
  if (dcb.fInX) t.c_iflag |= IXOFF;
  if (dcb.fParity) t.c_iflag |= INPCK;
  t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;

  // tcsetattr succeeds when any part applied: read back what the driver took.
  termios got{};
  if (::tcgetattr(fd_, &got) != 0) return false;
  if (::cfgetospeed(&got) != speed || ::cfgetispeed(&got) != speed || (got.c_cflag & kCflagMask) != (t.c_cflag & kCflagMask) ||
      (got.c_iflag & kIflagMask) != (t.c_iflag & kIflagMask) || (got.c_lflag & kLflagMask) != (t.c_lflag & kLflagMask) ||
      (got.c_oflag & OPOST) != 0)
    return false;

  // Modem lines change only once the settings are confirmed; under RTS handshake the line is left
  // to CRTSCTS.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(fd_, dcb.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr);
  if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
    ::ioctl(fd_, dcb.fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts);
  // The stored fields change only on success, so a failed call leaves GetCommState's reported
  // modes as they were.
  xonLim_ = dcb.XonLim;
  xoffLim_ = dcb.XoffLim;
  dtrControl_ = dcb.fDtrControl;
  rtsControl_ = dcb.fRtsControl;
  return true;
}

bool SerialPort::SetupComm(uint32_t, uint32_t) {
  // The kernel's tty buffers have a fixed size; the request is accepted.
  return fd_ >= 0 && !hooks_.failSetupComm;
}

// The reported queue sizes and capabilities are fixed values, not read from the device.
bool SerialPort::GetCommProperties(COMMPROP& prop) {
  if (fd_ < 0 || hooks_.failGetCommProperties) return false;
  prop = COMMPROP{};
  prop.dwMaxTxQueue = 4096;
  prop.dwMaxRxQueue = 4096;
  prop.dwMaxBaud = 0x10000000;  // user-settable
  prop.dwProvCapabilities = PCF_DTRDSR | PCF_RTSCTS | PCF_PARITY_CHECK | PCF_XONXOFF | PCF_SETXCHAR |
                            PCF_TOTALTIMEOUTS | PCF_INTTIMEOUTS;
  if (hooks_.dropTotalTimeouts) prop.dwProvCapabilities &= ~PCF_TOTALTIMEOUTS;
  prop.dwCurrentTxQueue = 4096;
  prop.dwCurrentRxQueue = 4096;
  return true;
}

bool SerialPort::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
  if (fd_ < 0 || hooks_.failSetCommTimeouts) return false;
  timeouts_ = timeouts;
  return true;
}

bool SerialPort::GetCommTimeouts(COMMTIMEOUTS& timeouts) const {
  if (fd_ < 0) return false;
  timeouts = timeouts_;
  return true;
}

bool SerialPort::SetCommMask(uint32_t mask) {
  if (fd_ < 0) return false;
  mask_ = mask;
  return true;
}

// A failed FIONREAD or TIOCOUTQ, or a node that is not a terminal, counts as an empty queue.
bool SerialPort::ClearCommError(uint32_t* errors, COMSTAT* stat) {
  if (fd_ < 0) return false;
  if (errors != nullptr) *errors = 0;
  if (stat != nullptr) {
    int in = 0, out = 0;
    if (::ioctl(fd_, FIONREAD, &in) != 0) in = 0;
    if (!isTty_ || ::ioctl(fd_, TIOCOUTQ, &out) != 0) out = 0;
    stat->cbInQue = static_cast<uint32_t>(std::max(in, 0));
    stat->cbOutQue = static_cast<uint32_t>(std::max(out, 0));
  }
  return true;
}

bool SerialPort::PurgeComm(uint32_t flags) {
  if (fd_ < 0 || !isTty_) return false;
  bool ok = true;
  // Both flushes are tried even if the first fails; the abort flags are ignored.
  if (flags & PURGE_RXCLEAR) ok = ::tcflush(fd_, TCIFLUSH) == 0 && ok;
  if (flags & PURGE_TXCLEAR) ok = ::tcflush(fd_, TCOFLUSH) == 0 && ok;
  return ok;
}

void SerialPort::Cancel() {
  // The exchange lets only the first Cancel write to the eventfd, so its counter holds at most 1
  // until ResetCancel.
  if (cancelled_.exchange(true)) return;
  if (cancelFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(cancelFd_, &one, sizeof one);
  }
}

// The flag is cleared before the drain; the eventfd is non-blocking, so the loop ends when the
// counter is empty.
void SerialPort::ResetCancel() {
  cancelled_ = false;
  if (cancelFd_ >= 0) {
    uint64_t v = 0;
    while (::read(cancelFd_, &v, sizeof v) > 0) {
    }
  }
}

SerialPort::Wait SerialPort::WaitFor(short events, int timeoutMs) {
  pollfd fds[3] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}, {WorkerThread::CurrentStopFd(), POLLIN, 0}};
  for (;;) {
    // Flags are checked before each poll, so a cancel or stop that came before the call still ends
    // it.
    if (cancelled_.load()) return Wait::Cancelled;
    if (WorkerThread::StopRequested()) return Wait::Stopped;
    // An EINTR retry starts the full timeout again.
    const int r = ::poll(fds, 3, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Wait::HangUp;
    // Cancel and stop are tested before time-out and readiness, so they win even when data arrived
    // in the same poll.
    if (fds[1].revents & POLLIN) return Wait::Cancelled;
    if (fds[2].revents & POLLIN) return Wait::Stopped;
    if (r == 0) return Wait::Timeout;
    // Bytes still waiting are read before a hang-up counts.
    if (fds[0].revents & events) return Wait::Ready;
    // Any other event leaves the descriptor to the next read or write, which reports the real
    // state.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Wait::HangUp;
    return Wait::Ready;
  }
}

bool SerialPort::ReadFile(void* buffer, uint32_t n, uint32_t* read) {
  if (read != nullptr) *read = 0;
  if (fd_ < 0 || cancelled_.load()) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  const COMMTIMEOUTS to = timeouts_;
  const std::optional<uint64_t> totalMs = ReadTotalTimeoutMs(to, n);
  const bool totals = totalMs.has_value();
  // MAXDWORD with both totals 0 takes only what is waiting now, even 0 bytes, and succeeds.
  const bool returnAtOnce = to.ReadIntervalTimeout == MAXDWORD && !totals;
  // MAXDWORD is excluded here, so with nonzero totals it means no interval.
  const bool interval = to.ReadIntervalTimeout != 0 && to.ReadIntervalTimeout != MAXDWORD;
  const Clock::time_point start = Clock::now();
  const Clock::time_point total = totals ? After(start, ScaledTimeout(*totalMs)) : Clock::time_point{};
  const auto intervalMs = std::chrono::milliseconds(static_cast<int64_t>(ScaledTimeout(to.ReadIntervalTimeout)));
  Clock::time_point lastByte{};
  uint32_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r > 0) {
      got += static_cast<uint32_t>(r);
      lastByte = Clock::now();
      continue;
    }
    // End of file from the device counts as a hang-up.
    if (r == 0) return false;  // the other end has hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;  // EIO: hang-up or a pulled adapter
    if (returnAtOnce) break;
    // -1: no deadline applies.
    int64_t wait = -1;
    const Clock::time_point now = Clock::now();
    if (totals) {
      if (now >= total) break;
      wait = MsUntil(total);
    }
    // The interval applies only after the first byte: with interval 50 and no totals, the call
    // waits as long as it takes for a byte, then ends once 50 ms pass without another.
    if (interval && got > 0) {
      if (now >= lastByte + intervalMs) break;
      const int64_t w = MsUntil(lastByte + intervalMs);
      wait = wait < 0 ? w : std::min(wait, w);
    }
    // With both deadlines the earlier wins; the clamp fits poll's int and never passes 0, which
    // would not sleep.
    const Wait w = WaitFor(POLLIN, wait < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(wait, 1, INT_MAX)));
    if (w == Wait::Cancelled || w == Wait::HangUp) {
      if (read != nullptr) *read = got;
      return false;
    }
    // A stop request ends the read with success and the count so far, like a deadline.
    if (w == Wait::Stopped) break;
  }
  if (read != nullptr) *read = got;
  return true;
}

bool SerialPort::WriteFile(const void* buffer, uint32_t n, uint32_t* written) {
  if (written != nullptr) *written = 0;
  if (fd_ < 0 || cancelled_.load()) return false;
  // Every call is counted, including those on a cancelled port: failWriteNumber 3 fails the third
  // call after the open only.
  ++writes_;
  if (hooks_.failWriteNumber > 0 && writes_ == hooks_.failWriteNumber) return false;
  const auto* in = static_cast<const uint8_t*>(buffer);
  const COMMTIMEOUTS to = timeouts_;
  const bool totals = to.WriteTotalTimeoutMultiplier != 0 || to.WriteTotalTimeoutConstant != 0;
  Clock::time_point total{};
  if (totals) {
    // The 64-bit product, as for reads, cannot overflow.
    const uint64_t ms = static_cast<uint64_t>(to.WriteTotalTimeoutMultiplier) * n + to.WriteTotalTimeoutConstant;
    total = After(Clock::now(), ScaledTimeout(ms));
  }
  uint32_t done = 0;
  while (done < n) {
    // Poll only when the device has no room: a poll per call doubles the
    // cost of the byte-by-byte writes the protocols make.
    const ssize_t r = ::write(fd_, in + done, n - done);
    if (r > 0) {
      done += static_cast<uint32_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) {
      if (written != nullptr) *written = done;
      return false;
    }
    int64_t wait = -1;  // no deadline
    if (totals) {
      // A passed deadline is success with a short count in *written, not a failure.
      if (Clock::now() >= total) break;
      wait = MsUntil(total);
    }
    const Wait w = WaitFor(POLLOUT, wait < 0 ? -1 : static_cast<int>(std::clamp<int64_t>(wait, 1, INT_MAX)));
    if (w == Wait::Cancelled || w == Wait::HangUp) {
      if (written != nullptr) *written = done;
      return false;
    }
    if (w == Wait::Stopped) break;
  }
  if (written != nullptr) *written = done;
  return true;
}

}  // namespace plat
