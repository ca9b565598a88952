/*
 * Turns stored trace fields into working values: a wavelength snapped to the engine's known set,
 * and the sample count and km span of a .sor trace's first group.
 */
#include "analysis/trace_units.h"

#include <algorithm>
#include <cmath>

#include "analysis/measure.h"
#include "document/sor_record.h"
#include "document/trace_display.h"

bool WithinTenthOf(double v, double nominal) { return std::fabs(v - nominal) < 0.1; }

float EngineWavelength(unsigned stored) {
  static constexpr double kKnown[] = {850, 1300, 1310, 1383, 1490, 1550, 1625, 1650};
  // Whole nanometres, as some instruments store them (1550 for 1550 nm),
  // read as the Parameters window reads them.
  double nm = stored / 10.0;
  // Stored 1550 gives 155.0, which is below 200, so it is read as 1550 nm; stored 15500 gives 1550
  // directly.
  if (nm < 200.0) nm = stored;
  double best = nm;
  double bestDiff = 20.0;
  for (double k : kKnown) {
    const double d = std::fabs(nm - k);
    // On a tie the later entry wins: 1305 nm becomes 1310.
    if (d <= bestDiff) {
      best = k;
      bestDiff = d;
    }
  }
  return static_cast<float>(best);
}

int SorTracePoints(const SorRecord& sor) { return std::clamp(sor.data.groups[0].pointCount, 0, kMaxLevels); }

double SorTraceLengthKm(const SorRecord& sor) {
  const int gi = sor.fxd.groupIndex;
  if (gi == 0) return 0.0;
  return std::max(SorTracePoints(sor) - 1, 0) * (kLightSpacing / gi) * sor.fxd.dataSpacing[0] / 1000.0;
}
