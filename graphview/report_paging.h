#pragma once
// How the event table of a one-trace report splits over pages. The page
// count announced before a job and the rows each page prints come from
// these two functions, so that they always agree.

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
