#pragma once
// The records and work areas shared by the passes of the event-analysis
// engine: the point array of one trace, the event record, the parameter
// block, the candidate and derivative records, the noise scan and the
// engine's constants. Nothing here is persisted, so the layout is ours; only
// the field order follows the engine's own description of the records.
//
// The engine runs on the UI thread only and is not reentrant: the globals
// below are its static work areas.

#include <cstdint>

// One sample of a trace as the engine sees it: x = distance from the
// instrument in km (evenly spaced, x of sample 0 is 0), y = level in dB
// (0 at the top of the scale, falling along the fibre; the caller makes
// y = -sample / 1000 from the 0.001-dB samples). Single precision on
// purpose: the engine's thresholds are tuned to float arithmetic.
struct AnalysisPoint {
  float x;
  float y;
};

inline constexpr int kMaxAnalysisEvents = 1000;  // room the caller provides
inline constexpr int kMaxCandidates = 50;        // + one closing record
inline constexpr int kMaxNonReflective = 200;    // per run
inline constexpr int kNoiseBlockCount = 200;     // entries of g_blockNoise
inline constexpr int g_nNoiseBlock = 500;        // samples per noise block

// Engine event types. The fibre end is not a type of its own: it is a
// reflective or non-reflective event that carries kAnalysisEndFlag.
enum AnalysisEventType : int32_t {
  kAnalysisStart = 0,
  kAnalysisReflective = 2,
  kAnalysisNonReflective = 3,
};
inline constexpr int32_t kAnalysisEndFlag = 3;

// Meaning of the five region indices of an event, in their order.
enum AnalysisRegion : int {
  kRegionFitStart = 0,  // start of the stretch fitted before the event
  kRegionStart = 1,     // event start
  kRegionEnd = 2,       // event end
  kRegionFitEnd = 3,    // end of the stretch fitted after the event
  kRegionPeakMid = 4,   // middle of the flat top of a reflective peak
};

inline constexpr int kCommentSize = 20;

// One event of the engine's list. Callers hand over zeroed arrays of
// kMaxAnalysisEvents records.
struct AnalysisEvent {
  int32_t nType;       // AnalysisEventType
  float fDistance;     // km; 0 for the first event at the end of a run
  float fLevel;        // dB: fibre backscatter at the event; launch level for event 0
  float fReflectance;  // dB, negative; 0 for non-reflective events
  float fLoss;         // dB
  float fAttenuation;  // dB/km of the section in front of the event
  float fCumLoss;      // dB from the launch level to the event
  int32_t nRegion[5];  // sample indices, see AnalysisRegion
  int32_t nEndFlag;    // kAnalysisEndFlag = this event is the fibre end
  char szComment[kCommentSize];  // zero-terminated; "ghost" marks a ghost reflection
  int32_t nEventIndex;  // sample of the event (start of the rise when reflective)
  int32_t nSection;     // written by some passes, read by none
  int32_t nEndIndex;    // last sample of the event
  int32_t nStartIndex;  // first sample of the event
  int32_t nPeakIndex;   // highest sample of a reflective event
};

// The engine's settings and its two outputs. Lives for the whole program:
// the reanalysis dialog preloads itself from the values of the last run.
struct AnalysisParams {
  float fRange;        // km, the trace's acquisition range
  int32_t nPulseWidth;  // ns
  int32_t nSpacing;     // sample spacing in file units / 10000 (integer quotient)
  float fWavelength;    // nm
  float fBackscatter;   // dB, positive
  float fReflThreshold;     // dB
  float fNonReflThreshold;  // dB
  float fEndThreshold;      // dB
  int32_t nOption;      // when not 0, a sample index for the option filter
  int32_t nTotalLoss;   // output: cumulative loss at the fibre end, 0.001 dB
  int32_t nEndDistance;  // output: distance of the fibre end, m
  int32_t bCutAtEnd;    // not 0: events behind the fibre end are dropped
};
extern AnalysisParams g_analysisParams;

// A rising edge of the trace: a reflection or the launch at the fibre start.
struct EventCandidate {
  int32_t nType;   // 0 detected, 1 the closing record behind the last candidate
  int32_t nStart;  // sample where the edge begins
  int32_t nPeak;   // highest sample of the edge
  int32_t nEnd;    // sample where the event ends
  float fDistance;     // km, x of the start sample
  float fEndDistance;  // km, x of the end sample
  float fDistance2;    // km, x of the start sample again
};
extern EventCandidate g_eventCandidates[kMaxCandidates + 1];

// A step in the backscatter line between two candidates, without a peak.
struct NonReflectiveCandidate {
  int32_t nEventIndex;  // first sample of the deviation
  int32_t nEndIndex;
  float fDistance;      // km, x at the event index
  float fMidDistance;   // km, mean of x at the end index and the sample before
  int32_t nRegion[5];   // 0, event index, end index, 0, 0
};

// Per-sample slope of the section-smoothed trace. Arrays of these must start
// zeroed: the smoothing writes only the records of the stretches it smooths.
struct DerivativeRecord {
  int32_t nIndex = 0;
  double dSlope = 0.0;  // dB/km
};

// Mean absolute smoothing residual of each block of g_nNoiseBlock samples.
extern float g_blockNoise[kNoiseBlockCount];

// The noise constant, about -48.53 dB. The log is taken of the
// single-precision 0.00197 on purpose: the thresholds around it depend on
// that rounding. Most passes receive it narrowed to float.
double NoiseFloorConstant();
// Set to NoiseFloorConstant() at the start of every run (and at start-up).
extern double g_dNoiseFloor;
