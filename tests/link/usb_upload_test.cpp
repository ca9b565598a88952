/*
 * Runs UsbUploadThreadProc, the worker that uploads files from the instrument over USB, against
 * usbsim::Simulator. The simulator plays a Script of replies, faults and delays, and records every
 * request, reset and cancel. Run replaces the simulator and runs the worker to its end on the test
 * thread. It then checks that no protocol violation occurred and no handle stayed open, and the
 * tests read the outcome from the fixture's Status, Index, folder and listing. The expected
 * command lists show one 0x81 request first, then a 0x82 and a 0x83 request for each file.
 * ScopedTestTimeScale divides the worker's waits by its factor.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "link/usb_upload.h"
#include "platform/registry.h"
#include "platform/test_time_scale.h"
#include "platform/worker_thread.h"
#include "support/pty_pair.h"
#include "support/usb_simulator.h"
#include "upload_fixture.h"

using usbsim::Script;
using usbsim::Simulator;

namespace {

// Returns the command byte of each request, in the order the simulator received them.
std::vector<uint8_t> Commands(const Simulator& sim) {
  std::vector<uint8_t> c;
  for (const auto& r : sim.requests()) c.push_back(r.command);
  return c;
}

}  // namespace

class UsbUpload : public UploadFixture {
protected:
  // Returns the worker's result, which these tests expect to be 1 for a completed upload and 0 for
  // a failed one.
  unsigned Run(const Script& s) {
    sim.reset();  // the one before gives its place back first
    sim = std::make_unique<Simulator>(s);
    const unsigned code = UsbUploadThreadProc(doc.get());
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when violations exist.
    EXPECT_TRUE(sim->violations().empty()) << sim->violations().front();
    EXPECT_EQ(plat::usb::OpenHandleCount(), 0) << "a handle was left open";
    return code;
  }
  std::unique_ptr<Simulator> sim;
};

TEST_F(UsbUpload, EveryRowOfTheCountTable) {
  struct Row {
    uint32_t k;
    bool newFormat;
    int h;
  } rows[] = {{2, false, 11}, {10002, false, 16}, {20002, true, 16}, {30002, true, 32}};
  // Removing and remaking the folder for each row keeps one row's files from renumbering the next
  // row's names.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.k);
    std::filesystem::remove_all(upload);
    ::mkdir(upload.c_str(), 0777);
    Script s;
    s.count = r.k;
    s.headerLength = r.h;
    // Old-layout bodies have the fixed kOldBodyLength; new-layout bodies carry their own length,
    // here 4096 and 70000.
    const auto b0 = Body(r.newFormat ? 4096 : kOldBodyLength, 1);
    const auto b1 = Body(r.newFormat ? 70000 : kOldBodyLength, 2);
    if (r.newFormat) {
      s.files = {usbsim::NewFile("T0001.SOR", b0, r.h), usbsim::NewFile("T0002.SOR", b1, r.h)};
    } else {
      s.files = {usbsim::OldFile("T0001.SOR", b0, r.h), usbsim::OldFile("T0002.SOR", b1, r.h)};
    }
    EXPECT_EQ(Run(s), 1u);
    // After a complete upload the status equals the file count, 2 here, and Index counts the files
    // stored.
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Stored("T0001.SOR"), b0);
    EXPECT_EQ(Stored("T0002.SOR"), b1);
    EXPECT_EQ(Commands(*sim), (std::vector<uint8_t>{0x81, 0x82, 0x83, 0x82, 0x83}));
    // Old bodies announce 0x4000; 70,000 announces 4,464.
    const auto req = sim->requests();
    ASSERT_EQ(req.size(), 5u);
    // The body request carries only the low 16 bits of the length: 70000 - 65536 = 4464.
    EXPECT_EQ(req[4].length, r.newFormat ? 4464 : 0x4000);
  }
}

TEST_F(UsbUpload, LengthFieldsZeroAndTheFullBuffer) {
  Script s;
  s.count = 30002;
  s.headerLength = 32;
  // A body of exactly kUploadBufferSize is still accepted; one byte more fails, as
  // BodyLongerThanTheBufferIsAShortRead shows.
  const auto big = Body(kUploadBufferSize, 7);
  s.files = {usbsim::NewFile("EMPTY.SOR", {}, 32), usbsim::NewFile("BIG.SOR", big, 32)};
  EXPECT_EQ(Run(s), 1u);
  EXPECT_EQ(Index(), 2);
  EXPECT_TRUE(std::filesystem::exists(upload + "EMPTY.SOR"));
  EXPECT_TRUE(Stored("EMPTY.SOR").empty());
  EXPECT_EQ(Stored("BIG.SOR"), big);
  ASSERT_EQ(sim->requests().size(), 5u);
  // The empty file's body request announces length 0 and still yields a zero-byte file.
  EXPECT_EQ(sim->requests()[2].length, 0);
  EXPECT_EQ(sim->requests()[4].length, kUploadBufferSize & 0xFFFF);
}

TEST_F(UsbUpload, NoFilesKeepsTheEmptyFolder) {
  Script s;
  s.count = 0;
  EXPECT_EQ(Run(s), 1u);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Index(), 0);
  EXPECT_TRUE(UploadFolderExists());
  // With a count of zero no header or body is requested; status and index stay 0 and the folder is
  // kept.
  EXPECT_EQ(Commands(*sim), (std::vector<uint8_t>{0x81}));
}

TEST_F(UsbUpload, TheFailureTable) {
  // The waits for silence take 100 ms (count) and 1.5 s (header, body):
  // short, yet long enough for a loaded machine to answer in time.
  plat::ScopedTestTimeScale fast(20);
  // At a factor of 20, the 100 ms and 1.5 s are the unscaled 2 s and 30 s. Each row changes one
  // thing in a two-file script and gives the expected status, index, folder survival and number of
  // pipe resets.
  const auto whole = Body(kOldBodyLength, 3);
  struct Row {
    const char* what;
    std::function<void(Script&)> set;
    int status, index;
    bool folderKept;
    int resets;
  } rows[] = {
      {"no interface", [](Script& s) { s.interfaces.clear(); }, -4, 0, false, 0},
      {"pipe refused", [](Script& s) { s.refusePipe = true; }, -4, 0, false, 0},
      {"device refused", [](Script& s) { s.refuseDeviceOpenFrom = 1; }, -2, 0, false, 0},
      {"count request fails", [](Script& s) { s.failRequest = 0; }, -3, 0, false, 0},
      {"count never comes", [](Script& s) { s.count.reset(); }, -3, 0, false, 1},
      {"count cut short", [](Script& s) { s.cutReply = 0, s.cutAt = 3; }, -3, 0, false, 1},
      {"format too new", [](Script& s) { s.count = 40000; }, -212, -1, false, 0},
      {"top bit set", [](Script& s) { s.count = 0x80000002u; }, -212, -1, false, 0},
      {"header request fails", [](Script& s) { s.failRequest = 1; }, -3, 0, false, 0},
      {"header silent", [](Script& s) { s.silentReply = 1; }, -3, 0, false, 1},
      {"header short", [](Script& s) { s.cutReply = 1, s.cutAt = 5; }, -3, 0, false, 1},
      {"body request fails", [](Script& s) { s.failRequest = 2; }, -3, 0, false, 0},
      {"body silent", [](Script& s) { s.silentReply = 2; }, -3, 0, false, 1},
      {"body short", [](Script& s) { s.cutReply = 2, s.cutAt = 1000; }, -3, 0, false, 1},
      {"device gone mid-body", [](Script& s) { s.cutReply = 2, s.cutAt = 5000, s.goneAtCut = true; }, -3, 0, false, 1},
      {"second body short", [](Script& s) { s.cutReply = 4, s.cutAt = 100; }, -3, 0, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Globals are reset for each row, so one row's status and index never carry into the next.
    ResetUploadGlobals();
    std::filesystem::remove_all(upload);
    ::mkdir(upload.c_str(), 0777);
    Script s;
    s.count = 2;
    s.files = {usbsim::OldFile("A.SOR", whole), usbsim::OldFile("B.SOR", whole)};
    r.set(s);
    EXPECT_EQ(Run(s), 0u);
    EXPECT_EQ(Status(), r.status);
    EXPECT_EQ(Index(), r.index);
    // On failure the folder is removed unless a file was already stored. Only "second body short"
    // keeps it, holding the first file.
    EXPECT_EQ(UploadFolderExists(), r.folderKept);
    if (r.folderKept) {
      EXPECT_EQ(Listing(upload), (std::vector<std::string>{"A.SOR"}));
    }
    // A reset follows a read that was waited on and came back short or silent. A request that
    // fails outright, a refused count, or a failure before the pipe opens needs none.
    EXPECT_EQ(sim->resets(), r.resets) << ::testing::PrintToString(Commands(*sim));
    sim.reset();
  }
}

TEST_F(UsbUpload, BodyLongerThanTheBufferIsAShortRead) {
  Script s;
  s.count = 20001;
  s.headerLength = 16;
  // The header announces kUploadBufferSize + 1 bytes though only ten are sent. The worker fails
  // after the header, before any body request, and removes the folder.
  s.files = {usbsim::NewFile("A.SOR", Body(10), 16, kUploadBufferSize + 1)};
  EXPECT_EQ(Run(s), 0u);
  EXPECT_EQ(Status(), -3);
  EXPECT_EQ(Index(), 0);
  EXPECT_FALSE(UploadFolderExists());
  EXPECT_EQ(Commands(*sim), (std::vector<uint8_t>{0x81, 0x82}));
}

TEST_F(UsbUpload, CountArrivesWhileTheReadIsPending) {
  Script s;
  s.count = 1;
  // replyDelayMs is real time before each answer, so the worker's read is already waiting when the
  // count arrives.
  s.replyDelayMs = 30;
  s.files = {usbsim::OldFile("A.SOR", Body(kOldBodyLength))};
  EXPECT_EQ(Run(s), 1u);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(Listing(upload), (std::vector<std::string>{"A.SOR"}));
}

TEST_F(UsbUpload, ASteadyBodySlowerThanTheSilenceBoundArrivesWhole) {
  // The bound becomes 600 ms. The body comes 4 KiB every 30 ms: about
  // 1.1 s in all, yet never silent for long.
  plat::ScopedTestTimeScale fast(50);
  Script s;
  s.count = 1;
  // The body arrives 4096 bytes at a time, one piece every 30 ms, so no gap comes near the 600 ms
  // bound even though the whole body takes longer.
  s.streamBytes = 4096;
  s.streamStepMs = 30;
  const auto body = Body(kOldBodyLength, 5);
  s.files = {usbsim::OldFile("SLOW.SOR", body)};
  EXPECT_EQ(Run(s), 1u);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(Index(), 1);
  EXPECT_EQ(Stored("SLOW.SOR"), body);
}

// The count may take up to 2 s. One that comes later is waited for no
// longer: the read is cancelled, the pipe reset, and the upload fails.
TEST_F(UsbUpload, TheCountWaitEndsAtTwoSeconds) {
  plat::ScopedTestTimeScale fast(4);  // the wait becomes 500 ms
  struct Row {
    int delayMs;  // real time before each answer
    unsigned code;
    int status, resets;
  } rows[] = {{250, 1u, 1, 0}, {750, 0u, -3, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.delayMs);
    ResetUploadGlobals();
    std::filesystem::remove_all(upload);
    ::mkdir(upload.c_str(), 0777);
    Script s;
    s.count = 1;
    s.replyDelayMs = r.delayMs;
    s.files = {usbsim::OldFile("A.SOR", Body(kOldBodyLength))};
    EXPECT_EQ(Run(s), r.code);
    EXPECT_EQ(Status(), r.status);
    EXPECT_EQ(sim->resets(), r.resets);
    // A late count ends with the pending read cancelled at least once, no header request, and the
    // folder removed.
    if (r.code == 0) {
      EXPECT_GE(sim->cancels(), 1);
      EXPECT_EQ(Commands(*sim), (std::vector<uint8_t>{0x81}));
      EXPECT_FALSE(UploadFolderExists());
    } else {
      EXPECT_EQ(Listing(upload), (std::vector<std::string>{"A.SOR"}));
    }
    sim.reset();
  }
}

TEST_F(UsbUpload, EnumerationSkipsFailuresAndBoundsThePath) {
  using Fault = plat::usb::InterfaceEntry::Fault;
  {
    Script s;
    s.count = 0;
    // An interface that fails to enumerate is skipped and the next one used; the worker keeps that
    // one's path in g_szUsbDevicePath.
    s.interfaces = {{"broken", Fault::Enumerate}, {usbsim::kDefaultPath, Fault::None}};
    EXPECT_EQ(Run(s), 1u);
    EXPECT_STREQ(g_szUsbDevicePath, usbsim::kDefaultPath.c_str());
  }
  // A Detail fault on the only interface leaves no device to use, so the status is -4, as with no
  // interface at all.
  for (Fault f : {Fault::Detail}) {
    Script s;
    s.count = 0;
    s.interfaces = {{usbsim::kDefaultPath, f}};
    EXPECT_EQ(Run(s), 0u);
    EXPECT_EQ(Status(), -4);
  }
  // 252 characters leave room for "\PIPE02" and the terminator; 253 do not.
  for (size_t len : {252u, 253u}) {
    // 252 + 7 for "\PIPE02" + 1 for the terminator is 260 bytes; one character more and the path
    // is refused with -4.
    SCOPED_TRACE(len);
    ResetUploadGlobals();
    ::mkdir(upload.c_str(), 0777);
    Script s;
    s.count = 0;
    s.interfaces = {{std::string(len, 'p'), Fault::None}};
    EXPECT_EQ(Run(s), len == 252 ? 1u : 0u);
    EXPECT_EQ(Status(), len == 252 ? 0 : -4);
  }
}

TEST_F(UsbUpload, InstrumentNamesAreCheckedAndCounted) {
  Script s;
  // The last three only fail to decode: a GBK character cut by the 28-byte
  // field, and 0xFF; the cleaned name then clashes with a plain one.
  const std::vector<std::string> names = {
      "../evil", "/etc/x", "a\\b", "..", ".", "", "FULLWIDTHNAME.SOR.ABCDEFGHIJK", "DUP.SOR", "DUP.SOR",
      std::string(27, 'A') + "\xb9", "C\xff.SOR", "C_.SOR"};
  // 30000 plus the count selects the new layout with 32-byte headers, one file per name.
  s.count = 30000 + static_cast<uint32_t>(names.size());
  s.headerLength = 32;
  // Each body is seeded with its index, so Body(100, 7) is the first "DUP.SOR" and Body(100, 11)
  // is the plain "C_.SOR".
  for (size_t i = 0; i < names.size(); ++i) s.files.push_back(usbsim::NewFile(names[i], Body(100, i), 32));
  EXPECT_EQ(Run(s), 1u);
  // All twelve names count in Index; the 29-byte "FULLWIDTHNAME.SOR.ABCDEFGHIJK" loses its last
  // letter to the 28-byte field.
  EXPECT_EQ(Index(), static_cast<int>(names.size()));
  // The six refused names are the first six in the list; the other six are stored.
  EXPECT_EQ(g_nUploadNotStored.load(), 6);
  // The 28-byte name field without a zero byte is used in full.
  EXPECT_EQ(Listing(upload), (std::vector<std::string>{std::string(27, 'A'), "C_(2).SOR", "C_.SOR", "DUP(2).SOR",
                                                       "DUP.SOR", "FULLWIDTHNAME.SOR.ABCDEFGHIJ"}));
  EXPECT_EQ(Stored("DUP.SOR"), Body(100, 7));
  EXPECT_EQ(Stored("DUP(2).SOR"), Body(100, 8));
  EXPECT_EQ(Stored(std::string(27, 'A')), Body(100, 9));
  // The cleaned name from index 10 comes first and takes "C_.SOR", so the real "C_.SOR" at index
  // 11 is numbered.
  EXPECT_EQ(Stored("C_.SOR"), Body(100, 10));
  EXPECT_EQ(Stored("C_(2).SOR"), Body(100, 11));
  // Nothing was written beside the upload folder, so "../evil" and "/etc/x" got nowhere.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"up"}));
}

TEST_F(UsbUpload, AFailedEventLeavesTheStatusAlone) {
  Script s;
  s.count = 1;
  // The first event the worker creates fails, so it stops before opening any device. Status and
  // index keep -1, and the folder stays.
  plat::usb::FailEventCreations(1);
  EXPECT_EQ(Run(s), 0u);
  EXPECT_EQ(Status(), -1);
  EXPECT_EQ(Index(), -1);
  EXPECT_TRUE(UploadFolderExists());
  EXPECT_TRUE(sim->opened().empty());
}

TEST_F(UsbUpload, TheRealProviderWithoutABusFindsNoDevice) {
  // The class is listed for an id, so the provider really asks libusb.
  ptyfix::ScopedConfigDir config;
  plat::Registry::SetValue("UsbDevices", plat::usb::GuidText(kOtdrUsbGuid), "4c56:0716");
  // No simulator exists here, so the worker runs over the real provider. With no matching device
  // it ends as it does with no interface, -4.
  EXPECT_EQ(UsbUploadThreadProc(doc.get()), 0u);
  EXPECT_EQ(Status(), -4);
  EXPECT_EQ(Index(), 0);
  EXPECT_FALSE(UploadFolderExists());
}

TEST_F(UsbUpload, AStopEndsTheWaitOnASilentDevice) {
  Script s;
  s.count = 1;
  s.silentReply = 1;  // the header never comes: the worker waits its 30 s
  s.files = {usbsim::OldFile("A.SOR", Body(kOldBodyLength))};
  // Declared before the worker, so by the language's reverse destruction order it outlives the
  // joined thread.
  Simulator simulator(s);
  plat::WorkerThread worker;
  ASSERT_TRUE(worker.Start([this] { return UsbUploadThreadProc(doc.get()); }));
  while (Index() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Index reaching 0 shows the worker is running. RequestStop then cuts the 30 s header wait
  // short, failing with -3, removing the folder and closing every handle.
  worker.RequestStop();
  worker.Join();
  EXPECT_EQ(Status(), -3);
  EXPECT_FALSE(UploadFolderExists());
  EXPECT_EQ(plat::usb::OpenHandleCount(), 0);
}

// Seeded garbage through the worker: whatever the instrument says, the
// upload ends, nothing is written outside the folder, and every stored file
// is a body the simulator sent whole.
TEST_F(UsbUpload, SeededGarbageScripts) {
  plat::ScopedTestTimeScale fast(20);
  // The fixed seed makes every test run replay the same 300 scripts.
  std::mt19937 rng(1234);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  const uint32_t bases[] = {0, 10000, 20000, 30000};
  const int hs[] = {11, 16, 16, 32};
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE(run);
    ResetUploadGlobals();
    std::filesystem::remove_all(upload);
    ::mkdir(upload.c_str(), 0777);
    Script s;
    const int row = static_cast<int>(pick(4));
    const int files = static_cast<int>(pick(4));
    // One count in ten is a random 32-bit value, which may be refused or may announce more files
    // than the script holds. The rest match the layout row and the 0 to 3 files made.
    s.count = pick(10) == 0 ? static_cast<uint32_t>(rng()) : bases[row] + static_cast<uint32_t>(files);
    s.headerLength = hs[row];
    for (int f = 0; f < files; ++f) {
      const std::string name = HostileName(pick);
      if (row >= 2) {
        // One length in three lies from kUploadBufferSize - 2 to kUploadBufferSize + 2. The body
        // sent is clipped to the buffer, so a length past it never arrives whole.
        uint32_t L = pick(3) == 0 ? kUploadBufferSize - 2 + pick(5) : pick(3000);
        s.files.push_back(usbsim::NewFile(name, Body(std::min<uint32_t>(L, kUploadBufferSize), run), hs[row], L));
      } else {
        // One old-layout body in eight is only 1000 bytes, short of kOldBodyLength.
        s.files.push_back(usbsim::OldFile(name, Body(pick(8) == 0 ? 1000 : kOldBodyLength, run), hs[row]));
      }
    }
    if (pick(3) == 0) {
      // Replies are numbered as in the failure table: the count first, then a header and a body
      // per file, so 2 * files + 1 choices cover them all. A cut under 40 bytes is early, and half
      // the time the device vanishes with it.
      s.cutReply = static_cast<int>(pick(static_cast<uint32_t>(2 * files + 1)));
      s.cutAt = pick(40);
      s.goneAtCut = pick(2) == 0;
    }
    // One script in fifty leaves a reply unanswered, which costs a full scaled wait.
    if (pick(50) == 0) s.silentReply = static_cast<int>(pick(static_cast<uint32_t>(2 * files + 1)));
    sim.reset();
    sim = std::make_unique<Simulator>(s);
    // The return code is not checked, since garbage may end either way.
    UsbUploadThreadProc(doc.get());
    ExpectSoundOutcome(sim->bodiesSentWhole());
    EXPECT_EQ(plat::usb::OpenHandleCount(), 0);
    sim.reset();
  }
}
