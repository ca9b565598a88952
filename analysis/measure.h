#pragma once
// The small numeric services that move between sample indices, distances
// and SR-4731 time units, fit least-squares lines over trace levels and
// measure splice loss, reflectance and cumulative loss. Most are members of
// COtdrDoc (declared in document/otdr_doc.h, defined in measure.cpp); this
// header adds what lives beside them.
//
// 1e10 (kNoValue) is the common "no value" result of the fits and losses.

#include <cstdint>
#include <string_view>

#include "document/otdr_doc.h"
#include "document/trace_kind.h"

// The "no value" result of the fits and losses, in double.
inline constexpr double kNoValueD = 1e10;

// A run of this many equal samples is no backscatter: instruments fill the
// dead zone before the fibre, or a clipped stretch, with one repeated value,
// while real fibre samples change within a few dozen samples even where
// the slope is below the sample step. No fit is made over one.
inline constexpr int kFlatRunSamples = 100;

// Speed of light for distances from SR-4731 propagation times (group index
// x 100000) and for trace lengths from the data spacing.
inline constexpr double kLightTime = 2.99792458;
inline constexpr double kLightSpacing = 0.299792458;

// One frame for a .sor file's event times and its samples. The file counts
// its event times, the events' marker locations and its end-to-end markers
// from the user offset (the far end of a launch fibre), while its samples
// start at the acquisition offset, the time of the first sample from the
// front panel (negative when the acquisition starts before the panel). A
// stored time t therefore stands on the samples at
//   (t + user offset - acquisition offset) / (data spacing / 10000).
// The Event Table and the file keep the stored times; every place that
// puts an event row on the samples, or a place on the samples back into the
// rows' frame, goes through EventRowSampleKm / SampleKmToRowKm. Without
// either offset they change nothing.
//
// The frame's offset in the file's 100 ps units: user minus acquisition.
// The conversions between stored times and sample indices with their own
// rounding (TimeToSampleIndex, the region read-back, the reanalysis
// write-back) add it in time units.
int64_t EventFrameOffsetTime(const SorRecord& sor);
// The frame's offset as a distance along the samples, in km.
double EventFrameOffsetKm(const SorRecord& sor);

// One trace's frame, taken from its kind (0 .sor, 1 .trc, -1 unknown; only a
// .sor trace has a frame) and its record. A printed cell keeps it as a value:
// by the time the cell is drawn, the record it came from may hold the next
// file of a batch.
class EventFrame {
public:
  EventFrame() = default;  // no frame: a row stands where it says
  EventFrame(int kind, const SorRecord& sor);
  // Where a location in the rows' frame (km, as the Event Table keeps it)
  // stands along the samples, in km from the first sample.
  double SampleKm(double rowKm) const { return rowKm + offsetKm_; }
  // The inverse: a place along the samples (km) in the rows' frame.
  double RowKm(double sampleKm) const { return sampleKm - offsetKm_; }

private:
  double offsetKm_ = 0.0;
};

// The same for a trace at hand: the mark of a row, the marker a click on it
// sets and every readout that finds it start here.
double EventRowSampleKm(double rowKm, int kind, const SorRecord& sor);
double SampleKmToRowKm(double sampleKm, int kind, const SorRecord& sor);

// While one of these lives, the conversions that would show a message box
// for an unknown file kind answer 0 quietly: a window that paints must never
// open a modal box (it would repaint under the box and stack another). The
// trace windows hold one for the length of their drawing. UI thread only.
class MeasurePaintScope {
public:
  MeasurePaintScope();
  ~MeasurePaintScope();
  MeasurePaintScope(const MeasurePaintScope&) = delete;
  MeasurePaintScope& operator=(const MeasurePaintScope&) = delete;
  static bool Active();
};

// CalcMarkerLoss of a .sor trace in its two parts, for a caller that
// measures every event against one launch level: the launch level (kNoValueD
// when it cannot be found), and event i's cumulative loss from it
// (0 <= i < the key-event count; kNoValueD for an event at or before the
// zero point, or where the stretch in front of it holds no fibre to fit).
// Levels are read only from fibre: the stretch between two events less an
// echo (a pulse) at each end, begun where its samples join its line; the
// file's fit window is kept only inside that stretch, with 20 samples or
// more on the stretch's line, else the stretch's own line is taken; a
// flat run of one repeated sample (a filler before the backscatter, a
// clipped stretch) is cut from a window's ends.
double MarkerLaunchLevel(const SorRecord& sor, const TrcRecord& trc, int n, const double* level, double range);
double MarkerLossFromLaunch(int i, double launch, const SorRecord& sor, int n, const double* level);

// The cumulative loss from the launch to a sample (a marker): the level
// there less the launch level above, in single precision, so that every
// window and page that shows "Cum.Loss" at a marker shows one figure.
// kNoValueD for a trace other than a .sor (kind 0), without a launch level,
// or for a sample on a flat run of equal samples (no fibre there).
double MarkerCumulativeLoss(int sample, int kind, const SorRecord& sor, const TrcRecord& trc, int n,
                            const double* level, double range);

// |v| widened to double.
double FAbsF(float v);

// The names the trace graph uses for the same services.
float GetDistance_Position(int kind, const SorRecord& sor, const TrcRecord& trc, double range, int index);
float RoundToDecimals(float x, int n);

// The key event nearest a sample, by where its mark stands on the samples
// (its stored time in the samples' frame): the one event Marker Information
// and the pages' readouts at a marker speak of. Of two equally near the
// first wins; -1 for a trace other than a .sor (kind 0), or with no key
// events. Its figures are shown by the Event Table's own cell rule.
int NearestKeyEvent(int sample, int kind, const SorRecord& sor, const TrcRecord& trc, double range);

// The key event whose mark stands on the sample (its stored time in the
// samples' frame, where a click on its row puts a marker, of n samples);
// the first such, or -1. A marker there reads that event's figures as its
// row shows them, not the samples of the event's own echo or step.
int KeyEventAtSample(int sample, const SorRecord& sor, int n);
