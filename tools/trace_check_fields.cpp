// trace_check's pieces that need no program: the tally of figures, the
// texts' figures, and the file's own fields as this tool reads them.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/sor_record.h"
#include "tools/trace_check.h"

namespace tracecheck {

// ---- Tally ----

Tally g_tally;

// Every call counts toward checked, and only a failed one is kept in wrong; the record takes the
// tally's own file member, so that member must be set to the current file before its checks run.
void Tally::Check(bool ok, const std::string& kind, const std::string& where, const std::string& field,
                  const std::string& shown, const std::string& expected) {
  ++checked;
  if (!ok) wrong.push_back({kind, file, where, field, shown, expected});
}

// ---- Texts ----

std::string Trim(std::string s) {
  // Leading whitespace is erased first, then trailing: base() of the reverse search points just
  // past the last non-space, so an all-space text ends up empty.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// The first digit, or a sign directly before a digit, is where strtod starts; a lone '.' is not a
// start, so ".5" gives 5 and "x-3y" gives -3.
std::optional<double> FirstNumber(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool sign = (c == '-' || c == '+') && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || sign) {
      char* end = nullptr;
      const double v = std::strtod(s.c_str() + i, &end);
      if (end != s.c_str() + i) return v;
    }
  }
  return std::nullopt;
}

// A '-' or '.' followed by a digit also starts a number, but '+' does not; after each parse the
// scan jumps to strtod's end, so "3-4" gives 3 and -4, and "1.5e3" counts once as 1500.
std::vector<double> AllNumbers(const std::string& s) {
  std::vector<double> out;
  const char* p = s.c_str();
  while (*p) {
    const bool start = std::isdigit(static_cast<unsigned char>(*p)) ||
                       ((*p == '-' || *p == '.') && std::isdigit(static_cast<unsigned char>(p[1])));
    if (start) {
      char* end = nullptr;
      const double v = std::strtod(p, &end);
      if (end != p) {
        out.push_back(v);
        p = end;
        continue;
      }
    }
    ++p;
  }
  return out;
}

bool SameFigure(const std::string& a, const std::string& b, double tolerance) {
  const std::optional<double> x = FirstNumber(a), y = FirstNumber(b);
  // Two texts with no number count as the same figure, and one with a number never matches one
  // without; otherwise the tolerance is inclusive.
  if (!x || !y) return x.has_value() == y.has_value();
  return std::fabs(*x - *y) <= tolerance;
}

std::vector<std::string> HugeFigures(const std::string& text) {
  // The value of a "label: value" text is what follows the label.
  std::string value = text;
  // The label is dropped only when a letter comes before the first ": ", so "12: 5e6" is checked
  // whole while "Range: 5e6 km" is checked as "5e6 km".
  const size_t colon = text.find(": ");
  if (colon != std::string::npos &&
      std::any_of(text.begin(), text.begin() + static_cast<long>(colon), [](unsigned char c) { return std::isalpha(c); }))
    value = text.substr(colon + 2);
  // Whole words only: a token that is a number from end to end, or the
  // words nan and inf; a name or a text ("4b7e81", "maintenance") is none.
  std::vector<std::string> huge;
  std::string token;
  // The appended space flushes the last token, so a text with no trailing whitespace still has its
  // final word checked.
  for (char c : value + " ") {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      token += c;
      continue;
    }
    if (token.empty()) continue;
    std::string word = token;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // The sign is stripped only for the nan and inf test; the token pushed keeps its sign and
    // case, as in "-INF".
    if (word.front() == '-' || word.front() == '+') word.erase(0, 1);
    if (word == "nan" || word == "inf" || word == "infinity") {
      huge.push_back(token);
    } else {
      char* end = nullptr;
      const double v = std::strtod(token.c_str(), &end);
      // strtod must use the whole token, so "1,000,000" stops at the comma and is not counted,
      // while "2e6" and "-1000000" are.
      if (end != token.c_str() && *end == 0 && std::isfinite(v) && std::fabs(v) >= 1e6) huge.push_back(token);
    }
    token.clear();
  }
  return huge;
}

void CheckNoHugeFigure(const std::string& where, const std::string& field, const std::string& text) {
  // The shown value is the whole text, not just the offending tokens.
  g_tally.Check(HugeFigures(text).empty(), "no-value mark or huge figure shown as a number", where, field, text,
                "-.--- or a figure < 1e6");
}

// ---- The file's own fields ----

namespace {

// Reads little-endian fields from b between pos and end; once ok turns false it stays false, and
// each later read yields 0 or an empty text.
struct Cursor {
  const std::vector<uint8_t>& b;
  size_t pos;
  size_t end;
  bool ok = true;
  // A read that needs more than the bytes left takes none of them and moves pos to end, so every
  // later read fails as well; bytes 0x34 0x12 read with U(2) give 0x1234.
  uint32_t U(int n) {
    if (pos + n > end) {
      ok = false;
      pos = end;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[pos + i]) << (8 * i);
    pos += n;
    return v;
  }
  // The zero byte is consumed but not kept; a text that reaches end without one is returned as
  // read so far and clears ok.
  std::string Str() {
    std::string s;
    while (pos < end && b[pos] != 0) s += static_cast<char>(b[pos++]);
    if (pos < end) ++pos;
    else ok = false;
    return s;
  }
  // Takes up to n bytes and gives fewer at the end without clearing ok.
  std::string Fixed(int n) {
    std::string s;
    for (int i = 0; i < n && pos < end; ++i) s += static_cast<char>(b[pos++]);
    return s;
  }
};

}  // namespace

bool HoldsOwnBlock(const SorFields& f) {
  const SorBlock* b = f.Block("UserName");
  constexpr size_t kName = sizeof "UserName";  // the name and its zero byte
  // The block bytes are taken to start with "UserName" and its zero byte (9 bytes), followed by a
  // 32-bit revision at offset 9 and a 32-bit word at 13, so at least 17 bytes are needed.
  if (!b || b->bytes.size() < kName + 8) return false;
  const auto word = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b->bytes[at + k]) << (8 * k);
    return v;
  };
  return static_cast<int32_t>(word(kName)) >= 200 && word(kName + 4) == kUserNameMagic;
}

bool ReadSorFields(const std::vector<uint8_t>& bytes, SorFields& f) {
  // f is reset first, so a false return leaves only what was read before the failure.
  f = SorFields{};
  if (bytes.size() < 16) return false;
  Cursor c{bytes, 0, bytes.size()};
  f.revision2 = bytes[0] == 'M' && bytes[1] == 'a' && bytes[2] == 'p' && bytes[3] == 0;
  if (f.revision2) c.pos = 4;
  f.mapRevision = static_cast<int>(c.U(2));
  const uint32_t mapSize = c.U(4);
  const uint32_t count = c.U(2);
  // mapSize becomes the cursor's end, so block entries are read only inside the map.
  if (!c.ok || mapSize > bytes.size() || mapSize < 8) return false;
  c.end = mapSize;
  // Blocks lie back to back after the map: with mapSize 100 and sizes 50 and 30, the offsets are
  // 100 and 150.
  size_t at = mapSize;
  for (uint32_t i = 0; i < count && c.pos < c.end; ++i) {
    SorBlock blk;
    blk.name = c.Str();
    blk.revision = static_cast<int>(c.U(2));
    const uint32_t size = c.U(4);
    if (!c.ok) break;
    blk.offset = at;
    blk.size = size;
    at += size;
    f.blocks.push_back(blk);
  }
  for (SorBlock& blk : f.blocks) {
    // A block running past the file sets cut and is clipped to the bytes left, or to zero when it
    // starts beyond the end.
    if (blk.offset + blk.size > bytes.size()) {
      f.cut = true;
      blk.size = blk.offset < bytes.size() ? bytes.size() - blk.offset : 0;
    }
    blk.bytes.assign(bytes.begin() + static_cast<long>(blk.offset),
                     bytes.begin() + static_cast<long>(blk.offset + blk.size));
  }
  const SorBlock* fxd = f.Block("FxdParams");
  if (fxd) {
    Cursor r{fxd->bytes, 0, fxd->bytes.size()};
    // Revision 2 blocks begin with their own name, which is skipped here and in the blocks below.
    if (f.revision2) r.Str();
    f.timeStamp = r.U(4);
    f.distanceUnit = r.Fixed(2);
    f.wavelength = r.U(2);
    f.acquisitionOffset = static_cast<int32_t>(r.U(4));
    if (f.revision2) r.U(4);  // and its distance
    const uint32_t pulses = r.U(2);
    std::vector<uint32_t> widths, spacing, points;
    // All widths come first, then all spacings, then all point counts, and only the first of each
    // is kept.
    for (uint32_t i = 0; i < pulses; ++i) widths.push_back(r.U(2));
    for (uint32_t i = 0; i < pulses; ++i) spacing.push_back(r.U(4));
    for (uint32_t i = 0; i < pulses; ++i) points.push_back(r.U(4));
    f.groupIndex = r.U(4);
    r.U(2);  // backscatter
    r.U(4);  // averages
    if (f.revision2) f.averagingTime = r.U(2);
    f.acquisitionRange = r.U(4);
    if (f.revision2) f.acquisitionRangeDistance = static_cast<int32_t>(r.U(4));
    // A zero pulse count returns before the arrays are indexed.
    if (!pulses || !r.ok) return false;
    f.spacing = spacing[0];
    f.points = points[0];
    f.pulseWidth = widths[0];
  }
  const SorBlock* gen = f.Block("GenParams");
  if (gen) {
    Cursor r{gen->bytes, 0, gen->bytes.size()};
    if (f.revision2) r.Str();
    r.Fixed(2);  // language
    f.cableId = r.Str();
    f.fiberId = r.Str();
    if (f.revision2) {
      r.U(2);  // fibre type
      r.U(2);  // nominal wavelength
      r.Str();
      r.Str();
      r.Str();
      r.Fixed(2);
      const int32_t offset = static_cast<int32_t>(r.U(4));
      // userOffset is set only when every field up to and including it was read.
      if (r.ok) f.userOffset = offset;
    }
  }
  const SorBlock* data = f.Block("DataPts");
  if (data && f.revision2) {
    Cursor r{data->bytes, 0, data->bytes.size()};
    r.Str();
    r.U(4);  // points of all groups
    // Only the first group is read: its count, its scale (0 read as 1000), then samples until the
    // count is reached or the bytes run out.
    if (r.U(2) > 0) {
      const uint32_t n = r.U(4);
      const uint32_t scale = r.U(2);
      f.scaleFactor = scale == 0 ? 1000 : scale;
      for (uint32_t i = 0; i < n && r.ok; ++i) {
        const uint16_t v = static_cast<uint16_t>(r.U(2));
        if (r.ok) f.samples.push_back(v);
      }
    }
  }
  const SorBlock* key = f.Block("KeyEvents");
  if (key && f.revision2) {
    Cursor r{key->bytes, 0, key->bytes.size()};
    r.Str();
    const uint32_t n = r.U(2);
    for (uint32_t i = 0; i < n && r.ok; ++i) {
      SorEvent e;
      e.number = static_cast<uint16_t>(r.U(2));
      e.time = static_cast<int32_t>(r.U(4));
      e.attenuation = static_cast<int16_t>(r.U(2));
      e.loss = static_cast<int16_t>(r.U(2));
      e.reflectance = static_cast<int32_t>(r.U(4));
      e.code = r.Fixed(6);
      e.technique = r.Fixed(2);
      for (int32_t& m : e.markers) m = static_cast<int32_t>(r.U(4));
      r.Str();
      // An event is kept only if all its fields and its trailing text were read.
      if (r.ok) f.key.events.push_back(e);
    }
    // These summary fields are read even after a short event list; once the cursor has failed,
    // each one is 0.
    f.key.endToEndLoss = static_cast<int32_t>(r.U(4));
    for (int32_t& m : f.key.endToEndMarkers) m = static_cast<int32_t>(r.U(4));
    f.key.orl = r.U(2);
    for (int32_t& m : f.key.orlMarkers) m = static_cast<int32_t>(r.U(4));
  }
  // Failures in GenParams, DataPts or KeyEvents never make this false; only FxdParams and its
  // three figures decide.
  return fxd != nullptr && f.points > 1 && f.groupIndex > 0 && f.spacing > 0;
}

std::string WhyNotWhole(const SorFields& f, bool readable, size_t fileSize) {
  // Reasons are tried in this order and the first one wins; an empty result means the file is read
  // whole.
  if (!readable) return "no FxdParams with points, spacing and group index";
  if (!f.revision2) return "revision 1 layout";
  if (f.mapRevision != 200) return "Map revision " + std::to_string(f.mapRevision);
  if (f.cut) return "a block runs past the end of the file";
  if (fileSize > 294912) return "larger than 294912 bytes";
  if (f.points > 64000) return std::to_string(f.points) + " data points";
  return "";
}

std::string Described(const SorFields& f) {
  std::string names;
  for (const SorBlock& b : f.blocks) names += (names.empty() ? "" : ", ") + b.name;
  return "opened: this tool reads it whole (Map revision " + std::to_string(f.mapRevision) + ", " +
         std::to_string(f.blocks.size()) + " blocks within the file: " + names + "; " + std::to_string(f.points) +
         " points, " + std::to_string(f.key.events.size()) + " key events)";
}

// The first block with the name wins, so a later duplicate is never found.
const SorBlock* SorFields::Block(const std::string& name) const {
  for (const SorBlock& b : blocks)
    if (b.name == name) return &b;
  return nullptr;
}

double SorFields::ExtentKm() const {
  // Sample spacing: the time of 10,000 samples in 100 ps, taken as the
  // acquisition range is.
  return (points - 1.0) * 2.99792458 * spacing / (static_cast<double>(groupIndex) * 10000.0);
}

// The same scale without the 10,000 divisor: time 10000 with group index 1 gives 29979.2458.
double SorFields::KmOfTime(double time) const { return time * 2.99792458 / groupIndex; }


// Each entry pairs a unit name with a factor relative to km, which is 1.0.
const Unit kUnits[3] = {{"km", 1.0}, {"kft", 3.2808398950131233}, {"mi", 0.62137119223733395}};

}  // namespace tracecheck
