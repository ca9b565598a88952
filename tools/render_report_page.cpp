// Draws one page of the Normal report of a trace file into a PNG, the way
// the print loop will draw it: the file is opened through the program's
// open path (offscreen), the trace window paints once at 1280 x 800, and
// page N is composed on an A4 sheet at the given resolution with every
// report item on.
//
//   render_report_page <trace.sor|trace.trc> <page> <dpi> <out.png>

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_paging.h"
#include "platform/dc.h"
#include "platform/numeric.h"
#include "platform/print_info.h"
#include "shell/otdr_app.h"

namespace {

constexpr int kWindowW = 1280;
constexpr int kWindowH = 800;
constexpr plat::Rect kDrawRect{0, 0, 779, -1136};

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s <trace file> <page> <dpi> <out.png>\n", self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage(argc > 0 ? argv[0] : "render_report_page");
  const std::string tracePath = std::filesystem::absolute(argv[1]).string();
  const std::optional<long> page = plat::ParseLong(argv[2]);
  const std::optional<long> dpi = plat::ParseLong(argv[3]);
  if (!page || !dpi || *page < 1 || *page > 100000 || *dpi < 50 || *dpi > 1200) return Usage(argv[0]);
  const std::string outPath = argv[4];

  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A settings store and hand-over socket of its own: the tool must not
  // meet a running program.
  char tmpl[] = "/tmp/render_report_XXXXXX";
  const char* tmp = ::mkdtemp(tmpl);
  if (!tmp) return 1;
  ::setenv("LUMAVANE_CONFIG_DIR", (std::string(tmp) + "/cfg").c_str(), 1);

  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication qt(qtArgc, qtArgv);
  auto app = std::make_unique<COtdrApp>(std::vector<std::string>{});
  app->SetInstanceSocket(std::string(tmp) + "/instance");
  int rc = 0;
  if (!app->InitInstance() || !app->OpenDocumentFile(tracePath) || !g_pDisplayView) {
    std::fprintf(stderr, "cannot open %s\n", tracePath.c_str());
    rc = 1;
  } else {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    COtdrDisplayView* view = g_pDisplayView;
    COtdrDoc* doc = view->GetDocument();

    // The trace window paints once at 1280 x 800, at full view: its frame
    // grows until the view's client area has that size.
    view->window()->resize(kWindowW + 400, kWindowH + 400);
    QWidget* frame = view->parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow*>(frame)) frame = frame->parentWidget();
    for (int round = 0; round < 4 && frame; ++round) {
      QCoreApplication::processEvents();
      const plat::Rect client = view->GetClientRect();
      if (client.Width() == kWindowW && client.Height() == kWindowH) break;
      frame->resize(frame->width() + kWindowW - client.Width(), frame->height() + kWindowH - client.Height());
    }
    QCoreApplication::processEvents();
    view->ResetToFullView();
    view->m_bRedrawGraph = 1;  // a whole repaint: grid, curves, symbols and the scales they set
    const plat::Rect client = view->GetClientRect();
    if (client.Width() != kWindowW || client.Height() != kWindowH)
      std::fprintf(stderr, "the trace window is %d x %d\n", client.Width(), client.Height());
    {
      QImage window(kWindowW, kWindowH, QImage::Format_RGB32);
      window.fill(Qt::white);
      plat::Dc dc(&window);
      view->OnPrepareDC(dc);
      view->OnDraw(dc);
    }

    // What the job's preparation copies before the first page.
    PrintOptions& options = doc->m_printOptions;
    options.bTraceInfo = options.bTrace = options.bShowGrid = options.bShowMarker = 1;
    options.bFiberInfo = options.bEventTable = options.bMarkerInfo = 1;
    options.nLayout = 0;
    g_nPrintLineCount = PrintLineCount(options);
    view->m_strPrintTraceName = doc->m_strTraceName;
    view->m_nPrintActiveMarker = doc->m_nActiveMarker;
    view->m_strPrintLsaAttn = doc->m_strMarkerInfoLines[3];
    view->m_bReportListBuilt = 0;

    // The page: A4 portrait, the draw rectangle centred on it, both page
    // scales 1.
    const int res = static_cast<int>(*dpi);
    QImage sheet(827 * res / 100, 1169 * res / 100, QImage::Format_RGB32);
    const int dpm = static_cast<int>(res / 0.0254 + 0.5);
    sheet.setDotsPerMeterX(dpm);
    sheet.setDotsPerMeterY(dpm);
    sheet.fill(Qt::white);
    {
      plat::Dc dc(&sheet);
      dc.SetPrinting(true);
      dc.SetMapMode(plat::MM_LOENGLISH);
      dc.SetViewportOrg((sheet.width() - 779 * res / 100) / 2, (sheet.height() - 1136 * res / 100) / 2);
      plat::PrintInfo info;
      info.m_rectDraw = kDrawRect;
      info.m_nCurPage = static_cast<int>(*page);
      info.SetMaxPage(EventTablePageCount(doc->m_nEventCount, g_nPrintLineCount));
      view->m_nPrintScaleX = view->m_nPrintScaleY = 1;
      view->m_strLogoPath = options.strLogoPath;
      const int kind = doc->m_nTraceFileKind;
      view->PrintReportPage(&dc, &info, view->PrintedDocumentTrace(kind));
      view->PrintReportFooter(&dc, &info);
      std::printf("page %d of %d, %d event rows\n", info.m_nCurPage, info.GetMaxPage(), doc->m_nEventCount);
    }
    if (!sheet.save(QString::fromStdString(outPath), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
      rc = 1;
    }
  }
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);
  return rc;
}
