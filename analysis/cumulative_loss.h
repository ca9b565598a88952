#pragma once
// Levels and cumulative losses of an engine event list: one reference level
// for the whole list from the first fibre section, and for every event the
// backscatter level just in front of it, from a line fitted over the section
// before it or, where that line is implausible, carried with the default
// attenuation of the wavelength.

#include "analysis/engine_records.h"

// Changes events[0..m-1] in place. wavelength in nm (the event-table
// building hands over the undivided 0.1-nm value; it only changes the
// default attenuation). Region and event indices outside [0, n-1] are read
// as the nearest end of the array.
void EvaluateEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float wavelength);
