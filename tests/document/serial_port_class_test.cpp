/*
 * Checks how CSerialPort opens, configures, reads, writes and releases a port, using a
 * pseudo-terminal pair whose slave path stands in for the device name. The first test starts from
 * the defaults, opens the port, reads back the timeouts and line state the object set, then moves
 * bytes both ways. The second shows that a port already held by another object refuses a second
 * opener with one message box. The last checks that a document and a trace record each hold their
 * own closed port with the defaults.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "document/otdr_doc.h"
#include "document/serial_port_class.h"
#include "document/trace_record.h"
#include "support/pty_pair.h"
#include "support/scripted_boxes.h"

TEST(CSerialPort, DefaultsOpenTwiceReadWriteAndRelease) {
  ptyfix::PtyPair pty;
  auto port = std::make_unique<CSerialPort>();
  EXPECT_EQ(port->m_strPort, "COM1");
  EXPECT_EQ(port->m_nBaudRate, 57600u);
  EXPECT_EQ(port->m_nByteSize, 8);
  EXPECT_EQ(port->m_nParity, 0);
  EXPECT_EQ(port->m_nStopBits, 0);
  EXPECT_FALSE(port->m_bOpen);

  port->m_strPort = pty.slavePath();
  ASSERT_TRUE(port->Open());
  // Open refuses while m_bOpen is set, and leaves the open handle and the flag as they were.
  EXPECT_FALSE(port->Open()) << "a second open is refused";
  EXPECT_TRUE(port->m_bOpen);
  EXPECT_FALSE(ptyfix::PortIsFree(pty.slavePath()));
  // The read timeouts return at once with whatever is waiting, which is why the first Read below
  // can give 0 without blocking.
  plat::COMMTIMEOUTS to;
  ASSERT_TRUE(port->m_hComm.GetCommTimeouts(to));
  EXPECT_EQ(to.ReadIntervalTimeout, plat::MAXDWORD);
  EXPECT_EQ(to.ReadTotalTimeoutMultiplier, 2000u);
  EXPECT_EQ(to.WriteTotalTimeoutConstant, 2000u);
  plat::DCB dcb;
  ASSERT_TRUE(port->m_hComm.GetCommState(dcb));
  EXPECT_TRUE(dcb.fOutX && dcb.fInX && dcb.fOutxCtsFlow);
  EXPECT_EQ(dcb.XonLim, 50);
  EXPECT_EQ(dcb.XoffLim, 50);
  EXPECT_EQ(dcb.BaudRate, 57600u);

  // Nothing waits: 0 bytes are asked for, and 0 come.
  uint8_t buf[16] = {};
  // The timeouts make Read return at once, so an empty buffer gives 0 rather than blocking the
  // test.
  EXPECT_EQ(port->Read(buf, sizeof buf), 0u);

  EXPECT_EQ(port->Write("hello", 5), 5u);
  EXPECT_EQ(pty.Read(5, 500), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  ASSERT_TRUE(pty.Write(std::vector<uint8_t>{'a', 'b', 'c'}));
  uint32_t got = 0;
  // Bytes written to the master reach the slave asynchronously, so this polls up to 500 times with
  // 2 ms pauses, about one second in all, before it gives up.
  for (int k = 0; k < 500 && got == 0; ++k) {
    got = port->Read(buf, 2);  // at most what was asked
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buf[0], 'a');

  // Destroying the open object releases the port.
  port.reset();
  // Nothing calls Close here: the destructor alone has to free the device, or the helper would
  // still see it held.
  EXPECT_TRUE(ptyfix::PortIsFree(pty.slavePath()));
}

TEST(CSerialPort, ABusyPortShowsTheMessage) {
  ptyfix::PtyPair pty;
  CSerialPort holder, second;
  holder.m_strPort = second.m_strPort = pty.slavePath();
  ASSERT_TRUE(holder.Open());
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  // The second opener is refused with exactly one box, and its flag stays false.
  EXPECT_FALSE(second.Open());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Com Open Error!"});
  EXPECT_FALSE(second.m_bOpen);
  holder.Close();
  // Once the holder closes, the same object can open the port, so the earlier refusal left no
  // stale state behind.
  EXPECT_TRUE(second.Open());
}

// The document and every open trace carry a port object with the defaults;
// nothing opens it.
TEST(CSerialPort, TheDocumentAndEachOpenTraceHoldAClosedOne) {
  auto doc = std::make_unique<COtdrDoc>();
  auto rec = TraceRecord::Create("/tmp/x.sor");
  for (const CSerialPort* port : {&doc->m_serialPort, &rec->m_serialPort}) {
    EXPECT_FALSE(port->m_bOpen);
    EXPECT_EQ(port->m_strPort, "COM1");
    EXPECT_EQ(port->m_nBaudRate, 57600u);
  }
}
