#include "document/trace_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

// Two names are one file when they are spelled alike or lead to the same
// file (a link, or a folder that ignores letter case); names that differ
// only in case are two files here.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

TraceRecord* TraceList::GetAt(int pos) const { return Has(pos) ? items_[static_cast<size_t>(pos)].get() : nullptr; }

void TraceList::AddTail(std::unique_ptr<TraceRecord> rec) {
  if (rec) items_.push_back(std::move(rec));
}

void TraceList::InsertAt(int pos, std::unique_ptr<TraceRecord> rec) {
  if (!rec) return;
  pos = std::clamp(pos, 0, GetCount());
  items_.insert(items_.begin() + pos, std::move(rec));
}

std::unique_ptr<TraceRecord> TraceList::RemoveAt(int pos) {
  if (!Has(pos)) return nullptr;
  auto it = items_.begin() + pos;
  std::unique_ptr<TraceRecord> rec = std::move(*it);
  items_.erase(it);
  return rec;
}

int TraceList::Find(const std::string& path) const {
  for (int i = 0; i < GetCount(); ++i)
    if (SameFile(items_[static_cast<size_t>(i)]->m_strPath, path)) return i;
  return -1;
}

bool TraceList::Swap(int first, int second) {
  if (!Has(first) || !Has(second)) return false;
  std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
  return true;
}
