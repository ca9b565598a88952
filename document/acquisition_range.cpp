#include "document/acquisition_range.h"

#include <cstring>
#include <initializer_list>

#include "document/sor_record.h"

namespace {

// Units whose acquisition range distance is stored a thousand times finer.
bool IsFineDistanceUnit(const char* unit) {
  if (unit == nullptr) return false;
  for (const char* code : {"mt", "ft", "kf", "mi"})
    if (std::strncmp(unit, code, 2) == 0) return true;
  return false;
}

}  // namespace

double AcquisitionRangeKm(uint32_t timeRange, uint32_t distanceRange, int32_t groupIndex, const char* unitCode) {
  // The conversion the File Open preview has always made; on instruments'
  // files it lands on the data's own extent (samples x spacing).
  if (timeRange != 0 && groupIndex > 0) return 2.99792458 / groupIndex * timeRange;
  const double range = distanceRange / 10.0;
  return IsFineDistanceUnit(unitCode) ? range / 1000.0 : range;
}

double AcquisitionRangeKm(const SorFxdParams& f) {
  return AcquisitionRangeKm(f.acquisitionRange, f.acquisitionRangeDistance, f.groupIndex, f.distanceUnit);
}
