/*
 * Opens and configures the upload serial port from the document's settings, and runs the serial
 * upload worker. The worker opens the port itself, sends the greeting, reads a 4-byte
 * little-endian file count and then, for each file, a fixed-length header and a body, which it
 * stores in the upload folder. Progress goes out through g_nUploadStatus, g_nUploadIndex and
 * g_nUploadNotStored. Any failure closes the port, reports a negative status through ReportUpload
 * and removes the upload folder. The worker always returns 0.
 */
#include "link/serial_upload.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "link/upload_transfer.h"
#include "link/usb_upload.h"  // kUploadSilenceMs
#include "platform/fileio.h"
#include "platform/test_time_scale.h"
#include "platform/worker_thread.h"

// Returns 1, or -1 with the port closed whenever a step after opening fails.
int COtdrDoc::OpenUploadPort() {
  plat::SerialPort& port = m_hUploadPort;
  // Releases a port left open by an earlier upload before reopening.
  port.Close();
  if (!port.Open(m_uploadSettings.m_strPort)) return -1;
  auto fail = [&port] {
    port.Close();
    return -1;
  };
  plat::DCB dcb;
  port.GetCommState(dcb);
  dcb.fBinary = true;
  // A zero or negative setting becomes 0 rather than wrapping to a huge unsigned rate.
  dcb.BaudRate = m_uploadSettings.m_nBaudRate > 0 ? static_cast<uint32_t>(m_uploadSettings.m_nBaudRate) : 0;
  // Sizes the field cannot hold are refused by the port, not wrapped.
  const int bits = m_uploadSettings.m_nDataBits;
  dcb.ByteSize = bits >= 0 && bits <= 255 ? static_cast<uint8_t>(bits) : 0;
  // Any value other than 0, 1 or 2 keeps the parity that GetCommState read.
  switch (m_uploadSettings.m_nParity) {
    case 0: dcb.Parity = plat::NOPARITY; break;
    case 1: dcb.Parity = plat::EVENPARITY; break;
    case 2: dcb.Parity = plat::ODDPARITY; break;
    default: break;  // the port's own
  }
  switch (m_uploadSettings.m_nStopBits) {
    case 0: dcb.StopBits = plat::ONESTOPBIT; break;
    case 1: dcb.StopBits = plat::ONE5STOPBITS; break;
    case 2: dcb.StopBits = plat::TWOSTOPBITS; break;
    default: break;
  }
  if (!port.SetCommState(dcb)) return fail();
  if (!port.SetupComm(kUploadBufferSize, kUploadBufferSize)) return fail();
  plat::COMMPROP prop;
  // The port must support total timeouts, because the read limits below depend on them.
  if (!port.GetCommProperties(prop) || (prop.dwProvCapabilities & plat::PCF_TOTALTIMEOUTS) == 0) return fail();
  plat::COMMTIMEOUTS to;
  // With the Win32 meaning of these fields, a read may take up to 2000 ms per byte plus 1000 ms,
  // so reading the 4 count bytes may take up to 9000 ms.
  to.ReadIntervalTimeout = 2000;
  to.ReadTotalTimeoutMultiplier = 2000;
  to.ReadTotalTimeoutConstant = 1000;
  if (!port.SetCommTimeouts(to)) return fail();
  // Drops bytes that arrived before the greeting, so they cannot be read as the count.
  port.PurgeComm(plat::PURGE_RXCLEAR);
  return 1;
}

namespace {

// Waits until input is waiting, at most ms (scaled), or the worker is asked
// to stop. A read's interval timer only starts at its first byte, so a
// line that goes quiet before a body would otherwise hold the worker for
// hours. A port whose queue cannot be read is left to the read to judge.
bool WaitForInput(plat::SerialPort& port, int ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once; the loop then polls the input queue about every millisecond.
  const auto deadline = Clock::now() + std::chrono::milliseconds(plat::ScaledTimeout(static_cast<uint64_t>(ms)));
  for (;;) {
    plat::COMSTAT stat;
    if (!port.ClearCommError(nullptr, &stat) || stat.cbInQue > 0) return true;
    if (plat::WorkerThread::StopRequested() || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// True only when all n bytes arrived; a read cut short by a timeout counts as a failure.
bool ReadExactly(plat::SerialPort& port, uint8_t* buf, uint32_t n) {
  uint32_t got = 0;
  return port.ReadFile(buf, n, &got) && got == n;
}

}  // namespace

unsigned SerialUploadThreadProc(COtdrDoc* doc) {
  plat::SerialPort& port = doc->m_hUploadPort;
  // Returns 0u, so the worker's exit code stays 0 and the failure status reaches the program only
  // through ReportUpload.
  auto fail = [&](int status, int index) {
    port.Close();
    ReportUpload(status, index);
    plat::RemoveDirectory(doc->m_strUploadDir);
    return 0u;
  };
  // Status codes: -4 port not opened, -2 greeting not fully written, -3 count, header or body not
  // read, -212 count refused.
  if (doc->OpenUploadPort() != 1) return fail(-4, 0);

  uint32_t written = 0;
  if (!port.WriteFile(kUploadGreeting, kUploadGreetingLength, &written) || written != kUploadGreetingLength)
    return fail(-2, 0);

  uint8_t countBytes[4];
  if (!ReadExactly(port, countBytes, 4)) return fail(-3, 0);
  // Assembled little-endian: bytes 05 00 00 00 give k = 5, before DecodeUploadCount interprets it.
  const uint32_t k = static_cast<uint32_t>(countBytes[0]) | static_cast<uint32_t>(countBytes[1]) << 8 |
                     static_cast<uint32_t>(countBytes[2]) << 16 | static_cast<uint32_t>(countBytes[3]) << 24;
  const UploadCount count = DecodeUploadCount(k);
  if (count.refused) return fail(-212, -1);
  // The status now holds the file count and the index stays -1 until the first file begins.
  g_nUploadStatus.store(count.files);
  g_nUploadIndex.store(-1);

  std::unique_ptr<uint8_t[]> body = NewUploadBuffer();
  uint8_t header[32];
  for (int i = 0; i < count.files; ++i) {
    g_nUploadIndex.store(i);
    // Reads the header into the 32-byte buffer.
    if (!ReadExactly(port, header, static_cast<uint32_t>(count.headerLength))) return fail(-3, 0);
    const UploadHeader fh = ParseUploadHeader(header, count);
    // A body larger than the buffer ends the whole upload rather than overflowing it.
    if (fh.bodyLength > kUploadBufferSize) return fail(-3, 0);
    // Cleared for each file, so bytes past this body's length never hold data from the previous
    // file.
    std::memset(body.get(), 0, kUploadBufferSize);
    // An empty body skips both the wait and the read, and is still stored.
    if (fh.bodyLength > 0) {
      if (!WaitForInput(port, kUploadSilenceMs)) return fail(-3, 0);
      if (!ReadExactly(port, body.get(), fh.bodyLength)) return fail(-3, 0);
    }
    // A file that cannot be stored does not stop the upload; it is only counted.
    if (!StoreUploadedFile(doc->m_strUploadDir, fh.rawName, fh.nameField, body.get(), fh.bodyLength))
      g_nUploadNotStored.fetch_add(1);
  }
  // An index equal to the file count marks that every file was handled.
  g_nUploadIndex.store(count.files);
  port.Close();
  return 0;
}
