// "Add All >>" of the Select Files dialog over a folder of 2,000 valid
// 16,000-point traces: each name's trace-file check, the duplicate search,
// the move between the lists and the lists' new extents. The dialog is
// built and opened on the folder once; each run moves every name across
// (Remove All puts them back between runs, outside the timing).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dialog.h"
#include "platform/fileio.h"
#include "reports/select_files_dlg.h"
#include "uitext/ui_text.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"

namespace {

constexpr int kFiles = 2000;

QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_select_files";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void BM_SelectFilesAddAll2000(benchmark::State& state) {
  Qt();
  InitLanguageStrings();
  SelectLanguage(0);
  sorfix::TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  tracegen::WriteTraceWithEvents(folder + "/t0000.sor", 5, "mt", 16000);
  for (int i = 1; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/t%04d.sor", i);
    std::filesystem::copy_file(folder + "/t0000.sor", folder + name);
  }
  const std::string previous = plat::GetCurrentDirectory();
  if (::chdir(folder.c_str()) != 0) {
    state.SkipWithError("cannot enter the folder");
    return;
  }

  CSelectFilesDlg dlg;
  plat::DialogDriver before = plat::SetDialogDriver([&](plat::Dialog& d) {
    if (dlg.m_listFolder.GetCount() != kFiles) {
      state.SkipWithError("the folder list is incomplete");
      return;
    }
    for (auto _ : state) {
      d.Click(CSelectFilesDlg::IDC_ADD_ALL);
      state.PauseTiming();
      if (dlg.m_listSelected.GetCount() != kFiles) state.SkipWithError("not every name moved");
      d.Click(CSelectFilesDlg::IDC_REMOVE_ALL);
      state.ResumeTiming();
    }
    d.Click(plat::IDCANCEL);
  });
  dlg.DoModal();
  plat::SetDialogDriver(std::move(before));
  if (::chdir(previous.c_str()) != 0) state.SkipWithError("cannot go back");
}
BENCHMARK(BM_SelectFilesAddAll2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
