/*
 * Carries out the device-interface calls over the registered providers. An enumeration gathers
 * every provider's interfaces into a set, which the index and detail calls then read. CreateFile
 * turns the first channel a provider opens into an integer handle in a global table. Reads are
 * asynchronous: ReadFile starts one on the channel and shares a PendingRead record among the
 * handle, the caller's Overlapped and the provider's done callback, and GetOverlappedResult,
 * WaitOverlapped and the cancel paths wait on that record. Each call reports its outcome through a
 * thread-local last error, which is set to ERROR_SUCCESS on success.
 */
#include "platform/usb_device.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/test_time_scale.h"
#include "platform/usb_libusb.h"
#include "platform/worker_thread.h"

namespace plat::usb {

namespace {

// Per thread, so one worker's failure never shows up in another thread's GetLastError.
thread_local int t_lastError = ERROR_SUCCESS;

// Records the error and returns false, so a failing call can end with return Fail(...).
bool Fail(int error) {
  t_lastError = error;
  return false;
}

std::mutex g_providersMutex;
bool g_providersSet = false;
std::vector<Provider*> g_providers;

// Installs the libusb provider lazily on first use and hands back a copy. Callers then iterate
// without holding the lock while providers list or open.
std::vector<Provider*> Providers() {
  std::lock_guard lock(g_providersMutex);
  if (!g_providersSet) {
    g_providers = {&LibusbProvider::Instance()};
    g_providersSet = true;
  }
  return g_providers;
}

// How many upcoming CreateEvent calls still have to fail; set by FailEventCreations.
std::atomic<int> g_failEvents{0};

}  // namespace

// Example: data1 0x1A, data2 0x2, data3 0x3 and every data4 byte 0xAB give
// {0000001A-0002-0003-ABAB-ABABABABABAB}. The 40-byte buffer holds those 38 characters and the
// terminator.
std::string GuidText(const Guid& g) {
  char s[40];
  std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.data1),
                static_cast<unsigned>(g.data2), static_cast<unsigned>(g.data3), g.data4[0], g.data4[1], g.data4[2],
                g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return s;
}

// Calls Providers() first so that, when nothing was set before, the returned list is the default
// libusb provider rather than an empty one.
std::vector<Provider*> SetProviders(std::vector<Provider*> providers) {
  std::vector<Provider*> old = Providers();
  std::lock_guard lock(g_providersMutex);
  g_providers = std::move(providers);
  return old;
}

int GetLastError() { return t_lastError; }

// ---- Enumeration ----

struct DevInfoSetImpl {
  Guid cls;
  std::vector<InterfaceEntry> entries;
};

// Only the DIGCF_DEVICEINTERFACE bit is checked; other flag bits are ignored. The set lists what
// the providers report at this moment, in provider order.
DevInfoSet GetClassDevs(const Guid& cls, uint32_t flags) {
  if ((flags & DIGCF_DEVICEINTERFACE) == 0) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* set = new DevInfoSetImpl{cls, {}};
  for (Provider* p : Providers()) {
    std::vector<InterfaceEntry> listed = p->ListInterfaces(cls);
    set->entries.insert(set->entries.end(), listed.begin(), listed.end());
  }
  t_lastError = ERROR_SUCCESS;
  return set;
}

// A class other than the set's own is answered like the end of the list. An entry marked
// Fault::Enumerate fails only at its own index, so a caller can skip it and go on to the next
// index.
bool EnumDeviceInterfaces(DevInfoSet set, const Guid& cls, uint32_t index, DeviceInterfaceData* data) {
  if (set == nullptr || data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!(cls == set->cls) || index >= set->entries.size()) return Fail(ERROR_NO_MORE_ITEMS);
  if (set->entries[index].fault == InterfaceEntry::Fault::Enumerate) return Fail(ERROR_GEN_FAILURE);
  data->interfaceClassGuid = cls;
  data->flags = 1;  // active
  data->index = index;
  t_lastError = ERROR_SUCCESS;
  return true;
}

// The required size counts the terminator: a path "usb:001-2.3" of 11 characters needs 12. Calling
// with a null path and size 0 fills *required and fails with ERROR_INSUFFICIENT_BUFFER, which
// gives the two-step size query.
bool GetDeviceInterfaceDetail(DevInfoSet set, const DeviceInterfaceData* data, char* path, uint32_t size,
                              uint32_t* required) {
  if (set == nullptr || data == nullptr || data->index >= set->entries.size()) return Fail(ERROR_INVALID_PARAMETER);
  const InterfaceEntry& e = set->entries[data->index];
  if (e.fault == InterfaceEntry::Fault::Detail) return Fail(ERROR_GEN_FAILURE);
  const uint32_t need = static_cast<uint32_t>(e.path.size() + 1);
  if (required != nullptr) *required = need;
  if (path == nullptr || size < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(path, e.path.c_str(), need);
  t_lastError = ERROR_SUCCESS;
  return true;
}

void DestroyDeviceInfoList(DevInfoSet set) { delete set; }

// ---- Handles and reads ----

struct PendingRead {
  // Guards done, ok and got. The provider's completion thread writes them and waiting callers read
  // them; cv is signalled when done turns true.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool ok = false;
  size_t got = 0;
};

struct EventImpl {
  bool manualReset = true;
};

namespace {

// One entry of the handle table. It is held by shared_ptr, so a call that looked the handle up
// keeps its channel alive even if another thread closes the handle meanwhile.
struct OpenChannel {
  std::unique_ptr<Channel> channel;
  bool overlapped = false;
  std::shared_ptr<PendingRead> pending;  // the read in flight, if any
};

std::mutex g_handlesMutex;
std::map<Handle, std::shared_ptr<OpenChannel>> g_handles;
// Handles count up from 1 and are never handed out twice in a run, so a closed handle finds no
// entry and fails with ERROR_INVALID_HANDLE.
Handle g_nextHandle = 1;

std::shared_ptr<OpenChannel> Lookup(Handle h) {
  std::lock_guard lock(g_handlesMutex);
  auto it = g_handles.find(h);
  return it == g_handles.end() ? nullptr : it->second;
}

bool IsDone(PendingRead& p) {
  std::lock_guard lock(p.m);
  return p.done;
}

// Cancels the channel's read in flight and waits until its done has come.
void CancelAndWait(OpenChannel& oc) {
  // The local copy keeps the record alive even if a new ReadFile replaces oc.pending during the
  // wait. The wait relies on the provider calling done after a cancel, as Channel promises. A read
  // that has already finished returns at once.
  std::shared_ptr<PendingRead> p = oc.pending;
  if (!p) return;
  if (!IsDone(*p)) oc.channel->CancelRead();
  std::unique_lock lock(p->m);
  p->cv.wait(lock, [&] { return p->done; });
}

}  // namespace

// Tries the providers in order, and the first non-null channel wins. The table lock is taken only
// after opening, so a slow Open holds up no other handle call.
Handle CreateFile(const std::string& path, bool overlapped) {
  for (Provider* p : Providers()) {
    std::unique_ptr<Channel> ch = p->Open(path, overlapped);
    if (!ch) continue;
    auto oc = std::make_shared<OpenChannel>();
    oc->channel = std::move(ch);
    oc->overlapped = overlapped;
    std::lock_guard lock(g_handlesMutex);
    const Handle h = g_nextHandle++;
    g_handles[h] = std::move(oc);
    t_lastError = ERROR_SUCCESS;
    return h;
  }
  Fail(ERROR_FILE_NOT_FOUND);
  return kInvalidHandle;
}

// The entry leaves the table before its read is cancelled, so no other call can start a read on
// it. The cancel and the wait run outside the table lock, and the channel is destroyed when the
// last copy of the entry goes.
bool CloseHandle(Handle h) {
  std::shared_ptr<OpenChannel> oc;
  {
    std::lock_guard lock(g_handlesMutex);
    auto it = g_handles.find(h);
    if (it == g_handles.end()) return Fail(ERROR_INVALID_HANDLE);
    oc = std::move(it->second);
    g_handles.erase(it);
  }
  CancelAndWait(*oc);
  return true;
}

// Nothing comes back but whether the channel accepted the request; any refusal becomes
// ERROR_GEN_FAILURE.
bool DeviceIoControl(Handle h, uint32_t code, const void* in, uint32_t inSize, const void* request,
                     uint32_t requestSize) {
  std::shared_ptr<OpenChannel> oc = Lookup(h);
  if (!oc) return Fail(ERROR_INVALID_HANDLE);
  if (!oc->channel->Control(code, static_cast<const uint8_t*>(in), inSize, static_cast<const uint8_t*>(request),
                            requestSize))
    return Fail(ERROR_GEN_FAILURE);
  t_lastError = ERROR_SUCCESS;
  return true;
}

// Example: after FailEventCreations(2), the next two calls return null with
// ERROR_NOT_ENOUGH_MEMORY and the third succeeds. The compare-exchange loop lets concurrent
// callers each take one failure: a failed exchange reloads n and tries again. initialState is
// ignored.
Event CreateEvent(bool manualReset, bool) {
  int n = g_failEvents.load();
  while (n > 0) {
    if (g_failEvents.compare_exchange_weak(n, n - 1)) {
      Fail(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return new EventImpl{manualReset};
}

void CloseEvent(Event e) { delete e; }

// Needs a handle opened overlapped and an Overlapped record. The record's pending is replaced, so
// the previous read's outcome can no longer be asked for through that record.
bool ReadFile(Handle h, void* buffer, uint32_t len, uint32_t* read, Overlapped* ov) {
  std::shared_ptr<OpenChannel> oc = Lookup(h);
  if (!oc) return Fail(ERROR_INVALID_HANDLE);
  if (ov == nullptr || !oc->overlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (oc->pending && !IsDone(*oc->pending)) return Fail(ERROR_INVALID_PARAMETER);  // one read at a time
  auto p = std::make_shared<PendingRead>();
  oc->pending = p;
  ov->pending = p;
  // The callback holds its own reference to the record. A done that arrives after CloseHandle, or
  // after the caller dropped its Overlapped, still writes into a live record.
  auto done = [p](size_t got, bool ok) {
    std::lock_guard lock(p->m);
    p->got = got;
    p->ok = ok;
    p->done = true;
    p->cv.notify_all();
  };
  // If the read cannot start, both references are dropped so that the next ReadFile is not refused
  // as a second read in flight.
  if (!oc->channel->StartRead(static_cast<uint8_t*>(buffer), len, done)) {
    oc->pending.reset();
    ov->pending.reset();
    return Fail(ERROR_GEN_FAILURE);
  }
  // A provider may call done before StartRead returns. The result is then given at once, as a
  // synchronous completion, instead of ERROR_IO_PENDING.
  std::lock_guard lock(p->m);
  if (p->done) {
    if (read != nullptr) *read = static_cast<uint32_t>(p->got);
    if (!p->ok) return Fail(ERROR_GEN_FAILURE);
    t_lastError = ERROR_SUCCESS;
    return true;
  }
  return Fail(ERROR_IO_PENDING);
}

// The handle is only checked for being open; the outcome comes from ov, so ov must be the record
// given to ReadFile. A cancelled or failed read ends with ERROR_OPERATION_ABORTED, even when some
// bytes arrived and were counted in *transferred.
bool GetOverlappedResult(Handle h, Overlapped* ov, uint32_t* transferred, bool wait) {
  if (!Lookup(h)) return Fail(ERROR_INVALID_HANDLE);
  if (ov == nullptr || !ov->pending) return Fail(ERROR_INVALID_PARAMETER);
  PendingRead& p = *ov->pending;
  std::unique_lock lock(p.m);
  if (wait) p.cv.wait(lock, [&] { return p.done; });
  if (transferred != nullptr) *transferred = static_cast<uint32_t>(p.done ? p.got : 0);
  if (!p.done) return Fail(ERROR_IO_INCOMPLETE);
  if (!p.ok) return Fail(ERROR_OPERATION_ABORTED);
  t_lastError = ERROR_SUCCESS;
  return true;
}

// A record with no read is reported as completed. A negative ms reaches the scaling as 0. Waking
// every 20 ms means a 100 ms wait checks the stop request about five times unless the read ends
// first.
WaitResult WaitOverlapped(Overlapped* ov, int ms) {
  if (ov == nullptr || !ov->pending) return WaitResult::Completed;
  PendingRead& p = *ov->pending;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ScaledTimeout(static_cast<uint64_t>(ms < 0 ? 0 : ms)));
  std::unique_lock lock(p.m);
  for (;;) {
    if (p.done) return WaitResult::Completed;
    if (WorkerThread::StopRequested()) return WaitResult::Stopped;
    const auto now = Clock::now();
    if (now >= deadline) return WaitResult::TimedOut;
    // Short slices, so that a stop request ends the wait soon.
    p.cv.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
  }
}

// Unlike CloseHandle, the handle stays open, so a new read can be started afterwards.
bool CancelIo(Handle h) {
  std::shared_ptr<OpenChannel> oc = Lookup(h);
  if (!oc) return Fail(ERROR_INVALID_HANDLE);
  CancelAndWait(*oc);
  return true;
}

// Overwrites any count left over rather than adding to it.
void FailEventCreations(int n) { g_failEvents.store(n); }

// Counts table entries, so a handle whose close has begun no longer counts, even while its read is
// still being waited for.
int OpenHandleCount() {
  std::lock_guard lock(g_handlesMutex);
  return static_cast<int>(g_handles.size());
}

}  // namespace plat::usb
