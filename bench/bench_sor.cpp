// Cost of the .sor file work on a full-length trace: the checksum over a
// whole file buffer, the check and parse of an open, and the build of a save.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/sor_checksum.h"
#include "document/sor_reader.h"
#include "document/sor_record.h"
#include "document/sor_writer.h"
#include "platform/msgbox.h"

namespace {

// A refused read would otherwise wait for someone to press OK.
void QuietBoxes() {
  // The handler is installed and never restored, so it stays in place for any benchmark that runs
  // afterwards.
  plat::SetMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IDOK; });
}

// Copies at most cap − 1 characters and zero-fills the rest, so the field always ends in a NUL:
// "EN" into 3 bytes gives 'E', 'N', 0. cap must be at least 1.
void Put(char* dst, size_t cap, const char* s) {
  const size_t len = ::strnlen(s, cap - 1);
  std::memcpy(dst, s, len);
  std::memset(dst + len, 0, cap - len);
}

// One full scale group of 64,000 points, a few events and the long UserName
// block: the largest trace an instrument hands us.
std::unique_ptr<SorRecord> FullTrace() {
  auto rec = std::make_unique<SorRecord>();
  Put(rec->gen.languageCode, 3, "EN");
  Put(rec->gen.CableID, 101, "CABLE-01");
  Put(rec->gen.FiberID, 101, "FIBER-07");
  rec->gen.nominalWavelength = 1550;
  Put(rec->gen.currentDataFlag, 3, "BC");
  for (int i = 0; i < kSupParamsTexts; ++i) Put(rec->sup.text[i], 101, "supplier text");

  SorFxdParams& f = rec->fxd;
  f.dateTime = 1700000000;
  Put(f.distanceUnit, 3, "km");
  f.actualWavelength = 15500;
  f.pulseWidthCount = 1;
  f.pulseWidth[0] = 1000;
  f.dataSpacing[0] = 20000;
  f.pointsPerPulse[0] = 64000;
  f.groupIndex = 146800;
  f.backscatter = 815;
  f.averagingTime = 300;
  f.acquisitionRange = 640000;
  f.acquisitionRangeDistance = 1280000;
  Put(f.traceType, 3, "ST");

  SorKeyEvents& k = rec->key;
  k.eventCount = 6;
  for (int i = 0; i < k.eventCount; ++i) {
    KeyEvent& e = k.events[i];
    e.eventNumber = static_cast<uint16_t>(i + 1);
    // Propagation times run 0, 100000, up to 500000 for the six events.
    e.propagationTime = 100000u * static_cast<uint32_t>(i);
    e.attenuation = 190;
    e.eventLoss = 120;
    e.reflectance = -45000;
    // The last event gets the first code and the five before it get the second.
    Put(e.eventCode, 7, i == k.eventCount - 1 ? "1E9999" : "0F9999");
    Put(e.lossTechnique, 3, "LS");
  }

  SorDataPts& d = rec->data;
  // All points are kept in a single scale group.
  d.pointCount = kSorMaxPoints;
  d.scaleFactorCount = 1;
  d.groups[0].pointCount = kSorMaxPoints;
  d.groups[0].scaleFactor = 1000;
  // A fixed seed makes every run handle the same samples. Sample i is 2000 + i/4 plus 0 to 63, so
  // i = 1000 falls between 2250 and 2313.
  std::mt19937 rng(11);
  for (int i = 0; i < kSorMaxPoints; ++i)
    d.groups[0].samples[i] = static_cast<uint16_t>(2000 + i / 4 + static_cast<int>(rng() % 64));

  SorUserName& u = rec->user;
  u.UserVer = 203;
  u.magic = kUserNameMagic;
  u.cumLossCount = 6;
  u.firstEventLevel = -25000;
  return rec;
}

void BM_SorCrc16FullBuffer(benchmark::State& state) {
  // The checksum runs over the whole buffer size of seeded random bytes, not over a built image.
  std::vector<uint8_t> buf(kSorFileBufSize);
  std::mt19937 rng(5);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(SorCrc16(buf.data(), kSorFileBufSize));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSorFileBufSize));
}
BENCHMARK(BM_SorCrc16FullBuffer);

void BM_SorCheckAndParse64k(benchmark::State& state) {
  QuietBoxes();
  auto rec = FullTrace();
  std::vector<uint8_t> image(kSorFileBufSize);
  // The image is built once outside the loop; a length of 0 means the trace did not fit.
  const uint32_t length = BuildSorImage(*rec, image.data());
  if (length == 0) {
    state.SkipWithError("the trace does not fit");
    return;
  }
  // One output record is reused by every parse.
  auto out = std::make_unique<SorRecord>();
  for (auto _ : state) {
    SorReadFlags flags;
    // A failed checksum stops the parse through the && short circuit.
    bool ok = SorChecksumOk(image.data(), length) && ReadSorImage(image.data(), length, *out, flags);
    if (!ok) {
      state.SkipWithError("the image was refused");
      break;
    }
    // Reading the last sample keeps the parse's result in use, so the work is not optimised away.
    benchmark::DoNotOptimize(out->data.groups[0].samples[kSorMaxPoints - 1]);
  }
  // The throughput counts the image's length, not the buffer's size.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}
BENCHMARK(BM_SorCheckAndParse64k);

void BM_BuildSorImage64k(benchmark::State& state) {
  QuietBoxes();
  auto rec = FullTrace();
  std::vector<uint8_t> buf(kSorFileBufSize);
  uint32_t length = 0;
  for (auto _ : state) {
    length = BuildSorImage(*rec, buf.data());
    benchmark::DoNotOptimize(length);
    // ClobberMemory makes the writes into buf count as observed.
    benchmark::ClobberMemory();
  }
  // The check uses the length from the last build; the image does not change between iterations.
  if (length == 0) state.SkipWithError("the trace does not fit");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}
BENCHMARK(BM_BuildSorImage64k);

}  // namespace
