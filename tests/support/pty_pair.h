#pragma once
// The pseudo-terminal harness of the instrument simulators. The master side
// plays the instrument; the slave's path is the port the code under test
// opens, by path or through a COM name mapped in a redirected registry
// store. The pair keeps a slave descriptor of its own, so that the line
// stays up between the opens of the code under test; the slave keeps the
// kernel's default line settings until the code under test changes them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptyfix {

class PtyPair {
public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int master() const { return master_; }
  bool hungUp() const { return master_ < 0; }

  // Writes every byte to the master; false after a hang-up or an error.
  bool Write(const void* data, size_t size);
  bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  // Up to n bytes: returns when n have come, or when nothing more came for
  // quietMs (real milliseconds).
  std::vector<uint8_t> Read(size_t n, int quietMs);
  // Whatever is waiting now, without blocking.
  std::vector<uint8_t> Drain();
  // Waits until the master is readable or hung up; false on time-out.
  bool WaitReadable(int timeoutMs);

  // Closes the master: the line hangs up for every slave descriptor.
  void HangUp();
  // Maps a COM name to the slave in [Ports] of the registry store.
  void MapAs(const std::string& comName) const;

private:
  int master_ = -1;
  int heldSlave_ = -1;
  std::string slavePath_;
};

// Redirects the registry store and every settings file to a fresh folder
// for its lifetime.
class ScopedConfigDir {
public:
  ScopedConfigDir();
  ~ScopedConfigDir();
  ScopedConfigDir(const ScopedConfigDir&) = delete;
  ScopedConfigDir& operator=(const ScopedConfigDir&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
  std::optional<std::string> old_;
};

// True when an exclusive open of path succeeds (and is undone at once):
// the port is free.
bool PortIsFree(const std::string& path);

}  // namespace ptyfix
