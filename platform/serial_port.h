#pragma once
// Serial ports with the calls and rules the system code is written in:
// open by name, a device control block for the line settings, read and
// write time-outs with an interval and a total, purge, and an exclusive
// open. Built on termios, poll and non-blocking descriptors.
//
// Names: "COM<n>" (n >= 1, any letter case) opens the value "COM<n>" of
// section [Ports] in the program's registry store, or /dev/ttyS<n-1> when
// there is none; any other text is a device path used as given.
//
// The line is always raw: no canonical mode, echo, signals, character
// mapping or output processing, whatever the device had before.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

// Parity, stop bits, DTR and RTS modes, with the values the system code is
// written in.
enum : uint8_t { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum : uint8_t { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum : uint8_t { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum : uint8_t { RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2, RTS_CONTROL_TOGGLE = 3 };

// Purge flags, event mask and provider capabilities.
enum : uint32_t { PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8 };
enum : uint32_t { EV_RXCHAR = 0x1 };
enum : uint32_t { PCF_DTRDSR = 0x1, PCF_RTSCTS = 0x2, PCF_PARITY_CHECK = 0x8, PCF_XONXOFF = 0x10,
                  PCF_SETXCHAR = 0x20, PCF_TOTALTIMEOUTS = 0x40, PCF_INTTIMEOUTS = 0x80 };

// The device control block: the line settings.
struct DCB {
  uint32_t BaudRate = 0;
  bool fBinary = true;
  bool fParity = false;        // parity checking of received bytes
  bool fOutxCtsFlow = false;   // output waits for CTS
  bool fOutxDsrFlow = false;   // output waits for DSR (not expressible here)
  uint8_t fDtrControl = DTR_CONTROL_ENABLE;
  bool fDsrSensitivity = false;  // not expressible here
  bool fOutX = false;          // XON/XOFF on output
  bool fInX = false;           // XON/XOFF on input
  uint8_t fRtsControl = RTS_CONTROL_ENABLE;
  uint16_t XonLim = 2048;      // kept and reported; the kernel has its own limits
  uint16_t XoffLim = 512;
  uint8_t ByteSize = 8;
  uint8_t Parity = NOPARITY;
  uint8_t StopBits = ONESTOPBIT;
  char XonChar = 0x11;
  char XoffChar = 0x13;
};

struct COMMTIMEOUTS {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};

struct COMMPROP {
  uint32_t dwMaxTxQueue = 0;
  uint32_t dwMaxRxQueue = 0;
  uint32_t dwMaxBaud = 0;
  uint32_t dwProvCapabilities = 0;
  uint32_t dwCurrentTxQueue = 0;
  uint32_t dwCurrentRxQueue = 0;
};

struct COMSTAT {
  uint32_t cbInQue = 0;
  uint32_t cbOutQue = 0;
};

// The total deadline of a read of n bytes, in ms from the call and before
// the test scale: multiplier x n + constant in 64 bits; none when both are
// 0.
std::optional<uint64_t> ReadTotalTimeoutMs(const COMMTIMEOUTS& t, uint32_t n);

// The device node a port name opens (see the header comment).
std::string SerialDevicePath(std::string_view name);

// Test seams; the program never sets them. They are taken when a port
// opens and hold for that open.
struct SerialTestHooks {
  bool dropTotalTimeouts = false;   // GetCommProperties lacks PCF_TOTALTIMEOUTS
  bool failSetupComm = false;
  bool failGetCommProperties = false;
  bool failSetCommTimeouts = false;
  int failWriteNumber = 0;          // the k-th WriteFile after the open fails (1-based; 0: none)
};
void SetSerialTestHooks(const SerialTestHooks& hooks);
void ResetSerialTestHooks();

// One port handle. Every call on a port that is not open fails.
class SerialPort {
public:
  SerialPort();
  ~SerialPort();  // closes the port
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens exclusively; false (an invalid handle) when the node is missing,
  // busy, refused, or this object already holds an open port.
  bool Open(std::string_view name);
  bool IsOpen() const { return fd_ >= 0; }
  // May be called more than once.
  void Close();

  bool GetCommState(DCB& dcb);
  bool SetCommState(const DCB& dcb);
  bool SetupComm(uint32_t inQueue, uint32_t outQueue);
  bool GetCommProperties(COMMPROP& prop);
  bool SetCommTimeouts(const COMMTIMEOUTS& timeouts);
  bool GetCommTimeouts(COMMTIMEOUTS& timeouts) const;
  bool SetCommMask(uint32_t mask);
  // Errors (always 0 here) and the queue counts.
  bool ClearCommError(uint32_t* errors, COMSTAT* stat);
  bool PurgeComm(uint32_t flags);

  // Read time-outs: the call returns when n bytes have arrived, when the
  // total deadline (multiplier x n + constant ms from the call; none when
  // both are 0) passes, or, with a nonzero interval, when more than the
  // interval passes between two bytes after the first. An interval of
  // MAXDWORD with both totals 0 returns at once with what is waiting; with
  // nonzero totals it means no interval. A deadline or a stop request of
  // the worker thread gives success with a short count. A hang-up of the
  // line, an I/O error or a cancel is a failure.
  bool ReadFile(void* buffer, uint32_t n, uint32_t* read);
  // One write per call; waits for room only when the device says so. The
  // write total (multiplier x n + constant) limits the wait; none when 0.
  bool WriteFile(const void* buffer, uint32_t n, uint32_t* written);

  // Callable from any thread: every blocked or later read and write fails
  // at once until ResetCancel. The descriptor stays with its owner.
  void Cancel();
  void ResetCancel();
  bool IsCancelled() const { return cancelled_.load(); }

private:
  enum class Wait { Ready, Timeout, HangUp, Cancelled, Stopped };
  Wait WaitFor(short events, int timeoutMs);

  int fd_ = -1;
  int cancelFd_ = -1;  // eventfd, lives as long as the object
  std::atomic<bool> cancelled_{false};
  bool isTty_ = false;
  COMMTIMEOUTS timeouts_{};
  uint32_t mask_ = 0;
  uint16_t xonLim_ = 2048, xoffLim_ = 512;
  uint8_t dtrControl_ = DTR_CONTROL_ENABLE, rtsControl_ = RTS_CONTROL_ENABLE;
  SerialTestHooks hooks_{};
  int writes_ = 0;
};

}  // namespace plat
