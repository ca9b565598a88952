/*
 * Picks the coefficients of the two-point return-loss formula from the wavelength band and the
 * span, then combines a reflection sum with a backscatter term into a return loss in dB.
 */
#include "graphview/orl_formula.h"

#include <cmath>

OrlCoefficients TwoPointOrlCoefficients(float wavelength, float span) {
  auto near = [wavelength](float nm) { return std::fabs(wavelength - nm) < 1.0f; };
  OrlCoefficients k;
  if (near(1310.0f)) {
    k.alpha = 0.3f;
    if (span <= 1.6f) k.c0 = 0.981f, k.c1 = -0.1877f;
    else if (span <= 27.0f) k.c0 = 0.7187f, k.c1 = -0.0264f;
    else if (span <= 85.0f) k.c0 = -0.006375f, k.c1 = 0.000455f;
  } else if (near(1550.0f)) {
    if (span <= 27.0f) k.c0 = 0.7978f, k.c1 = -0.008599f;
    else k.minus3 = true;
  } else if (near(1490.0f)) {
    if (span <= 1.6f) k.c0 = 1.525f, k.c1 = -0.9418f;
    else if (span <= 27.0f) k.c0 = 0.7665f, k.c1 = -0.01f;
    else if (span <= 85.0f) k.c0 = 0.00309f, k.c1 = 0.000241f;
    else k.minus3 = true;
  } else {
    if (span <= 80.0f) k.c0 = 0.4022f, k.c1 = -0.00501f;
    else k.minus3 = true;
  }
  return k;
}

float OrlFromReflections(float sum, float span, const OrlCoefficients& k) {
  // With the default alpha 0.19 and a 10 km span, 1 - exp(-0.874) ≈ 0.583, times 0.0005 ≈ 2.9e-4,
  // so RB ≈ 35.4 dB.
  float rb = -10.0f * std::log10((1.0f - std::exp(-0.46f * k.alpha * span)) * 0.0005f);
  if (k.minus3) rb -= 3.0f;
  const float total = (k.c1 * span + k.c0) * sum + 1.0f / std::pow(10.0f, rb / 10.0f);
  const float result = 1.0f / total <= 0.0f ? rb : 10.0f * std::log10(1.0f / total);
  return std::isfinite(result) ? result : 0.0f;
}
