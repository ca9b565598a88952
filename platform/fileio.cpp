#include "platform/fileio.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "platform/textcodec.h"
#include <dirent.h>
#include <climits>
#include <cstdlib>

namespace plat {

namespace {
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

private:
  int fd_;
};
}  // namespace

namespace {
ReadResult ReadRegular(int fdRaw, const struct stat& st, size_t maxBytes, std::vector<uint8_t>& out);
}  // namespace

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

ReadResult ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out) {
  out.clear();
  // Not blocking: opening a FIFO would otherwise wait for a writer for ever.
  // The type is checked before the first read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return ReadResult::CannotOpen;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::CannotOpen;
  try {
    return ReadRegular(fd.get(), st, maxBytes, out);
  } catch (const std::bad_alloc&) {
    out.clear();
    out.shrink_to_fit();
    return ReadResult::ReadError;
  }
}

namespace {
ReadResult ReadRegular(int fdRaw, const struct stat& st, size_t maxBytes, std::vector<uint8_t>& out) {
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return ReadResult::TooLarge;
  // The size is only a first guess: the file is read to its end, since it
  // may have grown since fstat (and some files report no size at all). One
  // byte past the limit tells a file that is too large.
  const size_t cap = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got >= cap) {
        out.clear();
        return ReadResult::TooLarge;
      }
      out.resize(got + std::min(cap - got, std::max<size_t>(got, 4096)));
    }
    ssize_t n = ::read(fdRaw, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return ReadResult::ReadError;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return ReadResult::Ok;
}
}  // namespace

namespace {
bool WriteWholeFileAt(const std::string& path, const void* data, size_t size);

// Where a write of path lands: a symbolic link is followed to its target,
// so that replacing the file keeps the link.
std::string WriteTarget(const std::string& path) {
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

WriteFailureHook& FailureHook() {
  static WriteFailureHook hook;
  return hook;
}
}  // namespace

WriteFailureHook SetWriteFailureHook(WriteFailureHook hook) {
  return std::exchange(FailureHook(), std::move(hook));
}

bool MayReplace(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  // A file without any write bit is read-only for everyone, as a file with
  // the read-only attribute is elsewhere: even root, whom access() lets
  // write anything, does not replace it.
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  if (FailureHook() && FailureHook()(path)) return false;
  const std::string target = WriteTarget(path);
  // The rename would replace a file the user may not write, or a FIFO or a
  // device, without a word: refuse them as a write into them would fail.
  if (!MayReplace(target)) return false;
  return WriteWholeFileAt(target, data, size);
}

bool WriteTextFile(const std::string& path, std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(text.substr(start));
      break;
    }
    out.append(text.substr(start, nl - start));
    out.append("\r\n");
    start = nl + 1;
  }
  return WriteWholeFile(path, out.data(), out.size());
}

std::string FileNameOfPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool WildcardMatchNoCase(std::string_view pattern, std::string_view name) {
  // Greedy matching with one back-track point per '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool CreateDirectory(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool RemoveDirectory(const std::string& path) { return !path.empty() && ::rmdir(path.c_str()) == 0; }

std::string GetCurrentDirectory() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(std::char_traits<char>::length(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE || buf.size() > (1u << 24)) return {};
    buf.resize(buf.size() * 2);
  }
}

bool ResolvePathNoCase(const std::string& path, std::string& resolved) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    resolved = path;
    return true;
  }
  if (path.empty()) return false;
  // Walk the components; each one that does not exist as written is looked
  // up in its folder ignoring case, and must match exactly one entry.
  std::string cur = path[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && path[pos] == '/') ++pos;
    if (pos >= path.size()) break;
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(pos, end - pos);
    pos = end;
    std::string candidate = cur.empty() ? name : (cur.back() == '/' ? cur + name : cur + "/" + name);
    if (::lstat(candidate.c_str(), &st) == 0) {
      cur = std::move(candidate);
      continue;
    }
    if (name == "." || name == "..") return false;
    DIR* dir = ::opendir(cur.empty() ? "." : cur.c_str());
    if (!dir) return false;
    const std::string key = AsciiLower(name);
    std::string match;
    int matches = 0;
    while (const dirent* e = ::readdir(dir)) {
      if (AsciiLower(e->d_name) == key && ++matches == 1) match = e->d_name;
    }
    ::closedir(dir);
    if (matches != 1) return false;
    cur = cur.empty() ? match : (cur.back() == '/' ? cur + match : cur + "/" + match);
  }
  if (cur.empty()) return false;
  resolved = cur;
  return true;
}

std::vector<std::string> ListMatchingFiles(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  const std::string prefix = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !WildcardMatchNoCase(pattern, name)) continue;
    struct stat st {};
    // stat follows links: a link counts when it leads to a regular file.
    if (::stat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // names that differ only in case keep one order
  });
  for (std::string& n : names) n = prefix + n;
  return names;
}

namespace {
// A save killed between writing its temporary file and the rename leaves
// "<name>.part~<pid>-<n>" behind. The next save of the same file removes
// those whose process is gone; a living writer's file is left alone.
void RemoveStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".part~";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The pid, a '-', then the writer's serial number: nothing else.
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash == rest.size() - 1) continue;
    if (rest.find_first_not_of("0123456789", 0) != dash ||
        rest.find_first_not_of("0123456789", dash + 1) != std::string::npos)
      continue;
    if (dash > 9) continue;  // no pid has that many digits
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string full = base + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
  }
  ::closedir(dir);
}

bool WriteWholeFileAt(const std::string& path, const void* data, size_t size) {
  RemoveStaleTemporaries(path);
  // The temporary file gets a name of its own and is created exclusively:
  // a stale file or a link planted under a fixed name is never written
  // through, and two writers of one target never share a temporary file.
  static std::atomic<unsigned> serial{0};
  std::string tmp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    tmp = path + ".part~" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  Fd fd(raw);
  auto fail = [&tmp] {
    ::unlink(tmp.c_str());
    return false;
  };
  // A file that is replaced keeps its permissions.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd.get(), st.st_mode & 07777) != 0)
    return fail();
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd.get(), p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail();
    done += static_cast<size_t>(n);
  }
  // On disk before the rename, so that a crash leaves the old file or the
  // new one, never an empty one.
  if (::fsync(fd.get()) != 0) return fail();
  if (::close(fd.release()) != 0) return fail();
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return fail();
  return true;
}

}  // namespace

}  // namespace plat
