// The printed pages: the print loop's per-page call and the three layouts
// it chooses between (Normal, Multi Trace, Combined Trace), and the reading
// of batch files into the batch records for the pages that print them.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/sor_writer.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/print_info.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"

namespace {

constexpr int kPageWidth = 779;
constexpr int kPageHeight = 1136;
constexpr char kReportTitle[] = "OTDR Report";

bool IsLogoPath(const std::string& path) {
  if (path.size() < 3) return false;
  const std::string tail = path.substr(path.size() - 3);
  return tail == "bmp" || tail == "BMP" || tail == "Bmp";
}

// While it lives, message boxes are answered without being shown.
class SilentBoxes {
public:
  SilentBoxes() : previous_(plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IDOK; })) {}
  ~SilentBoxes() { plat::SetMessageBoxHandler(std::move(previous_)); }
  SilentBoxes(const SilentBoxes&) = delete;
  SilentBoxes& operator=(const SilentBoxes&) = delete;

private:
  plat::MessageBoxHandler previous_;
};

// The cells of each per-page index: count, font height, cell size and the
// origins of the cells on the page.
struct CellLayout {
  int perPage;
  int fontHeight;
  bool halfWidth;
  int height;
  plat::Point origins[8];
};
constexpr CellLayout kCellLayouts[4] = {
    {2, 8, false, 350, {{40, -83}, {40, -583}}},
    {4, 7, true, 175, {{40, -83}, {399, -83}, {40, -583}, {399, -583}}},
    {6, 7, true, 175, {{40, -83}, {399, -83}, {40, -413}, {399, -413}, {40, -763}, {399, -763}}},
    {8,
     7,
     true,
     129,
     {{40, -83}, {399, -83}, {40, -333}, {399, -333}, {40, -583}, {399, -583}, {40, -833}, {399, -833}}},
};

}  // namespace

std::string COtdrDisplayView::BatchFilePath(int i) {
  if (i < 0 || i >= kBatchMaxFiles) return g_strBatchFolder;
  const char* name = g_batchFileNames[i];
  return g_strBatchFolder + std::string(name, strnlen(name, kBatchFileNameSize));
}

int COtdrDisplayView::ReadBatchFile(const std::string& path, bool followUnit) {
  COtdrDoc* doc = GetDocument();
  if (!doc) return 0;
  const int kind = TraceKindOfFile(path);
  g_nBatchReadKind = kind;

  // A page that a preview draws again reads its file again: the reader's
  // message shows once per job and file.
  const bool reported = m_bDrawingPage && std::find(m_reportedBadFiles.begin(), m_reportedBadFiles.end(), path) !=
                                              m_reportedBadFiles.end();
  int result;
  {
    std::unique_ptr<SilentBoxes> silent;
    if (reported) silent = std::make_unique<SilentBoxes>();
    result = doc->OpenTraceFile(path, kind, g_batchSorRecord, g_batchTrcRecord);
  }
  g_nBatchLoadResult = result;

  if (result == 0) {
    // Nothing of the file before may pass for this one's data.
    std::memset(static_cast<void*>(&g_batchSorRecord), 0, sizeof g_batchSorRecord);
    std::memset(static_cast<void*>(&g_batchTrcRecord), 0, sizeof g_batchTrcRecord);
    std::memset(static_cast<void*>(&g_batchValues), 0, sizeof g_batchValues);
    g_batchValues.m_nEndEvent = kNoEndEvent;
    g_dBatchLevelMin = g_dBatchLevelSpan = 0.0;
    if (m_bDrawingPage && !reported) m_reportedBadFiles.push_back(path);
    return 0;
  }
  if (followUnit) {
    // The pages show the file's own unit, and it stays so after the job.
    const std::string unit = kind == 1 ? std::string("mt")
                                       : std::string(g_batchSorRecord.fxd.distanceUnit,
                                                     strnlen(g_batchSorRecord.fxd.distanceUnit, 2));
    if (unit == "mi") SetLengthUnit("mi");
    else if (unit == "ft") SetLengthUnit("kft");
    else if (unit == "mt") SetLengthUnit("km");
  }
  doc->PrepareTraceDisplay(kind, g_batchSorRecord, g_batchTrcRecord, g_batchValues);
  // The cumulative losses saved with the file, as the trace window shows
  // them when the file is opened: a printed table of the same file must not
  // differ from it.
  if (kind == 0) RestoreCumulativeLosses(g_batchSorRecord, g_batchValues.m_events, g_batchValues.m_nEventCount);
  TraceDisplayData& v = g_batchValues;
  const double range = v.m_dRange;
  const int points = v.m_nPoints;
  ComputeTraceLevels(kind, &g_batchSorRecord, &g_batchTrcRecord, &range, &points, v.m_dLevel, &v.m_dRange,
                     &g_dBatchLevelMin, &v.m_dMaxLevel, &g_dBatchLevelSpan);
  return result;
}

int COtdrDisplayView::LoadBatchTrace(const std::string& path) {
  // The batch records no longer hold the file a batch page read last.
  g_strBatchLoadedFile.clear();
  return ReadBatchFile(path, false);
}

void COtdrDisplayView::OnPrint(plat::Dc& dc, plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  if (!info || !doc) return;
  dc.SetMapMode(plat::MM_LOENGLISH);

  // Page scales: 1 on A4. A draw rectangle narrower than the designed page
  // still prints at scale 1 rather than dividing by 0.
  plat::Rect& r = info->m_rectDraw;
  const int k = std::max(r.right / kPageWidth, 1);
  r.right /= k;
  m_nPrintScaleX = std::max(r.right / kPageWidth, 1);
  const double t = r.bottom / static_cast<double>(kPageHeight) + 0.5;
  int scaleY = plat::TruncToInt32(std::fabs(t));
  if (r.bottom >= 0) scaleY = -scaleY;
  m_nPrintScaleY = scaleY == 0 ? 1 : scaleY;

  m_strLogoPath = doc->m_printOptions.strLogoPath;

  if (info->m_nJob != m_nReportedPrintJob) {
    m_nReportedPrintJob = info->m_nJob;
    m_reportedBadFiles.clear();
  }
  m_bDrawingPage = 1;
  switch (doc->m_printOptions.nLayout) {
    case 0:
      PrintSingleTracePage(&dc, info);
      break;
    case 1:
      PrintMultiTracePage(&dc, info);
      break;
    case 2:
      if (g_bBatchMode == 1) PrintSingleTracePage(&dc, info);
      else PrintDocumentPage(&dc, info);
      break;
    default:
      break;
  }
  m_bDrawingPage = 0;
}

PrintedTrace COtdrDisplayView::PrintedDocumentTrace(int kind) {
  const COtdrDoc* doc = GetDocument();
  PrintedTrace t;
  t.kind = kind;
  if (doc) t = PrintedTraceOf(kind, &doc->m_sorRecord, &doc->m_trcRecord, *doc);
  // The open trace prints at the view's scale and levels.
  t.levels = m_dLevel.get();
  t.range = m_dRange;
  t.levelSpan = m_dLevelSpan;
  t.levelMax = m_dLevelMax;
  t.levelMin = m_dLevelMin;
  return t;
}

PrintedTrace COtdrDisplayView::PrintedBatchTrace(int kind) {
  PrintedTrace t = PrintedTraceOf(kind, &g_batchSorRecord, &g_batchTrcRecord, g_batchValues);
  // The display data keeps only the top level: the lowest level and the
  // span that the levels computation gave for the batch records are kept
  // beside it.
  t.levelSpan = g_dBatchLevelSpan;
  t.levelMin = g_dBatchLevelMin;
  return t;
}

PrintedTrace COtdrDisplayView::PrintedTraceOf(int kind, const SorRecord* sor, const TrcRecord* trc,
                                              const TraceDisplayData& v) {
  PrintedTrace t;
  t.kind = kind;
  t.sor = sor;
  t.trc = trc;
  t.time = &v.m_measureTime;
  t.summary = &v.m_summary;
  t.loss = &v.m_lossSummary;
  t.events = v.m_events;
  t.eventCount = v.m_nEventCount;
  t.markerA = v.m_nMarkerA;
  t.markerB = v.m_nMarkerB;
  t.pointCount = v.m_nPoints;
  t.levels = v.m_dLevel;
  t.range = v.m_dRange;
  t.levelMax = v.m_dMaxLevel;
  return t;
}

void COtdrDisplayView::PrintSingleTracePage(plat::Dc* dc, plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  if (!dc || !info || !doc) return;
  if (!g_bBatchMode) {
    PrintDocumentPage(dc, info);
    return;
  }

  const int page = info->m_nCurPage;
  if (page < 1 || page > g_nBatchPageCount || page > kBatchMaxPages) return;
  const std::string path = BatchFilePath(g_batchPages[page].nFile);
  // A file that spans several pages is read once.
  if (path != g_strBatchLoadedFile) {
    g_strBatchLoadedFile = path;
    m_strPrintFilePath = path;
    ReadBatchFile(path, true);
  }
  PrintReportPage(dc, info, PrintedBatchTrace(g_nBatchReadKind));
  PrintReportFooter(dc, info);
}

void COtdrDisplayView::PrintDocumentPage(plat::Dc* dc, plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  if (!dc || !info || !doc) return;
  PrintReportPage(dc, info, PrintedDocumentTrace(doc->m_nTraceFileKind));
  PrintReportFooter(dc, info);
}

void COtdrDisplayView::PrintMultiTracePage(plat::Dc* dc, plat::PrintInfo* info) {
  COtdrDoc* doc = GetDocument();
  if (!dc || !info || !doc) return;
  const PrintOptions& options = doc->m_printOptions;
  const plat::Rect& r = info->m_rectDraw;

  plat::LogFont titleFont;
  CreateReportFont(&titleFont, 15, 0, true);
  const plat::LogFont oldFont = dc->SelectFont(titleFont);
  const plat::Size title = dc->GetTextExtent(kReportTitle);
  dc->TextOut(r.Width() / 2 - title.cx / 2, r.top - 40, kReportTitle);
  const int ruleY = r.top - 40 - 2 * title.cy;
  dc->MoveTo(r.left + 40, ruleY);
  dc->LineTo(r.right - 40, ruleY);
  dc->SelectFont(oldFont);

  if (options.bLogo && IsLogoPath(m_strLogoPath)) DrawLogo(dc, 200, 300, m_strLogoPath);
  m_bPrintShowMarker = options.bShowMarker;

  const int index = options.nTracesPerPage;
  if (index >= 0 && index <= 3 && info->m_nCurPage >= 1) {
    const CellLayout& layout = kCellLayouts[index];
    plat::LogFont cellFont;
    CreateReportFont(&cellFont, layout.fontHeight, 0, false);
    const plat::LogFont previous = dc->SelectFont(cellFont);
    const int width = layout.halfWidth ? (r.right - 100) / 2 : r.right - 100;
    const plat::Rect cell{0, 0, width, layout.height};
    const int n = layout.perPage;
    const int64_t first = static_cast<int64_t>(info->m_nCurPage) * n - n;
    const int64_t end =
        std::min<int64_t>({static_cast<int64_t>(info->m_nCurPage) * n, m_nPrintCellCount, kTraceTextCells});
    for (int64_t c = std::max<int64_t>(first, 0); c < end; ++c) {
      const plat::Point origin = layout.origins[c - first];
      m_nPanelLeft = origin.x;
      m_nPanelTop = origin.y;
      if (g_bBatchMode) PrintBatchTracePanel(dc, cell, static_cast<int>(c));
      else PrintTraceGraphPanel(dc, cell, static_cast<int>(c));
    }
    dc->SelectFont(previous);
  }
  PrintReportFooter(dc, info);
}
