#pragma once
// The display data of one trace: what the trace display preparation derives
// from a file's records and every window draws from. The document, every
// open-trace record and the batch printing records each hold one.

#include <cstdint>

#include "document/event_records.h"

inline constexpr int kMaxLevels = 64000;
inline constexpr int kNoEndEvent = 999;

struct TraceDisplayData {
  EventRow m_events[kMaxEventRows];
  int m_nEventCount;
  int m_nEndEvent;  // index of the first end event; kNoEndEvent when none
  TraceSummary m_summary;
  LossSummary m_lossSummary;
  MeasureTime m_measureTime;
  int m_nPoints;
  int m_nMarkerA;  // sample indices
  int m_nMarkerB;
  double m_dRange;     // trace length, km
  double m_dAcqRange;  // acquisition range, km
  double m_dLevel[kMaxLevels];  // dB
  double m_dMaxLevel;
  AuxMarker m_reflMarkers[kReflectanceMarkers];  // 2 groups of 3 (A, B)
  AuxMarker m_insLossMarkers[kInsertionLossMarkers];  // 2 groups of 4 (A, B)
  int m_nAuxMarkerMode;  // 0 off, 1 insertion loss, 2 reflectance
  uint8_t m_bLockAB;
  int m_bTraceLoaded;  // set by the preparation, consumed by the trace graph
};
