#pragma once
// Unit rules shared by every reader of trace samples and wavelengths.

#include <cstdint>

// A DataPts sample in dB. Samples are in 0.001 dB and a group's scale
// factor is 1000 x its multiplier, so a level is sample x factor / 10^6 dB.
// A factor of 0 reads as 1000. factor is the stored value read with the
// caller's sign rule.
double SampleLevelDb(unsigned sample, int factor);

// True when v lies within 0.1 of nominal (the engine's wavelength rules).
bool WithinTenthOf(double v, double nominal);

// The wavelength the engine is given for a FxdParams wavelength: the
// stored value in nm (tenths of a nm, or whole nm when the value is a
// whole-nm nominal wavelength, below 200 when read as tenths), snapped to the nearest of the
// wavelengths the engine knows when it lies within 20 nm of it.
float EngineWavelength(unsigned stored);
