// Bounded-input test of the whole engine: random and degenerate point arrays
// in heap buffers of exactly n points, so that the sanitizers see any read
// or write outside them. The engine must neither crash nor report more than
// kMaxEngineEvents events, and the first event is always the start.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "analysis/engine.h"
#include "analysis/engine_records.h"

namespace {

enum class Shape { Flat, Noise, Spikes, Fibre, Steps, Extreme };

struct Input {
  int n;
  Shape shape;
  float dx;  // km between samples; 0 for a zero-spacing axis
  uint32_t seed;
};

// Allocates exactly in.n points with new[] so that any access past n lands outside the buffer; x
// is i * dx, so dx 0 gives an all-zero axis and a negative dx a falling one, and the generator
// seeded from in.seed makes each input reproducible.
std::unique_ptr<AnalysisPoint[]> MakePoints(const Input& in) {
  std::unique_ptr<AnalysisPoint[]> p(new AnalysisPoint[static_cast<size_t>(in.n)]);
  std::mt19937 rng(in.seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float noise = static_cast<float>(NoiseFloorConstant());
  // The start level lies between -30 and -10 dB; only Fibre reads it, but the draw happens for
  // every shape and so shifts the random stream.
  float level = -10.0f - 20.0f * unit(rng);
  for (int i = 0; i < in.n; ++i) {
    p[i].x = static_cast<float>(i) * in.dx;
    float y = -20.0f;
    switch (in.shape) {
      case Shape::Flat:
        y = -20.0f;
        break;
      case Shape::Noise:
        y = noise + 3.0f * (unit(rng) - 0.5f);
        break;
      case Shape::Spikes:
        // About 2% of samples get a spike up to 40 dB above the noise constant; the rest stay
        // within 0.3 dB of it.
        y = unit(rng) < 0.02f ? noise + 40.0f * unit(rng) : noise + 0.3f * unit(rng);
        break;
      case Shape::Fibre:
        // A falling line with echoes and drops, sinking into the noise.
        level -= 0.0004f + (unit(rng) < 0.003f ? 3.0f * unit(rng) : 0.0f);
        // The level is clamped at the noise constant, and roughly 0.4% of samples carry an echo of
        // up to 15 dB.
        y = std::max(level, noise) + (unit(rng) < 0.004f ? 15.0f * unit(rng) : 0.0f) + 0.05f * unit(rng);
        break;
      case Shape::Steps:
        // Five levels 9 dB apart, each held for 37 samples: samples 0 to 36 sit at -10 dB, 37 to
        // 73 at -19 dB, and sample 185 starts again at -10 dB.
        y = -10.0f - static_cast<float>((i / 37) % 5) * 9.0f;
        break;
      case Shape::Extreme: {
        const float pick = unit(rng);
        // 10% of samples at +3e4, 10% at -3e4, 5% exactly 0, and the rest uniform between -60 and
        // 0 dB.
        y = pick < 0.1f ? 3e4f : pick < 0.2f ? -3e4f : pick < 0.25f ? 0.0f : -60.0f * unit(rng);
        break;
      }
    }
    p[i].y = y;
  }
  return p;
}

// The tables mix plausible settings with zero, negative and out-of-range values.
AnalysisParams RandomParams(std::mt19937& rng) {
  const int pulses[] = {0, -5, 3, 10, 30, 100, 275, 1000, 2500, 20000, 65535};
  const int spacings[] = {0, -1, 1, 20, 97, 1000, 100000};
  const float wavelengths[] = {850.0f, 1300.0f, 1310.0f, 1550.0f, 1625.0f, 0.0f, 1310.9f};
  const float ranges[] = {0.0f, 1.3f, 2.0f, 5.9f, 40.1f, 160.0f, 240.0f};
  auto pick = [&rng](const auto& table) {
    return table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(rng)];
  };
  AnalysisParams p{};
  p.fRange = pick(ranges);
  p.nPulseWidth = pick(pulses);
  p.nSpacing = pick(spacings);
  p.fWavelength = pick(wavelengths);
  p.fBackscatter = 82.1f;
  p.fReflThreshold = -56.0f;
  p.fNonReflThreshold = std::uniform_int_distribution<int>(0, 1)(rng) ? 0.2f : 0.0f;
  p.fEndThreshold = std::uniform_int_distribution<int>(0, 1)(rng) ? 3.0f : 0.001f;
  p.nOption = std::uniform_int_distribution<int>(-5, 300)(rng);
  p.bCutAtEnd = std::uniform_int_distribution<int>(0, 1)(rng);
  return p;
}

void RunOne(const Input& in, std::mt19937& rng) {
  SCOPED_TRACE(testing::Message() << "n " << in.n << ", shape " << static_cast<int>(in.shape) << ", dx " << in.dx
                                  << ", seed " << in.seed);
  std::unique_ptr<AnalysisPoint[]> points = MakePoints(in);
  // The trailing () value-initialises every event, so fields the engine leaves unset read as zero.
  std::unique_ptr<AnalysisEvent[]> events(new AnalysisEvent[kMaxAnalysisEvents]());
  g_analysisParams = RandomParams(rng);
  const int m = AnalyzeTrace(points.get(), in.n, events.get(), g_analysisParams);
  ASSERT_GE(m, 0);
  ASSERT_LE(m, kMaxEngineEvents);
  // A NaN dx also lands here, since NaN > 0 is false.
  if (in.n < 11 || !(in.dx > 0.0f)) {
    EXPECT_EQ(m, 0);
  }
  if (m > 0) {
    EXPECT_EQ(events[0].nType, kAnalysisStart);
    EXPECT_EQ(events[0].fDistance, 0.0f);
  }
  for (int i = 0; i < m; ++i) {
    // The ±3e4 samples of the Extreme shape must not drive any reported attenuation to an infinity
    // or NaN.
    EXPECT_TRUE(std::isfinite(events[i].fAttenuation)) << i;
  }
}

TEST(AnalyzeTraceBounded, SmallArraysOfEveryLength) {
  std::mt19937 rng(11);
  for (int n = 0; n <= 60; ++n) {
    for (Shape shape : {Shape::Flat, Shape::Noise, Shape::Spikes, Shape::Extreme}) {
      // The seed n * 7 + shape gives each combination its own trace, while the shared rng makes
      // the parameters depend on the order of the runs.
      RunOne({n, shape, 0.002f, static_cast<uint32_t>(n * 7 + static_cast<int>(shape))}, rng);
    }
  }
}

TEST(AnalyzeTraceBounded, DegenerateAxes) {
  std::mt19937 rng(12);
  // Zero, negative, tiny and very wide sample spacings, each with the shortest length that passes
  // the sample-count check and with longer ones.
  for (float dx : {0.0f, -0.002f, 1e-7f, 1e-30f, 50.0f}) {
    for (int n : {11, 200, 3000}) RunOne({n, Shape::Fibre, dx, static_cast<uint32_t>(n)}, rng);
  }
  // One NaN on the axis.
  std::unique_ptr<AnalysisPoint[]> p(new AnalysisPoint[100]);
  for (int i = 0; i < 100; ++i) p[i] = {i * 0.002f, -20.0f};
  // A single NaN at sample 1 is enough to make the axis count as not rising, so no events are
  // expected.
  p[1].x = std::numeric_limits<float>::quiet_NaN();
  std::unique_ptr<AnalysisEvent[]> events(new AnalysisEvent[kMaxAnalysisEvents]());
  g_analysisParams = RandomParams(rng);
  EXPECT_EQ(AnalyzeTrace(p.get(), 100, events.get(), g_analysisParams), 0);
}

TEST(AnalyzeTraceBounded, RandomTraces) {
  std::mt19937 rng(13);
  const Shape shapes[] = {Shape::Flat, Shape::Noise, Shape::Spikes, Shape::Fibre, Shape::Steps, Shape::Extreme};
  const float spacings[] = {0.0005f, 0.002f, 0.008f, 0.064f};
  for (int k = 0; k < 150; ++k) {
    // Lengths start at 11, so each run clears the too-few-samples check and reaches the analysis
    // proper.
    const int n = std::uniform_int_distribution<int>(11, 6000)(rng);
    // The shape cycles with k, so each of the six shapes gets 25 runs.
    const Shape shape = shapes[k % std::size(shapes)];
    const float dx = spacings[std::uniform_int_distribution<size_t>(0, std::size(spacings) - 1)(rng)];
    RunOne({n, shape, dx, static_cast<uint32_t>(1000 + k)}, rng);
  }
}

// Long traces reach the far blocks of the noise scan and the coarse
// sample steps of the fibre-line transform.
TEST(AnalyzeTraceBounded, LongTraces) {
  std::mt19937 rng(14);
  for (int n : {10001, 15001, 64000}) {
    for (Shape shape : {Shape::Fibre, Shape::Spikes}) RunOne({n, shape, 0.002f, static_cast<uint32_t>(n)}, rng);
  }
}

}  // namespace
