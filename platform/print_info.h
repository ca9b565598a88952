#pragma once
// The state of one print job as the print loop hands it to each page: the
// rectangle a page draws in, the page being drawn, the job's page range and
// whether the pages go to a preview.

#include "platform/geometry.h"

namespace plat {

struct PrintInfo {
  // Logical units of the page's mapping (under MM_LOENGLISH y runs
  // downwards into negative values: top 0, bottom -1136 on A4).
  Rect m_rectDraw;
  int m_nCurPage = 1;
  bool m_bPreview = false;
  // Tells print jobs apart: every PrintInfo made gets a number of its own,
  // which a copy keeps (a preview's replays share their job's).
  unsigned m_nJob = NextJobNumber();

  void SetMinPage(int page) { minPage_ = page; }
  int GetMinPage() const { return minPage_; }
  void SetMaxPage(int page) { maxPage_ = page; }
  int GetMaxPage() const { return maxPage_; }
  // The pages the person chose in the print dialog; the whole range until
  // then.
  void SetPageRange(int from, int to) {
    fromPage_ = from;
    toPage_ = to;
  }
  int GetFromPage() const { return fromPage_ > 0 ? fromPage_ : minPage_; }
  int GetToPage() const { return toPage_ > 0 ? toPage_ : maxPage_; }

private:
  static unsigned NextJobNumber() {
    static unsigned last = 0;
    return ++last;
  }
  int minPage_ = 1;
  int maxPage_ = 0xFFFF;
  int fromPage_ = 0;  // 0: from the first page
  int toPage_ = 0;    // 0: to the last page
};

}  // namespace plat
