#pragma once
// The single-precision return-loss formula that every ORL of the report
// pieces shares: a reflection sum over a span, with coefficients that
// depend on the wavelength and the span.

struct OrlCoefficients {
  float alpha = 0.19f;  // dB/km of the backscatter term
  float c0 = 0.0f;
  float c1 = 0.0f;
  bool minus3 = false;  // the backscatter term 3 dB lower
};

// The coefficients of the two-point ORL for a wavelength (nm; within 1 nm
// of 1310, 1550 or 1490, else any other) and a span (km).
OrlCoefficients TwoPointOrlCoefficients(float wavelength, float span);
// 10 log10 of 1 / ((c1 L + c0) S + 10^(-RB/10)), RB itself when that
// reciprocal is not positive, and 0 for a result that is not finite (a
// span too short for the float sum leaves the backscatter term infinite).
float OrlFromReflections(float sum, float span, const OrlCoefficients& k);
