/*
 * Defines the engine's shared work areas, all zero-initialized, and sets the noise floor once at
 * start-up.
 */
#include "analysis/engine_records.h"

#include <cmath>

AnalysisParams g_analysisParams{};
EventCandidate g_eventCandidates[kMaxCandidates + 1]{};
float g_blockNoise[kNoiseBlockCount]{};

double NoiseFloorConstant() {
  return 5.0 * std::log10(static_cast<double>(0.00197f)) - 35.0;
}

double g_dNoiseFloor = NoiseFloorConstant();
