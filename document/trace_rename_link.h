#pragma once
// How a trace saved under a new name reaches the application's open-trace
// list. Save As moves the document's trace to another file; the list entry
// that names the old file must name the new one from then on, or its Trace
// button would read the old file again. The application installs the seam
// at start; with none, only the document follows the new name.

#include <string>

// Called after a successful Save As, with the trace's old and new paths.
inline void (*g_pfnTraceSavedAs)(const std::string& from, const std::string& to) = nullptr;
