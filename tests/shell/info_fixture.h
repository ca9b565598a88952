#pragma once
// A document with the four information views attached (offscreen, without
// frames), real files opened into it from a temporary folder, the text
// windows recorded through a RecordingDc, and scripted dialogs, boxes and
// popup menus.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/engine_records.h"
#include "analysis/measure.h"
#include "document/app_globals.h"
#include "platform/command_router.h"
#include "platform/recording_dc.h"
#include "shell/analysis_dlg.h"
#include "shell/info_views.h"
#include "support/doc_fixture.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"
#include "support/sor_builder.h"

namespace infofix {

inline constexpr int32_t kGi = 146800;
inline constexpr uint32_t kDs = 979333;  // DS / 10000 = 97.9333 units per sample
inline constexpr int kPoints = 5000;

// Propagation time of a distance in km under kGi.
inline uint32_t TimeOf(double km) { return static_cast<uint32_t>(std::lround(km * kGi / 2.99792458)); }

// Six key events of every type with known losses: start, reflective,
// non-reflective, reflective, non-reflective, end; samples falling 2 per
// sample (0.002 dB).
inline sorfix::Builder TableFile(uint16_t wavelength = 15500) {
  sorfix::FxdParams f;
  f.groupIndex = kGi;
  f.dataSpacing = {kDs};
  f.actualWavelength = wavelength;
  f.acquisitionRange = 489569;  // the samples' own extent, 10 km
  f.acquisitionRangeDistance = 100000;
  f.distanceUnit = "mt";
  sorfix::KeyEvents k;
  const double km[6] = {0.0, 1.0, 3.0, 5.0, 7.0, 9.0};
  const char* codes[6] = {"1F9999", "1F9999", "0F9999", "1F9999", "0F9999", "1E9999"};
  for (int i = 0; i < 6; ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = TimeOf(km[i]);
    e.attenuation = 200;
    e.loss = static_cast<int16_t>(100 * i);
    e.reflectance = i % 2 ? -40000 - i * 1000 : 0;
    e.code = codes[i];
    const int32_t t = static_cast<int32_t>(e.propagationTime);
    e.markers = {t, t, t, 0, 0};
    if (i == 0) e.markers = {0, 0, static_cast<int32_t>(TimeOf(0.1)), static_cast<int32_t>(TimeOf(0.5)), 0};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, static_cast<int32_t>(TimeOf(9.0))};
  k.endToEndLoss = 2500;
  k.opticalReturnLoss = 31234;
  sorfix::DataPts d;
  sorfix::DataGroup g;
  for (int i = 0; i < kPoints; ++i) g.samples.push_back(static_cast<uint16_t>(10000 + 2 * i));
  d.groups.push_back(g);
  sorfix::UserName u;
  u.markerA = 600;
  u.markerB = 1200;
  return sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(k).Lnk().User(u);
}

}  // namespace infofix

class InfoViewsTest : public DocFixture {
protected:
  InfoViewsTest() {
    ResetInfoGlobals();
    table = std::make_unique<COtdrTableView>();
    para = std::make_unique<COtdrParaView>();
    gxd = std::make_unique<COtdrGxdView>();
    gxl = std::make_unique<COtdrGxlView>();
    for (plat::View* v : Views()) doc->AddView(v);
    table->resize(700, 200);
    previousPopup_ = plat::SetPopupMenuHandler([this](const plat::PopupMenuRequest& r) {
      menus.push_back(r);
      if (popupAnswers.empty()) {
        ADD_FAILURE() << "unscripted popup menu";
        return 0;
      }
      const int id = popupAnswers.front();
      popupAnswers.erase(popupAnswers.begin());
      return id;
    });
  }
  ~InfoViewsTest() override {
    plat::SetPopupMenuHandler(std::move(previousPopup_));
    EXPECT_TRUE(popupAnswers.empty()) << "popup menus scripted but not shown";
    // The views leave before the document does.
    table.reset();
    para.reset();
    gxd.reset();
    gxl.reset();
    ResetInfoGlobals();
  }

  static void ResetInfoGlobals() {
    g_nOpenTraceCount = 0;
    g_nFileKind = 0;
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
    g_bMarkerAAtStart = g_bTableSelChanged = 0;
    g_bEventsChangedGraph = g_bEventsChangedFiberInfo = 0;
    g_bEventTableRebuild = 0;
    g_bReopenTrace = 0;
    g_fAddEventLoss = g_fAddEventRefl = 0.0f;
    g_nEditFileKind = 0;
    g_analysisParams = AnalysisParams{};
    ResetAnalysisTables();
  }

  std::vector<plat::View*> Views() const { return {table.get(), para.get(), gxd.get(), gxl.get()}; }

  // Opens path as the one open trace and runs the views' initial updates,
  // as the open path does.
  void Open(const std::string& path) {
    ASSERT_NE(OpenByName(path), 0) << path;
    doc->PrepareTraceDisplay(doc->m_nTraceFileKind);
    g_nOpenTraceCount = 1;
    g_nFileKind = doc->m_nTraceFileKind;
    for (plat::View* v : Views()) v->OnInitialUpdate();
  }

  // The texts a window draws.
  static std::vector<std::string> Draw(plat::WidgetView& v) {
    plat::RecordingDc dc;
    v.OnDraw(dc);
    return dc.Texts();
  }
  // The value texts (every second text) of a text window.
  static std::vector<std::string> Values(plat::WidgetView& v) {
    std::vector<std::string> all = Draw(v), values;
    for (size_t i = 1; i < all.size(); i += 2) values.push_back(all[i]);
    return values;
  }

  std::unique_ptr<COtdrTableView> table;
  std::unique_ptr<COtdrParaView> para;
  std::unique_ptr<COtdrGxdView> gxd;
  std::unique_ptr<COtdrGxlView> gxl;
  ScriptedDialogs modal;
  std::vector<plat::PopupMenuRequest> menus;
  std::vector<int> popupAnswers;

private:
  plat::PopupMenuHandler previousPopup_;
};
