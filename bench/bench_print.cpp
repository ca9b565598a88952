// Batch Print of 100 stored traces into one PDF file: the sample link
// (16,000 samples, five events) written 100 times, the Normal layout with
// every report item on, the print dialog answered by a hook (no window).
// The counters give the pages, the time per page and the PDF's size.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPrinter>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/print_commands.h"
#include "platform/msgbox.h"
#include "platform/print_job.h"
#include "platform/printer.h"
#include "shell/otdr_app.h"
#include "uitext/ui_text.h"
#include "support/trace_folder.h"

namespace {

// The number of trace files written and printed in each batch.
constexpr int kFiles = 100;

// One QApplication per process, created on the first call and never deleted. The offscreen
// platform is chosen before construction so no display is needed, and argc and argv are static
// because Qt requires them to outlive the application.
QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_print";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The folder of traces goes when the program ends.
struct FolderCleanup {
  std::string path;
  ~FolderCleanup() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
// A global, so its destructor runs at program exit; the scene from TheScene is never destroyed, so
// the folder is removed here.
FolderCleanup g_cleanup;

struct Scene {
  Scene() {
    Qt();
    InitLanguageStrings();
    SelectLanguage(0);
    char tmpl[] = "/tmp/bench_print_XXXXXX";
    folder = ::mkdtemp(tmpl);
    g_cleanup.path = folder;
    for (int i = 0; i < kFiles; ++i) {
      // The files are named trace1000.sor to trace1099.sor.
      names.push_back("trace" + std::to_string(1000 + i) + ".sor");
      tracegen::WriteSampleLink(folder + "/" + names.back());
    }
    pdf = folder + "/batch.pdf";
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    doc = std::make_unique<COtdrDoc>();
    view = new COtdrDisplayView;
    view->resize(1280, 800);
    view->show();
    doc->AddView(view);
    view->SetGraphSize({1280, 800});
    // The batch-file selection hook returns the folder with a trailing slash and all 100 names;
    // true means the selection was made.
    g_selectBatchFiles = [this](std::string& f, std::vector<std::string>& n) {
      f = folder + "/";
      n = names;
      return true;
    };
    // The print dialog hook records the job's page count from maxPage and accepts, giving the PDF
    // path as the output.
    plat::SetPrintDialogHandler([this](QPrinter&, const plat::PrintDialogRequest& request) {
      pages = request.maxPage;
      return plat::PrintDialogAnswer{true, pdf, 0, 0};
    });
    // Every message box is answered with OK, so none waits for a click.
    plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) { return static_cast<int>(plat::IDOK); });
  }
  ~Scene() {
    delete view;
    doc.reset();
    app.reset();
  }

  std::string folder;
  std::vector<std::string> names;
  std::string pdf;
  int pages = 0;
  std::unique_ptr<COtdrApp> app;
  std::unique_ptr<COtdrDoc> doc;
  COtdrDisplayView* view = nullptr;
};

Scene& TheScene() {
  // Built on the first call and never destroyed, so all repetitions reuse one folder of traces and
  // one view.
  static Scene* scene = new Scene;
  return *scene;
}

void BM_BatchPrint100(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.view->OnBatchPrint();
  }
  state.counters["pages"] = s.pages;
  // kIsIterationInvariantRate gives pages × iterations / seconds, and kInvert turns that into
  // seconds per page: 300 pages in 60 s gives 0.2.
  state.counters["s_per_page"] =
      benchmark::Counter(s.pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::error_code ec;
  // The file size is converted from bytes to KiB.
  state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(s.pdf, ec)) / 1024.0;
}
// Each repetition prints the batch exactly once, timed by wall clock instead of the main thread's
// CPU time.
BENCHMARK(BM_BatchPrint100)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace
