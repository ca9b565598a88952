/*
 * Splits a one-trace report's event table over printed pages. Page 1 holds firstPageRows rows, and
 * every later page holds kEventRowsPerPage rows. PrintLineCount widens page 1 by the rows of each
 * block switched off. EventTablePageRows and EventTablePageCount apply the same layout, so a page
 * index below the count always gets a non-empty slice. CombinedTablePages walks the combined list
 * once, front to back, and carries the current trace's heading onto any page that opens inside
 * that trace's rows.
 */
#include "graphview/report_paging.h"

#include <algorithm>
#include <cstdint>

#include "document/otdr_doc.h"

int PrintLineCount(const PrintOptions& options) {
  // With every block switched off, page 1 holds 19+7+27+8+3 = 64 rows, as many as any later page.
  int rows = kEventRowsFirstPage;
  if (!options.bTraceInfo) rows += 7;
  if (!options.bTrace) rows += 27;
  if (!options.bMarkerInfo) rows += 8;
  if (!options.bFiberInfo) rows += 3;
  return rows;
}

// Trace for 100 rows with G = 19 on page 3: first = 19 + 64·1 = 83 and end = min(100, 147) = 100,
// so rows [83, 100) print.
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
  // A page past the table gets an empty slice pinned at n, so a caller looping from first to end
  // prints nothing.
  if (first >= n || end <= first) return {static_cast<int>(std::min(first, n)), static_cast<int>(std::min(first, n))};
  return {static_cast<int>(first), static_cast<int>(end)};
}

int EventTablePageCount(int rows, int firstPageRows) {
  const int64_t n = rows, g = std::max(firstPageRows, 0);
  // Zero, negative or few rows still need one page. With 100 rows and G = 19 the count is 1 +
  // (81+63)/64 = 3.
  if (n <= g) return 1;
  return static_cast<int>(1 + (n - g + kEventRowsPerPage - 1) / kEventRowsPerPage);
}

bool IsCombinedHeadingRow(const EventRow& row) { return row.nSpare2 >= 10 && row.nSpare2 <= 13; }

std::vector<CombinedTablePage> CombinedTablePages(const EventRow* rows, int count, int firstPageRows) {
  const int n = rows ? std::max(count, 0) : 0;
  std::vector<CombinedTablePage> pages;
  int i = 0;
  int block = -1;  // the heading row of the trace row i belongs to
  // do/while gives an empty list one empty page.
  do {
    CombinedTablePage page;
    // Two rows at least, so that a repeated heading leaves room for a row.
    const int room = std::max(pages.empty() ? firstPageRows : kEventRowsPerPage, 2);
    int used = 0;
    page.first = i;
    // A continuation page spends its first slot on the repeated heading. That heading is -1 while
    // still in the first trace.
    if (!pages.empty() && i < n && !IsCombinedHeadingRow(rows[i])) {
      page.continues = true;
      page.headingRow = block;
      used = 1;
    }
    while (i < n && used < room) {
      if (IsCombinedHeadingRow(rows[i])) {
        int under = 0;
        // Counts at most two rows of this heading's trace that follow it, stopping at the next
        // heading.
        for (int k = i + 1; k < n && under < 2 && !IsCombinedHeadingRow(rows[k]); ++k) ++under;
        // Example with room 64: used 62 plus the heading plus 2 rows makes 65, so the heading
        // moves on. With used == 0 it stays, so each page takes at least one row.
        if (used > 0 && used + 1 + under > room) break;
        block = i;
      }
      ++i;
      ++used;
    }
    page.end = i;
    pages.push_back(page);
  } while (i < n);
  return pages;
}
