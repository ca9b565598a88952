/*
 * Opens a pseudo-terminal pair whose non-blocking master plays the instrument, while the slave
 * path goes to the code under test. It also gives tests a temporary config folder set through an
 * environment variable, and a probe that tests whether a port can be locked exclusively. Read,
 * Drain and Write loop over non-blocking I/O and wait with poll when the line is full or empty. A
 * failed setup step records a test failure and stops the constructor. The I/O methods check
 * master_ and return false or nothing once it is -1.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

namespace ptyfix {

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << errno;
    return;
  }
  char name[256] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ADD_FAILURE() << "ptsname failed";
    return;
  }
  slavePath_ = name;
  // The held slave keeps the line up while the code under test closes and reopens its own
  // descriptor; the non-blocking open does not wait.
  heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (heldSlave_ < 0) ADD_FAILURE() << "cannot open " << name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  // The held slave is closed first; HangUp then closes the master and sets it to -1, so a second
  // HangUp does nothing.
  if (heldSlave_ >= 0) ::close(heldSlave_);
  HangUp();
}

bool PtyPair::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, p + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    pollfd fd{master_, POLLOUT, 0};
    // A line still full after 5 s counts as a failed write.
    if (::poll(&fd, 1, 5000) <= 0) return false;
  }
  return true;
}

bool PtyPair::WaitReadable(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  return ::poll(&fd, 1, timeoutMs) > 0;
}

std::vector<uint8_t> PtyPair::Read(size_t n, int quietMs) {
  std::vector<uint8_t> out;
  while (out.size() < n && master_ >= 0) {
    uint8_t buf[4096];
    // Each read asks for no more than the bytes still wanted, at most 4096 at a time.
    const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
    if (r > 0) {
      out.insert(out.end(), buf, buf + r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) break;  // EIO: no slave open at the moment
    pollfd fd{master_, POLLIN, 0};
    // Stops when nothing came within quietMs, or when poll woke for a hang-up or error rather than
    // data; with quietMs 0 only what was already waiting is returned.
    if (::poll(&fd, 1, quietMs) <= 0 || (fd.revents & POLLIN) == 0) break;
  }
  return out;
}

// SIZE_MAX is never reached, so Drain ends at the first empty poll, with everything already queued
// and no waiting.
std::vector<uint8_t> PtyPair::Drain() { return Read(SIZE_MAX, 0); }

void PtyPair::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyPair::MapAs(const std::string& comName) const {
  ASSERT_TRUE(plat::Registry::SetValue("Ports", comName, slavePath_));
}

ScopedConfigDir::ScopedConfigDir() {
  // mkdtemp replaces the X's in place, so the template must be a writable array.
  char tmpl[] = "/tmp/luma_cfg_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  path_ = tmpl;
  // The earlier value is kept for the destructor to restore; without one the variable is unset
  // there.
  if (const char* v = std::getenv("LUMAVANE_CONFIG_DIR")) old_ = v;
  ::setenv("LUMAVANE_CONFIG_DIR", path_.c_str(), 1);
}

ScopedConfigDir::~ScopedConfigDir() {
  old_ ? ::setenv("LUMAVANE_CONFIG_DIR", old_->c_str(), 1) : ::unsetenv("LUMAVANE_CONFIG_DIR");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

bool PortIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB fails at once when another descriptor holds a flock; a path that cannot be opened also
  // counts as not free.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace ptyfix
