// The cells of the Multi Trace layout: building them before a job (a graph
// cell per trace, and with the event table the parts of 20 rows that
// follow it), the marker values of a graph cell, and drawing a cell on its
// page.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/measure.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "document/trace_preview.h"
#include "document/trace_record.h"
#include "graphview/display_globals.h"
#include "analysis/measure.h"
#include "graphview/otdr_display_view.h"
#include "graphview/print_cell_texts.h"
#include "graphview/report_field_text.h"
#include "platform/numeric.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kPartRows = 20;
constexpr int kColumns = 11;
// Room left between a cell's left text column and its right one.
constexpr int kCellColumnGap = 6;

int SorPoints(const SorRecord& sor) { return std::clamp<int>(sor.data.groups[0].pointCount, 0, kSorGroupSamples); }

int ModuleNumber(const SorRecord& sor) { return std::atoi(sor.sup.text[3]); }

// "Ins. Loss at #n: " and the Event Table's loss cell of event n (1-based)
// of the trace whose display data is v and whose rows are `rows` (a copy of
// v's, or v's own), so a loss the table shows as "-.---" (a start, an end,
// a stored 0) is never printed as a figure; no event found shows the
// placeholder.
std::string EventLossLine(int eventNo, const EventRow* rows, int count, int kind, const TraceDisplayData& v,
                          const SorRecord* sor) {
  const std::string head = g_uiText[kTextReadoutInsLossAtEvent] + plat::Format("%d: ", eventNo);
  if (!rows || eventNo < 1 || eventNo > std::clamp(count, 0, kMaxEventRows)) return head + "  -.--- dB";
  std::string cells[kColumns];
  EventCellTexts(EventCellInputFor(rows, eventNo - 1, kind, v.m_nEndEvent, v.m_dRange, v.m_nPoints, sor), cells);
  return head + plat::Format("%7s dB", cells[4].c_str());
}

// The Total ORL line of a cell: a .sor trace's own stored ORL, as the Total
// Fiber Information window shows it (the loss summary leaves it 0 when the
// first event is not at the start); a .trc trace's from its summary.
std::string CellOrlLine(int kind, const SorRecord* sor, const LossSummary& loss) {
  const double orl = kind == 0 && sor ? sor->key.opticalReturnLoss / 1000.0 : static_cast<double>(loss.fOrl);
  return g_uiText[kTextTotalOrl] + plat::Format("%.3f dB", orl);
}

std::string ListedName(int i) {
  const char* name = g_batchFileNames[i];
  return std::string(name, strnlen(name, kBatchFileNameSize));
}

}  // namespace

void COtdrDisplayView::ReleasePanelCopies() {
  for (auto& copy : m_panelCopies) copy.reset();
}

void COtdrDisplayView::PrintMarkerValues(int panel, const PrintedTrace& trace) {
  const double range = trace.range;
  const int markerA = trace.markerA, markerB = trace.markerB, points = trace.pointCount;
  const SorRecord* const sor = trace.sor;
  const LossSummary* const loss = trace.loss;
  const double* const levels = trace.levels;
  if (panel < 0 || panel >= kTraceTextCells || !m_traceTexts) return;
  TraceTextTable& t = m_traceTexts[panel];
  const LossSummary summary = loss ? *loss : LossSummary{};
  const double factor = g_dUnitFactor;
  const std::string& unit = g_strUnitName;

  const double dA = points > 1 ? markerA * range / (points - 1) : 0.0;
  const double dB = points > 1 ? markerB * range / (points - 1) : 0.0;
  const double span = dB - dA;
  auto level = [&](int i) {
    if (!sor) return 0.0;
    const ScaleGroup& group = sor->data.groups[0];
    const int n = SorPoints(*sor);
    if (n == 0) return 0.0;
    // The window's rule, so the page and the screen agree at any factor.
    return SampleLevelDb(group.samples[std::clamp(i, 0, n - 1)], group.scaleFactor);
  };
  const double lA = level(markerA), lB = level(markerB);
  const int count = std::clamp(points, 0, kMaxLevels);

  t.strValues[7] = g_uiText[kTextReadoutAToB] + plat::Format("%.5f", std::fabs(dA - dB) * factor) + " " + unit;
  const double twoPoint = markerA < markerB ? lB - lA : lA - lB;
  t.strValues[8] = g_uiText[kTextReadoutTwoPointLoss] + plat::Format("%.3f", twoPoint) + " dB";
  t.strValues[9] = g_uiText[kTextReadoutTwoPointAttenuation] +
                   plat::Format("%.3f", span == 0.0 ? 0.0 : twoPoint / span / factor) + " dB/" + unit;
  t.strValues[14] = g_uiText[kTextTotalOrl] + plat::Format("%.3f dB", summary.fOrl);
  // The cell's own samples and key events, in batch mode the file just read.
  const double lsa = LsaLossIn(markerA, markerB, count, levels);
  // With no fit there is no LSA attenuation to print, only the placeholder.
  const std::string lsaText = span == 0.0          ? std::string("0.000")
                              : lsa == kNoValueD ? std::string("-.---")
                                                 : plat::Format("%.3f", lsa / span / factor);
  t.strValues[13] = g_uiText[kTextReadoutLsaAttenuation] + lsaText + " dB/" + unit;
  // The cell's own key events, never the file the batch records held before.
  const float cumulative =
      LsaEventAttenuationIn(markerA, markerB, sor, count, levels, range, trace.events, trace.eventCount);
  t.strValues[6] = g_uiText[kTextReadoutCumLossTo] + (m_nPrintActiveMarker == 0 ? "A: " : "B: ") +
                   (cumulative == kNoValue ? std::string("  --.--- dB") : plat::Format("%.3f dB", cumulative));
  const bool none = summary.fFiberLength == 0.0f;
  const std::string length = plat::Format("%.5f ", summary.fFiberLength * factor) + unit;
  const std::string attenuation = plat::Format("%.3f dB/", summary.fAvgAttenuation / factor);
  t.strValues[10] = g_uiText[kTextTotalLength] + (none ? std::string("---.---") : length);
  t.strValues[11] =
      g_uiText[kTextTotalLoss] + (none ? std::string("---.---") : plat::Format("%.3f dB", summary.fTotalLoss));
  t.strValues[12] = g_uiText[kTextTotalAttn] + (none ? std::string("-.--- dB/") : attenuation) + unit;
}

namespace {

// What a graph cell of an open trace is filled from: the trace record's
// own display data, or the batch records it was read into again.
struct CellSource {
  const SorRecord* sor;
  const TrcRecord* trc;
  const TraceDisplayData* values;
  const double* levels;
  const EventRow* events;
};

}  // namespace

// The graph cell of an open trace: its data, texts, the event at its
// stored markers and the marker values.
static void FillOpenTraceCell(COtdrDisplayView& view, int k, const TraceRecord& rec, const CellSource& src) {
  TraceTextTable& t = view.m_traceTexts[k];
  const TraceDisplayData& v = *src.values;
  t = TraceTextTable{};
  t.dRange = v.m_dRange;
  t.pLevels = src.levels;
  t.nPoints = v.m_nPoints;
  t.nSorPoints = SorPoints(*src.sor);
  t.pEvents = src.events;
  t.nEvents = v.m_nEventCount;
  t.dMinLevel = COtdrDisplayView::GetMinSampleLevel(src.sor, v.m_nPoints);
  t.dMaxLevel = rec.m_dMaxLevel;
  t.dLevelOffset = rec.m_dLevelOffset;
  t.frame = EventFrame(rec.m_nTraceKind, *src.sor);
  ComposeCellTexts(view, k, COtdrDisplayView::PrintedTraceOf(rec.m_nTraceKind, src.sor, src.trc, v),
                   rec.m_strPath);
  view.m_nPanelModule[k] = ModuleNumber(*src.sor);
  view.m_nPanelEndEvent[k] = v.m_nEndEvent;

  const int storedA = rec.m_sorRecord.user.markerA, storedB = rec.m_sorRecord.user.markerB;
  view.m_nPrintEventIndex =
      storedA == -1 ? view.FindEventAtPosition(t.dRange, t.pEvents, t.nEvents, t.nSorPoints, t.nPoints, t.frame)
                    : view.FindEventAtPosition2(t.dRange, t.pEvents, t.nEvents, t.nSorPoints, t.nPoints, storedA,
                                                storedB, t.frame);
  view.m_strMarkerLines[0] =
      EventLossLine(view.m_nPrintEventIndex, t.pEvents, t.nEvents, rec.m_nTraceKind, v, src.sor);
  t.strValues[5] = view.m_strMarkerLines[0];

  int a, b;
  if (storedA < 0 || storedB < 0) {
    a = t.nSorPoints / 5;
    b = 2 * a;
  } else if (storedA < t.nPoints && storedB < t.nPoints) {
    a = storedA;
    b = storedB;
  } else {
    a = t.nPoints / 5;
    b = 2 * a;
  }
  view.PrintMarkerValues(k, {.sor = src.sor, .loss = &v.m_lossSummary, .markerA = a, .markerB = b,
                             .pointCount = t.nPoints, .levels = t.pLevels, .range = t.dRange});
  t.strValues[14] = CellOrlLine(rec.m_nTraceKind, src.sor, v.m_lossSummary);
  t.nMarkerA = a;
  t.nMarkerB = b;
}

void COtdrDisplayView::FillTracePanels() {
  ReleasePanelCopies();
  if (!m_traceTexts) return;
  if (g_bBatchMode) {
    // Batch cells are read from their files when they are printed.
    const int files = std::clamp(g_nBatchFileCount, 0, std::min(kTraceTextCells, kBatchMaxFiles));
    for (int i = 0; i < files; ++i) {
      m_traceTexts[i] = TraceTextTable{};
      m_traceTexts[i].bGraph = 1;
      m_traceTexts[i].strName = ListedName(i);
    }
    return;
  }
  const TraceList* list = OpenTraceList();
  if (!list) return;
  int k = 0;
  for (const auto& rec : *list) {
    if (k >= kTraceTextCells) break;
    FillOpenTraceCell(*this, k, *rec, {&rec->m_sorRecord, &rec->m_trcRecord, rec.get(), rec->m_dLevel, rec->m_events});
    ++k;
  }
}

int COtdrDisplayView::FillEventTablePanels(int batch) {
  ReleasePanelCopies();
  m_reportValues.clear();
  m_nPrintCellCount = 0;
  if (!m_traceTexts) return 0;
  int cells = 0;

  // The parts of 20 rows of a table of e rows, after its graph cell; false
  // when the cells ran out.
  auto addParts = [&](const EventRow* rows, int e, int kind, const TraceDisplayData& v, const SorRecord* sor) {
    m_nPanelEventCount = e;
    const int parts = e <= kPartRows ? 1 : e / kPartRows + (e % kPartRows != 0 ? 1 : 0);
    int made = 0;
    for (int p = 0; p < parts && cells < kTraceTextCells; ++p, ++made) {
      const int first = p * kPartRows;
      m_traceTexts[cells] = TraceTextTable{};
      FillEventTableText(cells++, first, std::min(first + kPartRows, e), rows, e, kind, v.m_nEndEvent, v.m_dRange,
                         sor, v.m_nPoints);
    }
    if (made < parts) NoticeCellLimit();
    return made;
  };

  if (batch) {
    const int files = std::clamp(g_nBatchFileCount, 0, kBatchMaxFiles);
    for (int i = 0; i < files; ++i) {
      const std::string path = BatchFilePath(i);
      if (cells >= kTraceTextCells) {
        // Out of cells: the job says so when a file left out would print.
        if (IsValidBatchTraceFile(path, nullptr)) {
          NoticeCellLimit();
          break;
        }
        continue;
      }
      g_strBatchLoadedFile.clear();
      if (!ReadBatchFile(path, true)) continue;
      const TraceDisplayData& v = g_batchValues;
      const int k = cells++;
      TraceTextTable& t = m_traceTexts[k];
      t = TraceTextTable{};
      t.strName = ListedName(i);
      t.dRange = v.m_dRange;
      t.pLevels = v.m_dLevel;
      t.nPoints = v.m_nPoints;
      t.nSorPoints = SorPoints(g_batchSorRecord);
      t.nEvents = v.m_nEventCount;
      t.pEvents = v.m_events;
      t.dMinLevel = GetMinSampleLevel(&g_batchSorRecord, v.m_nPoints);
      t.dMaxLevel = v.m_dMaxLevel;
      t.frame = EventFrame(g_nBatchReadKind, g_batchSorRecord);
      ComposeCellTexts(*this, k, PrintedTraceOf(g_nBatchReadKind, &g_batchSorRecord, &g_batchTrcRecord, v), path);
      m_nPanelModule[k] = ModuleNumber(g_batchSorRecord);
      m_nPanelEndEvent[k] = v.m_nEndEvent;
      addParts(v.m_events, std::clamp(v.m_nEventCount, 0, kMaxEventRows), g_nBatchReadKind, v, &g_batchSorRecord);
    }
  } else if (const TraceList* list = OpenTraceList()) {
    for (const auto& rec : *list) {
      if (cells >= kTraceTextCells) {
        NoticeCellLimit();
        break;
      }
      // The cell draws the trace as its file holds it; when the file no
      // longer reads (the reader has said so), the trace held in memory is
      // printed, so that no open trace is left out.
      const bool read = LoadBatchTrace(rec->m_strPath) != 0;
      const TraceDisplayData& v = read ? g_batchValues : *rec;
      const SorRecord* sor = read ? &g_batchSorRecord : &rec->m_sorRecord;
      const TrcRecord* trc = read ? &g_batchTrcRecord : &rec->m_trcRecord;
      const int k = cells++;
      auto copy = std::make_unique<PanelTraceCopy>();
      copy->levels = std::make_unique<double[]>(kMaxLevels);
      copy->events = std::make_unique<EventRow[]>(kMaxEventRows);
      std::copy(v.m_dLevel, v.m_dLevel + kMaxLevels, copy->levels.get());
      std::copy(v.m_events, v.m_events + kMaxEventRows, copy->events.get());
      FillOpenTraceCell(*this, k, *rec, {sor, trc, &v, copy->levels.get(), copy->events.get()});
      const EventRow* rows = copy->events.get();
      m_panelCopies[k] = std::move(copy);
      m_reportValues.push_back(
          addParts(rows, std::clamp(v.m_nEventCount, 0, kMaxEventRows), rec->m_nTraceKind, v, sor));
    }
  }
  m_nPrintCellCount = cells;
  return cells;
}

void COtdrDisplayView::PrintBatchTracePanel(plat::Dc* dc, const plat::Rect& cell, int panel) {
  if (!dc || panel < 0 || panel >= kTraceTextCells || !m_traceTexts) return;
  TraceTextTable& t = m_traceTexts[panel];
  if (t.bGraph) {
    const std::string path = g_strBatchFolder + t.strName;
    g_strBatchLoadedFile.clear();
    ReadBatchFile(path, true);
    const TraceDisplayData& v = g_batchValues;
    t.dRange = v.m_dRange;
    t.pLevels = v.m_dLevel;
    t.nPoints = v.m_nPoints;
    t.dMinLevel = g_dBatchLevelMin;
    t.dMaxLevel = v.m_dMaxLevel;
    t.nSorPoints = SorPoints(g_batchSorRecord);
    t.pEvents = v.m_events;
    t.nEvents = v.m_nEventCount;
    t.frame = EventFrame(g_nBatchReadKind, g_batchSorRecord);
    ComposeCellTexts(*this, panel, PrintedTraceOf(g_nBatchReadKind, &g_batchSorRecord, &g_batchTrcRecord, v),
                     path);
    m_nPanelModule[panel] = ModuleNumber(g_batchSorRecord);
    m_nPanelEndEvent[panel] = v.m_nEndEvent;
    m_nPrintEventIndex =
        FindEventAtPosition2(t.dRange, t.pEvents, t.nEvents, t.nSorPoints, t.nPoints, v.m_nMarkerA, v.m_nMarkerB,
                             t.frame);
    m_strMarkerLines[0] =
        EventLossLine(m_nPrintEventIndex, t.pEvents, t.nEvents, g_nBatchReadKind, v, &g_batchSorRecord);
    t.strValues[5] = m_strMarkerLines[0];
    PrintMarkerValues(panel, {.sor = &g_batchSorRecord, .loss = &v.m_lossSummary, .markerA = v.m_nMarkerA,
                              .markerB = v.m_nMarkerB, .pointCount = t.nPoints, .levels = t.pLevels,
                              .range = t.dRange});
    t.strValues[14] = CellOrlLine(g_nBatchReadKind, &g_batchSorRecord, v.m_lossSummary);
    t.nMarkerA = v.m_nMarkerA;
    t.nMarkerB = v.m_nMarkerB;
  }
  PrintTraceGraphPanel(dc, cell, panel);
}

void COtdrDisplayView::PrintTraceGraphPanel(plat::Dc* dc, const plat::Rect& cell, int panel) {
  if (!dc || panel < 0 || panel >= kTraceTextCells || !m_traceTexts) return;
  const TraceTextTable& t = m_traceTexts[panel];
  const int x0 = m_nPanelLeft, y0 = m_nPanelTop;
  const int w = cell.right;
  auto lineAcross = [&](int y) {
    dc->MoveTo(x0, y);
    dc->LineTo(x0 + w, y);
  };
  auto pitch = [&](const std::string& text) { return dc->GetTextExtent(text).cy + 3; };

  if (!t.bGraph) {
    lineAcross(y0);
    int y = y0 - 3;
    const std::string heading = g_uiText[kTextPrintEventTable] + "  " + t.strName;
    dc->TextOut(x0 + w / 2 - dc->GetTextExtent(heading).cx / 2, y, heading);
    y -= pitch(heading);
    lineAcross(y);
    y -= 3;

    int columnX[kColumns];
    for (int c = 0, x = x0; c < kColumns; ++c) {
      columnX[c] = x;
      x += c == 0 ? 15 : 32;
    }
    const std::string& unit = g_strUnitName;
    const std::string names[kColumns] = {
        g_uiText[kTextColumnNo],       g_uiText[kTextColumnType],     g_uiText[kTextColumnLocation],
        g_uiText[kTextColumnRefl],     g_uiText[kTextColumnInsLoss],  g_uiText[kTextColumnAttn],
        g_uiText[kTextColumnCumLoss],  g_uiText[kTextColumnDistPrev], g_uiText[kTextColumnDistEnd],
        g_uiText[kTextColumnLossPrev], g_uiText[kTextColumnComment]};
    const std::string units[kColumns] = {plat::Format("(%d)", t.nTotalEvents),
                                         " ",
                                         "[" + unit + "]",
                                         "[dB]",
                                         "[dB]",
                                         "[dB/" + unit + "]",
                                         "[dB]",
                                         "[" + unit + "]",
                                         "[" + unit + "]",
                                         "[dB]",
                                         " "};
    for (int c = 0; c < kColumns; ++c) dc->TextOut(columnX[c], y, names[c]);
    y -= pitch(names[0]);
    for (int c = 0; c < kColumns; ++c) dc->TextOut(columnX[c], y, units[c]);
    y -= pitch(units[0]);
    // The rule stands above the first row, as the heading's does.
    lineAcross(y);
    y -= 3;
    const int rows = std::clamp(t.nLastRow - t.nFirstRow, 0, kPartRows);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < kColumns; ++c) dc->TextOut(columnX[c], y, t.strRows[r][c]);
      y -= pitch(t.strRows[r][0]);
    }
    return;
  }

  lineAcross(y0);
  int y = y0 - 3;
  int yRight = y;
  // The file name stops short of the right column's Test Date.
  const int rightX = (w - 100) / 3 + x0;
  for (int i = 0; i < 4; ++i) {
    dc->TextOut(x0, y, i == 0 ? FitFileLineToWidth(dc, t.strInfo[0], rightX - x0 - kCellColumnGap) : t.strInfo[i]);
    y -= pitch(t.strInfo[i]);
    dc->TextOut(rightX, yRight, t.strInfo[4 + i]);
    yRight -= pitch(t.strInfo[4 + i]);
  }

  // Outside batch mode the open traces print without the shift a drag gave
  // them; only this cell's samples are kept, the rest of the scratch is 0,
  // so the highest level is this trace's.
  const double* levels = t.pLevels;
  if (!g_bBatchMode) {
    double* scratch = m_dPanelLevels.get();
    const int n = t.pLevels ? std::clamp(t.nPoints, 0, kMaxLevels) : 0;
    for (int i = 0; i < n; ++i) scratch[i] = t.pLevels[i] - t.dLevelOffset;
    std::fill(scratch + n, scratch + kMaxLevels, 0.0);
    levels = scratch;
  }
  // The graph's top lies below the rule and the caption that the scale
  // draws first.
  const int textHeight = dc->GetTextExtent(plat::Format("%s %6.3f Km/Div %6.3f dB/Div", g_uiText[kTextTrace].c_str(),
                                                        t.dRange / 10.0 * g_dUnitFactor, 6.0))
                             .cy;
  const int graphTop = y - (textHeight + 6);
  PrintGraphScale(dc, cell, &y, t.dRange, levels, t.nPoints);
  // The value block starts a text height and 6 below the graph, as the page
  // layout puts it; the markers are drawn on the graph itself.
  y -= textHeight + 6;
  PrintGraphMarkers(dc, cell, graphTop,
                    {.events = t.pEvents, .eventCount = t.nEvents, .markerA = t.nMarkerA, .markerB = t.nMarkerB,
                     .pointCount = t.nPoints, .range = t.dRange},
                    m_nPanelModule[panel], m_nPanelEndEvent[panel], t.frame);

  const int columnX[3] = {x0, x0 + w / 3, x0 + 2 * (w / 3)};
  for (int c = 0; c < 3; ++c) {
    int row = y;
    for (int i = 0; i < 5; ++i) {
      const std::string& text = t.strValues[5 * c + i];
      dc->TextOut(columnX[c], row, text);
      row -= pitch(text);
    }
  }
}
