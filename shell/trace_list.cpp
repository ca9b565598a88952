/*
 * Keeps an ordered vector of owned TraceRecord pointers. Each index-taking call checks the index
 * with Has and, when it fails, returns null or false instead of touching the vector. Null records
 * are never stored, which Find relies on when it dereferences every entry.
 */
#include "shell/trace_list.h"

#include <algorithm>
#include <utility>

TraceRecord* TraceList::GetAt(int pos) const { return Has(pos) ? items_[static_cast<size_t>(pos)].get() : nullptr; }

void TraceList::AddTail(std::unique_ptr<TraceRecord> rec) {
  if (rec) items_.push_back(std::move(rec));
}

void TraceList::InsertAt(int pos, std::unique_ptr<TraceRecord> rec) {
  if (!rec) return;
  // Out-of-range positions are clamped rather than refused: -3 inserts at the front, 99 at the
  // end.
  pos = std::clamp(pos, 0, GetCount());
  items_.insert(items_.begin() + pos, std::move(rec));
}

std::unique_ptr<TraceRecord> TraceList::RemoveAt(int pos) {
  if (!Has(pos)) return nullptr;
  auto it = items_.begin() + pos;
  // Ownership passes to the caller; the list shrinks by one.
  std::unique_ptr<TraceRecord> rec = std::move(*it);
  items_.erase(it);
  return rec;
}

// The first match wins; -1 when no record matches.
int TraceList::Find(const std::string& path) const {
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)]->IsPath(path)) return i;
  return -1;
}

bool TraceList::Swap(int first, int second) {
  if (!Has(first) || !Has(second)) return false;
  std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
  return true;
}
