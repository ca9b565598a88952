#pragma once
// The display records of a trace: the event table, the summaries, the
// measurement time and the auxiliary marker windows. The document and every
// open-trace record hold one set each; the analysis fills them.

#include <cstdint>
#include <string>

inline constexpr int kMaxEventRows = 1000;

// Undefined measurement results (fits, splice loss, cumulative loss).
inline constexpr float kNoValue = 1e10f;

enum EventType : int32_t { kEventStart = 0, kEventEnd = 1, kEventReflective = 2, kEventNonReflective = 3 };
enum EventOrigin : int32_t { kOriginAnalysis = 0, kOriginUserAdded = 1, kOriginUserMoved = 2 };

// The event table's name of an event type, in the selected UI language:
// start, end, reflective, and non-reflective for any other type.
const std::string& EventTypeText(int type);

// One row of the event table: 14 consecutive 32-bit fields. Row i belongs to
// KeyEvent i of the SorRecord.
struct EventRow {
  int32_t nIndex;
  int32_t nType;    // EventType
  int32_t nOrigin;  // EventOrigin
  float fLocation;     // km
  float fReflectance;  // dB, negative for reflective events
  float fLoss;         // dB
  float fAttenuation;  // dB/km of the section before the event
  float fCumLoss;      // dB; kNoValue = none (always at or before the zero point)
  float fDistPrev;     // km
  float fDistEnd;      // km, never negative
  int32_t nSpare1;     // unused, 0
  float fLevel;        // dB
  float fLossPrev;     // dB; kNoValue = none
  int32_t nSpare2;     // set by the combined event list's heading rows
};
static_assert(sizeof(EventRow) == 14 * 4);

// Loss Prev. of a row: its cumulative loss less the previous row's and less
// the previous event's own loss. The cumulative losses are counted from the
// launch, so a row after an event at time 0 (the launch itself, whatever its
// place in the list) has lost its own cumulative loss since it, and that
// event's stored loss, shown as none, is not taken off; after any other row
// without a cumulative loss the stretch has no value. Past the End row (pastEnd: the
// row stands after it) there is no fibre: ghosts and events in the noise
// have no loss since the previous one, whose own step the file leaves at 0.
inline float LossSincePrevious(const EventRow& prev, const EventRow& row, bool prevIsLaunchAtZero,
                               bool pastEnd = false) {
  if (pastEnd || row.fCumLoss == kNoValue) return kNoValue;
  if (prev.fCumLoss != kNoValue) return row.fCumLoss - prev.fCumLoss - prev.fLoss;
  return prevIsLaunchAtZero ? row.fCumLoss : kNoValue;
}

struct TraceSummary {
  float fDistance;  // km; exactly 0 shows "Auto"
  int32_t nWidthPlus;  // ns
  int32_t nWavelength;  // nm
  float fIor;
  float fBackscatter;  // dB
  int32_t nAvgTime;  // s; 0 shows "Unlimited"
  float fEndThreshold;  // dB
  float fNonReflThreshold;  // dB
  float fReflThreshold;  // dB
};
static_assert(sizeof(TraceSummary) == 9 * 4);

struct LossSummary {
  float fFiberLength;  // km
  float fTotalLoss;    // dB
  float fOrl;          // dB
  float fAvgAttenuation;  // dB/km
};

// Broken-down calendar time: full year, month 1..12.
struct MeasureTime {
  int32_t nSec, nMin, nHour, nMday, nMonth, nYear, nWday, nYday, nDst;
};

// One auxiliary marker: sample index and a value (the peak level for entry
// 2 of a reflectance group).
struct AuxMarker {
  int32_t nIndex;
  int32_t nUnused;
  double dValue;
};
static_assert(sizeof(AuxMarker) == 16);

inline constexpr int kInsertionLossMarkers = 8;  // 2 groups of 4 (A, B)
inline constexpr int kReflectanceMarkers = 6;    // 2 groups of 3 (A, B)
