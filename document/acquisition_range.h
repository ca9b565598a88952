#pragma once
// The acquisition range of a stored trace, the one figure that the
// Parameters window, the File Open preview, the printed pages, the Multi
// Trace cells, the exports and the bitmap block all show.
//
// Instruments fill the range in time reliably; the range in distance is
// often 0, stored a thousand times too fine or coarse, or in the unit of
// a display setting. So the time field decides whenever it is set and
// the group index lets it be converted; the distance field, read by the
// record's unit code, only when there is no time; 0 means "Auto".

#include <cstdint>

struct SorFxdParams;

// km. timeRange the FxdParams acquisition range as stored, distanceRange as
// stored (0.1 m for the "mt", "ft", "kf" and "mi" codes, 0.1 km for "km"
// and any other), groupIndex x 100,000, unitCode the 2-byte code.
double AcquisitionRangeKm(uint32_t timeRange, uint32_t distanceRange, int32_t groupIndex, const char* unitCode);
double AcquisitionRangeKm(const SorFxdParams& f);
