#pragma once
// A trace file is replaced only by an image that the program's own reader
// takes back as the trace it was built from: both writers read each image
// they build before it goes to disk.

#include <cstdint>
#include <functional>

// Why a write replaced nothing.
enum class WriteRefusal : uint8_t {
  kNone,
  kNotWritten,   // the record did not fit, or the file could not be written
  kNotReadBack,  // the image would not read back as the record
};

// Test hook: while set, it is handed each image a writer built, before the
// image is read back, and may change its bytes; the length stays. Returns
// the hook it replaces.
using BuiltImageHook = std::function<void(uint8_t* image, uint32_t length)>;
BuiltImageHook SetBuiltImageHook(BuiltImageHook hook);

// Hands image to the hook, when one is set.
void PassToBuiltImageHook(uint8_t* image, uint32_t length);
