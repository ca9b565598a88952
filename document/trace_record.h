#pragma once
// One open trace of the application's open-trace list: its own records and
// display data, its path and its colour slot. Several megabytes: always on
// the heap (the list holds them through unique_ptr).

#include <memory>
#include <string>

#include "document/otdr_doc.h"
#include "document/sor_record.h"
#include "document/trace_display.h"
#include "document/trace_kind.h"
#include "document/trc_record.h"
#include "platform/textcodec.h"

struct TraceRecord : TraceDisplayData {
  SorRecord m_sorRecord;
  TrcRecord m_trcRecord;
  // The path as opened: used for every file operation, shown to the user,
  // and compared exactly (here `A.sor` and `a.sor` are two files).
  std::string m_strPath;
  // How its records were read: 0 SR-4731, 1 .trc (TraceKindOfFile).
  int m_nTraceKind = 0;
  int m_nTraceOpenOrder = 0;
  int m_nSlot = 0;
  Rgb m_crSlot[kTraceSlots] = {};  // only index m_nSlot is set
  int m_nViewState1 = 0;
  int m_nViewState2 = 0;
  double m_dLevelOffset = 0.0;  // dB, added to the levels when drawn
  CSerialPort m_serialPort;     // a ready port object that nothing opens

  // Everything zero and empty.
  TraceRecord() : TraceDisplayData{}, m_sorRecord{}, m_trcRecord{} {}
  TraceRecord(const TraceRecord&) = delete;
  TraceRecord& operator=(const TraceRecord&) = delete;

  // A record for the file at path, of the kind that file is read as.
  static std::unique_ptr<TraceRecord> Create(const std::string& path) {
    auto rec = std::make_unique<TraceRecord>();
    rec->SetPath(path);
    rec->m_nTraceKind = TraceKindOfFile(path);
    return rec;
  }
  // Names the file the record stands for; its kind stays as it was read.
  void SetPath(const std::string& path) { m_strPath = path; }
  // Takes colour slot `slot` from the document's slot colours.
  void TakeSlot(int slot, const Rgb (&colours)[kTraceSlots]) {
    m_nSlot = slot;
    m_crSlot[slot] = colours[slot];
  }
  bool IsPath(const std::string& path) const { return m_strPath == path; }
};
