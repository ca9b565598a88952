#pragma once
// USB device interfaces, found by interface-class GUID and opened by path:
// the set-up enumeration (information set, interface by index, interface
// detail), device and pipe handles, device control requests, overlapped
// reads with their result, pipe reset, cancel and close.
//
// The devices come from providers. The program has one, on libusb-1.0
// (usb_libusb.h); tests register a simulator in its place. An enumeration
// lists the interfaces of every registered provider in registration order;
// a path is opened by the first provider that knows it.
//
// Waits honour the calling worker's stop request and the test time scale.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::usb {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};

// "{77F49320-16EF-11D2-AD51-006097B514DD}": upper-case hex, as the
// registry names classes.
std::string GuidText(const Guid& g);

// ---- What a provider offers ----

// One interface a provider lists. The faults let a provider (the test
// simulator) report the failures a real set-up enumeration can give.
struct InterfaceEntry {
  enum class Fault { None, Enumerate, Detail };
  std::string path;
  Fault fault = Fault::None;
};

// An open device or pipe of a provider.
class Channel {
public:
  virtual ~Channel() = default;
  // A device I/O control request. block/blockLen: the input block; request:
  // the bytes the block refers to (the control request proper), passed
  // beside it since the block's 32-bit address field cannot hold a pointer.
  virtual bool Control(uint32_t code, const uint8_t* block, size_t blockLen, const uint8_t* request,
                       size_t requestLen) = 0;
  // Starts a read of up to len bytes into buf. The provider calls done
  // exactly once, from any thread (or before returning), after its last
  // write into buf: got bytes arrived, ok false when the read failed or was
  // cancelled. False: the read could not be started (done is not called).
  virtual bool StartRead(uint8_t* buf, size_t len, std::function<void(size_t got, bool ok)> done) = 0;
  // Makes a pending read end soon; its done still comes.
  virtual void CancelRead() = 0;
};

class Provider {
public:
  virtual ~Provider() = default;
  // The interfaces of the class that are present now.
  virtual std::vector<InterfaceEntry> ListInterfaces(const Guid& cls) = 0;
  // Null when the path is not this provider's or cannot be opened.
  virtual std::unique_ptr<Channel> Open(const std::string& path, bool overlapped) = 0;
};

// Installs the providers and returns the ones they replace. The service
// does not own them. By default the list holds the libusb provider alone.
std::vector<Provider*> SetProviders(std::vector<Provider*> providers);

// ---- The calls the system code is written in ----

enum : int {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_GEN_FAILURE = 31,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_INCOMPLETE = 996,
  ERROR_IO_PENDING = 997,
};

// The calling thread's last error.
int GetLastError();

enum : uint32_t { DIGCF_PRESENT = 0x2, DIGCF_DEVICEINTERFACE = 0x10 };

struct DevInfoSetImpl;
using DevInfoSet = DevInfoSetImpl*;

struct DeviceInterfaceData {
  Guid interfaceClassGuid;
  uint32_t flags = 0;
  uint32_t index = 0;  // which entry of the set
};

// Null on failure. The set is a snapshot of the interfaces present now.
DevInfoSet GetClassDevs(const Guid& cls, uint32_t flags);
// False with ERROR_NO_MORE_ITEMS past the end, another error for an entry
// that cannot be enumerated.
bool EnumDeviceInterfaces(DevInfoSet set, const Guid& cls, uint32_t index, DeviceInterfaceData* data);
// Writes the interface path, zero-terminated, into path (size bytes; path
// may be null with size 0 to ask for the size). *required receives the size
// needed. False with ERROR_INSUFFICIENT_BUFFER when it does not fit.
bool GetDeviceInterfaceDetail(DevInfoSet set, const DeviceInterfaceData* data, char* path, uint32_t size,
                              uint32_t* required);
void DestroyDeviceInfoList(DevInfoSet set);

using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

// Opens a device path (overlapped false) or a pipe path (overlapped true).
Handle CreateFile(const std::string& path, bool overlapped);
bool CloseHandle(Handle h);

// A device control request with no output. request/requestLen: see
// Channel::Control.
bool DeviceIoControl(Handle h, uint32_t code, const void* in, uint32_t inSize, const void* request = nullptr,
                     uint32_t requestSize = 0);

// A manual-reset event for an overlapped record.
struct EventImpl;
using Event = EventImpl*;
Event CreateEvent(bool manualReset, bool initialState);
void CloseEvent(Event e);

struct PendingRead;
struct Overlapped {
  Event hEvent = nullptr;
  std::shared_ptr<PendingRead> pending;  // the service's own
};

// Starts a read. True when it completed at once (*read set); false with
// ERROR_IO_PENDING while it runs, another error when it failed.
bool ReadFile(Handle h, void* buffer, uint32_t len, uint32_t* read, Overlapped* ov);
// The read's outcome. Without wait, false with ERROR_IO_INCOMPLETE while it
// runs. *transferred: the bytes that arrived so far.
bool GetOverlappedResult(Handle h, Overlapped* ov, uint32_t* transferred, bool wait);
enum class WaitResult { Completed, TimedOut, Stopped };
// Waits for the read to end, at most ms (scaled by the test time scale), and
// less when the calling worker is asked to stop.
WaitResult WaitOverlapped(Overlapped* ov, int ms);
// Cancels the handle's pending read and waits until it has ended: its
// buffer is not written afterwards.
bool CancelIo(Handle h);

// ---- Test hooks ----

// The next n event creations fail.
void FailEventCreations(int n);
// Open handles, so a test can show that none leaks.
int OpenHandleCount();

}  // namespace plat::usb
