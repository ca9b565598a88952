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

TEST(DisplayPrepGolden, LevelsAndEventTableStayBitIdentical) {
  struct Case {
    int recipe;
    uint16_t factor;
    uint64_t levels, table;
  } cases[] = {
      // Hashes of the values the preparation gave before it was made faster
      // (at 40000 and 65535: of the values whose highest level is checked
      // against a plain search below). Recipe 1's ghost past the End has
      // no Loss Prev. since rows after the End have none. Section windows
      // that start on the previous event's echo are fitted past it: recipe
      // 0's connector at 4 km reads 0.799 dB (0.2 dB/km, was 0.928), its
      // splice 2.312 (2.3, was 2.392); recipe 1's splice 0.3 km behind the
      // launch 0.913 (was 2.913). The levels did not move.
      {0, 1000, 0x839ec29d2eb2f4bull, 0x1d2d41df6616bfd4ull},
      {0, 1470, 0xe0e5e030f1c0b206ull, 0xdf4c0de49eb8c876ull},
      {0, 2000, 0xf8fabd136f94fa1bull, 0xc5e9cb9e0c5b9645ull},
      {1, 1000, 0x7625b8fef80f966ull, 0xfa6b63095ddbe17cull},
      {1, 1470, 0xba2a14ff75ff7310ull, 0x3a06f14d4cc9814dull},
      {1, 2000, 0xfea9bd65a3a110f6ull, 0x36d56e56f61a2d2dull},
      // Factors of 32768 and more, read unsigned as every other factor.
      {0, 40000, 0x1e506668b87a8fa0ull, 0xfe13e5ecbc6ed855ull},
      {0, 65535, 0xc7cbcef5e154c083ull, 0xadf9126b13aab86cull},
      {1, 40000, 0x812cb61e5920effdull, 0x49cdb65c1dbab64eull},
      {1, 65535, 0x20f3da06d9baa45ull, 0x1a4f5276db8e0a87ull},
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
