// The update tool's own cost per byte of a program upload: a 1 MiB file sent
// through the real dialog, worker and serial service to the instrument
// simulator on a pseudo-terminal, one write per byte with the dialog's
// progress updates included. A pseudo-terminal has no line rate, so the
// time is the tool's, not the wire's. Setting LUMAPULL_GRAB to a PNG path
// saves a picture of the dialog after the upload.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QPixmap>

#include <chrono>
#include <cstdlib>

#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "support/event_pump.h"
#include "support/instrument_simulator.h"
#include "support/pty_pair.h"
#include "support/sor_builder.h"
#include "updatetool/update_tool_dlg.h"

namespace {

constexpr size_t kFileSize = 1 << 20;

void BM_ProgramUpload1MiB(benchmark::State& state) {
  static int argc = 1;
  static char arg0[] = "bench_updatetool";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  (void)app;
  plat::SetMessageBoxHandler([](const plat::MessageBoxRequest& r) {
    std::fprintf(stderr, "box: %s / %s\n", r.text.c_str(), r.caption.c_str());
    return plat::IDOK;
  });
  ptyfix::ScopedConfigDir config;
  sorfix::TempDir dir;
  std::vector<uint8_t> file(kFileSize);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 31 + i / 4096);
  const std::string path = dir.Write("program.bin", file);
  const char* grab = std::getenv("LUMAPULL_GRAB");

  for (auto _ : state) {
    simfix::InstrumentSimulator sim({.progress = {{40, 0}, {100, 0}}});
    sim.MapAs("COM1");
    lumapull::CUpdateToolDlg dlg;
    dlg.m_strProgramFile = path;
    double seconds = 0;
    plat::DialogDriver previous = plat::SetDialogDriver([&](plat::Dialog& d) {
      const auto t0 = std::chrono::steady_clock::now();
      d.Click(lumapull::IDC_DOWNLOAD_PROGRAM);
      testsupport::PumpUntil([&] { return !dlg.IsUploading(); }, 600000);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (grab != nullptr) {
        d.window()->adjustSize();
        d.window()->grab().save(grab);
      }
      d.PressEscape();
    });
    dlg.DoModal();
    plat::SetDialogDriver(previous);
    sim.Stop();
    if (sim.body() != file) state.SkipWithError("the instrument did not get the file");
    state.SetIterationTime(seconds);
    state.counters["us_per_byte"] = seconds * 1e6 / static_cast<double>(kFileSize);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
BENCHMARK(BM_ProgramUpload1MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
