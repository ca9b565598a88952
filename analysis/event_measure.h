#pragma once
// Measuring the events of the engine's list: the loss of each event from the
// fibre lines fitted before and after it, the reflectance of the start and of
// the reflective events (with the instrument's correction table), and two
// passes that move the position of non-reflective events on short fibres and
// of gainers.
//
// `points` is the section-smoothed trace, `raw` the unsmoothed copy; n is
// their length. Region and event indices are read clamped into [0, n-1].

#include "analysis/engine_records.h"

// Loss of events 1..m-1 from the levels before (L1) and after (L2) the event,
// both taken at the event's middle: a fitted line where the stretch has at
// least 30 samples and a plausible slope, else the edge level carried with
// the fibre slope (taken as 0 on single-mode traces steeper than 0.8 dB/km).
// A positive stored loss only ever rises. Returns 1.
int ComputeEventLoss(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float slope, double wavelength);

// Reflectance of every event that is not non-reflective, from the peak of
// the raw copy over [event index, end index) above the base level. A peak
// within 0.001 dB of the base gives -70.0 dB; so does a pulse width of 0 or
// less, which has no backscatter reference (kNoReflectance).
void ComputeReflectance(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m, const AnalysisParams& params);

// The reflectance given to an event whose reflectance cannot be measured.
inline constexpr float kNoReflectance = -70.0f;

// Correction (dB) added to every computed reflectance, keyed by the whole
// wavelength in nm, the pulse width in ns and the range in km.
float ReflectanceCorrection(int wavelength, int pulseWidth, float range);

// On short fibres: moves the event index of non-reflective events with a
// loss beyond +-0.02 dB to where the raw trace first leaves the line fitted
// before the event. Returns 1.
int RefineShortFiberPositions(AnalysisEvent* events, int m, const AnalysisPoint* raw, int n, float slope,
                              const AnalysisParams& params);

// Moves the event index of gainers (loss below -0.03 dB) past the part of
// the raw trace that still falls before the rise. Returns 1.
int RefineGainPositions(AnalysisEvent* events, int m, const AnalysisPoint* raw, int n, float slope,
                        const AnalysisParams& params);
