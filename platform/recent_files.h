#pragma once
// The recent-file list: the newest entry first, a fixed number of entries,
// kept in the program profile as "[Recent File List]" File1..FileN.

#include <string>
#include <vector>

namespace plat {

class RecentFileList {
public:
  explicit RecentFileList(int maxEntries = 4);

  // Puts path at the top; an entry naming the same file (compared without
  // regard to ASCII case) moves up and takes the new spelling; the oldest
  // entry falls off a full list. An empty path is ignored.
  void Add(const std::string& path);
  void Remove(int index);  // out of range: nothing
  int GetSize() const { return static_cast<int>(entries_.size()); }
  int MaxSize() const { return max_; }
  const std::string& operator[](int index) const { return entries_[static_cast<size_t>(index)]; }
  const std::vector<std::string>& entries() const { return entries_; }

  // The menu text of entry index: "&1 path" with '&' in the path doubled.
  std::string MenuText(int index) const;

  void ReadList(const std::string& profilePath);
  // Replaces the section with the entries; false when the file cannot be
  // written.
  bool WriteList(const std::string& profilePath) const;

private:
  int max_;
  std::vector<std::string> entries_;
};

}  // namespace plat
