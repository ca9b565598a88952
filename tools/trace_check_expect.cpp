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

std::optional<SectionLine> FitSection(const SorFields& f, double fromEvent, double toEvent) {
  const long n = static_cast<long>(f.samples.size());
  const double pulse = PulseSamples(f);
  // Clear of the earlier event's dead zone and of the later event's rise;
  // the first quarter of what is left is dropped too, for the tails of a
  // launch echo or a receiver's recovery.
  const double clear = fromEvent + 2 * pulse + 10, to = toEvent - std::max(5.0, pulse / 4);
  // The first quarter of what is left is dropped too, then half, then
  // three quarters while the samples still bend there.
  // A filler run anywhere between the events says the stretch is not
  // all fibre.
  {
    const long from = std::max(0L, static_cast<long>(std::ceil(fromEvent))),
               upTo = std::min(n - 1, static_cast<long>(std::floor(toEvent)));
    if (upTo > from && LongestRun(f, from, upTo) >= 100) return std::nullopt;
  }
  long a = 0, b = 0;
  Fit all;
  bool found = false;
  for (double share : {0.25, 0.5, 0.75}) {
    const double from = clear + (to - clear) * share;
    a = std::max(0L, static_cast<long>(std::ceil(from)));
    b = std::min(n - 1, static_cast<long>(std::floor(to)));
    if (b - a + 1 < 20) return std::nullopt;
    // A filler run or clipped samples are not fibre.
    if (LongestRun(f, a, b) >= 100) return std::nullopt;
    bool clipped = false;
    for (long i = a; i <= b; ++i)
      clipped = clipped || f.samples[static_cast<size_t>(i)] == 0 || f.samples[static_cast<size_t>(i)] == 0xFFFF;
    if (clipped) continue;
    Fit first, second;
    const long mid = (a + b) / 2;
    if (!LeastSquares(f, a, b, all) || !LeastSquares(f, a, mid, first) || !LeastSquares(f, mid + 1, b, second))
      return std::nullopt;
    // Noise near the end is no line; nor is a bend (a receiver's
    // recovery) or a step the file does not list: the two halves must
    // meet where they join and keep one slope.
    if (all.rms > 0.2) return std::nullopt;
    // Within 0.05 dB and a tenth of the window's own loss.
    const double half = static_cast<double>(b - a) / 2, bend = 0.05 + 0.1 * std::fabs(all.b) * (b - a);
    if (std::fabs(first.At(static_cast<double>(mid)) - second.At(static_cast<double>(mid))) <= bend &&
        std::fabs(first.b - second.b) * half <= bend) {
      found = true;
      break;
    }
  }
  if (!found) return std::nullopt;
  SectionLine line;
  line.level0 = all.a;
  line.slope = all.b;
  line.first = a;
  line.last = b;
  // The level's uncertainty at either end of the section: the spread over
  // the square root of the samples, grown by how far the end lies outside
  // the window.
  const double width = static_cast<double>(b - a + 1);
  const double reach = std::max({1.0, (static_cast<double>(a) - fromEvent) / width, (toEvent - static_cast<double>(b)) / width});
  line.uncertainty = all.rms / std::sqrt(width) * 2 * reach;
  return line;
}

std::optional<double> SamplesDrop(const SorFields& f) {
  const std::vector<SorEvent>& ev = f.key.events;
  if (f.samples.empty() || ev.empty()) return std::nullopt;
  size_t end = ev.size();
  for (size_t i = 0; i < ev.size(); ++i)
    if (IsEnd(ev[i])) {
      end = i;
      break;
    }
  if (end == ev.size() || ev[end].time == 0) return std::nullopt;
  size_t next = 0;
  while (next < ev.size() && ev[next].time == 0) ++next;
  const double launch = SampleOfTime(f, 0), endAt = SampleOfTime(f, ev[end].time);
  const std::optional<SectionLine> first = FitSection(f, launch, SampleOfTime(f, ev[next].time));
  const std::optional<SectionLine> last =
      FitSection(f, end == 0 ? launch : SampleOfTime(f, ev[end - 1].time), endAt);
  if (!first || !last) return std::nullopt;
  // A start before the first sample lies off the samples: the fit would
  // reach too far back.
  if (launch < -2 * PulseSamples(f) - 10) return std::nullopt;
  if (first->uncertainty > 0.1 || last->uncertainty > 0.1) return std::nullopt;
  const double drop = last->At(endAt) - first->At(launch);
  // A link gains nothing: a rise from the launch to the end says the lines
  // are not the fibre's (a filler, another trace behind the end).
  if (drop < -0.5) return std::nullopt;
  return drop;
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
            cCum = Column(w, "Cum"), cPrev = Column(w, "Dist.Prev"), cEnd = Column(w, "Dist.End"),
            cLossPrev = Column(w, "Loss Prev");
  size_t endRow = ev.size();
  for (size_t i = 0; i < ev.size(); ++i)
    if (IsEnd(ev[i])) {
      endRow = i;
      break;
    }
  const double extentKm = f.ExtentKm();
  const auto km = [&](size_t r) { return f.KmOfTime(static_cast<int32_t>(ev[r].time)); };
  const auto onTrace = [&](size_t r) {
    const double k = km(r);
    return static_cast<int32_t>(ev[r].time) != INT32_MIN && k <= extentKm * 1.0001 && k >= -extentKm;
  };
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
    const bool lowAttn = (f.wavelength == 1550 && e.attenuation < 160) || (f.wavelength == 1330 && e.attenuation < 300);
    if (r == 1 && u.factor != 1.0) {
      // The fitted first stretch is judged once, in km.
    } else if (r == 1 && cAttn >= 0 && !lowAttn) {
      // The first stretch's attenuation is the slope fitted on the
      // samples from the launch: the stored figure or the tool's own fit
      // of that stretch, within 0.02 dB/km and 10 %.
      const std::string shown = cell(cAttn);
      const std::optional<double> v = FirstNumber(shown);
      std::vector<double> expected;
      if (e.attenuation > 0) expected.push_back(e.attenuation / 1000.0);
      const double kmPerSample = f.KmOfTime(f.spacing / 10000.0);
      if (const std::optional<SectionLine> line = FitSection(f, SampleOfTime(f, 0), SampleOfTime(f, e.time));
          line && kmPerSample > 0)
        expected.push_back(line->slope / kmPerSample);
      if (!expected.empty()) {
        bool ok = false;
        for (double x : expected) ok = ok || (v && std::fabs(*v - x) <= 0.02 + 0.1 * std::fabs(x));
        std::string says;
        if (e.attenuation > 0) says = Fmt(expected[0], 3) + " (stored)";
        if (expected.size() > (e.attenuation > 0 ? 1u : 0u))
          says += (says.empty() ? "" : " or ") + Fmt(expected.back(), 3) + " (fitted)";
        t.Check(ok, "stored event figure shown otherwise", where, id + "Attn.", shown, says);
      }
    } else {
      stored(cAttn, "Attn.", r == 0 || lowAttn ? std::nullopt : std::optional<double>(e.attenuation / 1000.0 / u.factor));
    }

    if (u.factor != 1.0) continue;  // dB figures read alike in every unit: judged once

    // Loss Prev.: the fibre between this event and the one before, its
    // length times the section's attenuation, fitted on the samples (or
    // as stored where the samples give no line). Within 0.05 dB and 10 % of
    // the section's loss, for the ends of the section's line and the
    // events' own losses the row leaves out. "-.---" passes where the
    // Cum.Loss it follows has no value.
    if (r > 0 && cLossPrev >= 0 && onTrace(r) && onTrace(r - 1)) {
      const std::string shown = cell(cLossPrev);
      const std::optional<double> v = FirstNumber(shown);
      const double from = SampleOfTime(f, ev[r - 1].time), to = SampleOfTime(f, e.time);
      std::vector<double> expected;
      if (const std::optional<SectionLine> line = FitSection(f, from, to);
          line && line->uncertainty * 2 < 0.03)
        expected.push_back(line->slope * (to - from));
      if (e.attenuation > 0 && e.attenuation < 10000) expected.push_back(e.attenuation / 1000.0 * std::fabs(km(r) - km(r - 1)));
      const bool noCum = NoValue(cell(cCum)) || NoValue(w.table[r - 1][static_cast<size_t>(std::max(cCum, 0))]);
      if (!expected.empty() && !(noCum && !v)) {
        bool ok = false;
        for (double x : expected) ok = ok || (v && std::fabs(*v - x) <= 0.05 + 0.1 * std::fabs(x));
        std::string says = Fmt(expected[0], 3);
        if (expected.size() > 1) says += " or " + Fmt(expected[1], 3);
        t.Check(ok, "Loss Prev. differs from the fibre between the events", where, id + "Loss Prev.", shown,
                says + " (" + Fmt(std::fabs(km(r) - km(r - 1)) * u.factor, 5) + " " + u.name + " of fibre)");
      }
    }

    // The End row's Cum.Loss: the samples' level drop from the launch to
    // the end, within 0.5 dB. "-.---" passes only where the samples give
    // no line to judge by.
    // An end on the first row has no Cum.Loss column figure at all.
    if (end && r > 0 && cCum >= 0) {
      const std::string shown = cell(cCum);
      const std::optional<double> drop = SamplesDrop(f);
      const std::optional<double> v = FirstNumber(shown);
      if (drop && v)
        t.Check(std::fabs(*v - *drop) <= 0.5, "End row Cum.Loss differs from the samples' drop", where,
                id + "Cum.Loss", shown, Fmt(*drop, 3) + " (samples, launch to end)");
      else if (drop)
        t.Check(false, "End row Cum.Loss missing where the samples show the drop", where, id + "Cum.Loss", shown,
                Fmt(*drop, 3) + " (samples, launch to end)");
    }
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

}  // namespace tracecheck
