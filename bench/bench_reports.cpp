// The exports on a temporary folder: the ASCII export of a 64,000-point
// trace with every section, and the workbook report of ten traces (five
// pairs at two wavelengths into the three-sheet template, saved).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "support/sor_builder.h"
#include "support/xlsx_builder.h"

namespace {

constexpr int kPoints = 64000;

// One offscreen QApplication per process, built on the first call.
QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_reports";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void BM_AsciiExport64k(benchmark::State& state) {
  InitLanguageStrings();
  SelectLanguage(0);
  sorfix::TempDir dir;
  auto doc = std::make_unique<COtdrDoc>();
  doc->m_strTraceName = dir.path() + "/b.sor";
  doc->m_nPoints = kPoints;
  doc->m_dRange = 128.0;
  // The record's first group is given the same point count as m_nPoints.
  doc->m_sorRecord.data.groups[0].pointCount = kPoints;
  // The level falls 0.0003 per sample from 30, with a ripple of 0.2 on top: the last sample sits
  // near 10.8.
  for (int i = 0; i < kPoints; ++i) doc->m_dLevel[i] = 30.0 - i * 0.0003 + std::sin(i * 0.01) * 0.2;
  doc->m_nEventCount = 20;
  // Every event's fourth field is k·5, from 0 to 95; event 0 has 0 in its second field, and all
  // the others have 2.
  for (int k = 0; k < 20; ++k) doc->m_events[k] = {k, k == 0 ? 0 : 2, 0, k * 5.0f, -40.0f, 0.2f, 0.21f, 1.0f,
                                                   0, 0, 0, 0, 0, 0};
  const std::string out = dir.path() + "/out.txt";
  for (auto _ : state) {
    const std::string text = doc->BuildAsciiExport();
    benchmark::DoNotOptimize(plat::WriteTextFile(out, text));
  }
}
BENCHMARK(BM_AsciiExport64k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

sorfix::Bytes Trace(int nm, int events, int seed) {
  sorfix::FxdParams f;
  // The wavelength is stored in tenths of a nanometre: 1310 becomes 13100.
  f.actualWavelength = static_cast<uint16_t>(nm * 10);
  sorfix::KeyEvents k;
  for (int e = 0; e < events; ++e) {
    sorfix::KeyEventPlan s;
    s.number = static_cast<uint16_t>(e + 1);
    // Events lie 40,000 apart, shifted by the seed; loss grows by 37 per event, so for seed 0 it
    // runs from 100 to 507.
    s.propagationTime = static_cast<uint32_t>(40000 * (e + 1) + seed);
    s.loss = static_cast<int16_t>(100 + 37 * e + seed);
    k.events.push_back(s);
  }
  return sorfix::Builder().Gen().Sup().Fxd(f).Key(k).Data(sorfix::Ramp(2000)).Build();
}

void BM_ExcelReport10Files(benchmark::State& state) {
  Qt();
  InitLanguageStrings();
  SelectLanguage(0);
  sorfix::TempDir dir;
  auto doc = std::make_unique<COtdrDoc>();
  std::vector<std::string> files;
  for (int pair = 0; pair < 5; ++pair) {
    // Pairs 0 to 2 use 1310 and pairs 3 and 4 use 1550.
    const int nm = pair < 3 ? 1310 : 1550;
    const std::string stem = plat::Format("f%d", pair);
    // The two files of a pair swap the a and b ends in their names, such as f0.a.b.1.0.sor and
    // f0.b.a.1.0.sor, and their seeds (pair and pair + 7) make their events differ.
    files.push_back(dir.Write(plat::Format("%s.a.b.1.%d.sor", stem.c_str(), pair), Trace(nm, 12, pair)));
    files.push_back(dir.Write(stem + ".b.a.1." + std::to_string(pair) + ".sor", Trace(nm, 12, pair + 7)));
  }
  // The template is zipped once; each iteration writes it back with the timer paused, so every
  // export starts from the same workbook.
  const sorfix::Bytes book = xlsxfix::Zip(xlsxfix::SpliceTemplate());
  const std::string path = dir.path() + "/report.xlsx";
  // Every message box gets Yes; the previous handler is restored after the loop.
  auto previous = plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IDYES; });
  for (auto _ : state) {
    state.PauseTiming();
    sorfix::WriteBytes(path, book);
    doc->m_strEndA = 'a';
    doc->m_strEndB = 'b';
    doc->m_nReportFileCount = 10;
    for (int i = 0; i < 10; ++i) {
      doc->m_reportFiles[i] = files[static_cast<size_t>(i)];
      // The done flags are cleared so every file is reported again in each iteration.
      doc->m_bReportFileDone[i] = 0;
    }
    state.ResumeTiming();
    doc->ExportExcelReport(path);
  }
  plat::SetMessageBoxHandler(std::move(previous));
}
BENCHMARK(BM_ExcelReport10Files)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
