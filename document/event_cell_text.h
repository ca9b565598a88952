#pragma once
// The Event Table's cell texts, the one rule that the Event Table window,
// the printed tables, the Multi Trace cells and the exports share, so a
// value missing in one shows "-.---" in all of them.

#include <string>

#include "document/event_records.h"
#include "document/trace_display.h"

// The eleven cell texts of row i. kind: 0 .sor, 1 .trc, -1 other names.
// storedWavelength is the FxdParams wavelength integer, storedAttenuation
// the key event's attenuation integer.
struct EventCellInput {
  const EventRow* row = nullptr;
  int index = 0;
  int kind = 0;
  int endEvent = kNoEndEvent;
  double range = 0.0;
  int storedWavelength = 0;
  int storedAttenuation = 0;
  double factor = 1.0;
};
void EventCellTexts(const EventCellInput& in, std::string cells[11]);
// The eleven headings for a unit name.
void EventHeadings(const std::string& unit, std::string headings[11]);
