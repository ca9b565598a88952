#include "link/usb_upload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "link/upload_transfer.h"
#include "platform/fileio.h"

using namespace plat::usb;

char g_szUsbDevicePath[kUsbPathSize] = {};

namespace {

constexpr uint32_t kIoctlControlRequest = 0x80002010;
constexpr uint32_t kIoctlResetPipe = 0x220008;
constexpr uint8_t kCmdCount = 0x81, kCmdHeader = 0x82, kCmdBody = 0x83;
constexpr char kPipeName[] = "PIPE02";
// The longest device path that still leaves room for "\PIPE02" and the
// terminator.
constexpr size_t kMaxDevicePath = kUsbPathSize - sizeof(kPipeName) - 1;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The control request: a 16-byte block {0, 6, 0, 0x471} and the 6-byte
// request {0, 0, length (low 16 bits, little-endian), command}. The block's
// address field stays 0: the request travels beside it.
bool SendRequest(Handle device, uint8_t command, uint32_t length) {
  uint8_t request[6] = {0, 0, 0, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>((length >> 8) & 0xFF),
                        command};
  uint8_t block[16];
  Put32(block, 0);
  Put32(block + 4, sizeof request);
  Put32(block + 8, 0);
  Put32(block + 12, 0x471);
  return DeviceIoControl(device, kIoctlControlRequest, block, sizeof block, request, sizeof request);
}

void ResetPipe(Handle pipe) { DeviceIoControl(pipe, kIoctlResetPipe, nullptr, 0); }

// Reads n bytes from the pipe, waiting at most waitMs for the read to end.
// The bytes that arrived; a read that did not end is cancelled first, so
// the buffer is not written afterwards.
uint32_t ReadPipe(Handle pipe, Overlapped& ov, uint8_t* buf, uint32_t n, int waitMs) {
  uint32_t got = 0;
  if (ReadFile(pipe, buf, n, &got, &ov)) return got;
  if (GetLastError() != ERROR_IO_PENDING) return 0;
  if (WaitOverlapped(&ov, waitMs) != WaitResult::Completed) {
    CancelIo(pipe);
    return 0;
  }
  got = 0;
  GetOverlappedResult(pipe, &ov, &got, false);
  return got;
}

// Reads n bytes in pieces of kUsbReadPiece bytes, each given waitMs to
// arrive: the wait bounds how long the device may stay silent, not how long
// a large body may take. The bytes that arrived; fewer than n when a piece
// ended short (the device ended its transfer) or did not end in time.
uint32_t ReadPipeBySilence(Handle pipe, Overlapped& ov, uint8_t* buf, uint32_t n, int waitMs) {
  uint32_t total = 0;
  while (total < n) {
    const uint32_t want = std::min(kUsbReadPiece, n - total);
    const uint32_t got = ReadPipe(pipe, ov, buf + total, want, waitMs);
    total += got;
    if (got < want) break;
  }
  return total;
}

struct UsbSession {
  explicit UsbSession(COtdrDoc* d) : doc(d) {}
  COtdrDoc* doc;
  Handle pipe = kInvalidHandle;
  Handle device = kInvalidHandle;

  void CloseBoth() {
    if (device != kInvalidHandle) CloseHandle(device);
    if (pipe != kInvalidHandle) CloseHandle(pipe);
    device = pipe = kInvalidHandle;
  }
  // A failure: close what is open, report, and remove the folder when it
  // is still empty.
  void Fail(int status, int index) {
    CloseBoth();
    ReportUpload(status, index);
    plat::RemoveDirectory(doc->m_strUploadDir);
  }
};

}  // namespace

Handle OpenUsbInterface(DevInfoSet set, const DeviceInterfaceData* data, char* path) {
  uint32_t required = 0;
  GetDeviceInterfaceDetail(set, data, nullptr, 0, &required);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return kInvalidHandle;
  std::vector<char> detail(required);
  if (!GetDeviceInterfaceDetail(set, data, detail.data(), required, &required)) return kInvalidHandle;
  const size_t len = std::strlen(detail.data());
  if (len > kMaxDevicePath) return kInvalidHandle;
  std::memcpy(path, detail.data(), len + 1);
  return CreateFile(path, false);
}

Handle FindUsbDevice(const Guid& cls, char* path) {
  DevInfoSet set = GetClassDevs(cls, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == nullptr) return kInvalidHandle;
  Handle h = kInvalidHandle;
  for (uint32_t index = 0;; ++index) {
    DeviceInterfaceData data;
    if (!EnumDeviceInterfaces(set, cls, index, &data)) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      continue;
    }
    h = OpenUsbInterface(set, &data, path);
    if (h != kInvalidHandle) break;
  }
  DestroyDeviceInfoList(set);
  return h;
}

Handle FindOtdrUsbDevice() { return FindUsbDevice(kOtdrUsbGuid, g_szUsbDevicePath); }

bool IsUsbDevicePresent(const Guid& cls, char* path) {
  const Handle h = FindUsbDevice(cls, path);
  if (h == kInvalidHandle) return false;
  CloseHandle(h);
  return true;
}

Handle OpenUsbPipe(const char* pipe) {
  if (!IsUsbDevicePresent(kOtdrUsbGuid, g_szUsbDevicePath)) return kInvalidHandle;
  // The path was bounded when it was found, so the pipe name fits.
  const size_t len = std::strlen(g_szUsbDevicePath);
  const size_t pipeLen = std::strlen(pipe);
  if (len + 1 + pipeLen + 1 > kUsbPathSize) return kInvalidHandle;
  g_szUsbDevicePath[len] = '\\';
  std::memcpy(g_szUsbDevicePath + len + 1, pipe, pipeLen + 1);
  return CreateFile(g_szUsbDevicePath, true);
}

unsigned UsbUploadThreadProc(COtdrDoc* doc) {
  Overlapped ov;
  ov.hEvent = CreateEvent(true, false);
  if (ov.hEvent == nullptr) return 0;
  struct EventCloser {
    Event e;
    ~EventCloser() { CloseEvent(e); }
  } eventCloser{ov.hEvent};

  UsbSession s(doc);
  s.pipe = OpenUsbPipe(kPipeName);
  if (s.pipe == kInvalidHandle) {
    s.Fail(-4, 0);
    return 0;
  }
  s.device = FindOtdrUsbDevice();
  if (s.device == kInvalidHandle) {
    s.Fail(-2, 0);
    return 0;
  }

  uint8_t countBytes[4] = {};
  if (!SendRequest(s.device, kCmdCount, 4)) {
    s.Fail(-3, 0);
    return 0;
  }
  if (ReadPipe(s.pipe, ov, countBytes, 4, kUsbCountWaitMs) < 4) {
    ResetPipe(s.pipe);
    CancelIo(s.pipe);
    s.Fail(-3, 0);
    return 0;
  }
  const uint32_t k = static_cast<uint32_t>(countBytes[0]) | static_cast<uint32_t>(countBytes[1]) << 8 |
                     static_cast<uint32_t>(countBytes[2]) << 16 | static_cast<uint32_t>(countBytes[3]) << 24;
  const UploadCount count = DecodeUploadCount(k);
  if (count.refused) {
    s.Fail(-212, -1);
    return 0;
  }
  g_nUploadStatus.store(count.files);
  g_nUploadIndex.store(-1);

  std::unique_ptr<uint8_t[]> body = NewUploadBuffer();
  uint8_t header[32];
  const uint32_t h = static_cast<uint32_t>(count.headerLength);
  for (int i = 0; i < count.files; ++i) {
    g_nUploadIndex.store(i);
    if (!SendRequest(s.device, kCmdHeader, h)) {
      s.Fail(-3, 0);
      return 0;
    }
    if (ReadPipeBySilence(s.pipe, ov, header, h, kUploadSilenceMs) < h) {
      ResetPipe(s.pipe);
      s.Fail(-3, 0);
      return 0;
    }
    const UploadHeader fh = ParseUploadHeader(header, count);
    if (fh.bodyLength > kUploadBufferSize) {
      ResetPipe(s.pipe);
      s.Fail(-3, 0);
      return 0;
    }
    if (!SendRequest(s.device, kCmdBody, fh.bodyLength)) {
      s.Fail(-3, 0);
      return 0;
    }
    std::memset(body.get(), 0, kUploadBufferSize);
    if (fh.bodyLength > 0 &&
        ReadPipeBySilence(s.pipe, ov, body.get(), fh.bodyLength, kUploadSilenceMs) < fh.bodyLength) {
      ResetPipe(s.pipe);
      s.Fail(-3, 0);
      return 0;
    }
    if (!StoreUploadedFile(doc->m_strUploadDir, fh.rawName, fh.nameField, body.get(), fh.bodyLength))
      g_nUploadNotStored.fetch_add(1);
  }
  s.CloseBoth();
  g_nUploadIndex.store(count.files);
  return 1;
}
