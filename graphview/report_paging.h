#pragma once
// How the event table of a one-trace report splits over pages. The page
// count announced before a job and the rows each page prints come from
// these two functions, so that they always agree.

#include <vector>

struct EventRow;
struct PrintOptions;

// Event rows that fit on a trace's first page beside the other blocks:
// 19, and more for each block switched off (Trace Info 7, Trace 27,
// Marker Info 8, Fiber Info 3). Every further page holds 64.
int PrintLineCount(const PrintOptions& options);

inline constexpr int kEventRowsFirstPage = 19;
inline constexpr int kEventRowsPerPage = 64;

// Rows [first, end) of a table of `rows` rows on page `page` (from 1),
// with `firstPageRows` rows on page 1. Empty (first == end) for a page
// beyond the table or before page 1.
struct EventTableSlice {
  int first = 0;
  int end = 0;
};
EventTableSlice EventTablePageRows(int page, int rows, int firstPageRows);

// Pages a table of `rows` rows needs: 1, or 1 + ceil((rows - G) / 64)
// when rows > G.
int EventTablePageCount(int rows, int firstPageRows);

// A Combined Trace job's combined list holds each further trace's rows
// after a heading row that names it (its nSpare2 is 10 + the slot of the
// name); the first trace's rows come first, named by the table's title.
bool IsCombinedHeadingRow(const EventRow& row);

// One page of the combined list: rows [first, end). A page that begins
// inside a trace's rows repeats that trace's heading above them (in one
// row's place): headingRow is the heading row of that trace, or -1 for the
// first trace.
struct CombinedTablePage {
  int first = 0;
  int end = 0;
  bool continues = false;
  int headingRow = -1;
};

// The pages of a combined list of `count` rows, with `firstPageRows` rows
// on page 1 and 64 on every further page, at least one page. A heading row
// that would stand at a page's foot with fewer than two of its trace's rows
// under it (or fewer than the trace has) goes to the next page with them.
std::vector<CombinedTablePage> CombinedTablePages(const EventRow* rows, int count, int firstPageRows);
