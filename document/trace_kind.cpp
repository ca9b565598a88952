/*
 * Turns a path's or name's ending into a trace kind, case-sensitively for files and case-blind for
 * names.
 */
#include "document/trace_kind.h"

#include "platform/textcodec.h"

// Matches only the three letters, so a path like "xtrc" with no dot also counts as 1.
int TraceKindOfFile(std::string_view path) { return plat::EndsWith(path, "trc") ? 1 : 0; }

int TraceKindFromName(std::string_view name) {
  if (plat::EndsWithNoCaseAscii(name, "sor")) return 0;
  if (plat::EndsWithNoCaseAscii(name, "trc")) return 1;
  return -1;
}
