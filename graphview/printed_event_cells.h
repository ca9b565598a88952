#pragma once
// The cell texts of an event row on paper: the Event Table window's own
// rule, so that a value the window shows as "-.---" is never printed as a
// number on a page, in a Multi Trace cell or in an export.

#include <limits>
#include <string>

#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/sor_record.h"

// kind: 0 .sor, 1 .trc; index: the row's place in its trace's table (0 is
// the first row); endEvent: that table's end row; range: the trace's range
// in km (locations beyond it have no value); sor: the trace's record, whose
// stored wavelength and attenuations the window reads, or null.
inline void PrintedEventCells(const EventRow& row, int index, int kind, int endEvent, double range,
                              const SorRecord* sor, std::string cells[11]) {
  EventCellInput in;
  in.row = &row;
  in.index = index;
  in.kind = kind;
  in.endEvent = endEvent;
  in.range = range;
  in.factor = g_dUnitFactor;
  if (sor && kind == 0) {
    in.storedWavelength = sor->fxd.actualWavelength;
    if (index >= 0 && index < kSorMaxKeyEvents) in.storedAttenuation = sor->key.events[index].attenuation;
  }
  EventCellTexts(in, cells);
}

// A range that cuts no location.
inline constexpr double kAnyRange = std::numeric_limits<double>::max();
