// The small trace graph of a Multi Trace cell: its scale caption, the
// grid, the curve at 6 dB a division from the trace's highest level, the
// markers A and B with their labels, and the event marks. Also the lowest
// sample level of a record, which the cells keep.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/memory_dc.h"
#include "platform/numeric.h"
#include "platform/resource_image.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr plat::COLORREF kCurveColour = plat::RGB(0, 155, 78);
constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);
constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kActiveLabel = plat::RGB(0, 64, 128);
constexpr double kDbPerDivision = 6.0;
// The graph spans ten divisions of kDbPerDivision, so its full height stands for this many dB
// below the trace's highest level.
constexpr double kGraphDb = 60.0;
constexpr int kOverLimitModules[] = {3056, 3057, 3059, 3061, 3062, 3063, 3110};
constexpr float kOverLimitLoss = 5.0f;

// Linear search of the module list; a module not listed never gets over-limit marks.
bool IsOverLimitModule(int module) {
  return std::find(std::begin(kOverLimitModules), std::end(kOverLimitModules), module) != std::end(kOverLimitModules);
}

// The caption of a cell graph and the text its line height is measured on.
struct Caption {
  std::string text;
  std::string measured;
};
// Each division is a tenth of the range, scaled by the unit factor: a range of 20 with factor 1
// gives 2.000 per division. The measured text always says Km, so the line height does not depend
// on the unit name.
Caption GraphCaption(double range) {
  const double kmPerDiv = range / 10.0 * g_dUnitFactor;
  return {plat::Format("%s %6.3f ", g_uiText[kTextTrace].c_str(), kmPerDiv) + g_strUnitName + "/Div" +
              plat::Format(" %6.3f dB/Div", kDbPerDivision),
          plat::Format("%s %6.3f Km/Div %6.3f dB/Div", g_uiText[kTextTrace].c_str(), kmPerDiv, kDbPerDivision)};
}

}  // namespace

double COtdrDisplayView::GetMinSampleLevel(const SorRecord* sor, int n) {
  // A null record, or fewer than two samples, returns the 10000 sentinel, as does a record whose
  // first group holds only one sample.
  if (!sor || n <= 1) return 10000.0;
  const ScaleGroup& group = sor->data.groups[0];
  const int count = std::min(n, kSorGroupSamples);
  double lowest = 10000.0;
  // Sample 0 is skipped; only the first group is scanned, up to kSorGroupSamples.
  for (int i = 1; i < count; ++i) lowest = std::min(lowest, SampleLevelDb(group.samples[i], group.scaleFactor));
  return lowest;
}

// Returns the first sample j whose distance j*range/(n-1) exceeds km, or n when none does. With
// n=11, range 10 and km 3.5, distances step by 1, so the result is 4.
int COtdrDisplayView::FirstSampleBeyond(double km, double range, int n) {
  // A trace of one sample has no distance scale: no sample lies beyond.
  if (n <= 1) return std::max(n, 0);
  const double last = n - 1;
  auto beyond = [&](int j) { return j * range / last > km; };
  if (range > 0.0) {
    // The distance grows with j, so the first one beyond is bisected.
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (beyond(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  // With a range of zero or less the distances do not grow with j, so every sample is tested in
  // turn.
  for (int j = 0; j < n; ++j) {
    if (beyond(j)) return j;
  }
  return n;
}

void COtdrDisplayView::PrintGraphScale(plat::Dc* dc, const plat::Rect& cell, int* y, double range,
                                       const double* levels, int points) {
  if (!dc || !y) return;
  const int x0 = m_nPanelLeft;
  const int w = cell.right, h = cell.Height();
  int& top = *y;

  dc->MoveTo(x0, top);
  dc->LineTo(x0 + cell.right, top);
  // Here y falls as the page goes down: the caption sits just below the rule, and top then drops
  // past its measured height.
  top -= 3;
  const Caption caption = GraphCaption(range);
  dc->TextOut(x0, top, caption.text);
  top -= dc->GetTextExtent(caption.measured).cy + 3;

  // The graph area runs from top down to bottom, h units tall.
  const int bottom = top - h;
  // The curve hangs from the highest level of the whole array.
  double highest = -99999.9;
  if (levels) highest = std::max(highest, *std::max_element(levels, levels + kMaxLevels));

  if (m_bShowGrid) {
    const plat::Pen oldPen = dc->SelectPen({plat::PS_DOT, 1, plat::RGB(100, 100, 100)});
    for (int k = 0; k <= 10; ++k) {
      // Integer division places eleven dotted lines each way, including both edges.
      const int gy = top - (h * k) / 10;
      dc->MoveTo(x0, gy);
      dc->LineTo(x0 + w, gy);
      const int gx = x0 + (w * k) / 10;
      dc->MoveTo(gx, top);
      dc->LineTo(gx, bottom);
    }
    dc->SelectPen(oldPen);
  }

  // Without levels n is 0, and the -99999.9 start for highest is never used.
  const int n = levels ? std::clamp(points, 0, kMaxLevels) : 0;
  if (n > 0) {
    const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 1, kCurveColour});
    std::vector<plat::Point> curve;
    curve.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // A point spaced at w/n per sample never reaches the right edge. The highest level lands on
      // bottom, and each kGraphDb below it adds h: a level 30 dB down sits at bottom + h/2.
      const plat::Point p{x0 + plat::TruncToInt32(static_cast<double>(i) * w / n),
                          bottom + plat::TruncToInt32(h * (highest - levels[i]) / kGraphDb)};
      if (!m_bDottedTrace) curve.push_back(p);
      else if (i >= 1) dc->SetPixel(p.x, p.y, kCurveColour);
    }
    // A polyline needs at least two points; the dotted mode instead sets pixels from the second
    // sample on.
    if (curve.size() >= 2) dc->Polyline(curve.data(), static_cast<int>(curve.size()));
    dc->SelectPen(oldPen);
  }
  // Leaves top below the graph with a 3-unit gap.
  top -= h + 3;
}

void COtdrDisplayView::PrintGraphMarkers(plat::Dc* dc, const plat::Rect& cell, int y, const PrintedTrace& trace,
                                         int module, int endEvent, const EventFrame& frame) {
  const double range = trace.range;
  const int points = trace.pointCount, count = trace.eventCount, markerA = trace.markerA, markerB = trace.markerB;
  const EventRow* const events = trace.events;
  if (!dc) return;
  const int x0 = m_nPanelLeft;
  const int w = cell.right, h = cell.Height();
  const int bottom = y - h;
  const int n = std::max(points, 0);
  // Page units per sample, matching the curve's spacing, so markers and event marks line up with
  // its points.
  const double xs = n > 0 ? static_cast<double>(w) / n : 0.0;

  if (m_bPrintShowMarker) {
    const plat::Pen oldPen = dc->SelectPen({plat::PS_SOLID, 1, kBlack});
    const int oldMode = dc->SetBkMode(plat::OPAQUE);
    // Only the value 1 makes B active; any other value makes A active.
    const int active = m_nPrintActiveMarker == 1 ? 1 : 0;
    // Markers less than 60 units apart are crowded, and the inactive label moves 15 units down.
    // For example, 10 samples apart at xs 2 gives 20.
    const bool crowded = std::fabs(static_cast<double>(markerA) - markerB) * xs < 60.0;
    const int markers[2] = {markerA, markerB};
    const char names[2] = {'A', 'B'};
    for (int m = 0; m < 2; ++m) {
      const int index = markers[m];
      const double km = n > 1 ? index * range / (n - 1) : 0.0;
      const int x = x0 + plat::TruncToInt32(index * xs);
      int base = h - 8;
      if (crowded && m != active) base -= 15;
      dc->SetTextColor(m == active ? kWhite : kBlack);
      dc->SetBkColor(m == active ? kActiveLabel : kWhite);
      const int labelY = bottom + 5 + base;
      // A marker exactly at x0 gets an arrow only when it is B, and one exactly at x0+w only when
      // it is A.
      const bool left = m == 0 ? x < x0 : x <= x0;
      const bool right = m == 0 ? x >= x0 + w : x > x0 + w;
      if (left) {
        dc->TextOut(x0, labelY, std::string(1, names[m]) + "<-");
      } else if (right) {
        const std::string arrow = std::string("->") + names[m];
        // The arrow is right-aligned at about 6.5 units a character: "->A" starts at x0+w-19.
        dc->TextOut(plat::TruncToInt32(x0 + w - 6.5 * static_cast<double>(arrow.size())), labelY, arrow);
      } else {
        dc->MoveTo(x, bottom);
        dc->LineTo(x, bottom - 12 + base);
        const std::string label =
            plat::Format(m == 0 ? "A %7.5f " : "B %7.5f ", km * g_dUnitFactor) + g_strUnitName;
        // Labels in the left half start at the marker, and those in the right half end at it.
        const int labelX = x < w / 2 + x0 ? x : x - dc->GetTextExtent(label).cx;
        dc->TextOut(labelX, labelY, label);
      }
    }
    dc->SetTextColor(kBlack);
    dc->SetBkColor(kWhite);
    dc->SetBkMode(oldMode);
    dc->SelectPen(oldPen);
  }

  if (!m_bShowEventBar || !events) return;
  const int rows = std::clamp(count, 0, kMaxEventRows);
  // events is a whole table: without an end event the index is the no-end
  // row, which the comparison reads as the trace window does.
  const bool endRowExists = endEvent >= 0 && endEvent < kMaxEventRows;
  // The flag stays set only while the marks are drawn below; no return path lies between the set
  // and the clear.
  m_bThinFlagPen = 1;
  for (int i = 0; i < rows; ++i) {
    const EventRow& row = events[i];
    int id = plat::IDB_MARK_NONREFLECT;
    if (row.nType == kEventStart) id = plat::IDB_EVENT_START;
    else if (row.nType == kEventEnd) id = plat::IDB_EVENT_END;
    else if (row.nType == kEventReflective) id = plat::IDB_MARK_REFLECT;
    // An over-limit mark needs every one of these conditions: a loss above 5, a listed module, and
    // a row before the end row whose loss exceeds the end row's. The global flag is only set here,
    // never cleared.
    if (row.nType != kEventStart && row.nType != kEventEnd && row.fLoss > kOverLimitLoss &&
        IsOverLimitModule(module) && endRowExists && i < endEvent && row.fLoss > events[endEvent].fLoss) {
      id = plat::IDB_EVENT_OVERLIMIT;
      g_bOverLimitDrawn = 1;
    }
    const int j = FirstSampleBeyond(frame.SampleKm(row.fLocation), range, n);
    // The mark is shifted 6 units left of its sample; marks outside the graph, beyond that 6-unit
    // left margin, are skipped.
    const int x = plat::TruncToInt32(x0 + j * xs - 6.0);
    if (x < x0 - 6 || x > x0 + w) continue;
    const QImage image = plat::ResourceImage(id);
    // An event whose image fails to load is not drawn, and the loop moves on.
    if (image.isNull()) continue;
    plat::Bitmap bitmap;
    bitmap.Attach(image);
    plat::MemoryDc memory(dc);
    memory.SelectBitmap(&bitmap);
    // The mark keeps its pixel size in page units and hangs down from y.
    dc->StretchBlt(x, bottom + 16, image.width(), -image.height(), memory, 0, 0, image.width(), image.height());
    // The bitmap is deselected before the memory context and bitmap leave scope.
    memory.SelectBitmap(nullptr);
  }
  m_bThinFlagPen = 0;
}
