#pragma once
// The trace-file naming convention the fibre-end pairing rests on:
// f1.f2.f3.f4.f5.sor, where f2 is the end the trace was taken from, f3 the
// far end and f5 the fibre number.

#include <string>

// Field k (1..5) of the file name: the name after its last separator, the
// extension (after the last '.') cut off, split at every '.'; a missing
// field is empty.
std::string TraceNameField(const std::string& path, int k);

// The path of the same fibre measured from the other end: the folder, '/',
// f1.f3.f2.f4.f5 and ".sor".
std::string PartnerTracePath(const std::string& path);
