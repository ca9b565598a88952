// Writes the sample trace the run script starts the program on: a 22 km
// link with a connector near the start, two splices, a reflective joint and
// the open fibre end, in a little noise. With --set, writes into a folder
// the project's own traces that trace_check runs over in CI (the sample
// link among them).
//
//   make_sample_trace <path.sor>
//   make_sample_trace --set <folder>

#include <cstdio>
#include <exception>
#include <string>

#include "support/trace_folder.h"

int main(int argc, char** argv) {
  const bool set = argc == 3 && std::string(argv[1]) == "--set";
  if (argc != 2 && !set) {
    const char* name = argc > 0 ? argv[0] : "make_sample_trace";
    std::fprintf(stderr, "usage: %s <path.sor>\n       %s --set <folder>\n", name, name);
    return 2;
  }
  const char* target = argv[argc - 1];
  try {
    if (!(set ? tracegen::WriteCheckedTraces(target) : tracegen::WriteSampleLink(target))) {
      std::fprintf(stderr, "cannot write %s\n", target);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
