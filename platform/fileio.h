#pragma once
// Whole-file reads with a limit, and the small file operations the system
// code is written in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ReadResult { Ok, CannotOpen, TooLarge, ReadError };

// Reads the whole file at path into out. A file larger than maxBytes is not
// read (TooLarge) and out is left empty. Only regular files are read:
// folders, FIFOs and devices give CannotOpen without blocking. A read
// error or a failed allocation gives ReadError.
ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out);

// Size of a regular file, or -1 when it cannot be opened.
int64_t FileSize(const std::string& path);

// Creates (or truncates) the file and writes all bytes; false on any
// failure. The file is written beside its target and renamed over it, so
// a failed write never leaves a half-written file in place of a good one.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// Creates one folder; its parent must exist. False when it exists already
// or cannot be made.
bool CreateDirectory(const std::string& path);
// Removes a folder only when it is empty; never recursive.
bool RemoveDirectory(const std::string& path);
// The current folder, whatever its length ("" when it cannot be read).
std::string GetCurrentDirectory();

}  // namespace plat
