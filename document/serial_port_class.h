#pragma once
// A small serial-port object: open with the line settings and time-outs
// below, read what is waiting, write, close. Nothing in the program opens
// it; it is a ready component that the document and every open trace hold.

#include <cstdint>
#include <string>

#include "platform/serial_port.h"

class CSerialPort {
public:
  CSerialPort();
  // Closes an open port, so that an exclusive port is never left busy.
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // False when already open, when the port cannot be opened (after the
  // message "Com Open Error!") or cannot be configured.
  bool Open();
  // Applies the line settings on the port's current ones: binary; rate and
  // size; parity and stop bits by index (0 none/one, 1 even/one and a half,
  // 2 odd/two; other indexes keep the port's); CTS output flow; RTS on;
  // XON/XOFF both ways with 17/19 and limits 50/50.
  bool ConfigureDcb();
  // The bytes written, 0 on failure.
  uint32_t Write(const void* buffer, uint32_t length);
  // Reads at most what is waiting now: the bytes read, 0 on failure or
  // when nothing waits.
  uint32_t Read(void* buffer, uint32_t length);
  void Close();

  bool m_bOpen = false;
  plat::SerialPort m_hComm;
  std::string m_strPort = "COM1";
  uint32_t m_nBaudRate = 57600;
  uint8_t m_nByteSize = 8;
  int m_nParity = 0;    // 0 none, 1 even, 2 odd
  int m_nStopBits = 0;  // 0 one, 1 one and a half, 2 two
};
