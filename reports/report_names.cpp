/*
 * Splits a trace file's name into dot-separated fields and rebuilds the partner trace's path by
 * swapping fields 2 and 3.
 */
#include "reports/report_names.h"

#include <vector>

#include "platform/fileio.h"

namespace {

// For "/d/a.b.c.d.e.sor" the stem is "a.b.c.d.e", giving five fields; "x.sor" gives the single
// field "x", and doubled dots keep an empty field between them.
std::vector<std::string> Fields(const std::string& path) {
  std::string stem = plat::FileNameOfPath(path);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t next = stem.find('.', start);
    fields.push_back(stem.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return fields;
}

}  // namespace

std::string TraceNameField(const std::string& path, int k) {
  const std::vector<std::string> f = Fields(path);
  // Any k outside 1 to the field count, zero and negatives included, gives an empty string.
  return k >= 1 && static_cast<size_t>(k) <= f.size() ? f[static_cast<size_t>(k) - 1] : std::string();
}

std::string PartnerTracePath(const std::string& path) {
  // With no separator the folder is empty; backslashes before the name become a single '/'.
  const size_t cut = path.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut) + "/";
  auto f = [&path](int k) { return TraceNameField(path, k); };
  // Missing fields still leave every dot, so "a.b.sor" gives "a..b...sor".
  return folder + f(1) + "." + f(3) + "." + f(2) + "." + f(4) + "." + f(5) + ".sor";
}
