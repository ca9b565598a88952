#pragma once
// A trace's kind: 0 for an SR-4731 trace, 1 for a .trc trace. There is one
// rule, the one the openers choose their reader by (TraceKindOfFile); the
// kind they read a trace as is kept with it (COtdrDoc::m_nTraceFileKind,
// TraceRecord::m_nTraceKind, the batch records' g_nBatchReadKind), and
// every window, page, export and command asks that, never the name.

#include <string_view>

// The kind a file is read as: 1 when its path ends in "trc" as spelled,
// else 0. Any other name, "X.TRC" and "X.dat" among them, is read as
// SR-4731 and shows as one.
int TraceKindOfFile(std::string_view path);

// The name's own ending, for the commands that ask about the name itself
// and not the trace (Modify is enabled only for a name ending in "sor" or
// "trc" in either case): 0 for "sor", 1 for "trc", -1 otherwise. Never a
// trace's kind.
int TraceKindFromName(std::string_view name);
