#pragma once
// Unit rules shared by every reader of trace samples and wavelengths.

#include <cstdint>

struct SorRecord;

// The one sample-to-level rule of the program: a DataPts sample in dB.
// Samples are in 0.001 dB and a group's scale factor is 1000 x its
// multiplier, so a level is sample x factor / 10^6 dB. The factor is the
// value as stored in the file, an unsigned 16-bit number (a factor of 0
// reads as 1000); every reader passes the stored value itself, so the
// document, the graph and the reports cannot read it differently.
// Inline, so that a loop over the samples keeps the factor out of the loop
// and vectorises.
inline double SampleLevelDb(uint16_t sample, uint16_t storedFactor) {
  return static_cast<double>(sample) * (storedFactor == 0 ? 1000.0 : static_cast<double>(storedFactor)) / 1000000.0;
}

// True when v lies within 0.1 of nominal (the engine's wavelength rules).
bool WithinTenthOf(double v, double nominal);

// The wavelength the engine is given for a FxdParams wavelength: the
// stored value in nm (tenths of a nm, or whole nm when the value is a
// whole-nm nominal wavelength, below 200 when read as tenths), snapped to the nearest of the
// wavelengths the engine knows when it lies within 20 nm of it.
float EngineWavelength(unsigned stored);

// The samples a .sor trace shows (its first group's, at most kMaxLevels)
// and the length they span in km, from the first sample to the last: the
// range every window, page and export measures locations against.
int SorTracePoints(const SorRecord& sor);
double SorTraceLengthKm(const SorRecord& sor);
