// trace_check's own expectations: what a figure should read, taken from
// the file's fields and its samples by this tool's code alone (never
// through the program's functions), and the judging of the texts the
// program shows against them.
//
// The frame: a stored time t (100 ps, from the user offset) stands on the
// samples at (t + user offset - acquisition offset) x 10000 / data spacing,
// the acquisition offset being the first sample's time from the front
// panel. On the instruments' files with offsets the reflections stand
// there, within a few samples; at t alone they stand a user offset's
// distance further on. (A reporting program's re-save that moved its
// samples without its acquisition offset does not follow it.)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "platform/recording_dc.h"
#include "tools/trace_check.h"

namespace tracecheck {

namespace {

std::string Fmt(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool NoValue(const std::string& text) { return !FirstNumber(text).has_value(); }

// Decimals of the first figure in a text.
int DecimalsOf(const std::string& text) {
  const std::string t = Trim(text);
  const size_t dot = t.find('.');
  if (dot == std::string::npos) return 0;
  size_t e = dot + 1;
  while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e]))) ++e;
  return static_cast<int>(e - dot - 1);
}

int Column(const WindowTexts& w, const char* start) {
  for (size_t c = 0; c < w.headings.size(); ++c)
    if (Trim(w.headings[c]).rfind(start, 0) == 0) return static_cast<int>(c);
  return -1;
}

bool IsEnd(const SorEvent& e) { return e.code.size() > 1 && (e.code[1] == 'E' || e.code[1] == 'D'); }

// The End event's row, or the event count where the file has none.
size_t EndRow(const std::vector<SorEvent>& ev) {
  size_t r = 0;
  while (r < ev.size() && !IsEnd(ev[r])) ++r;
  return r;
}

// Row r's location in km, as the Event Table shows it.
double RowKm(const SorFields& f, size_t r) { return f.KmOfTime(static_cast<int32_t>(f.key.events[r].time)); }

// Row r has a stored time that puts it on the trace (or a trace's length
// before it): only such a row has a location and distances to judge.
bool RowOnTrace(const SorFields& f, size_t r) {
  const double k = RowKm(f, r), extentKm = f.ExtentKm();
  return static_cast<int32_t>(f.key.events[r].time) != INT32_MIN && k <= extentKm * 1.0001 && k >= -extentKm;
}
bool IsReflective(const SorEvent& e) { return !e.code.empty() && (e.code[0] == '1' || e.code[0] == '2'); }

double Level(const SorFields& f, long i) { return f.samples[static_cast<size_t>(i)] * f.scaleFactor / 1e6; }

// The longest run of equal samples in [from, to].
long LongestRun(const SorFields& f, long from, long to) {
  long best = 0, run = 0;
  for (long i = from; i <= to; ++i) {
    run = i > from && f.samples[static_cast<size_t>(i)] == f.samples[static_cast<size_t>(i - 1)] ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

struct Fit {
  double a = 0, b = 0;  // level = a + b x sample
  double rms = 0;
  double At(double i) const { return a + b * i; }
};

bool LeastSquares(const SorFields& f, long from, long to, Fit& out) {
  const double n = static_cast<double>(to - from + 1);
  if (n < 2) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (long i = from; i <= to; ++i) {
    const double x = static_cast<double>(i), y = Level(f, i);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double d = n * sxx - sx * sx;
  if (d <= 0) return false;
  out.b = (n * sxy - sx * sy) / d;
  out.a = (sy - out.b * sx) / n;
  double ss = 0;
  for (long i = from; i <= to; ++i) ss += std::pow(Level(f, i) - out.At(static_cast<double>(i)), 2);
  out.rms = std::sqrt(ss / n);
  return true;
}

}  // namespace

double SampleOfTime(const SorFields& f, double time) {
  return (time + f.userOffset - f.acquisitionOffset) * f.SamplesPerTime();
}

double PulseSamples(const SorFields& f) {
  // The pulse covers half its duration of one-way time.
  return f.spacing ? f.pulseWidth * 5e4 / f.spacing : 0.0;
}

namespace {

// A filler run anywhere between the events says the stretch is not all
// fibre.
bool FillerBetween(const SorFields& f, double fromEvent, double toEvent) {
  const long n = static_cast<long>(f.samples.size());
  const long from = std::max(0L, static_cast<long>(std::ceil(fromEvent))),
             upTo = std::min(n - 1, static_cast<long>(std::floor(toEvent)));
  return upTo > from && LongestRun(f, from, upTo) >= 100;
}

enum class Window { kLine, kBends, kNone };

// Whether the samples [a, b] hold one clean line (all): kNone where they
// never could (too few, a filler run, noise), kBends where they are no line
// here (clipped, a bend or a step). The two halves must meet where they
// join and keep one slope within bendBase and bendShare of the window's
// own loss.
Window FitWindow(const SorFields& f, long a, long b, double bendBase, double bendShare, Fit& all) {
  if (b - a + 1 < 20) return Window::kNone;
  if (LongestRun(f, a, b) >= 100) return Window::kNone;
  for (long i = a; i <= b; ++i)
    if (f.samples[static_cast<size_t>(i)] == 0 || f.samples[static_cast<size_t>(i)] == 0xFFFF) return Window::kBends;
  Fit first, second;
  const long mid = (a + b) / 2;
  if (!LeastSquares(f, a, b, all) || !LeastSquares(f, a, mid, first) || !LeastSquares(f, mid + 1, b, second))
    return Window::kNone;
  // Noise near the end is no line; nor is a bend (a receiver's recovery)
  // or a step the file does not list.
  if (all.rms > 0.2) return Window::kNone;
  const double half = static_cast<double>(b - a) / 2, bend = bendBase + bendShare * std::fabs(all.b) * (b - a);
  return std::fabs(first.At(static_cast<double>(mid)) - second.At(static_cast<double>(mid))) <= bend &&
                 std::fabs(first.b - second.b) * half <= bend
             ? Window::kLine
             : Window::kBends;
}

SectionLine LineOf(const Fit& all, long a, long b, double fromEvent, double toEvent) {
  SectionLine line;
  line.level0 = all.a;
  line.slope = all.b;
  line.first = a;
  line.last = b;
  // The level's uncertainty at either end of the section: twice the
  // standard error of the fitted line there, which grows with how far the
  // end lies from the window's middle.
  const double width = static_cast<double>(b - a + 1), middle = (a + b) / 2.0;
  const double spread = width * (width * width - 1) / 12.0;
  const double reach = std::max(std::fabs(fromEvent - middle), std::fabs(toEvent - middle));
  line.uncertainty = 2 * all.rms * std::sqrt(1 / width + reach * reach / spread);
  return line;
}

// Clear of the earlier event's dead zone (two pulses and 10 samples) and
// of the later event's rise.
std::pair<double, double> ClearSpan(const SorFields& f, double fromEvent, double toEvent) {
  const double pulse = PulseSamples(f);
  return {fromEvent + 2 * pulse + 10, toEvent - std::max(5.0, pulse / 4)};
}

}  // namespace

std::optional<SectionLine> FitSection(const SorFields& f, double fromEvent, double toEvent) {
  const long n = static_cast<long>(f.samples.size());
  const auto [clear, to] = ClearSpan(f, fromEvent, toEvent);
  if (FillerBetween(f, fromEvent, toEvent)) return std::nullopt;
  // The first quarter of what is left is dropped, for the tails of a
  // launch echo or a receiver's recovery; then half, then three quarters
  // while the samples still bend there. The halves may differ by 0.05 dB
  // and a tenth of the window's own loss.
  for (double share : {0.25, 0.5, 0.75}) {
    const double from = clear + (to - clear) * share;
    const long a = std::max(0L, static_cast<long>(std::ceil(from)));
    const long b = std::min(n - 1, static_cast<long>(std::floor(to)));
    Fit all;
    const Window w = FitWindow(f, a, b, 0.05, 0.1, all);
    if (w == Window::kNone) return std::nullopt;
    if (w == Window::kLine) return LineOf(all, a, b, fromEvent, toEvent);
  }
  return std::nullopt;
}

namespace {

// The fibre's own slope: the median of the clean sections' slopes between
// the events past the first one, up to the End; none where there is none.
std::optional<double> FibreSlope(const SorFields& f) {
  const std::vector<SorEvent>& ev = f.key.events;
  std::vector<double> slopes;
  for (size_t r = 1; r < ev.size() && r <= EndRow(ev); ++r) {
    if (ev[r - 1].time <= 0 || ev[r].time <= ev[r - 1].time) continue;
    const std::optional<SectionLine> line = FitSection(f, SampleOfTime(f, ev[r - 1].time), SampleOfTime(f, ev[r].time));
    if (line && line->uncertainty <= 0.1 && line->last - line->first + 1 >= 100) slopes.push_back(line->slope);
  }
  if (slopes.empty()) return std::nullopt;
  std::nth_element(slopes.begin(), slopes.begin() + static_cast<long>(slopes.size() / 2), slopes.end());
  return slopes[slopes.size() / 2];
}

// The first stretch's end, in samples: the first event past the zero
// point, whether or not an event stands at the zero point (an event the
// opened file had counts too).
std::optional<double> FirstStretchEnd(const SorFields& f) {
  std::optional<int32_t> next;
  for (const SorEvent& e : f.key.events)
    if (e.time > 0 && (!next || e.time < *next)) next = e.time;
  for (const int32_t time : f.openedEventTimes)
    if (time > 0 && (!next || time < *next)) next = time;
  return next ? std::optional<double>(SampleOfTime(f, *next)) : std::nullopt;
}

// No fibre loses more than this at any wavelength an instrument uses
// (multimode fibre at 850 nm stays under it); a stretch falling faster is
// the receiver recovering, not fibre.
constexpr double kNoFibreDbPerKm = 3.5;

}  // namespace

bool FirstStretchHoldsNoFibre(const SorFields& f) {
  if (f.samples.empty() || f.key.events.empty()) return false;
  const double kmPerSample = f.KmOfTime(f.spacing / 10000.0);
  const std::optional<double> end = FirstStretchEnd(f);
  if (!end || kmPerSample <= 0) return false;
  const double launch = SampleOfTime(f, 0);
  const std::optional<SectionLine> far = FitSection(f, launch, *end);
  if (!far || far->slope / kmPerSample <= kNoFibreDbPerKm) return false;
  // Its later half too: a recovery still falls there, where a bend into
  // fibre would have levelled out.
  const auto [clear, to] = ClearSpan(f, launch, *end);
  const long a = std::max(0L, static_cast<long>(std::ceil((clear + to) / 2)));
  const long b = std::min(static_cast<long>(f.samples.size()) - 1, static_cast<long>(std::floor(to)));
  Fit later;
  return b - a + 1 >= 20 && LeastSquares(f, a, b, later) && later.b / kmPerSample > kNoFibreDbPerKm;
}

std::optional<SectionLine> LaunchLine(const SorFields& f) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (f.samples.empty() || ev.empty()) return std::nullopt;
  const double launch = SampleOfTime(f, 0);
  // A start before the first sample lies off the samples: the fit would
  // reach too far back.
  if (launch < -2 * PulseSamples(f) - 10) return std::nullopt;
  const std::optional<double> stretchEnd = FirstStretchEnd(f);
  if (!stretchEnd) return std::nullopt;
  const double end = *stretchEnd;
  if (FillerBetween(f, launch, end)) return std::nullopt;
  // A stretch that is all recovery gives no level at the zero point: no
  // loss from the launch can be judged.
  if (FirstStretchHoldsNoFibre(f)) return std::nullopt;
  // A line fitted only on the stretch's far part (the samples bend before
  // it) says little of the level at the zero point, three times its width
  // away; nor does one too uncertain.
  const auto trusted = [&](const std::optional<SectionLine>& line) {
    return line && line->uncertainty <= 0.1 &&
           line->first - launch <= 1.5 * static_cast<double>(line->last - line->first + 1);
  };
  // The level at the zero point is read from the part of the stretch
  // nearest it that keeps one slope: the whole stretch, else its near half,
  // quarter, eighth or sixteenth, their halves within 0.05 dB (a long first
  // stretch may bend, and a line fitted past the bend misses the zero
  // point; a step the table does not list, an event deleted, lifts it).
  // Failing those, the far part, as any section is fitted.
  //
  // A near part rising faster than the fibre further on (by more than 3
  // standard errors of its slope and half the fibre's) lies on the
  // receiver still recovering from the front panel's echo: a short
  // recovery can keep one slope over a part of a few dozen samples, and
  // its line meets the zero point tenths of a dB low.
  const long n = static_cast<long>(f.samples.size());
  const auto [clear, to] = ClearSpan(f, launch, end);
  const std::optional<double> fibre = FibreSlope(f);
  const auto recovering = [&](const Fit& w, long a, long b) {
    if (!fibre) return false;
    const double count = static_cast<double>(b - a + 1);
    const double rms = std::max(w.rms, 0.5 * f.scaleFactor / 1e6);
    return w.b - *fibre > 3 * rms * std::sqrt(12 / (count * count * count)) + 0.5 * std::fabs(*fibre);
  };
  for (double share : {1.0, 0.5, 0.25, 0.125, 0.0625}) {
    const long a = std::max(0L, static_cast<long>(std::ceil(clear)));
    const long b = std::min(n - 1, static_cast<long>(std::floor(clear + (to - clear) * share)));
    Fit all;
    if (FitWindow(f, a, b, 0.05, 0.0, all) != Window::kLine) continue;
    if (share < 1.0 && recovering(all, a, b)) continue;
    const std::optional<SectionLine> line = LineOf(all, a, b, launch, static_cast<double>(b));
    if (trusted(line)) return line;
  }
  // Failing those, the far part, as any section is fitted; but where its
  // slope is steeper than the fibre's further on, it lies on the receiver
  // recovering from the front panel's echo, whose tail a line follows too
  // steeply back to the zero point. The level is then read past it, where
  // the samples keep the fibre's slope, and carried to the zero point along
  // that slope.
  const std::optional<SectionLine> far = FitSection(f, launch, end);
  if (!far) return std::nullopt;
  if (fibre) {
    const long block = std::max(10L, static_cast<long>(std::ceil(PulseSamples(f))));
    const double floor = 0.5 * f.scaleFactor / 1e6;
    for (long a = far->first; far->last - a + 1 >= 20; a += block) {
      Fit w;
      if (!LeastSquares(f, a, far->last, w)) break;
      const double count = static_cast<double>(far->last - a + 1), rms = std::max(w.rms, floor);
      const double slopeError = rms * std::sqrt(12 / (count * count * count));
      if (std::fabs(w.b - *fibre) > 3 * slopeError + 0.5 * std::fabs(*fibre)) continue;
      if (a == far->first) break;  // no recovery: the far part is fibre
      double mean = 0;
      for (long i = a; i <= far->last; ++i) mean += Level(f, i);
      mean /= count;
      const double middle = (a + far->last) / 2.0;
      SectionLine line;
      line.slope = *fibre;
      line.level0 = mean - *fibre * middle;
      line.first = a;
      line.last = far->last;
      // The mean's error, and a quarter of the fibre's loss over the reach
      // for how well its slope carries here.
      line.uncertainty = 2 * rms / std::sqrt(count) + 0.25 * std::fabs(*fibre) * (middle - launch);
      return line.uncertainty <= 0.1 ? std::optional<SectionLine>(line) : std::nullopt;
    }
  }
  return trusted(far) ? far : std::nullopt;
}

namespace {

// The line of the section in front of key event row (past the zero
// point): from the previous event, or from the zero point for the first
// event past it. The first stretch's far part gives its event's level
// (the launch line may be its near part, and the stretch may bend); the
// launch line only where it spans the whole stretch (one too short for a
// far part).
std::optional<SectionLine> LineBefore(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  const double launch = SampleOfTime(f, 0), at = SampleOfTime(f, ev[row].time);
  const bool first = row == 0 || ev[row - 1].time <= 0;
  const double from = first ? launch : SampleOfTime(f, ev[row - 1].time);
  if (from >= at) return std::nullopt;
  std::optional<SectionLine> line = FitSection(f, from, at);
  // After an edit the section may hold the step of an event the opened
  // file had (a Delete took it away) and then keeps no line: the fibre in
  // front of this event starts behind the last such event, as it did in
  // the opened file.
  if (!line) {
    double behind = from;
    for (const int32_t time : f.openedEventTimes) {
      const double s = SampleOfTime(f, time);
      if (time > 0 && s > behind && s < at) behind = s;
    }
    if (behind > from) return FitSection(f, behind, at);
  }
  if (!line && first) {
    const std::optional<SectionLine> whole = LaunchLine(f);
    if (whole && static_cast<double>(whole->last) >= std::floor(ClearSpan(f, launch, at).second) - 1) line = whole;
  }
  return line;
}

}  // namespace

std::optional<SamplesLoss> SamplesCumLoss(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (row >= ev.size() || ev[row].time <= 0) return std::nullopt;
  const std::optional<SectionLine> first = LaunchLine(f);
  if (!first) return std::nullopt;
  const double launch = SampleOfTime(f, 0), at = SampleOfTime(f, ev[row].time);
  const std::optional<SectionLine> section = LineBefore(f, row);
  if (!section || section->uncertainty > 0.1) return std::nullopt;
  const double drop = section->At(at) - first->At(launch);
  // A link gains nothing: a rise from the launch says the lines are not
  // the fibre's (a filler, another trace behind the end).
  if (drop < -0.5) return std::nullopt;
  const bool same = section->first == first->first && section->last == first->last;
  SamplesLoss out;
  out.value = drop;
  out.uncertainty = first->uncertainty + (same ? 0.0 : section->uncertainty);
  out.sectionUncertainty = section->uncertainty;
  out.sectionSamples = section->last - section->first + 1;
  return out;
}

std::optional<SamplesLoss> SamplesLevelDifference(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (row == 0 || row >= ev.size() || ev[row].time <= 0) return std::nullopt;
  // Each event's level is the line of the section before it, at the
  // event; the launch's own level is the first stretch's at the zero point.
  const auto levelAt = [&](size_t r) -> std::optional<std::pair<double, const SectionLine>> {
    if (ev[r].time <= 0) {
      const std::optional<SectionLine> line = LaunchLine(f);
      if (!line) return std::nullopt;
      return std::make_pair(line->At(SampleOfTime(f, 0)), *line);
    }
    const std::optional<SectionLine> line = LineBefore(f, r);
    if (!line || line->uncertainty > 0.1) return std::nullopt;
    return std::make_pair(line->At(SampleOfTime(f, ev[r].time)), *line);
  };
  const auto here = levelAt(row), before = levelAt(row - 1);
  if (!here || !before) return std::nullopt;
  SamplesLoss out;
  out.value = here->first - before->first;
  const bool same = here->second.first == before->second.first && here->second.last == before->second.last;
  out.sectionUncertainty = here->second.uncertainty + (same ? 0.0 : before->second.uncertainty);
  out.uncertainty = out.sectionUncertainty;
  out.sectionSamples = here->second.last - here->second.first + 1;
  return out;
}

namespace {

// The level the samples hold at toEvent where the section from fromEvent
// holds no line of its own (too short, or wavering): the mean of its clear
// samples carried to the event along the fibre's slope, in blocks of 20
// samples (two pulses, if longer). The blocks at the start that stand off
// the rest are the previous event's settling and are left out; then every
// block, and the two halves, must keep within 0.05 dB of each other: a step
// or a bend gives no level. None with under 20 samples left, a filler run
// or a clipped sample.
std::optional<std::pair<double, double>> CarriedLevel(const SorFields& f, double fromEvent, double toEvent) {
  const std::optional<double> fibre = FibreSlope(f);
  if (!fibre || FillerBetween(f, fromEvent, toEvent)) return std::nullopt;
  const long n = static_cast<long>(f.samples.size());
  const auto [clear, to] = ClearSpan(f, fromEvent, toEvent);
  long a = std::max(0L, static_cast<long>(std::ceil(clear)));
  const long b = std::min(n - 1, static_cast<long>(std::floor(to)));
  if (b - a + 1 < 20) return std::nullopt;
  for (long i = a; i <= b; ++i)
    if (f.samples[static_cast<size_t>(i)] == 0 || f.samples[static_cast<size_t>(i)] == 0xFFFF) return std::nullopt;
  const auto carried = [&](long from, long upTo) {
    double sum = 0;
    for (long i = from; i <= upTo; ++i) sum += Level(f, i) + *fibre * (toEvent - static_cast<double>(i));
    return sum / static_cast<double>(upTo - from + 1);
  };
  const long block = std::max(20L, static_cast<long>(std::ceil(2 * PulseSamples(f))));
  while (b - a + 1 >= 2 * block && std::fabs(carried(a, a + block - 1) - carried(a + block, b)) > 0.05) a += block;
  const double level = carried(a, b);
  for (long k = a; k + block - 1 <= b; k += block) {
    const long upTo = b - (k + block) + 1 < block ? b : k + block - 1;
    if (std::fabs(carried(k, upTo) - level) > 0.05) return std::nullopt;
  }
  const long mid = (a + b) / 2;
  if (std::fabs(carried(a, mid) - carried(mid + 1, b)) > 0.05) return std::nullopt;
  double ss = 0;
  for (long i = a; i <= b; ++i) ss += std::pow(Level(f, i) + *fibre * (toEvent - static_cast<double>(i)) - level, 2);
  const double count = static_cast<double>(b - a + 1), rms = std::sqrt(ss / count);
  if (rms > 0.2) return std::nullopt;
  // The mean's error, and a quarter of the fibre's loss over the reach.
  const double uncertainty = 2 * rms / std::sqrt(count) + 0.25 * std::fabs(*fibre) * (toEvent - (a + b) / 2.0);
  return std::make_pair(level, uncertainty);
}

}  // namespace

std::optional<SamplesLoss> SamplesShortDifference(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (row == 0 || row >= ev.size() || ev[row].time <= 0 || ev[row].time <= ev[row - 1].time) return std::nullopt;
  const double launch = SampleOfTime(f, 0);
  // The level at an event: the line before it where that is clean, else
  // the carried mean of its section; the zero point's is the launch line's.
  const auto levelAt = [&](size_t r) -> std::optional<std::pair<double, double>> {
    if (ev[r].time <= 0) {
      const std::optional<SectionLine> line = LaunchLine(f);
      if (!line) return std::nullopt;
      return std::make_pair(line->At(launch), line->uncertainty);
    }
    const double at = SampleOfTime(f, ev[r].time);
    if (const std::optional<SectionLine> line = LineBefore(f, r);
        line && line->uncertainty <= 0.1 && line->last - line->first + 1 >= 100)
      return std::make_pair(line->At(at), line->uncertainty);
    const double from = r == 0 || ev[r - 1].time <= 0 ? launch : SampleOfTime(f, ev[r - 1].time);
    return CarriedLevel(f, from, at);
  };
  const double from = ev[row - 1].time <= 0 ? launch : SampleOfTime(f, ev[row - 1].time);
  const auto here = CarriedLevel(f, from, SampleOfTime(f, ev[row].time)), before = levelAt(row - 1);
  if (!here || !before) return std::nullopt;
  SamplesLoss out;
  out.value = here->first - before->first;
  out.uncertainty = out.sectionUncertainty = here->second + before->second;
  return out;
}

std::optional<SamplesRange> SamplesCumLossRange(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (row >= ev.size() || ev[row].time <= 0 || f.samples.empty()) return std::nullopt;
  const std::optional<SectionLine> first = LaunchLine(f);
  if (!first) return std::nullopt;
  const long n = static_cast<long>(f.samples.size());
  const double launch = SampleOfTime(f, 0), at = SampleOfTime(f, ev[row].time);
  const double from = row == 0 || ev[row - 1].time <= 0 ? launch : SampleOfTime(f, ev[row - 1].time);
  // From the previous event to a pulse and 3 samples past this one (its
  // stored time may stand a little before its rise).
  const long a = std::max(0L, static_cast<long>(std::floor(from)));
  const long b = std::min(n - 1, static_cast<long>(std::ceil(at + PulseSamples(f) + 3)));
  if (a > b || at >= static_cast<double>(n)) return std::nullopt;
  const double zero = first->At(launch);
  SamplesRange out;
  out.low = out.high = Level(f, a) - zero;
  for (long i = a; i <= b; ++i) {
    out.low = std::min(out.low, Level(f, i) - zero);
    out.high = std::max(out.high, Level(f, i) - zero);
  }
  // The line of the nearest clean stretch before, at the event: the
  // launch line when no later one is clean.
  std::optional<SectionLine> before = first;
  for (size_t k = row; k-- > 0 && ev[k].time > 0;)
    if (const std::optional<SectionLine> line = LineBefore(f, k); line && line->uncertainty <= 0.1) {
      before = line;
      break;
    }
  out.low = std::min(out.low, before->At(at) - zero);
  out.high = std::max(out.high, before->At(at) - zero);
  out.slack = 0.05 + first->uncertainty;
  return out;
}

std::optional<double> SamplesDrop(const SorFields& f) {
  const std::vector<SorEvent>& ev = f.key.events;
  for (size_t i = 0; i < ev.size(); ++i)
    if (IsEnd(ev[i])) {
      const std::optional<SamplesLoss> drop = SamplesCumLoss(f, i);
      return drop ? std::optional<double>(drop->value) : std::nullopt;
    }
  return std::nullopt;
}

std::optional<double> SamplesStep(const SorFields& f, size_t row) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (row >= ev.size()) return std::nullopt;
  if (ev[row].time <= 0) return 0.0;  // the launch: no step of its own
  if (row + 1 >= ev.size()) return std::nullopt;
  const std::optional<SamplesLoss> before = SamplesCumLoss(f, row);
  const double at = SampleOfTime(f, ev[row].time), next = SampleOfTime(f, ev[row + 1].time);
  if (!before || next <= at) return std::nullopt;
  const std::optional<SectionLine> after = FitSection(f, at, next);
  const std::optional<SectionLine> launch = LaunchLine(f);
  if (!after || !launch || after->uncertainty > 0.1) return std::nullopt;
  return after->At(at) - launch->At(SampleOfTime(f, 0)) - before->value;
}

std::optional<ReflectionSpan> FindReflection(const SorFields& f, double time) {
  const long n = static_cast<long>(f.samples.size());
  const double at = SampleOfTime(f, time);
  const long reach = static_cast<long>(2 * PulseSamples(f)) + 15;
  const long lo = static_cast<long>(std::floor(at)) - reach, hi = static_cast<long>(std::ceil(at)) + reach;
  if (lo - 20 < 0 || hi >= n) return std::nullopt;
  // The fibre before: the median level of the 20 samples before the
  // window.
  std::vector<double> before;
  for (long i = lo - 20; i < lo; ++i) before.push_back(Level(f, i));
  std::nth_element(before.begin(), before.begin() + 10, before.end());
  const double base = before[10];
  long peak = lo;
  for (long i = lo; i <= hi; ++i)
    if (Level(f, i) < Level(f, peak)) peak = i;
  const double height = base - Level(f, peak);
  // Only a reflection standing clear of the fibre is judged.
  if (height < 1.0) return std::nullopt;
  ReflectionSpan s;
  s.peak = peak;
  s.rise = peak;
  while (s.rise > lo && Level(f, s.rise - 1) < base - 0.1 * height) --s.rise;
  s.top = peak;
  while (s.top < hi && Level(f, s.top + 1) <= Level(f, peak) + 0.05 * height) ++s.top;
  return s;
}

// ---- Judging ----

void JudgeRange(Tally& t, const std::string& where, const std::string& text, const SorFields& f, const Unit& u) {
  const std::string shown = Trim(text);
  if (f.acquisitionRange == 0) {
    // No time field: "Auto" without a distance field, else the distance
    // field's reading is the program's; the data's extent bounds it.
    const std::optional<double> v = FirstNumber(shown);
    const double extent = f.ExtentKm() * u.factor;
    const bool ok = shown.find("Auto") != std::string::npos ? f.acquisitionRangeDistance == 0
                                                           : v && *v >= 0.5 * extent && *v <= 2.0 * extent;
    t.Check(ok, "range differs from the file's", where, "Range", shown, Fmt(extent, 1) + " " + u.name + " (data's extent)");
    return;
  }
  const double expected = f.KmOfTime(f.acquisitionRange) * u.factor;
  const std::optional<double> v = FirstNumber(shown);
  // 2 %, and half a unit of the digit the text stops at.
  const bool ok = v && std::fabs(*v - expected) <= 0.02 * expected + 0.5 * std::pow(10.0, -DecimalsOf(shown));
  t.Check(ok, "range differs from the file's", where, "Range", shown, Fmt(expected, 3) + " " + u.name + " (time field, 2 %)");
}

void JudgeTable(Tally& t, const SorFields& f, const WindowTexts& w, const Unit& u, const std::string& where) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (w.table.size() != ev.size() || ev.empty() || !f.groupIndex) return;
  const int cLoc = Column(w, "Location"), cRefl = Column(w, "Refl"), cLoss = Column(w, "Ins"), cAttn = Column(w, "Attn"),
            cPrev = Column(w, "Dist.Prev"), cEnd = Column(w, "Dist.End");
  const size_t endRow = EndRow(ev);
  const auto km = [&](size_t r) { return RowKm(f, r); };
  const auto onTrace = [&](size_t r) { return RowOnTrace(f, r); };
  for (size_t r = 0; r < ev.size(); ++r) {
    const std::vector<std::string>& row = w.table[r];
    const auto cell = [&](int c) { return c >= 0 && c < static_cast<int>(row.size()) ? Trim(row[static_cast<size_t>(c)]) : std::string(); };
    const std::string id = "row " + std::to_string(r + 1) + " ";
    const SorEvent& e = ev[r];
    const bool start = e.time == 0, end = r == endRow;
    // A distance to the printed digit: one unit of the last digit covers
    // a figure rounded once on either side.
    const auto distance = [&](int c, const char* name, std::optional<double> expectedKm) {
      if (c < 0) return;
      const std::string shown = cell(c);
      if (!expectedKm) {
        t.Check(NoValue(shown), "location or distance differs from the file's times", where, id + name, shown, "-.---");
        return;
      }
      const double expected = *expectedKm * u.factor;
      const std::optional<double> v = FirstNumber(shown);
      const int decimals = v ? DecimalsOf(shown) : 5;
      // One unit of the last digit, and a float's precision (the program
      // keeps locations as floats).
      const bool ok = v && std::fabs(*v - expected) <= std::pow(10.0, -decimals) * 1.01 + 2.4e-7 * std::fabs(expected);
      t.Check(ok, "location or distance differs from the file's times", where, id + name, shown,
              Fmt(expected, decimals) + " (stored time x c / group index)");
    };
    distance(cLoc, "Location", onTrace(r) ? std::optional<double>(km(r)) : std::nullopt);
    if (r > 0 && onTrace(r) && onTrace(r - 1)) distance(cPrev, "Dist.Prev.", std::fabs(km(r) - km(r - 1)));
    if (r == 0 && cPrev >= 0) distance(cPrev, "Dist.Prev.", std::nullopt);
    if (endRow < ev.size() && onTrace(r) && onTrace(endRow))
      distance(cEnd, "Dist.End", end ? std::nullopt : std::optional<double>(std::fabs(km(endRow) - km(r))));

    // Stored figures, to the printed digit; "-.---" where the file has none.
    const auto stored = [&](int c, const char* name, std::optional<double> expected) {
      if (c < 0) return;
      const std::string shown = cell(c);
      const std::optional<double> v = FirstNumber(shown);
      const bool ok = expected ? v && std::fabs(*v - *expected) <= 0.0015 : !v;
      t.Check(ok, "stored event figure shown otherwise", where, id + name, shown,
              expected ? Fmt(*expected, 3) + " (stored)" : std::string("-.---"));
    };
    const bool sane16 = std::abs(e.loss) < 32000;
    if (u.factor == 1.0) stored(cLoss, "Ins.Loss", start || end || e.loss == 0 || !sane16 ? std::nullopt : std::optional<double>(e.loss / 1000.0));
    // A reflectance is negative whatever sign the maker stored; an event
    // coded non-reflective has none (a start or end so coded may show
    // what is stored).
    const bool reflValue = e.reflectance != 0 && std::abs(static_cast<long>(e.reflectance)) < 100000;
    const std::optional<double> refl =
        reflValue ? std::optional<double>(-std::fabs(e.reflectance / 1000.0)) : std::nullopt;
    if (u.factor != 1.0) {
    } else if (!IsReflective(e) && (start || end) && cRefl >= 0 && NoValue(cell(cRefl))) stored(cRefl, "Refl.", std::nullopt);
    else stored(cRefl, "Refl.", IsReflective(e) || start || end ? refl : std::nullopt);
    // At 1550 and 1330 nm (the stored wavelength counts tenths of a nm) a
    // stored attenuation of 0 or less is no measurement: "-.---", 0 or the
    // stored figure pass, and no fit is asked of row 2.
    const bool lowAttn = (f.wavelength == 15500 || f.wavelength == 13300) && e.attenuation <= 0;
    if (r == 1 && u.factor != 1.0) {
      // The fitted first stretch is judged once, in km.
    } else if (r == 1 && cAttn >= 0 && !lowAttn) {
      // The first stretch's attenuation is the slope fitted on the
      // samples from the launch: the stored figure or the tool's own fit
      // of that stretch, within 0.02 dB/km and 10 %. A stretch that holds
      // no fibre has no attenuation of its own: "-.---" passes there.
      const std::string shown = cell(cAttn);
      const std::optional<double> v = FirstNumber(shown);
      const bool noFibre = !v && FirstStretchHoldsNoFibre(f);
      std::vector<double> expected;
      if (e.attenuation > 0) expected.push_back(e.attenuation / 1000.0);
      const double kmPerSample = f.KmOfTime(f.spacing / 10000.0);
      if (const std::optional<SectionLine> line = FitSection(f, SampleOfTime(f, 0), SampleOfTime(f, e.time));
          line && kmPerSample > 0)
        expected.push_back(line->slope / kmPerSample);
      if (!expected.empty() && !noFibre) {
        bool ok = false;
        for (double x : expected) ok = ok || (v && std::fabs(*v - x) <= 0.02 + 0.1 * std::fabs(x));
        std::string says;
        if (e.attenuation > 0) says = Fmt(expected[0], 3) + " (stored)";
        if (expected.size() > (e.attenuation > 0 ? 1u : 0u))
          says += (says.empty() ? "" : " or ") + Fmt(expected.back(), 3) + " (fitted)";
        t.Check(ok, "stored event figure shown otherwise", where, id + "Attn.", shown, says);
      }
    } else {
      if (lowAttn && cAttn >= 0 && r > 0) {
        const std::string shown = cell(cAttn);
        const std::optional<double> v = FirstNumber(shown);
        const double storedFigure = e.attenuation / 1000.0 / u.factor;
        t.Check(!v || std::fabs(*v) <= 0.0015 || std::fabs(*v - storedFigure) <= 0.0015, "stored event figure shown otherwise",
                where, id + "Attn.", shown, "-.---, 0.000 or " + Fmt(storedFigure, 3) + " (stored)");
      } else {
        stored(cAttn, "Attn.", r == 0 ? std::nullopt : std::optional<double>(e.attenuation / 1000.0 / u.factor));
      }
    }
  }
  // dB figures read alike in every unit: judged once.
  if (u.factor == 1.0) JudgeLosses(t, f, w, where);
}

void JudgeLosses(Tally& t, const SorFields& f, const WindowTexts& w, const std::string& where,
                 std::optional<size_t> typedLossRow) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (w.table.size() != ev.size() || ev.empty() || !f.groupIndex) return;
  const int cLoss = Column(w, "Ins"), cCum = Column(w, "Cum"), cLossPrev = Column(w, "Loss Prev");
  const size_t endRow = EndRow(ev);
  const auto km = [&](size_t r) { return RowKm(f, r); };
  const auto onTrace = [&](size_t r) { return RowOnTrace(f, r); };
  size_t firstPast = 0;  // the first event past the zero point
  while (firstPast < ev.size() && ev[firstPast].time <= 0) ++firstPast;
  for (size_t r = 0; r < ev.size(); ++r) {
    const std::vector<std::string>& row = w.table[r];
    const auto cell = [&](int c) { return c >= 0 && c < static_cast<int>(row.size()) ? Trim(row[static_cast<size_t>(c)]) : std::string(); };
    const std::string id = "row " + std::to_string(r + 1) + " ";
    const SorEvent& e = ev[r];
    const bool end = r == endRow;

    // Loss Prev.: the samples' level difference between the two events
    // (each the line of the section before it, at the event) less the
    // previous row's shown loss, or the fibre between them at the stored
    // attenuation; within 0.05 dB and 10 % of the figure, plus the lines'
    // uncertainty. A section under 100 samples, or with no clean line,
    // takes its samples' carried mean, and the stored attenuation only
    // where they give no level. After a row whose loss shows no value the figure
    // carries that event's own step: it is judged only where the samples
    // show no step there. "-.---" passes where the Cum.Loss it follows has
    // no value.
    // A row past the End has none: what lies behind the End is taken as
    // no fibre of the link.
    if (r > endRow && cLossPrev >= 0 && endRow < ev.size())
      t.Check(NoValue(cell(cLossPrev)), "Loss Prev. shown past the End", where, id + "Loss Prev.", cell(cLossPrev),
              "-.---");
    else if (r > 0 && cLossPrev >= 0 && onTrace(r) && onTrace(r - 1)) {
      const std::string shown = cell(cLossPrev);
      const std::optional<double> v = FirstNumber(shown);
      const double lengthKm = std::fabs(km(r) - km(r - 1));
      const std::optional<double> prevLoss =
          cLoss >= 0 && cLoss < static_cast<int>(w.table[r - 1].size()) ? FirstNumber(w.table[r - 1][static_cast<size_t>(cLoss)])
                                                                          : std::nullopt;
      const std::optional<double> step = SamplesStep(f, r - 1);
      const bool unshownStep = !prevLoss && !(step && std::fabs(*step) <= 0.05);
      std::vector<double> expected;
      double slack = 0;
      const std::optional<SamplesLoss> difference = SamplesLevelDifference(f, r);
      // A section too short for a line of its own, or holding none: its
      // samples' carried mean still gives the level difference, and it is
      // judged by that alone: the stored attenuation leaves out a loss the
      // previous row shows and the samples do not.
      std::optional<SamplesLoss> shortDifference;
      if (difference && difference->sectionSamples >= 100) {
        expected.push_back(difference->value - prevLoss.value_or(0.0));
        slack = difference->sectionUncertainty;
      } else if ((shortDifference = SamplesShortDifference(f, r))) {
        expected.push_back(shortDifference->value - prevLoss.value_or(0.0));
        slack = shortDifference->sectionUncertainty;
      }
      // The stored attenuation gives the fibre alone: not over an event the
      // opened file had and the edit took away (its step lies between).
      const bool stepBetween = std::any_of(f.openedEventTimes.begin(), f.openedEventTimes.end(), [&](int32_t time) {
        return time > std::min(ev[r - 1].time, ev[r].time) && time < std::max(ev[r - 1].time, ev[r].time);
      });
      // Nor after a loss typed by hand: the step the typed figure leaves out
      // (or counts twice) falls to the Loss Prev. after it.
      const bool afterTyped = typedLossRow && *typedLossRow + 1 == r;
      if (e.attenuation > 0 && e.attenuation < 10000 && !stepBetween && !afterTyped && !shortDifference)
        expected.push_back(e.attenuation / 1000.0 * lengthKm);
      const bool noCum = NoValue(cell(cCum)) || NoValue(w.table[r - 1][static_cast<size_t>(std::max(cCum, 0))]);
      if (!expected.empty() && !(noCum && !v) && !unshownStep) {
        bool ok = false;
        for (double x : expected) ok = ok || (v && std::fabs(*v - x) <= 0.05 + slack + 0.1 * std::fabs(x));
        std::string says = Fmt(expected[0], 3);
        if (expected.size() > 1) says += " or " + Fmt(expected[1], 3);
        t.Check(ok, "Loss Prev. differs from the samples between the events", where, id + "Loss Prev.", shown,
                says + " (" + Fmt(lengthKm, 5) + " km of fibre)");
      }
    }

    // Cum.Loss: the line of the section before the event, at the event,
    // less the launch line at the zero point, within 0.05 dB and both
    // lines' uncertainty, where both lines are clean. "-.---" on the End
    // row, and on the first event past the zero point, is listed where the
    // samples show the drop. Where the section is no clean line, a figure
    // outside the range the samples show over it (and the line of the
    // nearest clean stretch before it) is listed, up to the End.
    if (cCum >= 0 && onTrace(r) && e.time > 0) {
      const std::string shown = cell(cCum);
      const std::optional<SamplesLoss> drop = SamplesCumLoss(f, r);
      const std::optional<double> v = FirstNumber(shown);
      if (drop && v)
        t.Check(std::fabs(*v - drop->value) <= 0.05 + drop->uncertainty,
                "Cum.Loss differs from the samples' drop from the launch", where, id + "Cum.Loss", shown,
                Fmt(drop->value, 3) + " +- " + Fmt(0.05 + drop->uncertainty, 3) + " (samples, launch to the event)");
      else if (drop && end)
        t.Check(false, "End row Cum.Loss missing where the samples show the drop", where, id + "Cum.Loss", shown,
                Fmt(drop->value, 3) + " (samples, launch to end)");
      else if (drop && r == firstPast)
        t.Check(false, "first event's Cum.Loss missing where the samples show the drop", where, id + "Cum.Loss", shown,
                Fmt(drop->value, 3) + " (samples, launch to the event)");
      else if (!drop && v && r <= endRow)
        if (const std::optional<SamplesRange> range = SamplesCumLossRange(f, r))
          t.Check(*v >= range->low - range->slack && *v <= range->high + range->slack,
                  "Cum.Loss outside the samples' range over its section", where, id + "Cum.Loss", shown,
                  Fmt(range->low, 3) + " .. " + Fmt(range->high, 3) + " +- " + Fmt(range->slack, 3) +
                      " (samples from the previous event to this one, less the launch)");
    }
  }
}

void JudgeReopenedLosses(Tally& t, const WindowTexts& kept, const WindowTexts& reopened, const std::string& where) {
  for (size_t r = 0; r < std::min(kept.table.size(), reopened.table.size()); ++r)
    for (size_t c = 1; c < std::min({kept.table[r].size(), reopened.table[r].size(), kept.headings.size()}); ++c) {
      const std::string& heading = kept.headings[c];
      if (heading.find("Cum.Loss") == std::string::npos && heading.find("Loss Prev") == std::string::npos) continue;
      t.Check(SameFigure(reopened.table[r][c], kept.table[r][c], 0.0015),
              "Cum.Loss or Loss Prev. reads otherwise after the saved file reopens", where,
              "row " + std::to_string(r + 1) + " " + heading, Trim(reopened.table[r][c]), Trim(kept.table[r][c]));
    }
}

void JudgePrintedSummary(Tally& t, const std::vector<std::string>& lines, const WindowTexts& w, const std::string& where) {
  for (const char* label : {"Total Length", "Total Loss", "Total Attn.", "Total ORL"}) {
    const auto it = w.fiber.find(label);
    if (it == w.fiber.end()) continue;
    for (const std::string& line : lines) {
      const size_t at = line.find(std::string(label) + ":");
      if (at == std::string::npos) continue;
      // The value runs to the next label on the line.
      std::string value = line.substr(at + std::string(label).size() + 1);
      value = Trim(value.substr(0, value.find("Total ")));
      t.Check(SameFigure(value, it->second, 0.0015), "printed or exported figure differs from the window", where, label,
              value, Trim(it->second) + " (Total Fiber Information)");
      break;
    }
  }
}

void JudgeLossPrevNotNegative(Tally& t, const SorFields& f, const WindowTexts& w, const std::string& where) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (w.table.size() != ev.size()) return;
  const int cLossPrev = Column(w, "Loss Prev"), cLoss = Column(w, "Ins");
  if (cLossPrev < 0) return;
  for (size_t r = 1; r < ev.size(); ++r) {
    const std::vector<std::string>& row = w.table[r];
    if (static_cast<size_t>(cLossPrev) >= row.size()) continue;
    const std::string shown = Trim(row[static_cast<size_t>(cLossPrev)]);
    const std::optional<double> v = FirstNumber(shown);
    if (!v) continue;
    // Fibre between the events: a clean line whose loss grows.
    const double from = SampleOfTime(f, ev[r - 1].time), to = SampleOfTime(f, ev[r].time);
    if (!(to > from)) continue;
    const std::optional<SectionLine> line = FitSection(f, from, to);
    if (!line || line->uncertainty > 0.05 || line->slope < 0 || line->last - line->first + 1 < 100) continue;
    // Unless the samples' own level difference less the previous row's
    // shown loss is negative too (a loss stored above the step).
    const std::optional<double> prevLoss =
        cLoss >= 0 && static_cast<size_t>(cLoss) < w.table[r - 1].size() ? FirstNumber(w.table[r - 1][static_cast<size_t>(cLoss)])
                                                                         : std::nullopt;
    // A previous section too short for a line gives its carried mean, as
    // the Loss Prev. judge takes it.
    std::optional<SamplesLoss> difference = SamplesLevelDifference(f, r);
    if (!difference) difference = SamplesShortDifference(f, r);
    double floor = -0.0015;
    if (difference)
      floor = std::min(floor, difference->value - prevLoss.value_or(0.0) - 0.05 - difference->sectionUncertainty);
    t.Check(*v >= floor, "negative Loss Prev. where the samples show fibre", where,
            "row " + std::to_string(r + 1) + " Loss Prev.", shown,
            ">= " + Fmt(floor, 3) + " (" + Fmt(line->slope * (to - from), 3) + " dB of fibre on the samples)");
  }
}

void JudgeFiberSummary(Tally& t, const SorFields& f, const WindowTexts& w, const Unit& u, const std::string& where) {
  const auto value = [&](const char* label) -> std::string {
    const auto it = w.fiber.find(label);
    return it == w.fiber.end() ? std::string() : Trim(it->second);
  };
  const std::string lengthText = value("Total Length"), lossText = value("Total Loss"), attnText = value("Total Attn.");
  const std::optional<double> length = FirstNumber(lengthText), loss = FirstNumber(lossText),
                              attn = FirstNumber(attnText);
  // One span: the stored loss the summary shows and the table's fit of the
  // End row differ by a few hundredths at most.
  const int cCum = Column(w, "Cum");
  const size_t endRow = EndRow(f.key.events);
  // Where the instrument's end-to-end markers start before the zero point
  // its stored loss spans the launch fibre too: the summary must give the
  // End row's span. Elsewhere the stored loss spans the table's own and
  // is shown as stored. A stored 0 is none measured.
  if (loss && f.key.endToEndLoss != 0 && f.key.endToEndMarkers[0] >= 0)
    t.Check(std::fabs(*loss - f.key.endToEndLoss / 1000.0) <= 0.0015, "Total Loss differs from the End row's Cum.Loss",
            where, "Total Loss", lossText, Fmt(f.key.endToEndLoss / 1000.0, 3) + " (stored, over the table's span)");
  else if (loss && f.key.endToEndLoss != 0 && cCum >= 0 && endRow < w.table.size() && w.table.size() == f.key.events.size() &&
      static_cast<size_t>(cCum) < w.table[endRow].size()) {
    const std::string endCum = Trim(w.table[endRow][static_cast<size_t>(cCum)]);
    if (const std::optional<double> e = FirstNumber(endCum))
      t.Check(std::fabs(*loss - *e) <= 0.10, "Total Loss differs from the End row's Cum.Loss", where, "Total Loss",
              lossText, endCum + " (End row Cum.Loss, within 0.10)");
  }
  // Total Attn. x Total Length = Total Loss, to the digits printed.
  if (length && loss && attn) {
    const double digits = 0.5 * std::pow(10.0, -DecimalsOf(attnText)) * std::fabs(*length) +
                          0.5 * std::pow(10.0, -DecimalsOf(lengthText)) * std::fabs(*attn) +
                          0.5 * std::pow(10.0, -DecimalsOf(lossText)) + 1e-6;
    t.Check(std::fabs(*attn * *length - *loss) <= digits, "Total Attn. x Total Length differs from Total Loss", where,
            "Total Attn.", attnText, Fmt(*loss / (*length != 0 ? *length : 1.0), 3) + " dB/" + u.name +
            " (Total Loss / Total Length)");
  }
}

void JudgeOnReflection(Tally& t, const SorFields& f, size_t row, double shownSample, const std::string& kind,
                       const std::string& where, const std::string& field) {
  if (row >= f.key.events.size() || f.samples.empty()) return;
  const SorEvent& e = f.key.events[row];
  if (!IsReflective(e) || e.time == 0) return;
  const std::optional<ReflectionSpan> s = FindReflection(f, e.time);
  if (!s) return;
  // On the reflection from its rise to its top, with three samples of
  // slack; before the rise also two pulses and 15 samples more (the
  // search's own reach), for an event time taken at the foot of a slow
  // edge. A mark in another frame stands hundreds of samples off.
  const double from = s->rise - 3 - 2 * PulseSamples(f) - 15, to = s->top + 3.0;
  const bool ok = shownSample >= from && shownSample <= to;
  t.Check(ok, kind, where, field, "sample " + Fmt(shownSample, 0),
          "samples " + Fmt(from, 0) + " .. " + Fmt(to, 0) + " (the reflection, peak " + std::to_string(s->peak) + ")");
}

std::vector<DrawnMark> MarksInPicture(const QImage& picture, int symbolWidth, double pixelsPerSample) {
  // Only the marks are drawn on the white picture: each run of coloured
  // columns is one mark, or several that overlap. A mark stands at its
  // picture's middle column; a run's marks stand from its first column
  // to its last, less up to a symbol's width.
  std::vector<DrawnMark> out;
  if (!(pixelsPerSample > 0)) return out;
  const auto coloured = [&](int x) {
    for (int y = 0; y < picture.height(); ++y)
      if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  const double half = symbolWidth / 2.0;
  for (int x = 0; x < picture.width();) {
    if (!coloured(x)) {
      ++x;
      continue;
    }
    int end = x;
    while (end + 1 < picture.width() && coloured(end + 1)) ++end;
    // The symbol's coloured columns lie within its picture: its middle is
    // at most half a symbol from either end of the run.
    const double from = std::min(x + half - 1, end - half + 1) - 1, to = std::max(x + half - 1, end - half + 1) + 1;
    out.push_back({from / pixelsPerSample, to / pixelsPerSample});
    x = end + 1;
  }
  return out;
}

std::vector<DrawnMark> MarksInStrokes(const plat::RecordingDc& page, const plat::Rect& box, double samples) {
  // A flag is a few short black strokes standing on the box's bottom edge,
  // at most 12 units wide and 13 high; flags that overlap read as one run.
  std::vector<std::pair<int, int>> strokes;
  const int low = std::min(box.top, box.bottom), high = std::max(box.top, box.bottom);
  for (const plat::DrawCall& c : page.CallsOf(plat::DrawCall::Op::LineTo)) {
    if (c.pts.size() < 2 || c.pen.color != 0) continue;
    const plat::Point a = c.pts[0], b = c.pts[1];
    if (std::abs(a.x - b.x) > 12 || std::abs(a.y - b.y) > 13) continue;
    // On the bottom edge, inside the box (17 units up at most).
    const bool onEdge = [&](int y) {
      return box.bottom < box.top ? y >= low && y <= low + 17 : y <= high && y >= high - 17;
    }(a.y) && (box.bottom < box.top ? b.y >= low && b.y <= low + 17 : b.y <= high && b.y >= high - 17);
    if (!onEdge) continue;
    strokes.push_back({std::min(a.x, b.x), std::max(a.x, b.x)});
  }
  std::sort(strokes.begin(), strokes.end());
  std::vector<DrawnMark> out;
  const double width = box.right - box.left;
  if (!(width > 0) || !(samples > 0)) return out;
  const auto sample = [&](double x) { return (x - box.left) * samples / width; };
  for (size_t i = 0; i < strokes.size();) {
    int a = strokes[i].first, b = strokes[i].second;
    size_t j = i + 1;
    while (j < strokes.size() && strokes[j].first <= b + 1) b = std::max(b, strokes[j++].second);
    // Each flag's own place lies from 1 unit right of its left stroke to
    // 2 units left of its right one, whatever its shape.
    out.push_back({sample(a + 1 - 1), sample(b - 2 + 1)});
    i = j;
  }
  return out;
}

void JudgeDrawnMarks(Tally& t, const SorFields& f, const std::vector<DrawnMark>& marks, const std::string& where) {
  const std::vector<SorEvent>& ev = f.key.events;
  for (size_t row = 0; row < ev.size(); ++row) {
    const SorEvent& e = ev[row];
    if (!IsReflective(e) || e.time == 0) continue;
    const std::optional<ReflectionSpan> s = FindReflection(f, e.time);
    if (!s) continue;
    // The reflection as a mark on it may stand (see JudgeOnReflection).
    const double from = s->rise - 3 - 2 * PulseSamples(f) - 15, to = s->top + 3.0;
    bool ok = false;
    double nearest = -1e300;
    for (const DrawnMark& m : marks) {
      ok = ok || (m.to >= from && m.from <= to);
      const double mid = (m.from + m.to) / 2;
      if (std::fabs(mid - s->peak) < std::fabs(nearest - s->peak)) nearest = mid;
    }
    t.Check(ok, "mark drawn off the event's reflection", where, "row " + std::to_string(row + 1) + " mark",
            marks.empty() ? std::string("no mark drawn") : "nearest mark at sample " + Fmt(nearest, 0),
            "samples " + Fmt(from, 0) + " .. " + Fmt(to, 0) + " (the reflection, peak " + std::to_string(s->peak) + ")");
  }
}

void JudgeCumLossToA(Tally& t, const SorFields& f, size_t row, const std::map<std::string, std::string>& marker,
                     const std::string& where) {
  const auto it = marker.find("Cum.Loss to A");
  // A row at or before the zero point has no loss from it (none is given).
  if (it == marker.end()) return;
  const std::optional<SamplesLoss> drop = SamplesCumLoss(f, row);
  const std::optional<double> v = FirstNumber(it->second);
  if (!drop || !v) return;
  t.Check(std::fabs(*v - drop->value) <= 0.05 + drop->uncertainty,
          "Cum.Loss differs from the samples' drop from the launch", where, "Cum.Loss to A", Trim(it->second),
          Fmt(drop->value, 3) + " +- " + Fmt(0.05 + drop->uncertainty, 3) + " (samples, launch to the event)");
}

void JudgeClickedRow(Tally& t, const SorFields& f, size_t row, const std::map<std::string, std::string>& marker,
                     const std::string& where) {
  if (row >= f.key.events.size()) return;
  const SorEvent& e = f.key.events[row];
  // Marker Information gives the loss of an end or of an event at time 0,
  // the reflectance of an event coded non-reflective and a stored zero
  // no value.
  const bool lossNone = e.time == 0 || IsEnd(e) || e.loss == 0 || std::abs(e.loss) >= 32000;
  const bool reflNone = (!e.code.empty() && e.code[0] == '0') || e.reflectance == 0 ||
                        std::abs(static_cast<long>(e.reflectance)) >= 100000;
  const struct {
    const char* label;
    bool none;
    double value;
  } expected[] = {{"Ins.Loss at A", lossNone, e.loss / 1000.0},
                  {"Refl. at A", reflNone, -std::fabs(e.reflectance / 1000.0)}};
  for (const auto& x : expected) {
    const auto it = marker.find(x.label);
    if (it == marker.end()) continue;
    const std::string shown = Trim(it->second);
    const std::optional<double> v = FirstNumber(shown);
    const bool ok = x.none ? !v : v && std::fabs(*v - x.value) <= 0.0015;
    t.Check(ok, "Marker Information after a click differs from the file's event", where, x.label, shown,
            x.none ? std::string("-.---") : Fmt(x.value, 3) + " dB (stored)");
  }
}

bool KeyEventsChanged(const SorKey& a, const SorKey& b) {
  if (a.events.size() != b.events.size()) return true;
  for (size_t i = 0; i < a.events.size(); ++i) {
    const SorEvent &x = a.events[i], &y = b.events[i];
    if (x.time != y.time || x.loss != y.loss || x.reflectance != y.reflectance || x.attenuation != y.attenuation ||
        x.code != y.code)
      return true;
  }
  return false;
}

bool KeptOutOfASave(const SaveKeeps& k, const std::string& window, const std::string& field) {
  const auto has = [&](const char* part) { return field.find(part) != std::string::npos; };
  if (!k.ownBlock && window == "Marker Information") return true;
  if (!k.ownBlock && has("Cum.Loss")) return true;
  if (k.reanalysisSaveAs && window == "Parameters" && has("Threshold")) return true;
  if (k.deletedClickedRow && window == "Marker Information" && (has("Ins.Loss at") || has("Refl. at"))) return true;
  return false;
}

std::optional<size_t> AddedRow(const SorKey& opened, const SorKey& saved) {
  for (size_t r = 0; r < saved.events.size(); ++r)
    if (std::none_of(opened.events.begin(), opened.events.end(),
                     [&](const SorEvent& o) { return o.time == saved.events[r].time; }))
      return r;
  return std::nullopt;
}

}  // namespace tracecheck
