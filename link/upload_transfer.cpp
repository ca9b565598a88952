#include "link/upload_transfer.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "document/app_globals.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"

UploadCount DecodeUploadCount(uint32_t k) {
  UploadCount c;
  if (k < 10000) {
    c.files = static_cast<int>(k);
    c.headerLength = 11;
  } else if (k < 20000) {
    c.files = static_cast<int>(k - 10000);
    c.headerLength = 16;
  } else if (k < 30000) {
    c.files = static_cast<int>(k - 20000);
    c.newFormat = true;
    c.headerLength = 16;
  } else if (k < 40000) {
    c.files = static_cast<int>(k - 30000);
    c.newFormat = true;
    c.headerLength = 32;
  } else {
    c.refused = true;
  }
  return c;
}

UploadHeader ParseUploadHeader(const uint8_t* header, const UploadCount& count) {
  UploadHeader h;
  const size_t h_len = static_cast<size_t>(count.headerLength);
  h.nameField = count.newFormat ? h_len - 4 : h_len;
  size_t n = 0;
  while (n < h.nameField && header[n] != 0) ++n;
  h.rawName.assign(reinterpret_cast<const char*>(header), n);
  if (count.newFormat) {
    const uint8_t* p = header + h_len - 4;
    h.bodyLength = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  return h;
}

namespace {

// The length of rawName without a last GBK character that its field cut
// short: a lead byte with no trail byte after it.
size_t WithoutCutCharacter(std::string_view raw) {
  size_t i = 0;
  while (i < raw.size()) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 == raw.size()) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return raw.size();
}

}  // namespace

std::optional<std::string> UploadFileName(std::string_view rawName, size_t nameField) {
  if (rawName.empty() || rawName.size() > nameField) return std::nullopt;
  for (unsigned char c : rawName)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  // Names beyond ASCII are GBK, like the instrument's other texts. A name
  // that does not convert still names a trace worth keeping: a character
  // cut at the field's end is dropped (replaced when it is all there is),
  // and every byte that does not convert becomes '_'.
  const size_t whole = WithoutCutCharacter(rawName);
  const std::string converted = plat::GbkToUtf8(rawName.substr(0, whole == 0 ? rawName.size() : whole));
  static constexpr std::string_view kReplaced = "\xEF\xBF\xBD";
  std::string name;
  name.reserve(converted.size());
  for (size_t at = 0; at < converted.size();) {
    if (converted.compare(at, kReplaced.size(), kReplaced) == 0) {
      name += '_';
      at += kReplaced.size();
    } else {
      name += converted[at++];
    }
  }
  // What stays refused is what could name another place.
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return std::nullopt;
  return name;
}

namespace {

// "A0001.SOR", 2 -> "A0001(2).SOR"; "A0001", 2 -> "A0001(2)".
std::string NumberedName(const std::string& name, int n) {
  const std::string tag = plat::Format("(%d)", n);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + tag;
  return name.substr(0, dot) + tag + name.substr(dot);
}

// Renames from into to, never replacing an existing file. errno EEXIST
// when to is taken.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool StoreUploadedFile(const std::string& folder, std::string_view rawName, size_t nameField, const uint8_t* body,
                       size_t length) {
  const std::optional<std::string> name = UploadFileName(rawName, nameField);
  if (!name) return false;

  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp = folder + plat::Format(".upload-%d-%u.part", static_cast<int>(::getpid()), g_tempCounter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const bool written = WriteAll(fd, body, length);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    return false;
  }
  for (int n = 1; n <= 999; ++n) {
    const std::string final = n == 1 ? *name : NumberedName(*name, n);
    if (final.size() > 255) break;
    if (RenameNoReplace(temp, folder + final)) return true;
    if (errno != EEXIST) break;
  }
  ::unlink(temp.c_str());
  return false;
}

void ReportUpload(int status, int index) {
  g_nUploadStatus.store(status);
  g_nUploadIndex.store(index);
}

std::unique_ptr<uint8_t[]> NewUploadBuffer() { return std::make_unique<uint8_t[]>(kUploadBufferSize); }
