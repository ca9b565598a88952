#pragma once
// The instrument on a serial line: the upload worker that greets it and
// receives the count, then every file's header and body.

#include <cstdint>

class COtdrDoc;

// The greeting, 23 bytes, sent without a terminator.
inline constexpr char kUploadGreeting[] = "Xkcrlcsk Qlnn: Dtgcbfpn";
inline constexpr uint32_t kUploadGreetingLength = 23;

// The worker; its exit code is always 0.
unsigned SerialUploadThreadProc(COtdrDoc* doc);
