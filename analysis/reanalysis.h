#pragma once
// Trace reanalysis: the events of the current trace replaced by those the
// engine finds with the parameters the person confirmed, written into both
// the event table and the key events (what is saved).

#include "analysis/engine_records.h"
#include "document/otdr_doc.h"

// What the analysis dialog confirms. backscatter is the dialog's
// (negative) scatter coefficient.
struct ReanalysisSettings {
  float ior = 1.496f;
  float backscatter = -36.0f;
  float nonReflThreshold = 0.2f;
  float reflThreshold = -56.0f;
  float endThreshold = 3.0f;
};

// Whether the current trace can be analysed: a loaded trace (the name
// rule) that is not a .trc trace, with at least 11 samples in its first
// DataPts group and a data spacing above 0. A group index of 0 does not
// matter: the run sets it from the confirmed IOR.
bool CanReanalyse(const COtdrDoc& doc);

// Writes the engine's parameter block for doc's trace; range is fRange.
void SetAnalysisParams(const COtdrDoc& doc, const ReanalysisSettings& s, float range, AnalysisParams& params);

// Runs the reanalysis of doc's trace with s and rewrites its rows, key
// events, trace length and loss summary; updates every view (no sender)
// and marks the document modified. Returns the new event count, or -1 when
// the trace cannot be analysed (nothing changes then).
int RunReanalysis(COtdrDoc& doc, const ReanalysisSettings& s);
