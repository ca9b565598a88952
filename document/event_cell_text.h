#pragma once
// The Event Table's cell texts, the one rule that the Event Table window,
// the printed tables, the Multi Trace cells and the exports share, so a
// value missing in one shows "-.---" in all of them; and the one builder
// of that rule's input from the trace a row belongs to, so no two places
// read a trace's kind, record or extent differently.

#include <string>
#include <string_view>

#include "document/event_records.h"
#include "document/trace_kind.h"
#include "document/trace_display.h"

struct SorRecord;

// The eleven cell texts of row i. kind: 0 .sor, 1 .trc, -1 other names.
// storedWavelength is the FxdParams wavelength integer, storedAttenuation
// the key event's attenuation integer. points: the samples over the range
// (0 when not known); a location less than half a sample past the last one
// is that sample's, on the trace.
struct EventCellInput {
  const EventRow* row = nullptr;
  int index = 0;
  int kind = 0;
  int endEvent = kNoEndEvent;
  double range = 0.0;
  int storedWavelength = 0;
  int storedAttenuation = 0;
  double factor = 1.0;
  int points = 0;
};
void EventCellTexts(const EventCellInput& in, std::string cells[11]);
// Whether a row's Refl., Ins.Loss and Cum.Loss cells show a figure: what
// the table shows "-.---" for has no value at a marker either.
bool EventReflectanceShown(const EventRow& r);
bool EventLossShown(const EventRow& r);
bool EventCumLossShown(const EventRow& r);
// The eleven headings for a unit name.
void EventHeadings(const std::string& unit, std::string headings[11]);

// The input for row `index` (0 is the first) of a trace's table, in the
// user's unit. kind is the kind the trace was read and prepared as;
// endEvent, range (km) and points are the trace's; sor is its record,
// whose stored wavelength and key-event attenuations a .sor trace's cells
// read (null: none). rows may be a copy of the trace's rows.
EventCellInput EventCellInputFor(const EventRow* rows, int index, int kind, int endEvent, double range, int points,
                                 const SorRecord* sor);
// The same for a row of the table prepared into t as kind.
EventCellInput EventCellInputFor(const TraceDisplayData& t, int index, int kind, const SorRecord* sor);

// True when the row's location is shown as a figure: a stored location on
// the trace, either way of its start.
bool EventLocationOnTrace(const EventCellInput& in);
