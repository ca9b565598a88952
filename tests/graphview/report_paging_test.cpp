// How the printed event table splits over pages, and the first page's row
// budget.

#include <gtest/gtest.h>

#include "document/otdr_doc.h"
#include "graphview/report_paging.h"

namespace {

// With every block on, page 1 holds 19 rows. Turning off trace info adds 7, the trace adds 27,
// marker info adds 8 and fiber info adds 3, giving 64.
TEST(ReportPaging, FirstPageBudgetGrowsWithEachBlockSwitchedOff) {
  PrintOptions options;
  EXPECT_EQ(PrintLineCount(options), 19);
  options.bTraceInfo = 0;
  EXPECT_EQ(PrintLineCount(options), 26);
  options.bTrace = 0;
  EXPECT_EQ(PrintLineCount(options), 53);
  options.bMarkerInfo = 0;
  EXPECT_EQ(PrintLineCount(options), 61);
  options.bFiberInfo = 0;
  EXPECT_EQ(PrintLineCount(options), 64);
  options.bEventTable = 0;  // not a block that takes room from the table
  EXPECT_EQ(PrintLineCount(options), 64);
}

// Each slice is a half-open range [first, end). With a budget of 19, page 2 ends at 83, so 84 rows
// need three pages. The page past the last one is always empty and starts at the row count.
TEST(ReportPaging, PagesAndTheirRowsAgree) {
  const struct {
    int rows;
    int pages;
    std::vector<std::pair<int, int>> slices;  // page 1, 2, ... and one page beyond
  } cases[] = {
      {0, 1, {{0, 0}, {0, 0}}},
      {19, 1, {{0, 19}, {19, 19}}},
      {20, 2, {{0, 19}, {19, 20}, {20, 20}}},
      {83, 2, {{0, 19}, {19, 83}, {83, 83}}},
      {84, 3, {{0, 19}, {19, 83}, {83, 84}, {84, 84}}},
      {5, 1, {{0, 5}, {5, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EventTablePageCount(c.rows, 19), c.pages) << c.rows;
    int covered = 0;
    for (size_t p = 0; p < c.slices.size(); ++p) {
      const EventTableSlice s = EventTablePageRows(static_cast<int>(p) + 1, c.rows, 19);
      EXPECT_EQ(s.first, c.slices[p].first) << c.rows << " rows, page " << p + 1;
      EXPECT_EQ(s.end, c.slices[p].second) << c.rows << " rows, page " << p + 1;
      covered += s.end - s.first;
    }
    // The slice sizes must add up to the row count, so no row is lost and none appears twice.
    EXPECT_EQ(covered, c.rows) << "every row on exactly one page";
  }
}

// Page 0, a negative page, a huge page and a negative row count all give empty slices. With a
// budget of 53, 53 rows fit on one page and 54 need two.
TEST(ReportPaging, OddInputsGiveEmptySlices) {
  EXPECT_EQ(EventTablePageRows(0, 50, 19).end - EventTablePageRows(0, 50, 19).first, 0);
  EXPECT_EQ(EventTablePageRows(-3, 50, 19).end - EventTablePageRows(-3, 50, 19).first, 0);
  const EventTableSlice far = EventTablePageRows(2'000'000'000, 1000, 19);
  EXPECT_EQ(far.first, far.end);
  const EventTableSlice negative = EventTablePageRows(1, -4, 19);
  EXPECT_EQ(negative.first, negative.end);
  EXPECT_EQ(EventTablePageCount(53, 53), 1);
  EXPECT_EQ(EventTablePageCount(54, 53), 2);
}

}  // namespace
