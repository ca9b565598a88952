/*
 * Tests SerialPort, which offers Win32-style calls (DCB, COMMTIMEOUTS, ReadFile, WriteFile) on
 * POSIX terminals. A pseudo-terminal pair stands in for the line: the slave is opened as the port
 * and the master plays the instrument. The tests cover line settings that are reported or refused,
 * byte transparency, COM names mapped through the registry's Ports section, exclusive opens and
 * read deadline rules. They also cover hang-up, wake-ups from Cancel and from a worker stop, test
 * hooks, and queue counts and purging. OpenConfigured opens the slave and sets 115200 8N1 before
 * the tests set timeouts and read or write.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/test_time_scale.h"
#include "platform/worker_thread.h"
#include "support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using plat::COMMTIMEOUTS;
using plat::DCB;
using plat::MAXDWORD;
using plat::SerialPort;

// Elapsed milliseconds on the steady clock, which does not jump when the wall clock is changed.
int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Opens the pair's slave and sets 115200 8N1, as the protocols do.
void OpenConfigured(SerialPort& port, const ptyfix::PtyPair& pty) {
  // A failed ASSERT in a void helper returns only from the helper, so the calling test carries on.
  ASSERT_TRUE(port.Open(pty.slavePath()));
  DCB dcb;
  ASSERT_TRUE(port.GetCommState(dcb));
  dcb.BaudRate = 115200;
  dcb.ByteSize = 8;
  dcb.Parity = plat::NOPARITY;
  dcb.StopBits = plat::ONESTOPBIT;
  ASSERT_TRUE(port.SetCommState(dcb));
}

TEST(SerialPort, FreshPortReportsNoFlowControlWhateverTheTerminalHad) {
  ptyfix::PtyPair pty;
  // A new pseudo-terminal starts canonical with XON/XOFF, like a serial
  // terminal.
  termios t{};
  {
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
  }
  // Confirms the pty started with XON/XOFF and canonical mode, so the flags checked below show
  // what Open set, not what the terminal had.
  ASSERT_NE(t.c_iflag & IXON, 0u);
  ASSERT_NE(t.c_lflag & ICANON, 0u);

  SerialPort port;
  ASSERT_TRUE(port.Open(pty.slavePath()));
  DCB dcb;
  ASSERT_TRUE(port.GetCommState(dcb));
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutxDsrFlow);
  // Open reports DTR and RTS enabled and binary mode on.
  EXPECT_EQ(dcb.fDtrControl, plat::DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, plat::RTS_CONTROL_ENABLE);
  EXPECT_TRUE(dcb.fBinary);
}

TEST(SerialPort, EveryByteValueCrossesBothWaysUnchanged) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  // Fields in COMMTIMEOUTS order: interval 0, multiplier 10, constant 500, then the two write
  // totals at 0. A 256-byte read may take up to 10 × 256 + 500 = 3060 ms.
  COMMTIMEOUTS to{0, 10, 500, 0, 0};
  ASSERT_TRUE(port.SetCommTimeouts(to));

  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  // Out: byte by byte, as the uploads write.
  for (uint8_t b : all) {
    uint32_t n = 0;
    ASSERT_TRUE(port.WriteFile(&b, 1, &n));
    ASSERT_EQ(n, 1u);
  }
  // The master must get all 256 values in order within 500 ms, so no output translation is left
  // on.
  EXPECT_EQ(pty.Read(256, 500), all);
  // In: one read.
  ASSERT_TRUE(pty.Write(all));
  std::vector<uint8_t> got(256);
  uint32_t n = 0;
  // One read gets all 256 bytes back unchanged, so input translation and XON/XOFF handling are
  // off.
  ASSERT_TRUE(port.ReadFile(got.data(), 256, &n));
  ASSERT_EQ(n, 256u);
  EXPECT_EQ(got, all);
}

TEST(SerialPort, LineSettingsTheDriverCannotTakeAreRefused) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  DCB good;
  ASSERT_TRUE(port.GetCommState(good));
  EXPECT_EQ(good.BaudRate, 115200u);
  EXPECT_EQ(good.ByteSize, 8);
  struct Case {
    const char* what;
    void (*change)(DCB&);
  } cases[] = {
      {"a rate without a termios constant", [](DCB& d) { d.BaudRate = 12345; }},
      {"nine data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"one and a half stop bits with eight data bits", [](DCB& d) { d.StopBits = plat::ONE5STOPBITS; }},
      {"DSR output flow", [](DCB& d) { d.fOutxDsrFlow = true; }},
      {"text mode", [](DCB& d) { d.fBinary = false; }},
      {"RTS toggle", [](DCB& d) { d.fRtsControl = plat::RTS_CONTROL_TOGGLE; }},
  };
  // Each case changes one field of a good DCB, and SetCommState must refuse every one.
  for (const Case& c : cases) {
    DCB d = good;
    c.change(d);
    EXPECT_FALSE(port.SetCommState(d)) << c.what;
  }
  // Settings with no termios counterpart are kept and reported back.
  DCB d = good;
  d.XonLim = 50;
  d.XoffLim = 50;
  d.fOutX = true;
  d.fInX = true;
  ASSERT_TRUE(port.SetCommState(d));
  DCB back;
  ASSERT_TRUE(port.GetCommState(back));
  EXPECT_EQ(back.XonLim, 50);
  EXPECT_EQ(back.XoffLim, 50);
  EXPECT_TRUE(back.fOutX);
  EXPECT_TRUE(back.fInX);
  // The XON character reads back as 0x11 without being set here.
  EXPECT_EQ(back.XonChar, 0x11);
}

TEST(SerialPort, PathThatIsNoTerminalOpensButTakesNoLineSettings) {
  char tmpl[] = "/tmp/luma_serial_XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  SerialPort port;
  ASSERT_TRUE(port.Open(tmpl));
  DCB dcb;
  // A regular file opens, but it has no terminal attributes, so getting or setting the line state
  // fails.
  EXPECT_FALSE(port.GetCommState(dcb));
  EXPECT_FALSE(port.SetCommState(dcb));
  port.Close();
  ::unlink(tmpl);
  // A missing node does not open.
  EXPECT_FALSE(port.Open("/nonexistent/ttyX"));
  // The failed open leaves the port closed.
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, NamesMapThroughThePortsSectionOrDefaultToTtyS) {
  ptyfix::ScopedConfigDir cfg;
  // The Ports section maps COM3 to another device. Other names follow the default rule checked
  // below.
  ASSERT_TRUE(plat::Registry::SetValue("Ports", "COM3", "/dev/ttyUSB7"));
  struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM3", "/dev/ttyUSB7"}, {"com3", "/dev/ttyUSB7"}, {"COM1", "/dev/ttyS0"},  {"Com4", "/dev/ttyS3"},
      {"COM12", "/dev/ttyS11"}, {"COM0", "COM0"},         {"COMx", "COMx"},        {"/dev/ttyACM0", "/dev/ttyACM0"},
      {"COM", "COM"},
  };
  // Lookup in Ports ignores case, so "com3" matches. An unmapped COMn becomes /dev/ttyS(n-1): COM1
  // is ttyS0 and COM12 is ttyS11. COM0, a non-number, no number and any path are returned as
  // given.
  for (const auto& c : cases) EXPECT_EQ(plat::SerialDevicePath(c.name), c.path) << c.name;
}

TEST(SerialPort, OpenIsExclusiveEvenForRootAndFreedByClose) {
  ptyfix::ScopedConfigDir cfg;
  ptyfix::PtyPair pty;
  // Registers the slave path as COM2 in the Ports section.
  pty.MapAs("COM2");
  SerialPort a, b;
  ASSERT_TRUE(a.Open("COM2"));
  // A second Open on a port that is already open fails.
  EXPECT_FALSE(a.Open("COM2"));  // already holds one
  // Another SerialPort cannot open the slave while the first holds it.
  EXPECT_FALSE(b.Open(pty.slavePath()));
  EXPECT_FALSE(ptyfix::PortIsFree(pty.slavePath()));
  a.Close();
  // Closing a port that is already closed is allowed.
  a.Close();  // twice is fine
  EXPECT_TRUE(ptyfix::PortIsFree(pty.slavePath()));
  EXPECT_TRUE(b.Open(pty.slavePath()));
}

TEST(SerialPort, UnprivilegedReopenWorksWhileTheLineStaysUp) {
  // Root ignores the terminal's exclusive flag, so the check runs in a
  // child that gives up its privileges.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  ptyfix::PtyPair pty;
  // Lets the unprivileged child open the slave.
  ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Drops to group and user 65534. If that fails, the child exits with 10.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    int code = 0;
    {
      SerialPort port;
      if (!port.Open(pty.slavePath())) code = 1;
      SerialPort other;
      if (code == 0 && other.Open(pty.slavePath())) code = 2;
      port.Close();
      // Reopening after Close must work while the master keeps the line up.
      if (code == 0 && !port.Open(pty.slavePath())) code = 3;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit code names the step that failed.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: first open, 2: second open allowed, 3: reopen refused";
}

TEST(SerialPort, TotalDeadlineRuleTable) {
  struct Case {
    uint32_t interval, multiplier, constant, n;
    std::optional<uint64_t> total;
  } cases[] = {
      {0, 2000, 1000, 4, 9000},                        // program upload: size echo
      {0, 2000, 1000, 1, 3000},                        // program upload: progress byte
      {0, 500, 1000, 16, 9000},                        // language upload: answer
      {0, 500, 1000, 1, 1500},                         // language upload: progress byte
      {2000, 2000, 1000, 147456, 294913000ull},        // instrument upload: a body
      {MAXDWORD, 2000, 2000, 10, 22000},               // interval MAXDWORD with totals: no interval
      {0, 0, 0, 4, std::nullopt},                      // wait for all bytes
      {MAXDWORD, 0, 0, 4, std::nullopt},               // return at once
      {0, MAXDWORD, MAXDWORD, MAXDWORD, 0xFFFFFFFF00000000ull},  // 64-bit, no wrap
  };
  // ReadTotalTimeoutMs returns multiplier × n + constant in 64 bits, for example 2000 × 4 + 1000 =
  // 9000. A multiplier and constant both 0 give no deadline. MAXDWORD × MAXDWORD + MAXDWORD =
  // 0xFFFFFFFF00000000, which does not wrap.
  for (const Case& c : cases) {
    COMMTIMEOUTS to{c.interval, c.multiplier, c.constant, 0, 0};
    EXPECT_EQ(plat::ReadTotalTimeoutMs(to, c.n), c.total) << c.multiplier << " x " << c.n << " + " << c.constant;
  }
}

TEST(SerialPort, ShortReadEndsAtTheTotalDeadlineAndNotBefore) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  // 9,000 ms scaled by 60: 150 ms.
  plat::ScopedTestTimeScale scale(60);
  // The 4-byte read gets 2000 × 4 + 1000 = 9000 ms, which the scale turns into 150 ms.
  ASSERT_TRUE(port.SetCommTimeouts({0, 2000, 1000, 0, 0}));
  ASSERT_TRUE(pty.Write("\x01\x02", 2));
  uint8_t buf[4] = {};
  uint32_t n = 99;
  const Clock::time_point t0 = Clock::now();
  ASSERT_TRUE(port.ReadFile(buf, 4, &n));  // short is success
  EXPECT_GE(MsSince(t0), 150);
  // Only the 2 bytes written arrive, after the full deadline has run.
  EXPECT_EQ(n, 2u);
  // Silence: a count of 0, still success (a pulled cable on a real port).
  ASSERT_TRUE(port.ReadFile(buf, 4, &n));
  EXPECT_EQ(n, 0u);
  // MAXDWORD interval with no totals: what is there, at once.
  ASSERT_TRUE(port.SetCommTimeouts({MAXDWORD, 0, 0, 0, 0}));
  ASSERT_TRUE(pty.Write("\x07", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The sleep lets the byte arrive, because this setting returns at once with whatever is waiting.
  ASSERT_TRUE(port.ReadFile(buf, 4, &n));
  EXPECT_EQ(n, 1u);
  ASSERT_TRUE(port.ReadFile(buf, 4, &n));
  EXPECT_EQ(n, 0u);
}

TEST(SerialPort, IntervalTimerStartsAtTheFirstByte) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  // Interval of 40 ms with no total timeouts.
  ASSERT_TRUE(port.SetCommTimeouts({40, 0, 0, 0, 0}));
  std::thread instrument([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // longer than the interval
    pty.Write("abc", 3);
  });
  uint8_t buf[10] = {};
  uint32_t n = 0;
  const Clock::time_point t0 = Clock::now();
  ASSERT_TRUE(port.ReadFile(buf, 10, &n));
  instrument.join();
  EXPECT_GE(MsSince(t0), 200);  // no byte yet: the interval did not run
  // All three bytes arrive in one read once the first has started the interval timer.
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
}

TEST(SerialPort, HangUpFailsReadsAndWritesAtOnce) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  ASSERT_TRUE(port.SetCommTimeouts({0, 0, 0, 0, 0}));  // no deadline at all
  // After the hang-up, both calls fail at once instead of waiting forever with no deadline.
  pty.HangUp();
  uint8_t buf[4];
  uint32_t n = 0;
  EXPECT_FALSE(port.ReadFile(buf, 4, &n));
  EXPECT_FALSE(port.WriteFile("x", 1, &n));
  port.Close();
}

TEST(SerialPort, HangUpWhileReadingFails) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  ASSERT_TRUE(port.SetCommTimeouts({0, 0, 0, 0, 0}));
  std::thread instrument([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pty.Write("ab", 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pty.HangUp();
  });
  uint8_t buf[4];
  uint32_t n = 0;
  // Bytes arrive before the hang-up, but the 4-byte read is still waiting when the line drops, so
  // it fails.
  EXPECT_FALSE(port.ReadFile(buf, 4, &n));
  instrument.join();
}

TEST(SerialPort, CancelWakesABlockedReadAndAWriteOnAFullLine) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  ASSERT_TRUE(port.SetCommTimeouts({0, 0, 0, 0, 0}));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Cancel, called from another thread, wakes the read that has no deadline.
    port.Cancel();
  });
  uint8_t buf[4];
  uint32_t n = 0;
  EXPECT_FALSE(port.ReadFile(buf, 4, &n));
  canceller.join();
  // Later calls fail at once until the cancel is reset.
  EXPECT_FALSE(port.WriteFile("x", 1, &n));
  // ResetCancel clears the cancel so that calls work again.
  port.ResetCancel();
  ASSERT_TRUE(port.WriteFile("x", 1, &n));
  EXPECT_EQ(pty.Read(1, 200), std::vector<uint8_t>{'x'});

  // Nobody reads the master: the line fills and the write blocks.
  std::vector<uint8_t> big(1 << 20, 0x55);
  std::thread canceller2([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port.Cancel();
  });
  EXPECT_FALSE(port.WriteFile(big.data(), static_cast<uint32_t>(big.size()), &n));
  canceller2.join();
  // The count gives the bytes written before the cancel, which are fewer than asked.
  EXPECT_LT(n, big.size());
}

TEST(SerialPort, WorkerStopEndsAWaitWithAShortCount) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  ASSERT_TRUE(port.SetCommTimeouts({0, 0, 0, 0, 0}));
  bool ok = false;
  uint32_t n = 99;
  plat::WorkerThread worker;
  // The worker reads with no deadline and returns 5 as its exit code.
  ASSERT_TRUE(worker.Start([&] {
    uint8_t buf[4];
    ok = port.ReadFile(buf, 4, &n);
    return 5u;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(worker.IsRunning());
  // RequestStop ends the wait. The read reports success with 0 bytes, and the exit code is the
  // value the worker's function returned.
  worker.RequestStop();
  worker.Join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(worker.ExitCode(), 5u);
}

TEST(SerialPort, TestHooksFailTheirStepsAndDropTotalTimeouts) {
  ptyfix::PtyPair pty;
  plat::SerialTestHooks hooks;
  hooks.dropTotalTimeouts = true;
  hooks.failSetupComm = true;
  hooks.failSetCommTimeouts = true;
  hooks.failWriteNumber = 2;
  plat::SetSerialTestHooks(hooks);
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.slavePath()));
  // Hooks are taken when the port opens, so resetting them here leaves this port as configured.
  plat::ResetSerialTestHooks();  // taken at the open
  plat::COMMPROP prop;
  ASSERT_TRUE(port.GetCommProperties(prop));
  // dropTotalTimeouts removes PCF_TOTALTIMEOUTS from the reported capabilities.
  EXPECT_EQ(prop.dwProvCapabilities & plat::PCF_TOTALTIMEOUTS, 0u);
  EXPECT_FALSE(port.SetupComm(1024, 1024));
  EXPECT_FALSE(port.SetCommTimeouts({}));
  uint32_t n = 0;
  EXPECT_TRUE(port.WriteFile("a", 1, &n));
  // failWriteNumber 2 fails only the second write, so the master receives 'a' and 'c'.
  EXPECT_FALSE(port.WriteFile("b", 1, &n));
  EXPECT_TRUE(port.WriteFile("c", 1, &n));
  EXPECT_EQ(pty.Read(2, 200), (std::vector<uint8_t>{'a', 'c'}));
  port.Close();
  // A port opened after the reset has none of the hooks.
  ASSERT_TRUE(port.Open(pty.slavePath()));
  EXPECT_TRUE(port.SetupComm(1024, 1024));
  ASSERT_TRUE(port.GetCommProperties(prop));
  EXPECT_NE(prop.dwProvCapabilities & plat::PCF_TOTALTIMEOUTS, 0u);
}

TEST(SerialPort, PurgeDropsWaitingInputAndQueueCountsAreReported) {
  ptyfix::PtyPair pty;
  SerialPort port;
  OpenConfigured(port, pty);
  ASSERT_TRUE(pty.Write("12345", 5));
  // Gives the bytes time to reach the slave's input queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  plat::COMSTAT stat;
  uint32_t errors = 7;
  // errors starts at 7 so the check shows that ClearCommError wrote 0.
  ASSERT_TRUE(port.ClearCommError(&errors, &stat));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(stat.cbInQue, 5u);
  // PURGE_RXCLEAR drops the 5 waiting bytes.
  ASSERT_TRUE(port.PurgeComm(plat::PURGE_RXCLEAR));
  ASSERT_TRUE(port.ClearCommError(&errors, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
}

}  // namespace
