#pragma once
// What the serial and the USB upload share: the count value and what it
// says about the files, the two header layouts, the instrument's file
// names, storing a received file, and the status reports.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint32_t kOldBodyLength = 147456;    // 0x24000
inline constexpr uint32_t kUploadBufferSize = 294912;  // 0x48000, the largest body

// The count value K: the number of files N, the header layout and its
// length H. K is unsigned; 40,000 and above is a format this program does
// not know.
struct UploadCount {
  bool refused = false;
  int files = 0;
  bool newFormat = false;
  int headerLength = 0;
};
UploadCount DecodeUploadCount(uint32_t k);

// A file header: the name bytes (up to the first zero byte, the whole field
// when there is none) and, in the new layout, the body length L.
struct UploadHeader {
  std::string rawName;
  size_t nameField = 0;
  uint32_t bodyLength = kOldBodyLength;
};
// header holds count.headerLength bytes.
UploadHeader ParseUploadHeader(const uint8_t* header, const UploadCount& count);

// The instrument's name as a plain file name in UTF-8, or nothing when it
// is refused: empty, "." or "..", a '/' or '\', a control byte, longer than
// its field or than 255 bytes. Bytes that are not GBK do not refuse it: a
// character cut at the end is dropped and other undecodable bytes become
// '_'.
std::optional<std::string> UploadFileName(std::string_view rawName, size_t nameField);

// Stores a body received whole in folder (which ends in '/') under the
// instrument's name: written to a temporary file in the folder, then
// renamed into place without replacing anything. A name that is taken gets
// "(2)", "(3)", ... before its last '.'. False when the file was not
// stored (refused name, failed write, no free name); nothing is left
// behind then.
bool StoreUploadedFile(const std::string& folder, std::string_view rawName, size_t nameField, const uint8_t* body,
                       size_t length);

// Reports a state to the progress dialog: status first, then index.
void ReportUpload(int status, int index);

// The worker's own body buffer, kUploadBufferSize bytes on the heap.
std::unique_ptr<uint8_t[]> NewUploadBuffer();
