#pragma once
// Whole-file reads with a limit, and the small file operations the system
// code is written in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
//
// A path that is a symbolic link is written through to the file the link
// names (the link stays a link), with that file's permissions kept.
//
// An existing target is replaced only when MayReplace allows it, so a
// read-only file, a folder, a FIFO or a device is left as it was and the
// write fails.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// True when path names no file yet, or a regular file that the user may
// write and that has at least one write bit (a file without any is
// read-only for everyone, root included).
bool MayReplace(const std::string& path);

// The text export writer: the whole text in memory, every "\n" written as
// CR LF, through WriteWholeFile. False when the file cannot be written.
bool WriteTextFile(const std::string& path, std::string_view text);

// The part of path after its last '/' or '\\' (the whole path when it has
// neither).
std::string FileNameOfPath(std::string_view path);

// The regular files (and links to regular files) of folder whose names
// match pattern ('*' any run, '?' one byte, letters regardless of ASCII
// case), as full paths (folder + '/' + name, no doubled '/' for the root),
// sorted by name regardless of ASCII case. Empty when the folder cannot be
// read.
std::vector<std::string> ListMatchingFiles(const std::string& folder, std::string_view pattern);

// True when name matches the wildcard pattern, letters regardless of ASCII
// case.
bool WildcardMatchNoCase(std::string_view pattern, std::string_view name);

// Creates one folder; its parent must exist. False when it exists already
// or cannot be made.
bool CreateDirectory(const std::string& path);
// Removes a folder only when it is empty; never recursive.
bool RemoveDirectory(const std::string& path);
// The current folder, whatever its length ("" when it cannot be read).
std::string GetCurrentDirectory();

// Test hook: while set, WriteWholeFile asks it first and fails without
// touching the disk when it answers true for the path. Tests run as root,
// where no permission makes a file unwritable. Returns the hook it replaces.
using WriteFailureHook = std::function<bool(const std::string& path)>;
WriteFailureHook SetWriteFailureHook(WriteFailureHook hook);

// Finds the file or folder that path names when letters may differ in case:
// the exact path when it exists, else, component by component, the one
// directory entry whose name matches ignoring ASCII case. No match, or more
// than one, gives false. Names that are not valid UTF-8 keep their bytes.
bool ResolvePathNoCase(const std::string& path, std::string& resolved);

}  // namespace plat
