/*
 * Turns parameter, fibre and marker figures into the fixed-width value strings the information
 * views draw, and models optical return loss. Distances arrive in km and are scaled by the
 * caller's unit factor and named by its unit string. No-value inputs (0, 1e10, a near-zero length)
 * yield dash or "Auto" texts.
 */
#include "shell/info_texts.h"

#include <algorithm>
#include <cmath>

#include "document/value_format.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

using plat::Format;

// ---- Parameters window ----

std::string ParaRangeText(float distanceKm, int fileKind, const std::string& unit, double factor) {
  // Nonzero file kinds get the wider field.
  if (distanceKm == 0.0f) return "Auto";
  if (fileKind != 0) return Format(" %7.1f ", distanceKm * factor) + unit;
  return Format(" %4.1f ", distanceKm * factor) + unit;
}

std::string ParaPulseText(int ns) { return Format(" %4d ns", ns); }
std::string ParaWavelengthText(int nm) { return Format(" %5d nm", nm); }
std::string ParaIorText(float ior) { return Format(" %8.5f", static_cast<double>(ior)); }
std::string ParaScatterText(float db) { return Format("  %5.1f dB", static_cast<double>(db)); }

std::string ParaAvgTimeText(int t) {
  if (t == 0) return g_uiText[kTextUnlimited];
  if (t > 7200) return "   -----";
  // Splitting each part into tens and units pads it to two digits: 3725 gives h 1, m 2, s 5, shown
  // as "  01:02:05".
  const int h = t / 3600, m = (t % 3600) / 60, s = t % 60;
  return Format("  %d%d:%d%d:%d%d", h / 10, h % 10, m / 10, m % 10, s / 10, s % 10);
}

std::string ParaEndThresholdText(float db) { return Format("  %6.3f dB", static_cast<double>(db)); }
std::string ParaNonReflThresholdText(float db) { return Format(" %6.3f dB", static_cast<double>(db)); }
// The minus is in the format, so 0.5 and -0.5 both read "  -0.500 dB".
std::string ParaReflThresholdText(float db) { return Format("  -%5.3f dB", std::fabs(static_cast<double>(db))); }

std::string ParaSampleDistText(float spacingKm, const std::string& unit, double factor) {
  // d is in the display unit; below 0.0008 the text drops to inches or centimetres, e.g. 0.0005
  // kft is 6 in.
  const double d = spacingKm * factor;
  if (unit == "kft") {
    if (d < 0.0008) return Format("    %2.0f in", d * 1000 * 12);
    if (d < 0.0099) return Format("  %3.2f ft", d * 1000);
    return Format(" %3.2f ft", d * 1000);
  }
  if (unit == "mi") {
    if (d < 0.0008) return Format("    %2.0f in", d * 1760 * 36);
    return Format("  %3.2f yd", d * 1760);
  }
  if (d < 0.0008) return Format("    %2.0f cm", d * 1000 * 100);
  return Format("  %3.2f m", d * 1000);
}

// ---- Total fibre information window ----

std::string FiberDateText(const MeasureTime& t) {
  return Format("%02d/%02d/%04d %02d:%02d:%02d", t.nMonth, t.nMday, t.nYear, t.nHour, t.nMin, t.nSec);
}

std::string FiberLengthText(float length, const std::string& unit, double factor) {
  if (length == 0.0f) return "---.---";
  return Format("%7.5f ", length * factor) + unit;
}

std::string FiberLossText(float length, float totalLoss) {
  // Loss and attenuation are shown only for a length over 1e-6 in magnitude.
  if (std::fabs(length) > 0.000001f) return Format("%7.3f dB", static_cast<double>(totalLoss));
  return "---.---";
}

std::string FiberAttnText(float length, float avgAttenuation, const std::string& unit, double factor) {
  // Dividing by the factor gives a figure per display unit: with factor 2, 0.4 dB/km reads 0.200.
  if (std::fabs(length) > 0.000001f) return Format("%7.3f dB/", avgAttenuation / factor) + unit;
  return "  -.--- dB/" + unit;
}

std::string FiberOrlText(float orl) { return Format("  %7.3f dB", static_cast<double>(orl)); }
std::string FiberEventCountText(int count) { return Format("  %d", count); }

float OrlModel(float s, float lengthKm, float wavelength) {
  const float L = lengthKm;
  auto near = [wavelength](float nominal) { return std::fabs(wavelength - nominal) < 1.0f; };
  // Without a matching branch c0 and c1 stay 0, the reflection sum drops out and the result is b,
  // as for 1550 nm past 27 km.
  float a = 0.19f, c0 = 0.0f, c1 = 0.0f;
  bool subtract = true;
  if (near(1310.0f)) {
    a = 0.3f;
    subtract = false;
    if (L <= 1.6f) {
      c0 = 0.981f, c1 = -0.1877f;
    } else if (L <= 27.0f) {
      c0 = 0.7187f, c1 = -0.0264f;
    } else if (L <= 85.0f) {
      c0 = -0.006375f, c1 = 0.000455f;
    }
  } else if (near(1550.0f)) {
    if (L <= 27.0f) {
      c0 = 0.7978f, c1 = -0.008599f;
      subtract = false;
    }
  } else if (near(1490.0f)) {
    subtract = false;
    if (L <= 1.6f) {
      c0 = 1.525f, c1 = -0.9418f;
    } else if (L <= 27.0f) {
      c0 = 0.7665f, c1 = -0.01f;
    } else if (L <= 85.0f) {
      c0 = 0.00309f, c1 = 0.000241f;
    } else {
      subtract = true;
    }
  } else {
    if (L <= 80.0f) {
      c0 = 0.4022f, c1 = -0.00501f;
      subtract = false;
    }
  }
  // b is the fibre's backscatter return in dB, lowered by 3 when subtract holds; an L of 0 makes
  // the log argument 0 and b infinite.
  double b = -10.0 * std::log10(0.0005 * (1.0 - std::exp(-0.46 * a * L)));
  if (subtract) b -= 3.0;
  // t inverts the weighted reflection sum plus the linear backscatter, so the result is their
  // return loss; a non-positive t falls back to b.
  const double t = 1.0 / ((c0 + c1 * L) * s + 1.0 / std::pow(10.0, b / 10.0));
  return static_cast<float>(t > 0 ? 10.0 * std::log10(t) : b);
}

float TotalOrl(const EventRow* rows, int count, float wavelength) {
  count = std::clamp(count, 0, kMaxEventRows);
  int e = -1;
  for (int i = 0; i < count; ++i) {
    if (rows[i].nType == kEventEnd) {
      e = i;
      break;
    }
  }
  if (e <= 0) return 0.0f;
  float s = 0.0f;
  for (int i = 0; i <= e; ++i) {
    // A reflectance counts only strictly between 6 and 70 dB in magnitude, adding its linear
    // value: -40 dB adds 0.0001.
    if (rows[i].nType == kEventNonReflective) continue;
    const float r = std::fabs(rows[i].fReflectance);
    if (r > 6.0f && r < 70.0f) s += std::pow(10.0f, -r / 10.0f);
  }
  return OrlModel(s, rows[e].fLocation, wavelength);
}

uint16_t OrlFieldValue(float orl) {
  // 32.4567 dB gives 32457, -1 dB gives 0, and 70 dB gives 65535.
  if (!std::isfinite(orl)) return 0;
  // Rounded, as the window shows it, so the figure reads back the same.
  return static_cast<uint16_t>(std::clamp(std::round(static_cast<double>(orl) * 1000.0), 0.0, 65535.0));
}

// ---- Marker information window ----

std::string MarkerDistText(double distKm, const std::string& unit, double factor, MileChoice& choice) {
  const double x = distKm * factor;
  if (distKm < 0.00001) return Format("%8.5f ", x) + unit;
  // choice keeps the unit picked here so that MarkerLsaAttnText, called after this, scales to
  // match.
  if (unit == "mi") {
    if (x > 0.1) {
      choice = MileChoice::Mile;
      return Format("%8.5f ", x) + "mi";
    }
    if (x * 1760 > 1.0) {
      choice = MileChoice::Yard;
      return Format("%8.2f ", x * 1760) + "yd";
    }
    choice = MileChoice::Inch;
    return Format("%8.1f ", x * 1760 * 36) + "in";
  }
  const bool feet = unit == "kft";
  // When plat::TruncToInt32 of x gives 0 the text steps down to metres or feet, then to
  // centimetres or inches.
  if (plat::TruncToInt32(x) != 0) return Format("%8.5f ", x) + (feet ? "kft" : "km");
  const double m = x * 1000;
  if (plat::TruncToInt32(m) != 0) return Format("%8.2f ", m) + (feet ? "ft" : "m");
  return feet ? Format("%8.1f ", m * 12) + "in" : Format("%8.1f ", m * 100) + "cm";
}

std::string MarkerLsaAttnText(double a, const std::string& unit, double factor, MileChoice choice) {
  if (a == 1e10) return "  -.--- dB/" + unit;
  double v = a / factor;
  // For a yard or inch distance text the per-unit value is multiplied by 1760/1000.
  if (unit == "mi" && choice != MileChoice::Mile) v = a * 1760 / factor / 1000;
  return Format("%7.3f dB/", v) + unit;
}

std::string MarkerLossText(double db) { return Format("%7.3f dB", db); }

std::string MarkerAttnText(double a, const std::string& unit, double factor) {
  return Format("%7.3f dB/", a / factor) + unit;
}

std::string MarkerInsLossText(double db) {
  if (db >= -32.0 && db <= 32.0) return Format("%7.3f dB", db);
  return "  -.--- dB";
}

std::string MarkerReflText(double db) {
  // The figure is always shown as -|db|, so 0.25 and -0.25 both read -0.250 dB.
  if (-db >= -100.0 && -db <= 100.0) return Format("%7.3f dB", -std::fabs(db));
  return "  --.--- dB";
}

std::string MarkerCumLossText(double db) {
  // Only the exact 1e10 mark shows dashes.
  if (db == 1e10) return "  --.--- dB";
  return Format("%7.3f dB", db);
}

// ---- Event table ----

