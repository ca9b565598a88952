/*
 * Provides USB devices through libusb. The devices listed are those whose vendor:product pair
 * appears in the registry value named after the interface class, and each is named by bus and port
 * chain, as "usb:001-2.3". Opening that path, or a pipe path "usb:001-2.3\PIPEnn", goes through
 * Acquire, which shares one opened device among all channels of the path. The device channel sends
 * control requests, and a pipe channel reads and resets one endpoint of the device's first
 * interface. All device work goes through a UsbTransport, made on first use over a libusb context
 * unless one was given, whose event thread runs the transfer callbacks.
 */
#include "platform/usb_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/registry.h"
#include "platform/textcodec.h"

namespace plat::usb {

namespace {

constexpr uint32_t kIoctlControlRequest = 0x80002010;
constexpr uint32_t kIoctlResetPipe = 0x220008;
constexpr uint32_t kBlockConstant = 0x471;

// Reads four bytes little-endian: bytes 01 02 03 04 give 0x04030201.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Splits "path\PIPEnn" into the device path and nn; -1 when the path names
// no pipe.
int SplitPipe(const std::string& path, std::string& device) {
  // device starts as the whole path and is cut only on success, so for any name that is not a pipe
  // it equals path. Example: "usb:001-2.3\PIPE01" gives device "usb:001-2.3" and returns 1.
  const size_t slash = path.rfind('\\');
  device = path;
  if (slash == std::string::npos) return -1;
  const std::string tail = path.substr(slash + 1);
  // At least one digit must follow the four letters, and the letters match in any ASCII case.
  if (tail.size() < 5 || !EqualsNoCaseAscii(tail.substr(0, 4), "PIPE")) return -1;
  int n = 0;
  for (size_t i = 4; i < tail.size(); ++i) {
    // Once the number read so far passes 255, any further digit rejects the name, which keeps n
    // from overflowing.
    if (tail[i] < '0' || tail[i] > '9' || n > 255) return -1;
    n = n * 10 + (tail[i] - '0');
  }
  device = path.substr(0, slash);
  return n;
}

}  // namespace

ControlSetup ControlSetupFor(uint32_t) { return ControlSetup{}; }

// ---- Devices shared by the device and pipe handles of one path ----

struct LibusbProvider::Device {
  // The device keeps its transport alive, because the destructor needs the transport to close dev.
  std::shared_ptr<UsbTransport> transport;
  std::string path;
  void* dev = nullptr;
  std::vector<UsbTransport::Endpoint> endpoints;
  // Runs when the last channel of the path lets go, closing the one shared opening. Until then,
  // Acquire hands this device to every new channel of the path.
  ~Device() {
    if (dev != nullptr) transport->Close(dev);
  }
};

class LibusbProvider::DeviceChannel : public Channel {
public:
  explicit DeviceChannel(std::shared_ptr<Device> d) : d_(std::move(d)) {}
  bool Control(uint32_t code, const uint8_t* block, size_t blockLen, const uint8_t* request,
               size_t requestLen) override {
    // Only the control-request code is taken. The block of at least 16 bytes must hold 0 at offset
    // 0, the request length at offset 4 and kBlockConstant at offset 12. The request bytes travel
    // beside the block (see Channel::Control).
    if (code != kIoctlControlRequest || block == nullptr || blockLen < 16 || request == nullptr) return false;
    if (Le32(block) != 0 || Le32(block + 4) != requestLen || Le32(block + 12) != kBlockConstant) return false;
    // The setup packet's length field is 16 bits.
    if (requestLen > 0xFFFF) return false;
    const ControlSetup s = ControlSetupFor(code);
    return d_->transport->ControlOut(d_->dev, s.requestType, s.request, s.value, s.index, request,
                                     static_cast<uint16_t>(requestLen));
  }
  // A device handle cannot read; reads go to pipe handles.
  bool StartRead(uint8_t*, size_t, std::function<void(size_t, bool)>) override { return false; }
  void CancelRead() override {}

private:
  std::shared_ptr<Device> d_;
};

// Reads and resets one endpoint. m_ and pending_ are shared with the completion callback, so the
// callback can clear the pending transfer even when the channel is gone before the read ends.
class LibusbProvider::PipeChannel : public Channel {
public:
  PipeChannel(std::shared_ptr<Device> d, UsbTransport::Endpoint ep) : d_(std::move(d)), ep_(ep) {}
  bool Control(uint32_t code, const uint8_t*, size_t, const uint8_t*, size_t) override {
    // The only request a pipe takes is a reset, carried out as a clear-halt on its endpoint.
    if (code != kIoctlResetPipe) return false;
    return d_->transport->ClearHalt(d_->dev, ep_.address);
  }
  bool StartRead(uint8_t* buf, size_t len, std::function<void(size_t, bool)> done) override {
    if ((ep_.address & 0x80) == 0) return false;  // not an IN endpoint
    // The lock is held across the submission, so a completion arriving on the event thread waits
    // until pending_ holds the transfer before clearing it. Without this, the completion could
    // clear pending_ first, and pending_ would then be set to a freed transfer.
    std::lock_guard lock(*m_);
    auto m = m_;
    auto pending = pending_;
    UsbTransport::Transfer* t =
        d_->transport->SubmitIn(d_->dev, ep_, buf, len, [m, pending, done](size_t got, bool ok) {
          {
            // pending is cleared before done runs, and the real transport frees the transfer only
            // after this callback returns, so CancelRead never cancels a freed transfer.
            std::lock_guard l(*m);
            *pending = nullptr;
          }
          done(got, ok);
        });
    // When submission fails, done is not called, as Channel::StartRead requires.
    if (t == nullptr) return false;
    *pending_ = t;
    return true;
  }
  void CancelRead() override {
    std::lock_guard lock(*m_);
    // With no read in flight nothing is cancelled; a finished read has already cleared pending_
    // under the same lock.
    if (*pending_ != nullptr) d_->transport->Cancel(*pending_);
  }

private:
  std::shared_ptr<Device> d_;
  UsbTransport::Endpoint ep_;
  std::shared_ptr<std::mutex> m_ = std::make_shared<std::mutex>();
  std::shared_ptr<UsbTransport::Transfer*> pending_ = std::make_shared<UsbTransport::Transfer*>(nullptr);
};

// With no transport given, the real one is made on first use rather than here, so constructing the
// instance does not start libusb.
LibusbProvider::LibusbProvider(std::shared_ptr<UsbTransport> transport)
    : transport_(std::move(transport)), startReal_(!transport_) {}

std::shared_ptr<UsbTransport> LibusbProvider::Transport() {
  std::lock_guard lock(mutex_);
  // startReal_ is cleared before the attempt, so a libusb start that fails is not retried. The
  // provider then lists nothing and opens nothing.
  if (startReal_) {
    startReal_ = false;
    transport_ = MakeLibusbTransport();
  }
  return transport_;
}
LibusbProvider::~LibusbProvider() = default;

LibusbProvider& LibusbProvider::Instance() {
  static LibusbProvider* instance = new LibusbProvider(nullptr);  // lives to the end
  return *instance;
}

// Example: bus 1 with ports {2, 3} gives "usb:001-2.3". The bus is padded to three digits and the
// ports are not; a device with no port numbers ends at the dash.
std::string LibusbProvider::PathOf(const UsbTransport::DeviceId& id) {
  std::string s = "usb:";
  char b[8];
  std::snprintf(b, sizeof b, "%03u", static_cast<unsigned>(id.bus));
  s += b;
  s += '-';
  for (size_t i = 0; i < id.ports.size(); ++i) {
    if (i > 0) s += '.';
    s += std::to_string(id.ports[i]);
  }
  return s;
}

// Spaces are dropped, and each comma-separated item must be exactly hex:hex. "04b4:1004,
// 04B4:8613" gives two pairs, while "04b4:1004x" is skipped because the trailing character makes
// sscanf return 3. A missing value gives an empty list.
std::vector<std::pair<uint16_t, uint16_t>> LibusbProvider::ListedIds(const Guid& cls) {
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  const std::optional<std::string> v = Registry::GetValue("UsbDevices", GuidText(cls));
  if (!v) return ids;
  size_t pos = 0;
  // The <= lets the item after the last comma be read too; pos then passes the end and the loop
  // stops.
  while (pos <= v->size()) {
    size_t comma = v->find(',', pos);
    if (comma == std::string::npos) comma = v->size();
    std::string item = v->substr(pos, comma - pos);
    item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
    unsigned vid = 0, pid = 0;
    char extra = 0;
    if (std::sscanf(item.c_str(), "%4x:%4x%c", &vid, &pid, &extra) == 2) ids.emplace_back(vid, pid);
    pos = comma + 1;
  }
  return ids;
}

std::vector<InterfaceEntry> LibusbProvider::ListInterfaces(const Guid& cls) {
  std::vector<InterfaceEntry> out;
  const auto ids = ListedIds(cls);
  // The registry is read first, so libusb is started only when some pair is configured for the
  // class.
  if (ids.empty()) return out;
  const std::shared_ptr<UsbTransport> transport = Transport();
  if (!transport) return out;
  for (const UsbTransport::DeviceId& d : transport->Devices()) {
    if (std::find(ids.begin(), ids.end(), std::make_pair(d.vendor, d.product)) != ids.end())
      out.push_back({PathOf(d), InterfaceEntry::Fault::None});
  }
  return out;
}

// Transport() is called before mutex_ is taken, because Transport() locks mutex_ itself.
std::shared_ptr<LibusbProvider::Device> LibusbProvider::Acquire(const std::string& devicePath) {
  const std::shared_ptr<UsbTransport> transport = Transport();
  if (!transport) return nullptr;
  std::lock_guard lock(mutex_);
  // open_ holds weak pointers. A live device of the same path is reused, so device and pipe
  // handles share one opening and one claimed interface; expired entries are pruned on the way.
  for (auto it = open_.begin(); it != open_.end();) {
    if (auto d = it->lock()) {
      if (d->path == devicePath) return d;
      ++it;
    } else {
      it = open_.erase(it);
    }
  }
  for (const UsbTransport::DeviceId& id : transport->Devices()) {
    if (PathOf(id) != devicePath) continue;
    void* dev = transport->Open(id);
    // A device that is found but cannot be opened ends the search with null.
    if (dev == nullptr) return nullptr;
    auto d = std::make_shared<Device>();
    d->transport = transport;
    d->path = devicePath;
    d->dev = dev;
    d->endpoints = transport->Endpoints(dev);
    open_.push_back(d);
    return d;
  }
  return nullptr;
}

std::unique_ptr<Channel> LibusbProvider::Open(const std::string& path, bool overlapped) {
  if (path.rfind("usb:", 0) != 0) return nullptr;
  std::string device;
  const int pipe = SplitPipe(path, device);
  if (pipe < 0 && device != path) return nullptr;
  std::shared_ptr<Device> d = Acquire(device);
  if (!d) return nullptr;
  // A device path gives a control channel whatever overlapped says.
  if (pipe < 0) return std::make_unique<DeviceChannel>(d);
  // A pipe path needs overlapped, and nn indexes the endpoints in descriptor order: PIPE01 is the
  // second endpoint.
  if (!overlapped || static_cast<size_t>(pipe) >= d->endpoints.size()) return nullptr;
  return std::make_unique<PipeChannel>(d, d->endpoints[static_cast<size_t>(pipe)]);
}

// ---- The real transport ----

namespace {

class RealTransport : public UsbTransport {
public:
  // The event thread runs libusb's event handling in 100 ms slices, so transfer callbacks, and
  // with them done, run on that thread. running_ is checked between slices.
  explicit RealTransport(libusb_context* ctx) : ctx_(ctx) {
    events_ = std::thread([this] {
      while (running_.load()) {
        timeval tv{0, 100000};
        libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
      }
    });
  }
  // The order matters: stop the loop, wake the handler so the thread need not wait out its slice,
  // join the thread, and only then end the context it uses.
  ~RealTransport() override {
    running_.store(false);
    libusb_interrupt_event_handler(ctx_);
    events_.join();
    libusb_exit(ctx_);
  }

  // The port buffer holds eight entries; when libusb reports none, or an error, ports stay empty.
  // A device whose descriptor cannot be read is left out.
  std::vector<DeviceId> Devices() override {
    std::vector<DeviceId> out;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx_, &list);
    for (ssize_t i = 0; i < n; ++i) {
      DeviceId id;
      id.bus = libusb_get_bus_number(list[i]);
      uint8_t ports[8];
      const int np = libusb_get_port_numbers(list[i], ports, sizeof ports);
      if (np > 0) id.ports.assign(ports, ports + np);
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
      id.vendor = desc.idVendor;
      id.product = desc.idProduct;
      out.push_back(std::move(id));
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    return out;
  }

  // Matches by bus and port chain, not by vendor and product, and stops at the first match. A
  // failed open or claim ends the search with null.
  void* Open(const DeviceId& want) override {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx_, &list);
    Opened* result = nullptr;
    for (ssize_t i = 0; i < n && result == nullptr; ++i) {
      uint8_t ports[8];
      const int np = libusb_get_port_numbers(list[i], ports, sizeof ports);
      if (libusb_get_bus_number(list[i]) != want.bus || np < 0 ||
          std::vector<uint8_t>(ports, ports + np) != want.ports)
        continue;
      libusb_device_handle* h = nullptr;
      if (libusb_open(list[i], &h) != 0) break;
      // Lets libusb detach a kernel driver bound to the interface on claim, and reattach it on
      // release, where the platform supports that.
      libusb_set_auto_detach_kernel_driver(h, 1);
      auto* o = new Opened{h, 0, {}};
      libusb_config_descriptor* cfg = nullptr;
      // Only the first alternate setting of the first interface of the active configuration is
      // used. Its endpoints keep descriptor order, which pipe numbers index, and each is marked
      // interrupt or treated as bulk. Without a configuration, interface 0 is claimed with no
      // endpoints.
      if (libusb_get_active_config_descriptor(list[i], &cfg) == 0 && cfg->bNumInterfaces > 0 &&
          cfg->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = cfg->interface[0].altsetting[0];
        o->interface = alt.bInterfaceNumber;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
          const libusb_endpoint_descriptor& ep = alt.endpoint[e];
          const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
          o->endpoints.push_back({ep.bEndpointAddress, type == LIBUSB_TRANSFER_TYPE_INTERRUPT});
        }
      }
      if (cfg != nullptr) libusb_free_config_descriptor(cfg);
      if (libusb_claim_interface(h, o->interface) != 0) {
        libusb_close(h);
        delete o;
        break;
      }
      result = o;
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    return result;
  }

  void Close(void* dev) override {
    auto* o = static_cast<Opened*>(dev);
    // The interface is released before the handle is closed.
    libusb_release_interface(o->h, o->interface);
    libusb_close(o->h);
    delete o;
  }

  std::vector<Endpoint> Endpoints(void* dev) override { return static_cast<Opened*>(dev)->endpoints; }

  bool ControlOut(void* dev, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                  const uint8_t* data, uint16_t len) override {
    // libusb takes a non-const buffer, so the request is copied rather than cast. The transfer
    // waits up to 5000 ms and counts only when every byte went out.
    std::vector<uint8_t> copy(data, data + len);
    const int r = libusb_control_transfer(static_cast<Opened*>(dev)->h, requestType, request, value, index,
                                          copy.data(), len, 5000);
    return r == len;
  }

  bool ClearHalt(void* dev, uint8_t endpoint) override {
    return libusb_clear_halt(static_cast<Opened*>(dev)->h, endpoint) == 0;
  }

  Transfer* SubmitIn(void* dev, const Endpoint& ep, uint8_t* buf, size_t len,
                     std::function<void(size_t, bool)> done) override {
    // libusb transfer lengths are int, so longer reads are refused before anything is allocated.
    if (len > static_cast<size_t>(INT32_MAX)) return nullptr;
    libusb_transfer* t = libusb_alloc_transfer(0);
    if (t == nullptr) return nullptr;
    // done moves to the heap and rides in user_data. The callback calls it on the event thread,
    // then deletes it and frees the transfer, so a submitted transfer calls done once.
    auto* cb = new std::function<void(size_t, bool)>(std::move(done));
    auto callback = [](libusb_transfer* tr) {
      auto* fn = static_cast<std::function<void(size_t, bool)>*>(tr->user_data);
      const bool ok = tr->status == LIBUSB_TRANSFER_COMPLETED;
      const size_t got = tr->actual_length > 0 ? static_cast<size_t>(tr->actual_length) : 0;
      (*fn)(got, ok);
      delete fn;
      libusb_free_transfer(tr);
    };
    libusb_device_handle* h = static_cast<Opened*>(dev)->h;
    // A timeout of 0 means none: the read waits until data comes or it is cancelled.
    if (ep.interrupt)
      libusb_fill_interrupt_transfer(t, h, ep.address, buf, static_cast<int>(len), callback, cb, 0);
    else
      libusb_fill_bulk_transfer(t, h, ep.address, buf, static_cast<int>(len), callback, cb, 0);
    // A submission that fails frees both the callback and the transfer, and returns null without
    // calling done.
    if (libusb_submit_transfer(t) != 0) {
      delete cb;
      libusb_free_transfer(t);
      return nullptr;
    }
    // The libusb transfer itself is the opaque Transfer handed back for Cancel.
    return reinterpret_cast<Transfer*>(t);
  }

  // The callback still runs afterwards, with a cancelled status that reaches done as ok false.
  void Cancel(Transfer* t) override { libusb_cancel_transfer(reinterpret_cast<libusb_transfer*>(t)); }

private:
  // What Open's void* points at: the handle, the claimed interface number and that interface's
  // endpoints.
  struct Opened {
    libusb_device_handle* h;
    int interface;
    std::vector<Endpoint> endpoints;
  };
  libusb_context* ctx_;
  std::atomic<bool> running_{true};
  std::thread events_;
};

}  // namespace

std::shared_ptr<UsbTransport> MakeLibusbTransport() {
  libusb_context* ctx = nullptr;
  // Null when libusb cannot start; the provider then stays without devices.
  if (libusb_init(&ctx) != 0) return nullptr;
  return std::make_shared<RealTransport>(ctx);
}

}  // namespace plat::usb
