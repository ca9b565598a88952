#pragma once
// Where an event's mark stands along a trace's samples. A .sor file counts
// its event times from the user offset while its samples start at the
// front panel, so a mark lies the offset's distance further on than the
// location the Event Table keeps; a .trc trace's locations are the samples'.

#include "analysis/measure.h"

// km to add to an event row's location to reach its place on the samples.
inline double EventMarkOffsetKm(int kind, const SorRecord& sor) {
  return kind == 0 ? COtdrDoc::EventTimeToDistance(sor.gen.userOffset, 0, sor) : 0.0;
}
