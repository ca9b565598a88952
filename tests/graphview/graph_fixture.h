#pragma once
// A trace graph view on a document and an application trace list, for the
// drawing tests: one offscreen QApplication for the run, an application
// object that owns the open-trace list, a document, and a view of a fixed
// client size. Traces come from the trace generator, prepared for display
// the way the open path prepares them.
//
//   class Draw : public gvdraw::GraphTest {};
//   TEST_F(Draw, Example) {
//     AddTrace("/t/a.sor", 0);            // becomes the current trace
//     QImage img = Paint();               // OnDraw into a white image
//   }

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>

#include "analysis/display_prep.h"
#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/dc.h"
#include "platform/recording_dc.h"
#include "shell/otdr_app.h"
#include "support/trace_generator.h"

namespace gvdraw {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "graphview_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    // A fixed scroll-bar extent, whatever the desktop's style.
    QApplication::setStyle("Fusion");
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const g_qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

inline void ResetGraphGlobals() {
  SetLengthUnit("km");
  g_nOpenTraceCount = 0;
  g_bOpenReplaces = 0;
  g_bNewFileLoaded = 0;
  g_bTracesSwapped = 0;
  g_bEventsChangedGraph = 0;
  g_bTableSelChanged = 0;
  g_bMarkerAAtStart = 0;
  g_bOverLimitDrawn = 0;
  g_dMarkerADist = g_dMarkerBDist = 0.0;
  g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
  g_traceScale = TraceSnapshot{};
}

// A clean generated trace of `points` samples: a steep fibre slope (about
// 20 dB over 1000 samples) and no events.
inline tracegen::TraceRecipe LineRecipe(int points) {
  tracegen::TraceRecipe cfg;
  cfg.points = points;
  cfg.attenuationDbKm = 10.0;
  cfg.noiseSigmaDb = 0.0;
  return cfg;
}

class GraphTest : public ::testing::Test {
protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;

  GraphTest() {
    ResetGraphGlobals();
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    ResetGraphGlobals();
    view = new COtdrDisplayView;
    view->resize(kWidth, kHeight);
    view->show();  // lays the view out: the client is the whole view
    doc->AddView(view);
    view->SetGraphSize({kWidth, kHeight});
  }
  ~GraphTest() override {
    delete view;
    doc.reset();
    app.reset();
    ResetGraphGlobals();
  }

  // Opens a generated trace into the list at path with colour slot `slot`;
  // the last one added is the current trace, held by the document too.
  TraceRecord& AddTrace(const std::string& path, int slot, const tracegen::TraceRecipe& cfg = LineRecipe(1000)) {
    tracegen::GeneratedTrace t = tracegen::Generate(cfg);
    auto rec = TraceRecord::Create(path);
    rec->m_sorRecord = *t.record;
    return ListPrepared(std::move(rec), slot);
  }

  // Lists a record whose SorRecord is filled, as the open path does: it is
  // prepared, takes colour slot `slot` and becomes the current trace.
  TraceRecord& ListPrepared(std::unique_ptr<TraceRecord> rec, int slot) {
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    rec->TakeSlot(slot, doc->m_crTrace);
    doc->m_sorRecord = rec->m_sorRecord;
    doc->PrepareTraceDisplay(0);
    doc->m_strTraceName = rec->m_strPath;
    TraceRecord& out = *rec;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = app->m_traceList.GetCount();
    view->OnUpdate(nullptr, 0);
    return out;
  }

  // The whole picture painted into a white image of the client size, as a
  // window's paint covers its client: the view may have been resized.
  QImage Paint() {
    const plat::Rect client = view->GetClientRect();
    QImage img(client.right - client.left, client.bottom - client.top, QImage::Format_RGB32);
    img.fill(Qt::white);
    plat::Dc dc(&img);
    view->OnPrepareDC(dc);  // the scroll position becomes the drawing origin
    view->OnDraw(dc);
    return img;
  }

  // Scrolls the graph, at its present size, to x.
  void ScrollTo(int x) {
    view->SetScrollSizes(plat::MM_TEXT, view->GetGraphSize());
    view->ScrollToPosition({x, 0});
  }

  static plat::COLORREF PixelAt(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return plat::RGB(qRed(c), qGreen(c), qBlue(c));
  }

  std::unique_ptr<COtdrApp> app;
  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();
  COtdrDisplayView* view = nullptr;
};

}  // namespace gvdraw
