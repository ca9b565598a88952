#pragma once
// Where an event's mark stands along a trace's samples: a .sor file's event
// times are counted in their own frame (see EventFrameOffsetTime), so a mark
// lies the frame's offset further on than the location the Event Table
// keeps; a .trc trace's locations are the samples'.

#include "analysis/measure.h"

// km to add to an event row's location to reach its place on the samples.
inline double EventMarkOffsetKm(int kind, const SorRecord& sor) { return kind == 0 ? EventFrameOffsetKm(sor) : 0.0; }
