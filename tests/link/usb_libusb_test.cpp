/*
 * Tests LibusbProvider, which maps the upload's device paths and control codes onto a
 * UsbTransport, by handing it RecordingTransport in place of libusb. The fake answers device and
 * endpoint queries from public tables and logs one line per control transfer, halt clear,
 * submitted read and cancel. It holds the last read's callback until the test calls Complete, so
 * each test completes reads by hand, in the order libusb's event thread would.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "link/usb_upload.h"
#include "platform/registry.h"
#include "platform/usb_libusb.h"
#include "support/pty_pair.h"

using namespace plat::usb;

namespace {

// Records what the provider asks of libusb and answers from a table.
class RecordingTransport : public UsbTransport {
public:
  std::vector<DeviceId> devices;
  // Endpoint 0x01 is out, 0x81 and 0x82 are bulk in, and 0x83 is interrupt in. So PIPE02 reads
  // 0x82 (130 in the log) and PIPE03 reads 0x83 (131).
  std::vector<Endpoint> endpoints = {{0x01, false}, {0x81, false}, {0x82, false}, {0x83, true}};
  std::vector<std::string> log;
  std::vector<uint8_t> controlData;
  // Only one read is outstanding at a time: each SubmitIn replaces pending and pendingBuf.
  std::function<void(size_t, bool)> pending;
  uint8_t* pendingBuf = nullptr;
  int opens = 0, closes = 0;

  std::vector<DeviceId> Devices() override { return devices; }
  // The transport itself stands in for the device handle; opens counts how often the provider
  // opens a device.
  void* Open(const DeviceId&) override {
    ++opens;
    return this;
  }
  void Close(void*) override { ++closes; }
  std::vector<Endpoint> Endpoints(void*) override { return endpoints; }
  bool ControlOut(void*, uint8_t type, uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                  uint16_t len) override {
    log.push_back("control " + std::to_string(type) + " " + std::to_string(request) + " " + std::to_string(value) +
                  " " + std::to_string(index) + " " + std::to_string(len));
    controlData.assign(data, data + len);
    return true;
  }
  bool ClearHalt(void*, uint8_t ep) override {
    log.push_back("clear halt " + std::to_string(ep));
    return true;
  }
  Transfer* SubmitIn(void*, const Endpoint& ep, uint8_t* buf, size_t len,
                     std::function<void(size_t, bool)> done) override {
    log.push_back(std::string(ep.interrupt ? "interrupt " : "bulk ") + std::to_string(ep.address) + " " +
                  std::to_string(len));
    pending = std::move(done);
    pendingBuf = buf;
    // The returned transfer is the transport pointer too, and Cancel only logs it.
    return reinterpret_cast<Transfer*>(this);
  }
  // Like libusb, the cancelled transfer completes later, from the event
  // thread (here: when the test calls Complete).
  void Cancel(Transfer*) override { log.push_back("cancel"); }
  void Complete(size_t got, bool ok) {
    // The callback is moved out and pending cleared before the call. A callback that submits the
    // next read thus installs its own pending without it being wiped afterwards.
    auto done = std::move(pending);
    pending = nullptr;
    if (done) done(got, ok);
  }
};

}  // namespace

TEST(LibusbProvider, ListsOnlyTheIdsTheRegistryNames) {
  ptyfix::ScopedConfigDir config;
  auto t = std::make_shared<RecordingTransport>();
  // Each device is bus, port chain, vendor and product. Bus 1 with ports 1 and 4 becomes
  // "usb:001-1.4", and bus 3 with no ports becomes "usb:003-".
  t->devices = {{1, {1, 4}, 0x4c56, 0x0716}, {2, {3}, 0x1234, 0x5678}, {3, {}, 0xABCD, 0x0001}};
  LibusbProvider p(t);
  // Without a registry entry for the class no device is listed, though the transport has three.
  EXPECT_TRUE(p.ListInterfaces(kOtdrUsbGuid).empty()) << "no entry, no device";
  // The value holds hex vendor:product pairs, with case ignored and blanks allowed. "junk" is
  // skipped and 1234:5678 is absent, so devices 1 and 3 are listed, in transport order.
  plat::Registry::SetValue("UsbDevices", GuidText(kOtdrUsbGuid), "4c56:0716, abcd:0001,junk");
  const auto listed = p.ListInterfaces(kOtdrUsbGuid);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].path, "usb:001-1.4");
  EXPECT_EQ(listed[1].path, "usb:003-");
  EXPECT_EQ(GuidText(kOtdrUsbGuid), "{77F49320-16EF-11D2-AD51-006097B514DD}");
}

TEST(LibusbProvider, TranslatesRequestsPipesReadsResetAndCancel) {
  auto t = std::make_shared<RecordingTransport>();
  t->devices = {{1, {2}, 0x4c56, 0x0716}};
  LibusbProvider p(t);
  // A path ending in "\PIPEnn" opens that endpoint of the device named before the backslash. The
  // pipe reuses the device's transport open instead of opening again.
  auto device = p.Open("usb:001-2", false);
  auto pipe = p.Open("usb:001-2\\PIPE02", true);
  ASSERT_TRUE(device && pipe);
  EXPECT_EQ(t->opens, 1) << "the device and its pipe share one open";
  EXPECT_FALSE(p.Open("usb:001-2\\PIPE09", true)) << "no such endpoint";
  EXPECT_FALSE(p.Open("usb:009-9", false));

  const uint8_t block[16] = {0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0x71, 0x04, 0, 0};
  const uint8_t request[6] = {0, 0, 0, 0x00, 0x40, 0x83};
  // The control call goes out as a type 64 transfer whose data is the six request bytes, as the
  // first log entry shows. badBlock differs only in byte 12, and that alone makes Control fail
  // without logging a second transfer.
  EXPECT_TRUE(device->Control(0x80002010, block, sizeof block, request, sizeof request));
  EXPECT_EQ(t->controlData, std::vector<uint8_t>(request, request + 6));
  uint8_t badBlock[16];
  std::copy(block, block + 16, badBlock);
  badBlock[12] = 0x72;
  EXPECT_FALSE(device->Control(0x80002010, badBlock, sizeof badBlock, request, sizeof request));

  uint8_t buf[64] = {};
  size_t got = 99;
  bool ok = true;
  EXPECT_TRUE(pipe->StartRead(buf, sizeof buf, [&](size_t g, bool o) { got = g, ok = o; }));
  // The fake writes into the buffer the provider handed on, which is buf itself, as the check of
  // buf[0] shows.
  t->pendingBuf[0] = 0x5A;
  t->Complete(1, true);
  EXPECT_EQ(got, 1u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(buf[0], 0x5A);

  EXPECT_TRUE(pipe->StartRead(buf, 10, [&](size_t g, bool o) { got = g, ok = o; }));
  // After CancelRead the callback still comes, with ok false, once the transfer completes.
  pipe->CancelRead();
  t->Complete(0, false);
  EXPECT_FALSE(ok);
  // On a pipe this code becomes a halt clear of the pipe's endpoint, the "clear halt 130" entry.
  EXPECT_TRUE(pipe->Control(0x220008, nullptr, 0, nullptr, 0));

  EXPECT_EQ(t->log, (std::vector<std::string>{"control 64 0 0 0 6", "bulk 130 64", "bulk 130 10", "cancel",
                                              "clear halt 130"}));
  // The shared handle is closed once, when the last of device and pipe is released.
  device.reset();
  EXPECT_EQ(t->closes, 0);
  pipe.reset();
  EXPECT_EQ(t->closes, 1);

  // Pipe 3 is an interrupt endpoint.
  auto pipe3 = p.Open("usb:001-2\\PIPE03", true);
  ASSERT_TRUE(pipe3);
  EXPECT_TRUE(pipe3->StartRead(buf, 4, [](size_t, bool) {}));
  EXPECT_EQ(t->log.back(), "interrupt 131 4");
  // Cancelling and completing leaves no pending callback that points at this test's stack buffer.
  pipe3->CancelRead();
  t->Complete(0, false);
}
