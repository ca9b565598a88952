// Writes the sample trace the run script starts the program on: a 22 km
// link with a connector near the start, two splices, a reflective joint and
// the open fibre end, in a little noise.
//
//   make_sample_trace <path.sor>

#include <cstdio>
#include <exception>

#include "support/trace_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path.sor>\n", argc > 0 ? argv[0] : "make_sample_trace");
    return 2;
  }
  try {
    if (!tracegen::WriteSampleLink(argv[1])) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
