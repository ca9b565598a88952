// The frame of a one-trace report page: the report font, the page head
// (title, rule, logo), which blocks a page draws and in what order, and
// the page foot (signature line, print time, page number).

#include <algorithm>
#include <cstdint>

#include "analysis/measure.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/image.h"
#include "platform/local_time.h"
#include "platform/memory_dc.h"
#include "platform/numeric.h"
#include "platform/print_info.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kReportTitle[] = "OTDR Report";

// The page scales divide the page's right and bottom edges; a scale the
// print flow never set must not divide by zero.
int Divisor(int scale) { return scale == 0 ? 1 : scale; }

bool IsLogoPath(const std::string& path) {
  if (path.size() < 3) return false;
  const std::string tail = path.substr(path.size() - 3);
  return tail == "bmp" || tail == "BMP" || tail == "Bmp";
}

}  // namespace

void COtdrDisplayView::CreateReportFont(plat::LogFont* font, int height, int width, bool bold) {
  if (!font) return;
  *font = plat::CreateFont(height, width, bold ? 900 : 400, false, false, "Arial");
}

double COtdrDisplayView::HorzScale(const plat::Rect& rect, int count) {
  return count == 0 ? 0.0 : static_cast<double>(rect.Width()) / count;
}

double COtdrDisplayView::VertScale(const plat::Rect& rect, double upper, double lower) {
  const double span = upper - lower;
  return span == 0.0 ? 0.0 : rect.Height() / span;
}

void COtdrDisplayView::PrintReportPage(plat::Dc* dc, plat::PrintInfo* info, const PrintedTrace& trace) {
  if (!dc || !info) return;
  // A printed page never stops for a message box.
  MeasurePaintScope quiet;
  plat::Rect& page = info->m_rectDraw;
  const int width = page.Width();
  const int rightMargin = page.right / Divisor(m_nPrintScaleX) - 50;

  plat::LogFont titleFont;
  CreateReportFont(&titleFont, 15, 0, true);
  const plat::LogFont oldFont = dc->SelectFont(titleFont);
  const plat::Size title = dc->GetTextExtent(kReportTitle);
  dc->TextOut((width / 2) / Divisor(m_nPrintScaleX) - title.cx / 2, page.top - 50, kReportTitle);
  dc->SelectFont(oldFont);

  int cursor = page.top - 50 - 2 * title.cy;
  dc->MoveTo(page.left + 50, cursor);
  dc->LineTo(rightMargin, cursor);

  COtdrDoc* doc = GetDocument();
  if (!doc) return;
  const PrintOptions& options = doc->m_printOptions;
  if (options.bLogo && IsLogoPath(m_strLogoPath)) DrawLogo(dc, 200, 300, m_strLogoPath);

  // Outside batch printing the job's page is the trace's page; a batch job
  // numbers the pages of each file from 1 again.
  int tracePage = info->m_nCurPage;
  if (g_bBatchMode) {
    tracePage = info->m_nCurPage >= 1 && info->m_nCurPage <= kBatchMaxPages ? g_batchPages[info->m_nCurPage].nPage : 0;
  }
  if (tracePage != 1) {
    if (options.bEventTable) PrintReportEventTable(dc, &page, &cursor, tracePage, trace.events, trace.eventCount);
    return;
  }

  if (options.bTraceInfo) PrintReportParameters(dc, &page, &cursor, trace);
  if (options.bTrace) PrintReportGraph(dc, &page, &cursor, trace);
  double distanceA = 0.0, distanceB = 0.0;
  if (trace.sor && trace.trc) {
    distanceA = GetDistance_Position(trace.kind, trace.sor, trace.trc, trace.range, trace.markerA);
    distanceB = GetDistance_Position(trace.kind, trace.sor, trace.trc, trace.range, trace.markerB);
  }
  if (options.bMarkerInfo) {
    const float wavelength =
        g_bBatchMode && trace.summary ? static_cast<float>(trace.summary->nWavelength) : 0.0f;
    PrintMarkerReadout(dc, &page, &cursor, trace, distanceA, distanceB, wavelength);
  }
  if (options.bFiberInfo) PrintFiberSummary(dc, &page, &cursor, trace.loss, trace.eventCount);
  if (options.bEventTable) PrintReportEventTable(dc, &page, &cursor, 1, trace.events, trace.eventCount);
}

void COtdrDisplayView::PrintReportFooter(plat::Dc* dc, plat::PrintInfo* info) {
  if (!dc || !info) return;
  const plat::Rect& page = info->m_rectDraw;
  const int left = page.left + 50;
  const int rightMargin = page.right / Divisor(m_nPrintScaleX) - 50;
  const int y = page.bottom / Divisor(m_nPrintScaleY) + 50;

  plat::LogFont font;
  CreateReportFont(&font, 9, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);
  const std::string& label = g_uiText[kTextSignature];
  dc->TextOut(left, y, label);
  const plat::Size size = dc->GetTextExtent(label);
  dc->MoveTo(left + size.cx, y - size.cy);
  dc->LineTo(left + 4 * size.cx, y - size.cy);

  const std::string stamp = plat::FormatTime("%Y-%m-%d %H:%M:%S   ", plat::LocalTimeNow()) +
                            plat::Format("%d/%d", info->m_nCurPage, info->GetMaxPage());
  dc->TextOut(rightMargin - dc->GetTextExtent(stamp).cx, y, stamp);
  dc->SelectFont(oldFont);
}

void COtdrDisplayView::DrawLogo(plat::Dc* dc, int xDivisor, int yDivisor, const std::string& path) {
  if (!dc || xDivisor == 0 || yDivisor == 0) return;
  const QImage image = plat::LoadBmpFile(path);
  if (image.isNull()) return;
  plat::Bitmap bitmap;
  bitmap.Attach(image);
  plat::MemoryDc memory(dc);
  memory.SelectBitmap(&bitmap);

  // The bitmap's size in the page's units; only the size counts, so the
  // logo lands in the same place whatever origin the page's Dc has.
  const plat::Size logical = dc->DPtoLP(plat::Size{image.width(), image.height()});
  int64_t right = logical.cx;
  int64_t bottom = -int64_t{logical.cy};
  if (dc->IsPrinting()) {
    right = right * dc->GetDeviceCaps(plat::LOGPIXELSX) / xDivisor;
    bottom = bottom * dc->GetDeviceCaps(plat::LOGPIXELSY) / yDivisor;
  }
  const int r = static_cast<int>(std::clamp<int64_t>(right, 0, 1 << 20));
  const int bm = static_cast<int>(std::clamp<int64_t>(bottom, -(1 << 20), 0));
  const int y = -(bm + 65);
  if (r > 240) dc->StretchBlt(489, y, 240, bm, memory, 0, 0, image.width(), image.height());
  else dc->StretchBlt(729 - r, y, r, bm, memory, 0, 0, image.width(), image.height());
  memory.SelectBitmap(nullptr);
}
