#pragma once
// The scene the GUI benchmarks share: one offscreen QApplication for the
// run, the application object that owns the open-trace list, a document and
// its trace graph view, and generated traces opened the way the open path
// prepares them.

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "shell/otdr_app.h"
#include "support/open_globals.h"
#include "support/trace_generator.h"

namespace benchscene {

inline QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The cross-window state the trace graph reads, as a fresh start has it:
// a scene must not start from where an earlier benchmark's scene left the
// scales, the markers or the open-path flags, or its figures would depend
// on which benchmarks ran before it.
inline void ResetGraphGlobals() {
  ResetOpenPathGlobals();
  g_dMarkerADist = g_dMarkerBDist = 0.0;
  g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
  g_nMarkerAPos = g_nMarkerBPos = 0;
  g_bMarkerAAtStart = 0;
  g_bTableSelChanged = 0;
  g_bEventsChangedGraph = 0;
  g_bEventsChangedFiberInfo = 0;
  g_bEventTableRebuild = 0;
}

struct GraphScene {
  // A trace window of w x h; shown, unless the benchmark paints it only
  // through OnDraw.
  GraphScene(int w, int h, bool show = true) {
    Qt();
    ResetGraphGlobals();
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    doc = std::make_unique<COtdrDoc>();
    view = new COtdrDisplayView;
    view->resize(w, h);
    if (show) view->show();
    doc->AddView(view);
    view->SetGraphSize({w, h});
  }
  ~GraphScene() {
    delete view;
    doc.reset();
    app.reset();
  }
  GraphScene(const GraphScene&) = delete;
  GraphScene& operator=(const GraphScene&) = delete;

  // Opens a generated trace at path into colour slot `slot`; it becomes the
  // current trace, held by the document too, as after Add Trace.
  void Open(const tracegen::TraceRecipe& cfg, const std::string& path, int slot) {
    tracegen::GeneratedTrace t = tracegen::Generate(cfg);
    auto rec = TraceRecord::Create(path);
    rec->m_sorRecord = *t.record;
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    rec->TakeSlot(slot, doc->m_crTrace);
    doc->m_sorRecord = rec->m_sorRecord;
    doc->PrepareTraceDisplay(0);
    doc->m_strTraceName = path;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = app->m_traceList.GetCount();
  }

  std::unique_ptr<COtdrApp> app;
  std::unique_ptr<COtdrDoc> doc;
  COtdrDisplayView* view = nullptr;
};

}  // namespace benchscene
