// Cost of opening a full-length trace from disk into the document: the read,
// the checksum and Map checks, the parse and the display preparation.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/otdr_doc.h"
#include "platform/msgbox.h"
#include "uitext/ui_text.h"
#include "support/sor_builder.h"

namespace {

void BM_OpenSor64kIntoDocument(benchmark::State& state) {
  // Every message box is answered OK at once, so a dialog raised while opening cannot stall the
  // loop. The handler is cleared when the benchmark ends.
  plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IDOK; });
  InitLanguageStrings();
  SelectLanguage(0);

  sorfix::TempDir dir;
  // Builds a file with every block, six key events and kSorMaxPoints ramp samples. It is built and
  // written once, outside the timed loop.
  const auto bytes = sorfix::Builder()
                         .Gen()
                         .Sup()
                         .Fxd()
                         .Key(sorfix::MakeEvents(6))
                         .Data(sorfix::Ramp(kSorMaxPoints))
                         .Lnk()
                         .User()
                         .Build();
  const std::string path = dir.Write("full.sor", bytes);

  // One document is reused, and each iteration reopens the same path into its own records.
  auto doc = std::make_unique<COtdrDoc>();
  for (auto _ : state) {
    int ok = doc->OpenTraceFileByName(path, 0, doc->m_sorRecord, doc->m_trcRecord);
    doc->PrepareTraceDisplay(0);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(doc->m_dMaxLevel);
  }
  // The file size is counted once per iteration, so the benchmark reports read-and-prepare
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  plat::SetMessageBoxHandler(nullptr);
}
BENCHMARK(BM_OpenSor64kIntoDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
