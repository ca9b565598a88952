// The older composer of one report page: a header, then the blocks that a
// ten-row table picks by batch mode, layout word and open traces, drawn by
// the composer's own copies of the report pieces. Nothing in the program
// calls it; its entry prints every listed trace onto one page.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/sor_writer.h"
#include "document/trace_record.h"
#include "graphview/display_globals.h"
#include "analysis/measure.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_field_text.h"
#include "platform/dc.h"
#include "platform/local_time.h"
#include "platform/numeric.h"
#include "platform/print_info.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kMargin = 80;
// The first page holds g_nPrintLineCount event rows; each later page holds this many, so with
// g_nPrintLineCount at 20, page 3 starts at row 20 + 64 = 84.
constexpr int kRowsPerLaterPage = 64;
constexpr int kDateLineY = -1056;
// The height of the grid and curve box, below the caption; the 60 dB that the curves span fill it.
constexpr int kGraphHeight = 300;
// How far right of the label its value stands in the measurement lines.
constexpr int kValueOffset = 200;
// The width of each event table column: the x position advances by these, so a row's cells past
// the seventh are never printed.
constexpr int kEventColumns[] = {40, 90, 90, 90, 100, 120, 100};

// "The document has a file": the name rule of every trace command.
bool TraceLoaded(const COtdrDoc* doc) {
  // A null document counts as having no file.
  return doc && !doc->m_strTraceName.empty() && doc->m_strTraceName != "space";
}

// The line step is the height of "A" plus 3 in whichever font is selected at the moment of the
// call, so it changes with the font.
int Pitch(plat::Dc* dc) { return dc->GetTextExtent("A").cy + 3; }

std::string DateText(const MeasureTime& t) {
  // Month, day, year, then the time, each field zero-padded to at least two digits.
  return plat::Format("%02d-%02d-%02d   %02d:%02d:%02d", t.nMonth, t.nMday, t.nYear, t.nHour, t.nMin, t.nSec);
}

std::string RangeText(int kind, const TraceSummary& s) {
  // Kind 0 gets the format without the leading space.
  return RangeValueText(s.fDistance, kind == 0 ? "%6.1f " : " %6.1f ");
}

std::string AverageText(int seconds) {
  // A time of zero or less, or over two hours, prints the unlimited text instead of a clock.
  if (seconds <= 0 || seconds > 7200) return g_uiText[kTextUnlimited];
  const int h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  // Each field is printed as two separate digits, so 3725 s gives h 1, m 2, s 5 and prints "
  // 01:02:05".
  return plat::Format(" %d%d:%d%d:%d%d", h / 10, h % 10, m / 10, m % 10, s / 10, s % 10);
}

// The measurement values, and the labels the parameter block puts before
// them: range, pulse width, wavelength, IOR, scatter coefficient, average
// time, end, non-reflective and reflective threshold.
std::vector<std::string> ParameterValues(int kind, const TraceSummary& s) {
  // The order must match kParameterLabels, because PrintParameterBlock pairs labels and values by
  // index.
  return {RangeText(kind, s),
          plat::Format("%6d ns", s.nWidthPlus),
          plat::Format("%6d nm", s.nWavelength),
          plat::Format(" %8.5f", s.fIor),
          plat::Format("%5.2f dB", s.fBackscatter),
          AverageText(s.nAvgTime),
          plat::Format("%6.2f dB", s.fEndThreshold),
          plat::Format("%6.2f dB", s.fNonReflThreshold),
          plat::Format("-%5.2f dB", s.fReflThreshold)};
}
// Nine labels for the nine values above; the parameter block indexes this array with the values'
// index.
constexpr int kParameterLabels[] = {kTextLabelRange,        kTextLabelPulseWidth,       kTextLabelWavelength,
                                    kTextLabelIor,          kTextLabelScatterCoef,      kTextLabelAverageTime,
                                    kTextLabelEndThreshold, kTextLabelNonReflThreshold, kTextLabelReflThreshold};

// The marker's distance (km) of a trace drawn from v's records.
double MarkerDistance(int marker, int kind, const SorRecord* sor, const TrcRecord* trc, const TraceDisplayData& v) {
  // Without both records the distance is 0.
  if (!sor || !trc) return 0.0;
  return COtdrDoc::GetDistance_Position(marker, kind, *sor, *trc, v.m_dRange);
}

}  // namespace

// ---- Entry ----

void COtdrDisplayView::PrintAllTraces(plat::Dc* dc, plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  TraceList* list = OpenTraceList();
  // Nothing prints when there is no open trace list.
  if (!dc || !info || !doc || !list) return;
  // A copy of the paths: printing re-opens nothing, so the list keeps its
  // order and the document its trace.
  std::vector<std::string> paths;
  for (const auto& rec : *list) paths.push_back(rec->m_strPath);
  for (const std::string& path : paths) {
    // One kind for reading, preparing and printing: the one the file is
    // read as.
    const int kind = TraceKindOfFile(path);
    // The read kind is set in a global before the file is read.
    g_nBatchReadKind = kind;
    // The shared batch records are zeroed before each read, so fields that a file does not fill
    // keep nothing from the previous trace.
    std::memset(static_cast<void*>(&g_batchSorRecord), 0, sizeof g_batchSorRecord);
    std::memset(static_cast<void*>(&g_batchTrcRecord), 0, sizeof g_batchTrcRecord);
    const int loaded = doc->OpenTraceFile(path, kind, g_batchSorRecord, g_batchTrcRecord) ? 1 : 0;
    // A file that fails to open gets no page.
    if (!loaded) continue;
    // Names the file while its page prints; it is cleared once every path is done.
    g_strBatchLoadedFile = path;
    doc->PrepareTraceDisplay(kind, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
    // The saved cumulative losses, as the trace window shows them.
    if (kind == 0) RestoreCumulativeLosses(g_batchSorRecord, g_batchValues.m_events, g_batchValues.m_nEventCount);
    // loaded is always 1 here; in batch mode PrintPage prints its body only when this result is 1.
    PrintPage(dc, info, kind, &g_batchSorRecord, &g_batchTrcRecord, g_batchValues, loaded);
  }
  g_strBatchLoadedFile.clear();
}

void COtdrDisplayView::ResetTraceSlots() {
  // Clears every slot selection; the layout branches call this on pages after the first.
  for (int& s : m_bSlotSelected) s = 0;
}

// ---- The page ----

void COtdrDisplayView::PrintPage(plat::Dc* dc, plat::PrintInfo* info, int kind, const SorRecord* sor,
                                 const TrcRecord* trc, const TraceDisplayData& v, int loadResult) {
  if (!dc || !info) return;
  COtdrDoc* doc = GetDocument();
  // y starts 50 below page.top and decreases as blocks print, so lower lines have smaller y.
  const plat::Rect page = info->m_rectDraw;
  const int right = page.right;
  const int pageNo = info->m_nCurPage;
  // Only layout 2 sets this to 2; every other page leaves it at -1.
  m_nPrintEventIndex = -1;

  const plat::Pen oldPen = dc->SelectPen(plat::Pen{plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
  // The pen and font in use before the header are restored at the end of the page.
  const plat::LogFont oldFont = dc->SelectFont(CreateBoldTextFont());
  int y = page.top - 50;
  auto rule = [&] {
    dc->MoveTo(kMargin, y);
    dc->LineTo(right - kMargin, y);
  };
  rule();
  y -= 3;
  const std::string& title = g_uiText[kTextProgramName];
  const plat::Size titleSize = dc->GetTextExtent(title);
  // The title is right-aligned to the margin, and the version line uses the same x so it starts
  // under the title.
  const int titleX = right - kMargin - titleSize.cx;
  dc->TextOut(titleX, y, title);
  y -= titleSize.cy + 3;
  dc->SelectFont(CreateTextFont());
  const std::string version = "Version 3.01";
  dc->TextOut(titleX, y, version);
  y -= dc->GetTextExtent(version).cy + 3;
  rule();
  y -= 3;
  const std::string pageText = plat::Format("Page%d", pageNo);
  const plat::Size pageSize = dc->GetTextExtent(pageText);
  // The page number is right-aligned 90 units from the right edge, not at the margin.
  dc->TextOut(right - 90 - pageSize.cx, y, pageText);
  y -= pageSize.cy + 3;
  rule();
  y -= 12;

  // The number of open traces, together with the layout word, picks the row of the page table
  // below.
  const int open = g_nOpenTraceCount;
  // Without a document the layout counts as 0.
  const int layout = doc ? doc->m_reportFlags.nLayoutWord : 0;
  // The marker distances are computed once here and shared by the marker block, the A-B line and
  // the event table.
  const double distA = MarkerDistance(v.m_nMarkerA, kind, sor, trc, v);
  const double distB = MarkerDistance(v.m_nMarkerB, kind, sor, trc, v);
  auto params = [&](bool second) { PrintParameterBlock(dc, page, &y, kind, sor, trc, v, second); };
  auto markers = [&] { PrintMarkerEventBlock(dc, page, &y, v, distA, distB); };
  auto abLine = [&] { PrintMarkerABLine(dc, page, &y, v, distA, distB); };
  auto rows = [&](int p) { PrintEventRows(dc, page, &y, p, v); };
  auto table = [&](int p) { PrintEventTable(dc, page, &y, p, v, distA, distB); };
  // The standard first page: parameters, graph, marker block, A-B line, then the first page's
  // event rows.
  auto firstPage = [&] {
    params(false);
    PrintGraphPanel(dc, page, &y, kind, sor, trc, v);
    markers();
    abLine();
    rows(1);
  };
  // Decides whether the date line prints; pages whose case leaves no body still get the header.
  bool body = true;

  // The order matters: a failed batch load is checked before any batch page is laid out.
  if (!g_bBatchMode && !TraceLoaded(doc)) {
    body = false;
  } else if (g_bBatchMode && loadResult != 1) {
    body = false;
  } else if (g_bBatchMode) {
    // A page number outside 0..kBatchMaxPages reads an empty BatchPage instead of indexing the
    // table.
    const BatchPage bp = pageNo >= 0 && pageNo <= kBatchMaxPages ? g_batchPages[pageNo] : BatchPage{};
    // Batch page 1 or lower carries the measurement info and the graph; later batch pages continue
    // the event rows at bp.nPage.
    if (bp.nPage <= 1) {
      PrintMeasureInfo(dc, page, &y, kind, sor, trc, v);
      PrintMeasureParameters(dc, page, &y, kind, sor, v);
      PrintGraphPanel(dc, page, &y, kind, sor, trc, v);
      markers();
      abLine();
      rows(1);
    } else {
      rows(bp.nPage);
    }
  } else if (layout == 0) {
    if (pageNo == 1) {
      params(false);
      if (open < 2) {
        PrintGraphPanel(dc, page, &y, kind, sor, trc, v);
        markers();
      }
      if (open == 1) {
        abLine();
        rows(1);
      } else if (open == 0) {
        table(pageNo);
      }
    } else {
      ResetTraceSlots();
      if (open >= 2) {
        if (pageNo == 2) {
          if (open == 4) params(true);
          PrintGraphPanel(dc, page, &y, kind, sor, trc, v);
          markers();
        }
        table(pageNo);
      } else if (open == 1) {
        rows(pageNo);
      }
    }
  } else if (layout == 1 && open == 1) {
    if (pageNo == 1) {
      firstPage();
    } else {
      ResetTraceSlots();
      rows(pageNo);
    }
  } else if (layout == 1 && open == 2) {
    if (pageNo == 1) {
      params(false);
    } else if (pageNo == 2) {
      PrintGraphPanel2(dc, page, &y, kind, sor, trc, v);
    } else {
      ResetTraceSlots();
      PrintMarkerAndEventTable(dc, page, &y, pageNo, v, distA, distB);
    }
  } else if (layout == 1 && (open == 3 || open == 4)) {
    if (pageNo == 1) {
      params(false);
    } else {
      ResetTraceSlots();
      if (pageNo == 2) {
        if (open == 4) params(true);
        y -= 40;
        PrintGraphPanel3(dc, page, &y, kind, sor, trc, v);
        y += 80;
      }
      table(pageNo);
    }
  } else if (layout == 2) {
    m_nPrintEventIndex = 2;
    if (pageNo == 1) {
      firstPage();
    } else {
      rows(pageNo);
    }
  } else {
    body = false;  // no row of the table matches
  }
  // The date line sits at a fixed height, whatever the cursor.
  if (body) PrintDateLine(dc, page);
  dc->SelectFont(oldFont);
  dc->SelectPen(oldPen);
}

// ---- The composer's pieces ----

void COtdrDisplayView::PrintMeasureInfo(plat::Dc* dc, const plat::Rect& /*page*/, int* y, int kind,
                                        const SorRecord* sor, const TrcRecord* trc, const TraceDisplayData& v) {
  // m_szParamText must be refreshed for this trace before its entries are read below.
  RefreshParamText(kind, sor, trc);
  const int h = Pitch(dc);
  const std::pair<int, std::string> lines[] = {
      {kTextLabelTestDate, DateText(v.m_measureTime)}, {kTextLabelCableId, m_szParamText[0]},
      {kTextLabelFiberId, m_szParamText[1]},           {kTextLabelOrigLocation, m_szParamText[2]},
      {kTextLabelTermLocation, m_szParamText[3]},      {kTextLabelFiberType, m_szParamText[5]},
      {kTextLabelOperator, m_szParamText[6]},
  };
  // The label at the margin and its value kValueOffset to the right, one pitch per line.
  for (const auto& [label, value] : lines) {
    dc->TextOut(kMargin, *y, g_uiText[label]);
    dc->TextOut(kMargin + kValueOffset, *y, value);
    *y -= h;
  }
}

void COtdrDisplayView::PrintMeasureParameters(plat::Dc* dc, const plat::Rect& /*page*/, int* y, int kind,
                                              const SorRecord* /*sor*/, const TraceDisplayData& v) {
  // Values only: they stand beside labels printed elsewhere on the form.
  const int h = Pitch(dc);
  for (const std::string& value : ParameterValues(kind, v.m_summary)) {
    dc->TextOut(kMargin + kValueOffset, *y, value);
    *y -= h;
  }
}

void COtdrDisplayView::PrintParameterBlock(plat::Dc* dc, const plat::Rect& page, int* y, int kind,
                                           const SorRecord* sor, const TrcRecord* trc, const TraceDisplayData& v,
                                           bool secondForm) {
  RefreshParamText(kind, sor, trc);
  const int h = Pitch(dc);
  // The right column starts at the middle of the page.
  const int x2 = page.left + page.Width() / 2;
  const std::vector<std::string> values = ParameterValues(kind, v.m_summary);
  // The two columns descend separately; the block ends 9 below the lower of them, so the next
  // block clears both.
  int left = *y, rightY = *y;
  // The second form leaves the header texts out and lines the values up
  // in the left column.
  if (!secondForm) {
    const std::pair<int, std::string> info[] = {
        {kTextLabelTestDate, DateText(v.m_measureTime)}, {kTextLabelCableId, m_szParamText[0]},
        {kTextLabelFiberId, m_szParamText[1]},           {kTextLabelOrigLocation, m_szParamText[2]},
        {kTextLabelTermLocation, m_szParamText[3]},      {kTextLabelFiberType, m_szParamText[5]},
        {kTextLabelOperator, m_szParamText[6]},
    };
    for (const auto& [label, value] : info) {
      dc->TextOut(kMargin, left, g_uiText[label] + " : " + value);
      left -= h;
    }
  }
  for (size_t i = 0; i < values.size(); ++i) {
    // The second form prints the list at the left margin; the first puts it in the right column
    // beside the header texts.
    dc->TextOut(secondForm ? kMargin : x2, rightY, g_uiText[kParameterLabels[i]] + values[i]);
    rightY -= h;
  }
  *y = std::min(left, rightY) - 9;
}

namespace {

// The three graph panels differ only in the grid's and the curves' variant,
// whether the event flags show and the markers' labels.
void PrintGraphPanelAs(COtdrDisplayView& view, plat::Dc* dc, const plat::Rect& page, int* y, int kind,
                       const SorRecord* sor, const TrcRecord* trc, const TraceDisplayData& v, int gridVariant,
                       int variant, bool flags) {
  // Only the horizontal extent is known here; top and bottom are set after the grid, which moves
  // the cursor past the rule and caption.
  plat::Rect box{kMargin, 0, page.right - kMargin, 0};
  view.PrintGridAndScale(dc, box, y, v, gridVariant);
  box.top = *y;
  box.bottom = *y - kGraphHeight;
  view.PrintGraphCurves(dc, box, v, variant);
  if (flags) view.PrintMarkerFlags(dc, box, v, kind, sor, trc);
  view.PrintMarkerLabels(dc, box, v, kind, sor, trc, variant);
  *y = box.bottom - 12;
}

}  // namespace

void COtdrDisplayView::PrintGraphPanel(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                                       const TrcRecord* trc, const TraceDisplayData& v) {
  // Variant 1 is the only one that spells kilometres "Km" and that falls back to drawing v when no
  // trace is listed.
  PrintGraphPanelAs(*this, dc, page, y, kind, sor, trc, v, 1, 1, true);
}

void COtdrDisplayView::PrintGraphPanel2(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                                        const TrcRecord* trc, const TraceDisplayData& v) {
  PrintGraphPanelAs(*this, dc, page, y, kind, sor, trc, v, 2, 2, true);
}

void COtdrDisplayView::PrintGraphPanel3(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                                        const TrcRecord* trc, const TraceDisplayData& v) {
  // The third panel draws no event symbols and prints its marker labels in a 12-unit font.
  PrintGraphPanelAs(*this, dc, page, y, kind, sor, trc, v, 2, 3, false);
}

void COtdrDisplayView::PrintGridAndScale(plat::Dc* dc, const plat::Rect& box, int* y, const TraceDisplayData& v,
                                         int variant) {
  // Rule, caption, then the 10 x 10 grid below the caption.
  dc->MoveTo(box.left, *y);
  dc->LineTo(box.right, *y);
  *y -= 3;
  // The scale in the user's unit, named by it; the single panel spells
  // kilometres "Km".
  const double perDiv = v.m_dRange * g_dUnitFactor / 10.0;
  // A fixed 6 dB per division, so the ten divisions make the 60 dB that the curves span.
  const double dbPerDiv = 6.0;
  // Only grid variant 1 with the unit "km" changes the spelling.
  const std::string unit = variant == 1 && g_strUnitName == "km" ? std::string("Km") : g_strUnitName;
  const std::string caption = plat::Format("%s %6.3f ", g_uiText[kTextTrace].c_str(), perDiv) + unit + "/Div" +
                              plat::Format(" %6.3f dB/Div", dbPerDiv);
  dc->TextOut(box.left, *y, caption);
  *y -= dc->GetTextExtent(caption).cy + 3;
  const int top = *y, bottom = top - kGraphHeight, width = box.Width();
  const plat::Pen oldPen = dc->SelectPen(plat::Pen{plat::PS_DOT, 1, plat::RGB(100, 100, 100)});
  for (int i = 0; i <= 10; ++i) {
    // Line i stands i tenths of the height below the top: i = 3 gives 300 * 3 / 10 = 90.
    const int gy = top - kGraphHeight * i / 10;
    dc->MoveTo(box.left, gy);
    dc->LineTo(box.right, gy);
    const int gx = box.left + width * i / 10;
    dc->MoveTo(gx, top);
    dc->LineTo(gx, bottom);
  }
  dc->SelectPen(oldPen);
}

void COtdrDisplayView::PrintGraphCurves(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v,
                                        int variant) {
  // Every panel draws the listed traces; the trace printed alone when
  // nothing is listed.
  std::vector<const TraceDisplayData*> curves;
  if (TraceList* list = OpenTraceList()) {
    for (const auto& rec : *list) curves.push_back(rec.get());
  }
  // Panels 2 and 3 draw no curve when nothing is listed.
  if (curves.empty() && variant == 1) curves.push_back(&v);
  const plat::Rect area{0, 0, box.Width(), kGraphHeight};
  // 60 dB fill the height, the highest level at the bottom edge.
  const double dbScale = VertScale(area, 60.0, 0.0);
  const plat::Pen oldPen = dc->SelectPen(plat::Pen{plat::PS_SOLID, 1, plat::RGB(0, 155, 78)});
  for (const TraceDisplayData* c : curves) {
    const int n = std::clamp(c->m_nPoints, 0, kMaxLevels);
    if (n < 2) continue;
    const double xScale = HorzScale(area, n);
    // Each curve is measured from its own highest level, so curves of different power all start
    // from the bottom edge.
    double top = c->m_dLevel[0];
    for (int i = 1; i < n; ++i) top = std::max(top, c->m_dLevel[i]);
    for (int i = 0; i < n; ++i) {
      // The clamp keeps every point between the box's bottom and top, whatever the level.
      const double dy = std::clamp((top - c->m_dLevel[i]) * dbScale, 0.0, static_cast<double>(kGraphHeight));
      const int x = plat::TruncToInt32(box.left + i * xScale);
      const int yy = plat::TruncToInt32(box.bottom + dy);
      // Each curve starts with MoveTo, so separate traces are not joined to one another.
      if (i == 0) dc->MoveTo(x, yy);
      else dc->LineTo(x, yy);
    }
  }
  dc->SelectPen(oldPen);
}

void COtdrDisplayView::PrintMarkerFlags(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v, int kind,
                                        const SorRecord* sor, const TrcRecord* /*trc*/) {
  // The event symbols under the curve, by the share of the range where the
  // event's mark stands on the samples.
  if (!(v.m_dRange > 0.0)) return;
  const int rows = std::clamp(v.m_nEventCount, 0, kMaxEventRows);
  for (int k = 0; k < rows; ++k) {
    const EventRow& row = v.m_events[k];
    // Without a .sor record the stored location is used as kilometres directly.
    const double at = sor ? EventRowSampleKm(row.fLocation, kind, *sor) : row.fLocation;
    // The x position is the event's share of the range across the width, shifted 6 left; an event
    // at half the range in a 640-wide box lands at left + 320 - 6.
    const int x = plat::TruncToInt32(box.left + at / v.m_dRange * box.Width()) - 6;
    const int y = box.bottom + 16;
    // The lower bound allows for the 6-unit shift, so an event at distance 0 still prints.
    if (x < box.left - 6 || x > box.right) continue;
    DrawEventFlag(row.nType, x, y, dc);
  }
}

void COtdrDisplayView::PrintMarkerLabels(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v, int kind,
                                         const SorRecord* sor, const TrcRecord* trc, int variant) {
  const int n = std::clamp(v.m_nPoints, 0, kMaxLevels);
  // At least two samples are needed, because the scale divides by n - 1.
  if (n < 2) return;
  plat::LogFont groupFont;
  plat::LogFont oldFont{};
  if (variant == 3) {
    CreateReportFont(&groupFont, 12, 0, false);
    oldFont = dc->SelectFont(groupFont);
  }
  const plat::Pen oldPen = dc->SelectPen(plat::Pen{plat::PS_SOLID, 2, plat::RGB(0, 0, 0)});
  // Sample 0 falls on the left edge and sample n - 1 on the right; 641 samples over 640 units give
  // 1 unit per sample.
  const double scale = static_cast<double>(box.Width()) / (n - 1);
  const int labelY = box.bottom + kGraphHeight - 8 + 5;
  const struct {
    int marker;
    const char* arrowRight;
    const char* format;
    const char* arrowLeft;
  } labels[] = {{v.m_nMarkerA, "->A", "A %7.5f ", "A<-"}, {v.m_nMarkerB, "->B", "B %7.5f ", "B<-"}};
  for (const auto& l : labels) {
    const int x = plat::TruncToInt32(box.left + l.marker * scale);
    // A marker left of the box prints an arrow at the left edge; one past the right prints an
    // arrow right-aligned to the edge; only a marker inside the box gets a line and a distance.
    if (x < box.left) {
      dc->TextOut(box.left, labelY, l.arrowLeft);
    } else if (x > box.right) {
      dc->TextOut(box.right - dc->GetTextExtent(l.arrowRight).cx, labelY, l.arrowRight);
    } else {
      dc->MoveTo(x, box.bottom);
      dc->LineTo(x, box.bottom + kGraphHeight - 20);
      const double km = MarkerDistance(l.marker, kind, sor, trc, v) * g_dUnitFactor;
      const std::string text = plat::Format(l.format, km) + g_strUnitName;
      // In the left half the label starts at the marker; in the right half it ends there, so it
      // stays inside the box.
      const int tx = x < box.left + box.Width() / 2 ? x : x - dc->GetTextExtent(text).cx;
      dc->TextOut(tx, labelY, text);
    }
  }
  dc->SelectPen(oldPen);
  // The font is restored only when variant 3 replaced it.
  if (variant == 3) dc->SelectFont(oldFont);
}

void COtdrDisplayView::PrintMarkerEventBlock(plat::Dc* dc, const plat::Rect& /*page*/, int* y,
                                             const TraceDisplayData& v, double distanceA, double distanceB) {
  // Each marker with the event nearest to it: its number, loss and
  // attenuation.
  const int h = Pitch(dc);
  const int count = std::clamp(v.m_nEventCount, 0, kMaxEventRows);
  // On ties the lower event index wins; with one event, that event is returned.
  auto nearest = [&](double d) {
    int best = 0;
    for (int i = 1; i < count; ++i)
      if (std::fabs(v.m_events[i].fLocation - d) < std::fabs(v.m_events[best].fLocation - d)) best = i;
    return best;
  };
  const struct {
    const char* name;
    double distance;
  } markers[] = {{"A: ", distanceA}, {"B: ", distanceB}};
  for (const auto& m : markers) {
    std::string line = m.name + plat::Format("%.5f", m.distance * g_dUnitFactor) + " " + g_strUnitName;
    // With no events the line shows only the marker's distance.
    if (count > 0) {
      const int e = nearest(m.distance);
      const EventRow& row = v.m_events[e];
      // The attenuation is divided by the unit factor so it reads per displayed unit.
      line += "   " + plat::Format("%d: ", e + 1) + plat::Format("%.3f", row.fLoss) + " dB   " +
              plat::Format("%.3f", row.fAttenuation / g_dUnitFactor) + " dB/" + g_strUnitName;
    }
    dc->TextOut(kMargin, *y, line);
    *y -= h;
  }
}

void COtdrDisplayView::PrintMarkerABLine(plat::Dc* dc, const plat::Rect& /*page*/, int* y, const TraceDisplayData& v,
                                         double distanceA, double distanceB) {
  const double d = std::fabs(distanceB - distanceA);
  const int n = std::clamp(v.m_nPoints, 0, kMaxLevels);
  std::string text;
  // Dashes print when there are no samples or both markers are on the same sample.
  if (n == 0 || v.m_nMarkerA == v.m_nMarkerB) {
    text = "---.---" + std::string(" ") + g_strUnitName + "   " + "---.---" + "   -.--- dB/" + g_strUnitName;
  } else {
    // The markers are clamped to the sample range before they index the levels.
    const int a = std::clamp(v.m_nMarkerA, 0, n - 1), b = std::clamp(v.m_nMarkerB, 0, n - 1);
    const double loss = std::fabs(v.m_dLevel[a] - v.m_dLevel[b]);
    text = plat::Format("%.5f ", d * g_dUnitFactor) + g_strUnitName + "   " + plat::Format("%.3f dB", loss) + "   " +
           (d > 0.0 ? plat::Format("%.3f dB/", loss / d / g_dUnitFactor) : std::string("-.--- dB/")) + g_strUnitName;
  }
  dc->TextOut(kMargin, *y, g_uiText[kTextReadoutAToB] + text);
  *y -= Pitch(dc);
}

void COtdrDisplayView::PrintEventRows(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo,
                                      const TraceDisplayData& v) {
  const COtdrDoc* doc = GetDocument();
  // With no document the rows still print.
  if (doc && !doc->m_reportFlags.PrintEventTable) return;
  // The rows of this page, never past the trace's own rows.
  const int count = std::clamp(v.m_nEventCount, 0, kMaxEventRows);
  // Page 1 starts at row 0, and page p at g_nPrintLineCount + (p - 2) * 64; 64-bit arithmetic
  // keeps large page numbers from overflowing.
  const long long first = pageNo <= 1 ? 0 : g_nPrintLineCount + (pageNo - 2LL) * kRowsPerLaterPage;
  const long long room = pageNo <= 1 ? g_nPrintLineCount : kRowsPerLaterPage;
  const int from = static_cast<int>(std::clamp<long long>(first, 0, count));
  // The end is clamped between from and count, and a negative room counts as zero rows, so a page
  // past the last row prints only the headers.
  const int to = static_cast<int>(std::clamp<long long>(first + std::max(room, 0LL), from, count));
  const int h = Pitch(dc);
  auto rule = [&] {
    dc->MoveTo(kMargin, *y);
    dc->LineTo(page.right - kMargin, *y);
  };
  auto cells = [&](const std::vector<std::string>& texts) {
    int x = kMargin;
    for (size_t i = 0; i < texts.size() && i < std::size(kEventColumns); ++i) {
      dc->TextOut(x, *y, texts[i]);
      x += kEventColumns[i];
    }
    *y -= h;
  };
  const std::string& unit = g_strUnitName;
  rule();
  *y -= 3;
  cells({g_uiText[kTextColumnNo], g_uiText[kTextColumnType], g_uiText[kTextColumnLocation], g_uiText[kTextColumnRefl],
         g_uiText[kTextColumnInsLoss], g_uiText[kTextColumnAttn], g_uiText[kTextColumnCumLoss]});
  cells({"", "", "[" + unit + "]", "[dB]", "[dB]", "[dB/" + unit + "]", "[dB]"});
  rule();
  *y -= 3;
  // The Event Table's own cell texts, so a value the window shows as
  // "-.---" is never printed as a figure here either.
  const SorRecord* sor = g_bBatchMode ? &g_batchSorRecord : (doc ? &doc->m_sorRecord : nullptr);
  const int kind = PrintTraceKind(doc);
  for (int i = from; i < to; ++i) {
    std::string c[11];
    EventCellTexts(EventCellInputFor(v, i, kind, sor), c);
    // The number column comes from the row index; cells 1 to 6 of the Event Table's texts fill the
    // remaining columns.
    cells({plat::Format("%d", i + 1), c[1], c[2], c[3], c[4], c[5], c[6]});
  }
  rule();
  *y -= 3;
}

void COtdrDisplayView::PrintEventTable(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo,
                                       const TraceDisplayData& v, double distanceA, double distanceB) {
  dc->TextOut(kMargin, *y, "        ");
  PrintMarkerABLine(dc, page, y, v, distanceA, distanceB);
  PrintEventRows(dc, page, y, pageNo, v);
}

void COtdrDisplayView::PrintMarkerAndEventTable(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo,
                                                const TraceDisplayData& v, double distanceA, double distanceB) {
  // The marker block prints above the A-B line and the event rows.
  PrintMarkerEventBlock(dc, page, y, v, distanceA, distanceB);
  PrintEventTable(dc, page, y, pageNo, v, distanceA, distanceB);
}

void COtdrDisplayView::PrintDateLine(plat::Dc* dc, const plat::Rect& page) {
  dc->MoveTo(kMargin, kDateLineY);
  dc->LineTo(page.right - kMargin, kDateLineY);
  const plat::LogFont oldFont = dc->SelectFont(CreateTextFont());
  // The time printed is the current local time, not the measurement's.
  dc->TextOut(kMargin, kDateLineY - 5, plat::FormatTime("%Y-%m-%d %H:%M:%S", plat::LocalTimeNow()));
  dc->SelectFont(oldFont);
}
