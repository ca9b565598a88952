#pragma once
// The USB provider of the program, on libusb-1.0.
//
// Which devices: the registry store's section [UsbDevices] maps an
// interface-class GUID text to a list of USB ids "vvvv:pppp,vvvv:pppp"
// (hex). Without an entry the class lists no device.
// Paths: "usb:<bus>-<port>.<port>..." (bus and port numbers, decimal); a
// pipe is the path followed by "\PIPEnn": endpoint nn (decimal, 0-based,
// in descriptor order) of the device's first interface.
// Reads: a bulk or interrupt IN transfer, by the endpoint's type; a short
// packet ends it short. Reset: clear halt on the endpoint. Cancel: cancel
// the transfer.
// The control request: a vendor OUT control transfer (request type 0x40,
// request 0, value 0, index 0) carrying the request bytes (ControlSetup).
// Kernel drivers are detached automatically. Where libusb cannot start (no
// usbfs, as in containers) no device is listed.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usb_device.h"

namespace plat::usb {

// What the provider needs of libusb, so that its translation can be tested
// with a recording transport.
class UsbTransport {
public:
  struct DeviceId {
    uint8_t bus = 0;
    std::vector<uint8_t> ports;
    uint16_t vendor = 0, product = 0;
  };
  struct Endpoint {
    uint8_t address = 0;  // with the direction bit
    bool interrupt = false;
  };
  struct Transfer;  // a transfer in flight, the transport's own

  virtual ~UsbTransport() = default;
  virtual std::vector<DeviceId> Devices() = 0;
  // Opens the device, detaches kernel drivers and claims the first
  // interface. Null on failure.
  virtual void* Open(const DeviceId& id) = 0;
  virtual void Close(void* dev) = 0;
  // The endpoints of the first interface, in descriptor order.
  virtual std::vector<Endpoint> Endpoints(void* dev) = 0;
  virtual bool ControlOut(void* dev, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                          const uint8_t* data, uint16_t len) = 0;
  virtual bool ClearHalt(void* dev, uint8_t endpoint) = 0;
  // Starts an IN transfer; done is called once, from the transport's event
  // thread, with the bytes that arrived and whether it completed.
  virtual Transfer* SubmitIn(void* dev, const Endpoint& ep, uint8_t* buf, size_t len,
                             std::function<void(size_t got, bool ok)> done) = 0;
  virtual void Cancel(Transfer* t) = 0;
};

// The control transfer that carries a device control request: request
// type, request, value, index of the setup packet.
struct ControlSetup {
  uint8_t requestType = 0x40;  // vendor, host to device, to the device
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
};
ControlSetup ControlSetupFor(uint32_t ioctlCode);

class LibusbProvider : public Provider {
public:
  // A null transport: the real one, started at the first enumeration or
  // open that needs it.
  explicit LibusbProvider(std::shared_ptr<UsbTransport> transport);
  ~LibusbProvider() override;
  // The program's provider, on the real libusb.
  static LibusbProvider& Instance();

  std::vector<InterfaceEntry> ListInterfaces(const Guid& cls) override;
  std::unique_ptr<Channel> Open(const std::string& path, bool overlapped) override;

  // "usb:001-1.4" for bus 1, ports 1 and 4.
  static std::string PathOf(const UsbTransport::DeviceId& id);
  // The USB ids listed for a class in the registry store.
  static std::vector<std::pair<uint16_t, uint16_t>> ListedIds(const Guid& cls);

private:
  struct Device;
  class DeviceChannel;
  class PipeChannel;
  std::shared_ptr<Device> Acquire(const std::string& devicePath);
  std::shared_ptr<UsbTransport> Transport();

  std::shared_ptr<UsbTransport> transport_;
  bool startReal_ = false;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Device>> open_;
};

// The transport on the real libusb; null when libusb cannot start.
std::shared_ptr<UsbTransport> MakeLibusbTransport();

}  // namespace plat::usb
