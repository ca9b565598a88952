#pragma once
// The instrument on USB: finding its device interface, opening the device
// and its data pipe, and the upload worker that speaks the count, header
// and body requests.

#include <cstdint>

#include "platform/usb_device.h"

class COtdrDoc;

// The instrument's interface class.
inline constexpr plat::usb::Guid kOtdrUsbGuid = {
    0x77F49320, 0x16EF, 0x11D2, {0xAD, 0x51, 0x00, 0x60, 0x97, 0xB5, 0x14, 0xDD}};

inline constexpr int kUsbPathSize = 260;
// The instrument's device interface path; written by the upload worker only.
extern char g_szUsbDevicePath[kUsbPathSize];

// The first interface of the class that opens, its path copied into path
// (kUsbPathSize bytes); kInvalidHandle when there is none.
plat::usb::Handle FindUsbDevice(const plat::usb::Guid& cls, char* path);
// Opens the interface's path and copies it into path. A path that would
// not fit beside "\PIPE02" counts as no device.
plat::usb::Handle OpenUsbInterface(plat::usb::DevInfoSet set, const plat::usb::DeviceInterfaceData* data,
                                   char* path);
plat::usb::Handle FindOtdrUsbDevice();
bool IsUsbDevicePresent(const plat::usb::Guid& cls, char* path);
// g_szUsbDevicePath + "\" + pipe, opened for overlapped reads.
plat::usb::Handle OpenUsbPipe(const char* pipe);

// How long the worker waits for the count, and for each piece of a header
// or body to arrive, in milliseconds (before the test time scale). Headers
// and bodies are read in pieces of kUsbReadPiece bytes, so a large body that
// arrives slowly but steadily is not cut off.
inline constexpr int kUsbCountWaitMs = 2000;
inline constexpr int kUploadSilenceMs = 30000;
inline constexpr uint32_t kUsbReadPiece = 16384;

// The worker: 1 after a complete transfer, else 0.
unsigned UsbUploadThreadProc(COtdrDoc* doc);
