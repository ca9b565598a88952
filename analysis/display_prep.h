#pragma once
// Trace display preparation: turns a file's records into the display data
// that every window draws from (levels, range, summaries, event table,
// default markers and their auxiliary windows). The operations are members
// of COtdrDoc (declared in document/otdr_doc.h, defined in display_prep.cpp)
// and fill any TraceDisplayData: the document's own, an open-trace record's
// or the batch printing records'.

#include <cstdint>

#include "document/acquisition_range.h"
#include "document/otdr_doc.h"

// The level array's maximum starts below any real level.
inline constexpr double kLowestLevel = -99999.9;

// A .trc point stores 35 dB minus its displayed level.
inline constexpr double kTrcLevelTop = 35.0;

// Distance between a marker and the outer ends of its fit windows, samples.
inline constexpr int kMarkerWindow = 500;


// True for the first event-code letter of a reflective event: '1', or '2'
// for one whose echo saturated the receiver (still a reflection, with its
// reflectance and loss).
inline bool IsReflectiveEventCode(char first) { return first == '1' || first == '2'; }

// The measurement time of an SR-4731 stamp (seconds since 1970, read as a
// signed 32-bit value; a negative stamp counts as 0) in the local time
// zone, with the full year and the month 1..12.
MeasureTime MeasureTimeFromStamp(uint32_t stamp);

// Default markers A and B of a trace of n points (the FxdParams count) with
// the pair saved in the file (either below 0, or both 0: none saved). A saved
// pair is taken when both lie more than 500 samples before n (B may touch
// n - 500); otherwise A is a third of the way in and B lies left of it.
void DefaultMarkers(int n, int savedA, int savedB, int& a, int& b);
