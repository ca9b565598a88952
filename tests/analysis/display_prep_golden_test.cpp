// The prepared levels and event table of generated traces, bit for bit:
// a faster preparation must not change a single value a window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "analysis/display_prep.h"
#include "document/app_globals.h"
#include "support/trace_folder.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

uint64_t Fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The links are the ones trace_check also runs over in CI.
tracegen::TraceRecipe Recipe(int which) { return tracegen::GoldenLinkPlan(which); }

}  // namespace

// Every row up to the End reads the generator's own drop from the zero
// point to its event (the fibre's attenuation and the steps before it), in
// the samples' scale, within the noise, at the scale factors instruments
// write: the hashes below pin right figures.
TEST(DisplayPrepGolden, EveryCumLossIsTheGeneratorsDrop) {
  for (const int recipe : {0, 1}) {
    for (const uint16_t factor : {1000, 1470, 2000}) {
      SCOPED_TRACE(testing::Message() << "recipe " << recipe << " factor " << factor);
      const tracegen::TraceRecipe cfg = Recipe(recipe);
      const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
      auto doc = std::make_unique<COtdrDoc>();
      doc->m_sorRecord = *trace.record;
      doc->m_sorRecord.data.groups[0].scaleFactor = factor;
      doc->m_strTraceName = "/tmp/gen.sor";
      g_dMarkerADist = g_dMarkerBDist = 0.0;
      doc->PrepareTraceDisplay(0);
      const int end = doc->m_nEndEvent;
      ASSERT_EQ(end, static_cast<int>(trace.events.size()) - (recipe == 1 ? 2 : 1));
      const double scale = factor / 1000.0;
      double drop = 0.0;
      for (int r = 1; r <= end; ++r) {
        const tracegen::TrueEvent& prev = trace.events[static_cast<size_t>(r - 1)];
        drop += (r > 1 ? prev.lossDb : 0.0) +
                cfg.attenuationDbKm * (trace.events[static_cast<size_t>(r)].locationKm - prev.locationKm);
        ASSERT_NE(doc->m_events[r].fCumLoss, kNoValue) << "row " << r + 1;
        EXPECT_NEAR(doc->m_events[r].fCumLoss, drop * scale, 0.05 * scale) << "row " << r + 1;
      }
    }
  }
}

TEST(DisplayPrepGolden, LevelsAndEventTableStayBitIdentical) {
  struct Case {
    int recipe;
    uint16_t factor;
    uint64_t levels, table;
  } cases[] = {
      // Hashes of the values the preparation gave before it was made faster
      // (at 40000 and 65535: of the values whose highest level is checked
      // against a plain search below). Recipe 1's ghost past the End has
      // no Loss Prev. since rows after the End have none. The table hashes
      // were taken once EveryCumLossIsTheGeneratorsDrop passed: every level
      // is read from fibre clear of the echoes, a pulse's reach from each
      // event (recipe 1's 1000 ns start echo had put the launch 0.84 dB
      // low). The levels did not move. Recipe 1's ghost past the End, in
      // the receiver's noise, has no Cum.Loss either: noise is no fibre.
      {0, 1000, 0x839ec29d2eb2f4bull, 0x2d7bf563e7502f30ull},
      {0, 1470, 0xe0e5e030f1c0b206ull, 0x361a6441a0c29fa2ull},
      {0, 2000, 0xf8fabd136f94fa1bull, 0x6dc5a7d485765dc7ull},
      {1, 1000, 0x7625b8fef80f966ull, 0x23a11a9e32370898ull},
      {1, 1470, 0xba2a14ff75ff7310ull, 0x149b2280db7f0ecull},
      {1, 2000, 0xfea9bd65a3a110f6ull, 0xe5b66055b8268bbfull},
      // Factors of 32768 and more, read unsigned as every other factor.
      {0, 40000, 0x1e506668b87a8fa0ull, 0x9cac1fc1fce20273ull},
      {0, 65535, 0xc7cbcef5e154c083ull, 0xe1be28f2cabd6449ull},
      {1, 40000, 0x812cb61e5920effdull, 0x250d1e63b743c65aull},
      {1, 65535, 0x20f3da06d9baa45ull, 0x76308dc6ca2a2580ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "recipe " << c.recipe << " factor " << c.factor);
    const tracegen::GeneratedTrace trace = tracegen::Generate(Recipe(c.recipe));
    auto doc = std::make_unique<COtdrDoc>();
    doc->m_sorRecord = *trace.record;
    doc->m_sorRecord.data.groups[0].scaleFactor = c.factor;
    doc->m_strTraceName = "/tmp/gen.sor";
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    doc->PrepareTraceDisplay(0);
    ASSERT_GT(doc->m_nEventCount, 2);
    // The highest level is the largest of the levels, whatever the factor.
    double top = kLowestLevel;
    for (int i = 0; i < doc->m_nPoints; ++i) top = std::max(top, doc->m_dLevel[i]);
    EXPECT_EQ(doc->m_dMaxLevel, top);
    uint64_t levels = Fnv(14695981039346656037ull, doc->m_dLevel, sizeof(double) * static_cast<size_t>(doc->m_nPoints));
    levels = Fnv(levels, &doc->m_dMaxLevel, sizeof doc->m_dMaxLevel);
    uint64_t table = Fnv(14695981039346656037ull, doc->m_events, sizeof doc->m_events);
    table = Fnv(table, &doc->m_nEventCount, sizeof doc->m_nEventCount);
    table = Fnv(table, &doc->m_nEndEvent, sizeof doc->m_nEndEvent);
    table = Fnv(table, &doc->m_lossSummary, sizeof doc->m_lossSummary);
    EXPECT_EQ(levels, c.levels) << std::hex << "0x" << levels;
    EXPECT_EQ(table, c.table) << std::hex << "0x" << table;
  }
}
