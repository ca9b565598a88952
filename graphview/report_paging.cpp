#include "graphview/report_paging.h"

#include <algorithm>
#include <cstdint>

#include "document/otdr_doc.h"

int PrintLineCount(const PrintOptions& options) {
  int rows = kEventRowsFirstPage;
  if (!options.bTraceInfo) rows += 7;
  if (!options.bTrace) rows += 27;
  if (!options.bMarkerInfo) rows += 8;
  if (!options.bFiberInfo) rows += 3;
  return rows;
}

EventTableSlice EventTablePageRows(int page, int rows, int firstPageRows) {
  const int64_t n = std::max(rows, 0);
  const int64_t g = std::max(firstPageRows, 0);
  if (page < 1) return {};
  int64_t first = 0, end = 0;
  if (page == 1) {
    end = std::min(n, g);
  } else {
    first = g + int64_t{kEventRowsPerPage} * (page - 2);
    end = std::min(n, first + kEventRowsPerPage);
  }
  if (first >= n || end <= first) return {static_cast<int>(std::min(first, n)), static_cast<int>(std::min(first, n))};
  return {static_cast<int>(first), static_cast<int>(end)};
}

int EventTablePageCount(int rows, int firstPageRows) {
  const int64_t n = rows, g = std::max(firstPageRows, 0);
  if (n <= g) return 1;
  return static_cast<int>(1 + (n - g + kEventRowsPerPage - 1) / kEventRowsPerPage);
}
