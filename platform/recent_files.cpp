/*
 * Keeps a newest-first list of file paths capped at max_ entries, and loads and saves it as keys
 * File1, File2, ... of one section in an INI profile. Add and Remove change only the in-memory
 * vector. ReadList replaces the vector from the profile, and WriteList replaces the whole section
 * with it, so the profile changes only when a caller asks.
 */
#include "platform/recent_files.h"

#include <algorithm>

#include "platform/profile.h"
#include "platform/textcodec.h"

namespace plat {

namespace {
const char* const kSection = "Recent File List";

// Keys are one-based: index 0 maps to "File1", index 3 to "File4".
std::string Key(int index) { return "File" + std::to_string(index + 1); }
}  // namespace

// A count below 1 is raised to 1, so the list can always hold the newest entry.
RecentFileList::RecentFileList(int maxEntries) : max_(std::max(1, maxEntries)) {}

void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  std::string key = AsciiLower(path);
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return AsciiLower(e) == key; });
  // The match is erased before insertion, so two spellings of one file never sit in the list
  // together.
  if (same != entries_.end()) entries_.erase(same);
  entries_.insert(entries_.begin(), path);
  // One insertion can exceed max_ by at most one, so trimming to max_ drops just the oldest entry.
  if (static_cast<int>(entries_.size()) > max_) entries_.resize(static_cast<size_t>(max_));
}

void RecentFileList::Remove(int index) {
  if (index < 0 || index >= GetSize()) return;
  entries_.erase(entries_.begin() + index);
}

// index is not checked: it must be 0..GetSize()-1. Example: "a&b" at index 0 gives "&1 a&&b".
std::string RecentFileList::MenuText(int index) const {
  // Appended piece by piece: a literal + temporary chain trips a false
  // -Wrestrict in GCC 12's inlined insert.
  std::string text = "&";
  text += std::to_string(index + 1);
  text += ' ';
  for (char c : entries_[static_cast<size_t>(index)]) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

void RecentFileList::ReadList(const std::string& profilePath) {
  IniFile ini(profilePath);
  entries_.clear();
  // An empty or missing key is skipped and later keys are still read, so a profile with only File1
  // and File3 yields two entries.
  for (int i = 0; i < max_; ++i) {
    std::string path = ini.Get(kSection, Key(i));
    if (!path.empty()) entries_.push_back(path);
  }
}

bool RecentFileList::WriteList(const std::string& profilePath) const {
  IniFile ini(profilePath);
  // Deleting the section first also removes keys left over from an earlier, longer list.
  ini.DeleteSection(kSection);
  for (int i = 0; i < GetSize(); ++i) ini.Set(kSection, Key(i), entries_[static_cast<size_t>(i)]);
  return ini.Save();
}

}  // namespace plat
