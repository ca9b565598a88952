#pragma once
// The records of the workbook splice-loss report: per wavelength slot, the
// key events of a fibre measured from its two ends.

#include <cstdint>

#include "document/event_records.h"

struct ReportDirection {
  int32_t nFiberNumber;
  int32_t nEventCount;
  EventRow rows[kMaxEventRows];  // index, location (km) and loss (dB) filled
};

struct ReportFileBlock {
  ReportDirection direction[2];  // 0 taken from End A, 1 from End B
};

// Slots of the report blocks: 1310 nm, 1550 nm, 1625 nm; any other
// wavelength uses slot 0.
inline constexpr int kReportSlots = 3;
