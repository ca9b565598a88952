#include "document/trace_kind.h"

#include "platform/textcodec.h"

int TraceKindFromName(std::string_view name) {
  if (plat::EndsWithNoCaseAscii(name, "sor")) return 0;
  if (plat::EndsWithNoCaseAscii(name, "trc")) return 1;
  return -1;
}

int EventRowsKind(std::string_view name) { return TraceKindFromName(name) == 1 ? 1 : 0; }
