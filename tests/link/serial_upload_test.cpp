#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "link/serial_upload.h"
#include "platform/serial_port.h"
#include "platform/test_time_scale.h"
#include "platform/worker_thread.h"
#include "support/pty_instrument.h"
#include "upload_fixture.h"

using ptyfix::Answer;
using ptyfix::InstrumentFile;
using ptyfix::InstrumentScript;
using ptyfix::NewHeader;
using ptyfix::OldHeader;
using ptyfix::PtyInstrument;

class SerialUpload : public UploadFixture {
protected:
  // Runs the worker against an instrument on the script; the port is the
  // pty's slave, mapped as COM3.
  unsigned Run(const InstrumentScript& s) {
    inst.reset();
    inst = std::make_unique<PtyInstrument>(s);
    inst->pty().MapAs("COM3");
    doc->m_uploadSettings.m_strPort = "COM3";
    const unsigned code = SerialUploadThreadProc(doc.get());
    EXPECT_FALSE(doc->m_hUploadPort.IsOpen()) << "the port stays open";
    // (A line that hangs up cannot be opened again, whoever held it.)
    if (!s.hangUpAtCut) {
      EXPECT_TRUE(ptyfix::PortIsFree(inst->port()));
    }
    return code;
  }
  void FreshFolder() {
    ResetUploadGlobals();
    std::filesystem::remove_all(upload);
    ::mkdir(upload.c_str(), 0777);
  }
  ptyfix::ScopedConfigDir config;
  std::unique_ptr<PtyInstrument> inst;
};

TEST_F(SerialUpload, EveryRowOfTheCountTableWithEveryByteValue) {
  struct Row {
    uint32_t k;
    bool newFormat;
    int h;
  } rows[] = {{2, false, 11}, {10002, false, 16}, {20002, true, 16}, {30002, true, 32}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.k);
    FreshFolder();
    const auto b0 = Body(r.newFormat ? 4096 : kOldBodyLength, 1);
    const auto b1 = Body(r.newFormat ? 70000 : kOldBodyLength, 2);
    std::vector<InstrumentFile> files;
    if (r.newFormat) {
      files = {{NewHeader("T0001.SOR", 4096, r.h), b0}, {NewHeader("T0002.SOR", 70000, r.h), b1}};
    } else {
      files = {{OldHeader("T0001.SOR", r.h), b0}, {OldHeader("T0002.SOR", r.h), b1}};
    }
    InstrumentScript s;
    s.answer = Answer(r.k, files);
    EXPECT_EQ(Run(s), 0u);
    EXPECT_TRUE(inst->greeted());
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Stored("T0001.SOR"), b0);
    EXPECT_EQ(Stored("T0002.SOR"), b1);
  }
}

TEST_F(SerialUpload, BodyLengthsZeroFullAndOneTooMany) {
  const auto full = Body(kUploadBufferSize, 4);
  InstrumentScript s;
  s.answer = Answer(30003, {{NewHeader("ZERO.SOR", 0), {}},
                            {NewHeader("FULL.SOR", kUploadBufferSize), full},
                            {NewHeader("OVER.SOR", kUploadBufferSize + 1), Body(100)}});
  Run(s);
  EXPECT_EQ(Status(), -3);
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Listing(upload), (std::vector<std::string>{"FULL.SOR", "ZERO.SOR"}));
  EXPECT_TRUE(Stored("ZERO.SOR").empty());
  EXPECT_EQ(Stored("FULL.SOR"), full);
}

TEST_F(SerialUpload, TheFailureTable) {
  // The time-outs of a silent line take a few tenths of a second, 200 ms
  // between bytes: long enough for a loaded machine to keep the stream up.
  plat::ScopedTestTimeScale fast(10);
  const auto whole = Body(kOldBodyLength, 3);
  const ptyfix::Bytes good = Answer(2, {{OldHeader("A.SOR"), whole}, {OldHeader("B.SOR"), whole}});
  const size_t firstBody = 4 + 11, secondBody = firstBody + kOldBodyLength + 11;
  struct Row {
    const char* what;
    std::function<void(InstrumentScript&)> set;
    int status, index;
    bool folderKept;
  } rows[] = {
      {"no answer", [&](InstrumentScript& s) { s.cutAfter = 0; }, -3, 0, false},
      {"count cut short", [&](InstrumentScript& s) { s.cutAfter = 3; }, -3, 0, false},
      {"format too new", [&](InstrumentScript& s) { s.answer = Answer(40000, {}); }, -212, -1, false},
      {"count of all ones", [&](InstrumentScript& s) { s.answer = Answer(0xFFFFFFFF, {}); }, -212, -1, false},
      {"header cut short", [&](InstrumentScript& s) { s.cutAfter = 4 + 5; }, -3, 0, false},
      {"silent before the body", [&](InstrumentScript& s) { s.cutAfter = firstBody; }, -3, 0, false},
      {"body cut short", [&](InstrumentScript& s) { s.cutAfter = firstBody + 1000; }, -3, 0, false},
      {"hang-up mid-body",
       [&](InstrumentScript& s) {
         s.cutAfter = firstBody + 5000;
         s.hangUpAtCut = true;
       },
       -3, 0, false},
      // (A hang-up discards what the line still holds, so the stored file
      // is shown with a cut that falls silent.)
      {"second body cut short", [&](InstrumentScript& s) { s.cutAfter = secondBody + 100; }, -3, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FreshFolder();
    InstrumentScript s;
    s.answer = good;
    r.set(s);
    EXPECT_EQ(Run(s), 0u);
    EXPECT_EQ(Status(), r.status);
    EXPECT_EQ(Index(), r.index);
    EXPECT_EQ(UploadFolderExists(), r.folderKept);
    if (r.folderKept) {
      EXPECT_EQ(Listing(upload), (std::vector<std::string>{"A.SOR"}));
    }
  }
}

// The port's read time-outs: 2000 ms per byte plus 1000 ms in all, and
// 2000 ms between bytes once a read has its first. A count (4 bytes) may
// take 9 s, a header (11 bytes) 23 s; a pause inside a header ends it after
// 2 s.
TEST_F(SerialUpload, TheReadTimeOutsEndWhereTheyShould) {
  using Pause = InstrumentScript::Pause;
  const size_t header = 4;  // the header's first byte in the answer
  struct Row {
    const char* what;
    int scale;  // chosen so that every margin stays 250 ms or more of real time
    Pause pause;
    bool stored;
  } rows[] = {
      {"count after 8 s", 4, {0, 8000}, true},
      {"count after 10 s", 4, {0, 10000}, false},
      {"header after 5 s", 4, {header, 5000}, true},
      {"1.5 s inside the header", 2, {header + 5, 1500}, true},
      {"2.5 s inside the header", 2, {header + 5, 2500}, false},
  };
  const auto body = Body(kOldBodyLength, 9);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FreshFolder();
    plat::ScopedTestTimeScale scaled(static_cast<uint32_t>(r.scale));
    InstrumentScript s;
    s.answer = Answer(1, {{OldHeader("A.SOR"), body}});
    s.pauses = {r.pause};
    Run(s);
    if (r.stored) {
      EXPECT_EQ(Status(), 1);
      EXPECT_EQ(Index(), 1);
      EXPECT_EQ(Stored("A.SOR"), body);
    } else {
      EXPECT_EQ(Status(), -3);
      EXPECT_EQ(Index(), 0);
      EXPECT_FALSE(UploadFolderExists());
    }
  }
}

TEST_F(SerialUpload, PortsThatCannotBeUsed) {
  // Missing: -4.
  doc->m_uploadSettings.m_strPort = dir.path() + "/no-such-port";
  EXPECT_EQ(SerialUploadThreadProc(doc.get()), 0u);
  EXPECT_EQ(Status(), -4);
  EXPECT_FALSE(UploadFolderExists());

  // Held by someone else: -4.
  FreshFolder();
  ptyfix::PtyPair pty;
  plat::SerialPort holder;
  ASSERT_TRUE(holder.Open(pty.slavePath()));
  doc->m_uploadSettings.m_strPort = pty.slavePath();
  SerialUploadThreadProc(doc.get());
  EXPECT_EQ(Status(), -4);
  holder.Close();

  // A rate without a line setting, and no digits (0): -4.
  for (int baud : {12345, 0}) {
    FreshFolder();
    doc->m_uploadSettings.m_nBaudRate = baud;
    SerialUploadThreadProc(doc.get());
    EXPECT_EQ(Status(), -4) << baud;
    EXPECT_TRUE(ptyfix::PortIsFree(pty.slavePath()));
  }
  doc->m_uploadSettings.m_nBaudRate = 115200;

  // A port without total time-outs: -4.
  FreshFolder();
  plat::SerialTestHooks hooks;
  hooks.dropTotalTimeouts = true;
  plat::SetSerialTestHooks(hooks);
  SerialUploadThreadProc(doc.get());
  plat::ResetSerialTestHooks();
  EXPECT_EQ(Status(), -4);

  // The greeting cannot be written: -2.
  FreshFolder();
  hooks = {};
  hooks.failWriteNumber = 1;
  plat::SetSerialTestHooks(hooks);
  SerialUploadThreadProc(doc.get());
  plat::ResetSerialTestHooks();
  EXPECT_EQ(Status(), -2);
  EXPECT_EQ(Index(), 0);
  EXPECT_FALSE(UploadFolderExists());
  EXPECT_TRUE(ptyfix::PortIsFree(pty.slavePath()));
}

TEST_F(SerialUpload, AWrongGreetingGetsSilence) {
  plat::ScopedTestTimeScale fast(20);
  // The instrument only answers the exact greeting; show that it heard
  // this one, then hear a wrong one from a port of our own.
  InstrumentScript s;
  s.answer = Answer(0, {});
  Run(s);
  EXPECT_EQ(inst->greeting(), ptyfix::Bytes(kUploadGreeting, kUploadGreeting + 23));
  EXPECT_EQ(Status(), 0);

  PtyInstrument other(s);
  plat::SerialPort port;
  ASSERT_TRUE(port.Open(other.port()));
  plat::DCB dcb;
  port.GetCommState(dcb);
  port.SetCommState(dcb);
  uint32_t n = 0;
  ASSERT_TRUE(port.WriteFile("Xkcrlcsk Qlnn: Dtgcbfpm", 23, &n));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(other.greeted());
  EXPECT_EQ(other.sent(), 0u);
}

TEST_F(SerialUpload, InstrumentNamesAreCheckedAndCounted) {
  // The last three only fail to decode: a GBK character cut by the 28-byte
  // field, and 0xFF; the cleaned name then clashes with a plain one.
  const std::vector<std::string> names = {"../evil",
                                          "/etc/x",
                                          "a\\b",
                                          "..",
                                          ".",
                                          "",
                                          "FULLWIDTHNAME.SOR.ABCDEFGHIJK",
                                          "DUP.SOR",
                                          "DUP.SOR",
                                          "\xb9\xe2\xcf\xcb.sor",
                                          std::string(27, 'A') + "\xb9",
                                          "C\xff.SOR",
                                          "C_.SOR"};
  std::vector<InstrumentFile> files;
  for (size_t i = 0; i < names.size(); ++i) files.push_back({NewHeader(names[i], 100), Body(100, i)});
  InstrumentScript s;
  s.answer = Answer(30000 + static_cast<uint32_t>(names.size()), files);
  Run(s);
  EXPECT_EQ(Index(), static_cast<int>(names.size()));
  EXPECT_EQ(g_nUploadNotStored.load(), 6);
  EXPECT_EQ(Listing(upload),
            (std::vector<std::string>{std::string(27, 'A'), "C_(2).SOR", "C_.SOR", "DUP(2).SOR", "DUP.SOR",
                                      "FULLWIDTHNAME.SOR.ABCDEFGHIJ", "\xe5\x85\x89\xe7\xba\xa4.sor"}));
  EXPECT_EQ(Stored("DUP(2).SOR"), Body(100, 8));
  EXPECT_EQ(Stored(std::string(27, 'A')), Body(100, 10));
  EXPECT_EQ(Stored("C_.SOR"), Body(100, 11));
  EXPECT_EQ(Stored("C_(2).SOR"), Body(100, 12));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"up"}));
}

TEST_F(SerialUpload, AStopEndsTheWaitOnASilentInstrument) {
  InstrumentScript s;
  s.answer = Answer(1, {{OldHeader("A.SOR"), Body(kOldBodyLength)}});
  s.cutAfter = 4 + 11 + 10;  // then silence: the worker waits at real time-outs
  inst = std::make_unique<PtyInstrument>(s);
  doc->m_uploadSettings.m_strPort = inst->port();
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Start([this] { return SerialUploadThreadProc(doc.get()); }));
  inst->WaitSent();
  worker.RequestStop();
  worker.Join();
  EXPECT_EQ(Status(), -3);
  EXPECT_FALSE(UploadFolderExists());
  EXPECT_TRUE(ptyfix::PortIsFree(inst->port()));
}

// Seeded garbage through the worker, over a real pseudo-terminal.
TEST_F(SerialUpload, SeededGarbageScripts) {
  plat::ScopedTestTimeScale fast(20);
  std::mt19937 rng(4321);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  const uint32_t bases[] = {0, 10000, 20000, 30000};
  const int hs[] = {11, 16, 16, 32};
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    FreshFolder();
    const int row = static_cast<int>(pick(4));
    const int nfiles = static_cast<int>(pick(4));
    std::vector<InstrumentFile> files;
    std::vector<ptyfix::Bytes> bodies;
    for (int f = 0; f < nfiles; ++f) {
      const std::string name = HostileName(pick);
      if (row >= 2) {
        const uint32_t L = pick(3) == 0 ? kUploadBufferSize - 2 + pick(5) : pick(3000);
        const ptyfix::Bytes body = Body(std::min<uint32_t>(L, kUploadBufferSize), run);
        files.push_back({NewHeader(name, L, hs[row]), body});
        bodies.push_back(body);
      } else {
        const ptyfix::Bytes body = Body(kOldBodyLength, run);
        files.push_back({OldHeader(name, hs[row]), body});
        bodies.push_back(body);
      }
    }
    InstrumentScript s;
    const bool garbage = pick(10) == 0;
    if (garbage) {
      s.answer.resize(pick(64));
      for (auto& b : s.answer) b = static_cast<uint8_t>(rng());
    } else {
      s.answer = Answer(bases[row] + static_cast<uint32_t>(nfiles), files);
    }
    if (pick(3) == 0) {
      s.cutAfter = pick(static_cast<uint32_t>(s.answer.size() + 1));
      s.hangUpAtCut = pick(20) != 0;  // mostly hang-ups: silence costs a time-out
    }
    const bool silentEnd = garbage || (s.cutAfter < s.answer.size() && !s.hangUpAtCut);
    if (silentEnd && pick(4) != 0) {
      s.hangUpAtCut = true;  // keep the slow silent runs few
      s.cutAfter = std::min(s.cutAfter, s.answer.size());
    }
    Run(s);
    ExpectSoundOutcome(bodies);
  }
}
