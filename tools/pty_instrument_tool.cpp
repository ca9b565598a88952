// Plays an instrument on a pseudo-terminal so that the serial upload can be
// tried by hand: it generates three traces, prints the port to choose in
// the settings dialog, answers one upload (paced at a line rate) and keeps
// the line up until it is stopped with Ctrl-C.
//
//   pty_instrument [--baud N] [--save DIR]
//
// --baud paces the answer (10 bits a byte; default 115200, 0 for as fast
// as the line takes it); --save writes the traces it serves into DIR, so
// that the uploaded files can be compared with them.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/pty_instrument.h"
#include "support/trace_generator.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

ptyfix::Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ptyfix::Bytes(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

int main(int argc, char** argv) {
  int baud = 115200;
  std::string save;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
      baud = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
      save = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--baud N] [--save DIR]\n", argv[0]);
      return 2;
    }
  }
  char tmpl[] = "/tmp/pty-instrument-XXXXXX";
  const std::string work = mkdtemp(tmpl) ? tmpl : "/tmp";
  const std::string dir = save.empty() ? work : save;

  std::vector<ptyfix::InstrumentFile> files;
  const char* names[] = {"A0001.SOR", "A0002.SOR", "A0003.SOR"};
  for (int i = 0; i < 3; ++i) {
    using tracegen::EventKind;
    tracegen::TraceRecipe cfg;
    cfg.wavelengthNm = i == 1 ? 1310.0 : 1550.0;
    cfg.points = 8000 + 2000 * i;
    cfg.seed = static_cast<uint32_t>(11 + i);
    cfg.events = {{EventKind::NonReflective, 3.0 + i, 0.1, 0.0}, {EventKind::FiberEnd, 12.0 + 2 * i, 0.0, -14.0}};
    const std::string path = dir + "/" + names[i];
    if (!tracegen::WriteSor(tracegen::Generate(cfg), path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    const ptyfix::Bytes body = ReadFile(path);
    files.push_back({ptyfix::NewHeader(names[i], static_cast<uint32_t>(body.size())), body});
  }
  ptyfix::InstrumentScript script;
  script.answer = ptyfix::Answer(30000 + 3, files);
  script.baud = baud;
  ptyfix::PtyInstrument instrument(script);
  std::printf("%s\n", instrument.port().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "serving 3 traces (%s) at %d baud; Ctrl-C ends\n", dir.c_str(), baud);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) ::usleep(100000);
  return 0;
}
