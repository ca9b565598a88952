/*
 * Maps .trc event types to table types and back, and fills the event table from a .trc record.
 * BuildTrcEventRows types each row through TrcRowType and derives its segment loss and distances
 * from the previous event and the first fibre end.
 */
#include "analysis/trc_events.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/trace_display.h"

int TrcRowType(int32_t trcType) {
  switch (trcType) {
    case kTrcEventStart:
      return kEventStart;
    case kTrcEventFiberEnd:
      return kEventEnd;
    // The .trc reflective code is matched against the table's own constant, so the two numberings
    // agree for this type.
    case kEventReflective:
      return kEventReflective;
    default:
      return kEventNonReflective;
  }
}

int32_t TrcStoredType(int32_t stored, int rowType) { return TrcRowType(stored) == rowType ? stored : rowType; }

void BuildTrcEventRows(const TrcRecord& trc, EventRow* rows, int& count, int& endEvent, double range) {
  // All kMaxEventRows rows are cleared, so rows past count and fields this loop never sets read as
  // zero.
  std::memset(rows, 0, sizeof(EventRow) * kMaxEventRows);
  // A negative eventCount gives no rows, and a larger one is cut to the smaller of the two limits.
  count = std::clamp(trc.eventCount, 0, std::min(kTrcMaxEvents, kMaxEventRows));
  endEvent = kNoEndEvent;
  for (int i = 0; i < count && endEvent == kNoEndEvent; ++i)
    if (trc.events[i].type == kTrcEventFiberEnd) endEvent = i;
  // In float, as the events hold them: any two stored values subtract
  // without leaving the range of a float's results.
  const float endLocation = endEvent == kNoEndEvent ? static_cast<float>(range) : trc.events[endEvent].location;
  for (int i = 0; i < count; ++i) {
    const TrcEvent& e = trc.events[i];
    EventRow& row = rows[i];
    row.nIndex = i;
    row.nType = TrcRowType(e.type);
    row.nOrigin = kOriginAnalysis;
    row.fLocation = e.location;
    // The first event's cumulative loss is none, as the markers' is.
    row.fCumLoss = i == 0 ? kNoValue : e.cumLoss;
    if (i >= 1) {
      const EventRow& prev = rows[i - 1];
      const float prevCum = prev.fCumLoss == kNoValue ? 0.0f : prev.fCumLoss;
      // fLoss is not set in this loop and stays zero from the clear, so a cumulative 1.2 after 0.8
      // gives 0.4. Row 1 subtracts 0, since row 0 has no cumulative loss.
      row.fLossPrev = row.fCumLoss == kNoValue ? kNoValue : row.fCumLoss - prevCum - prev.fLoss;
      row.fDistPrev = std::fabs(e.location - trc.events[i - 1].location);
    }
    // Events beyond the end also get a distance, because the gap is taken as an absolute value.
    row.fDistEnd = std::fabs(endLocation - e.location);
  }
}
