// Cut and damaged .sor images through the preview parser. Each input sits in
// a heap block of exactly its length, so that a read one byte past it is an
// AddressSanitizer report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/app_globals.h"
#include "document/trace_preview.h"
#include "support/sor_builder.h"

namespace {

int ParseExact(const uint8_t* bytes, size_t n) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[n == 0 ? 1 : n]);
  if (n > 0) std::memcpy(exact.get(), bytes, n);
  TracePreview p;
  return ParseSorPreview(n == 0 ? nullptr : exact.get(), static_cast<uint32_t>(n), p);
}

class SorPreviewFuzz : public ::testing::Test {
protected:
  void TearDown() override {
    g_strPreviewUnit.clear();
  }
};

sorfix::Bytes BaseImage(std::vector<sorfix::Placement>* places) {
  sorfix::FxdParams f;
  f.pulseWidths = {10, 100, 1000};
  f.dataSpacing = {1, 2, 3};
  f.pointsPerPulse = {4, 5, 6};
  return sorfix::Builder()
      .Gen()
      .Sup()
      .Fxd(f)
      .Data(sorfix::Ramp(40))
      .Key(sorfix::MakeEvents(4))
      .Lnk()
      .User()
      .Build(places);
}

}  // namespace

TEST_F(SorPreviewFuzz, EveryTruncation) {
  const sorfix::Bytes base = BaseImage(nullptr);
  for (size_t n = 0; n <= base.size(); ++n) {
    const int r = ParseExact(base.data(), n);
    // Once the Map's header is whole, the image is accepted, cut or not.
    EXPECT_EQ(r, n >= 12 ? 1 : 0) << n;
  }
}

TEST_F(SorPreviewFuzz, SeededMutations) {
  std::vector<sorfix::Placement> places;
  const sorfix::Bytes base = BaseImage(&places);
  // Where damage does the most: the Map, and the starts of FxdParams and
  // KeyEvents (counts, stamp, unit and the fields after the arrays).
  std::vector<size_t> hotSpots = {0, 4, 6, 10};
  for (const auto& pl : places)
    for (size_t k = 0; k < 48 && pl.offset + k < base.size(); k += 2) hotSpots.push_back(pl.offset + k);
  const uint32_t edges[] = {0,          1,          2,          0x7FFF,     0x8000,     0xFFFF,
                            0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 20,         21,
                            static_cast<uint32_t>(base.size()), static_cast<uint32_t>(base.size() + 1)};

  std::mt19937 rng(20240611);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  sorfix::Bytes work;
  for (int iter = 0; iter < 100000; ++iter) {
    work = base;
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits; ++e) {
      const size_t at = pick(3) == 0 ? pick(work.size()) : std::min(hotSpots[pick(hotSpots.size())], work.size() - 1);
      switch (pick(4)) {
        case 0:  // a random byte
          work[at] = static_cast<uint8_t>(rng());
          break;
        case 1: {  // a 16-bit edge value
          const uint32_t v = edges[pick(std::size(edges))];
          for (size_t k = 0; k < 2 && at + k < work.size(); ++k) work[at + k] = static_cast<uint8_t>(v >> (8 * k));
          break;
        }
        case 2: {  // a 32-bit edge value
          const uint32_t v = edges[pick(std::size(edges))];
          for (size_t k = 0; k < 4 && at + k < work.size(); ++k) work[at + k] = static_cast<uint8_t>(v >> (8 * k));
          break;
        }
        default:  // a zero byte, which ends or splits a name
          work[at] = 0;
          break;
      }
    }
    const size_t length = pick(4) == 0 ? pick(work.size() + 1) : work.size();
    const int r = ParseExact(work.data(), length);
    ASSERT_TRUE(r == 0 || r == 1) << "iteration " << iter;
  }
}
