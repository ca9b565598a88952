#pragma once
// The events of a .trc trace as rows of the event table. A .trc event
// carries its number, type, location (km) and the cumulative loss up to it;
// the file's further event values have no meaning the program knows, so no
// row shows them and no edit changes them.

#include <cstdint>

#include "document/event_records.h"
#include "document/trc_record.h"

// The table's event type of a .trc event type: 0 start, 1 end, 2
// reflective; 3 and every further kind the program does not know show as
// non-reflective.
int TrcRowType(int32_t trcType);

// The .trc event type that stores table type rowType for an event whose
// stored type was stored: the stored one when it already reads as rowType
// (a further kind is kept), otherwise rowType itself.
int32_t TrcStoredType(int32_t stored, int rowType);

// The rows of trc's events, one per event in file order: count = the event
// count, endEvent = the first fibre end (kNoEndEvent without one; then the
// distances to the end are measured to range).
void BuildTrcEventRows(const TrcRecord& trc, EventRow* rows, int& count, int& endEvent, double range);
