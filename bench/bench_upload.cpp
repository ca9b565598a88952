// The instrument upload, end to end from the worker's start until every
// file is stored:
//  - serial, one new-format file with a 294,912-byte body over the pty
//    instrument paced at 115,200 baud 8N1 (11,520 bytes/s on the line);
//    the counter "line_share" is the protocol's bytes per second divided by
//    the line rate (target: at least 0.9);
//  - the same upload unpaced: "ns_per_byte" is the program's own cost per
//    byte on a pty (target: under 8.7 us, a tenth of a byte time);
//  - USB, 100 old-format traces from the simulator into a fresh folder
//    (target: under 1 s).

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "link/serial_upload.h"
#include "link/upload_transfer.h"
#include "link/usb_upload.h"
#include "support/pty_instrument.h"
#include "support/sor_builder.h"
#include "support/usb_simulator.h"

namespace {

ptyfix::Bytes Body(size_t n) {
  ptyfix::Bytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

void SerialUpload(benchmark::State& state, int baud) {
  const ptyfix::Bytes body = Body(kUploadBufferSize);
  const size_t protocolBytes = kUploadGreetingLength + 4 + 32 + body.size();
  double seconds = 0;
  for (auto _ : state) {
    sorfix::TempDir dir;
    auto doc = std::make_unique<COtdrDoc>();
    doc->m_strUploadDir = dir.path() + "/up/";
    ::mkdir(doc->m_strUploadDir.c_str(), 0777);
    ptyfix::InstrumentScript s;
    s.answer = ptyfix::Answer(30001, {{ptyfix::NewHeader("BIG.SOR", kUploadBufferSize), body}});
    s.baud = baud;
    ptyfix::PtyInstrument inst(s);
    doc->m_uploadSettings.m_strPort = inst.port();
    const auto start = std::chrono::steady_clock::now();
    SerialUploadThreadProc(doc.get());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    if (g_nUploadIndex.load() != 1) state.SkipWithError("the upload did not complete");
  }
  const double perIteration = seconds / static_cast<double>(state.iterations());
  if (baud > 0) {
    state.counters["line_share"] = (static_cast<double>(protocolBytes) / perIteration) / (baud / 10.0);
  } else {
    state.counters["ns_per_byte"] = perIteration * 1e9 / static_cast<double>(protocolBytes);
  }
}

void BM_SerialUploadPaced(benchmark::State& state) { SerialUpload(state, 115200); }
void BM_SerialUploadUnpaced(benchmark::State& state) { SerialUpload(state, 0); }

void BM_UsbUpload100(benchmark::State& state) {
  usbsim::Script s;
  s.count = 100;
  const ptyfix::Bytes body = Body(kOldBodyLength);
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%04d.SOR", i);
    s.files.push_back(usbsim::OldFile(name, body));
  }
  for (auto _ : state) {
    state.PauseTiming();
    sorfix::TempDir dir;
    auto doc = std::make_unique<COtdrDoc>();
    doc->m_strUploadDir = dir.path() + "/up/";
    ::mkdir(doc->m_strUploadDir.c_str(), 0777);
    usbsim::Simulator sim(s);  // a fresh instrument each time
    state.ResumeTiming();
    UsbUploadThreadProc(doc.get());
    state.PauseTiming();
    if (g_nUploadIndex.load() != 100) state.SkipWithError("the upload did not complete");
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * 100 * static_cast<int64_t>(kOldBodyLength));
}

}  // namespace

BENCHMARK(BM_SerialUploadPaced)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SerialUploadUnpaced)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UsbUpload100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
