/*
 * Opens, configures, reads from, writes to and closes one port through m_hComm, with m_bOpen as
 * the shared guard. Open configures the line through ConfigureDcb before it sets buffers and
 * time-outs, and marks the port open only once both succeed. Close and the destructor act only on
 * an open port.
 */
#include "document/serial_port_class.h"

#include <algorithm>

#include "platform/msgbox.h"

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open() {
  // A second Open would replace the handle of a port already in use.
  if (m_bOpen) return false;
  if (!m_hComm.Open(m_strPort)) {
    plat::MessageBox("Com Open Error!", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return false;
  }
  if (!ConfigureDcb()) {
    // m_bOpen stays false here, so a later Close does nothing more.
    m_hComm.Close();
    return false;
  }
  m_hComm.SetupComm(4096, 4096);
  m_hComm.SetCommMask(plat::EV_RXCHAR);
  plat::COMMTIMEOUTS to;
  to.ReadIntervalTimeout = plat::MAXDWORD;
  to.ReadTotalTimeoutMultiplier = 2000;
  to.ReadTotalTimeoutConstant = 2000;
  to.WriteTotalTimeoutMultiplier = 2000;
  to.WriteTotalTimeoutConstant = 2000;
  m_hComm.SetCommTimeouts(to);
  m_bOpen = true;
  return true;
}

bool CSerialPort::ConfigureDcb() {
  plat::DCB dcb;
  if (!m_hComm.GetCommState(dcb)) return false;
  dcb.fBinary = true;
  dcb.BaudRate = m_nBaudRate;
  dcb.ByteSize = m_nByteSize;
  switch (m_nParity) {
    case 0: dcb.Parity = plat::NOPARITY; break;
    case 1: dcb.Parity = plat::EVENPARITY; break;
    case 2: dcb.Parity = plat::ODDPARITY; break;
    default: break;
  }
  switch (m_nStopBits) {
    case 0: dcb.StopBits = plat::ONESTOPBIT; break;
    case 1: dcb.StopBits = plat::ONE5STOPBITS; break;
    case 2: dcb.StopBits = plat::TWOSTOPBITS; break;
    default: break;
  }
  dcb.fOutxCtsFlow = true;
  dcb.fRtsControl = plat::RTS_CONTROL_ENABLE;
  dcb.fOutX = true;
  dcb.fInX = true;
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  dcb.XonLim = 50;
  dcb.XoffLim = 50;
  return m_hComm.SetCommState(dcb);
}

uint32_t CSerialPort::Write(const void* buffer, uint32_t length) {
  uint32_t written = 0;
  return m_hComm.WriteFile(buffer, length, &written) ? written : 0;
}

uint32_t CSerialPort::Read(void* buffer, uint32_t length) {
  plat::COMSTAT stat;
  uint32_t errors = 0;
  m_hComm.ClearCommError(&errors, &stat);
  // ClearCommError reports how many bytes wait, so ReadFile asks for no more than that: length 100
  // with 30 waiting reads 30.
  const uint32_t want = std::min(length, stat.cbInQue);
  uint32_t got = 0;
  return m_hComm.ReadFile(buffer, want, &got) ? got : 0;
}

void CSerialPort::Close() {
  if (!m_bOpen) return;
  // The flag goes first, so a second Close, as from the destructor after an explicit one, is a
  // no-op.
  m_bOpen = false;
  m_hComm.Close();
}
