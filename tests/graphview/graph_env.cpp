/*
 * Sets up and tears down the trace graph harness, and fills a document with a synthetic trace. The
 * constructor copies the cross-window globals into a Saved record, sets them to fixed test values,
 * then creates the document and a shown view attached to it. The destructor deletes the view, then
 * the document, and writes the saved globals back. The two loaders write a .sor or .trc record and
 * the matching document levels for n points.
 */
#include "graph_env.h"

#include <QApplication>

#include <cmath>

#include "document/app_globals.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"

namespace graphtest {

// These initializers read the globals when make_unique builds the record in the constructor's
// initializer list, before the constructor body overwrites them.
struct GraphViewTest::Saved {
  int openReplaces = g_bOpenReplaces;
  int traceOpened = g_bTraceOpened;
  int openCount = g_nOpenTraceCount;
  int maxX = g_nMaxExtentX;
  int maxY = g_nMaxExtentY;
  TraceSnapshot scale = g_traceScale;
};

GraphViewTest::GraphViewTest() : saved_(std::make_unique<Saved>()) {
  InitLanguageStrings();
  SelectLanguage(0);
  g_bOpenReplaces = 0;
  g_bTraceOpened = 0;
  g_nOpenTraceCount = 0;
  g_nMaxExtentX = 72767;
  g_nMaxExtentY = 72767;
  doc = std::make_unique<COtdrDoc>();
  view = new COtdrDisplayView();
  view->resize(kClientW, kClientH);
  view->show();  // lays out the scroll area: the client is the whole view
  doc->AddView(view);
}

GraphViewTest::~GraphViewTest() {
  delete view;
  doc.reset();
  g_bOpenReplaces = saved_->openReplaces;
  g_bTraceOpened = saved_->traceOpened;
  g_nOpenTraceCount = saved_->openCount;
  g_nMaxExtentX = saved_->maxX;
  g_nMaxExtentY = saved_->maxY;
  g_traceScale = saved_->scale;
}

void GraphViewTest::LoadSorTrace(int n, double rangeKm, const std::function<double(int)>& level,
                                 const std::string& name) {
  doc->m_strTraceName = name;
  doc->m_nTraceFileKind = 0;
  doc->m_nPoints = n;
  doc->m_dRange = rangeKm;
  doc->m_sorRecord.fxd.groupIndex = 146800;
  doc->m_sorRecord.data.pointCount = n;
  doc->m_sorRecord.data.scaleFactorCount = 1;
  ScaleGroup& g = doc->m_sorRecord.data.groups[0];
  g.pointCount = n;
  g.scaleFactor = 1000;
  for (int k = 0; k < n; ++k) {
    // Levels are stored in 0.001 dB steps: a level of 1.2345 rounds to 1235, so m_dLevel holds
    // 1.235, the stored value rather than the requested one.
    g.samples[k] = static_cast<uint16_t>(std::lround(level(k) * 1000.0));
    doc->m_dLevel[k] = g.samples[k] / 1000.0;
  }
}

void GraphViewTest::LoadTrcTrace(int n, double rangeKm, const std::function<double(int)>& stored,
                                 const std::string& name) {
  doc->m_strTraceName = name;
  doc->m_nTraceFileKind = 1;
  doc->m_nPoints = n;
  doc->m_dRange = rangeKm;
  doc->m_trcRecord.acqRange = static_cast<float>(rangeKm);
  doc->m_trcRecord.pointCount = n;
  for (int k = 0; k < n; ++k) {
    // Points are spread evenly from 0 to rangeKm; std::max keeps n = 1 from dividing by zero.
    doc->m_trcRecord.points[k].distance = static_cast<float>(rangeKm * k / std::max(n - 1, 1));
    doc->m_trcRecord.points[k].value = static_cast<float>(stored(k));
    // For example, a stored value of 12.5 gives a level of 22.5.
    doc->m_dLevel[k] = 35.0 - doc->m_trcRecord.points[k].value;
  }
}

}  // namespace graphtest
