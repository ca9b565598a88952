#pragma once
// The filters of the engine's event list. Each walks events[0..m-1] in
// order, keeps, drops or merges each event into the last kept one, writes
// the kept events back to the front of the array in their order and returns
// the new count. Unless a filter says otherwise, events that are not
// non-reflective and events that carry the end flag always stay.
//
// `points` is the section-smoothed trace, `raw` the unsmoothed copy; n is
// their length. `slope` is the fibre slope (dB/km, negative). Region indices
// are read clamped into [0, n-1].

#include "analysis/engine_records.h"

// Merges a non-reflective event into the kept event before it when the two
// (nearly) touch and the event is small or follows a reflection; a real step
// with a noisy lead-in stays. The first two events are never examined.
int MergeAdjacentNonReflectiveEvents(const AnalysisPoint* points, const AnalysisPoint* raw, int n,
                                     AnalysisEvent* events, int m, float slope);

// Drops non-reflective events below 0.01 dB, below the threshold, or below
// the local noise limit.
int FilterNonReflectiveEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope,
                              float nonReflThreshold);

// Drops non-reflective events under 0.2 dB whose region strictly contains
// the sample `option`.
int FilterOptionEvents(AnalysisEvent* events, int m, float slope, int option);

// As FilterNonReflectiveEvents, plus: small events close behind a non-step
// event or shorter than 4 samples are dropped, and the loss of small events
// is re-estimated from the lines around them.
int FilterThresholdEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope,
                          float nonReflThreshold);

// Widens the fitted stretches of each non-reflective event (in the event
// itself), re-estimates its loss and drops it below the local noise limit.
int FilterNoiseLimitEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope);

// Drops non-reflective events under 2.0 dB that are smaller than the
// residual spread of the raw trace around the lines fitted beside them.
int FilterResidualEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float slope);

// Drops non-reflective events smaller than the residual spreads on both
// sides plus the whole decibels of fibre attenuation across the event.
int FilterSpreadEvents(const AnalysisPoint* points, const AnalysisPoint* raw, int n, AnalysisEvent* events, int m,
                       float slope, double wavelength);

// Drops or merges non-reflective events that sit in the tail of the start or
// of a reflective event. The only filter that does not spare the fibre end.
int MergeIntoReflectiveEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float slope, float noise,
                              double wavelength, int pulseWidth);

// Drops small non-reflective events just in front of a reflective event
// where the fibre between them runs with the normal slope.
int FilterLeadingNonReflectiveEvents(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, float slope,
                                     double wavelength, float noise);

// Limits reflectances to -65.0 dB and drops reflective events weaker than
// the reflection threshold.
int FilterReflectiveEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope,
                           float reflThreshold);

// Drops non-reflective events where the lines before and after cross inside
// the event. dataEnd is the data-end index of the trace.
int FilterCrossingEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope, int dataEnd);

// Drops non-reflective events below 0.01 dB or the threshold and, on the 160
// and 240 km ranges, small events near the noise.
int FilterWeakNonReflectiveEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope,
                                  float noise, const AnalysisParams& params);
