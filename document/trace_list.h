#pragma once
// The open-trace list: the traces the trace graph draws, in the order they
// were opened, the last one being the document's current trace. The list is
// the only owner of its records. Positions are 0-based from the head.

#include <memory>
#include <string>
#include <vector>

#include "document/trace_record.h"

class TraceList {
public:
  TraceList() = default;
  TraceList(const TraceList&) = delete;
  TraceList& operator=(const TraceList&) = delete;

  int GetCount() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }

  // Null outside the list.
  TraceRecord* GetAt(int pos) const;
  TraceRecord* GetHead() const { return GetAt(0); }
  TraceRecord* GetTail() const { return GetAt(GetCount() - 1); }

  void AddTail(std::unique_ptr<TraceRecord> rec);
  // Puts a record back at pos (clamped to the list).
  void InsertAt(int pos, std::unique_ptr<TraceRecord> rec);
  // Takes the record at pos out of the list; null outside it.
  std::unique_ptr<TraceRecord> RemoveAt(int pos);
  void RemoveAll() { items_.clear(); }

  // Position of the first record, from the head, that is the file path
  // names: the same name, or the same device and inode; -1 when none is.
  int Find(const std::string& path) const;
  // Exchanges the records at two positions; false (and nothing changes)
  // when either lies outside the list.
  bool Swap(int first, int second);

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  bool Has(int pos) const { return pos >= 0 && pos < GetCount(); }
  std::vector<std::unique_ptr<TraceRecord>> items_;
};
