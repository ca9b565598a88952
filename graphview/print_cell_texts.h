#pragma once
// The texts of a Multi Trace graph cell for a trace of either kind: the
// header texts and range come from the record the trace was read into.

#include <string>

#include "graphview/otdr_display_view.h"

// Fills the information and value texts of graph cell `cell`. kind 0 takes
// the header texts and range from sor, kind 1 (.trc) the texts from trc and
// the range from the summary. A text the record lacks (an unknown fibre-type
// code, no record at all) prints empty, never another trace's.
void ComposeCellTexts(COtdrDisplayView& view, int cell, int kind, const SorRecord* sor, const TrcRecord* trc,
                      const TraceSummary* summary, const MeasureTime* time, const std::string& path,
                      const LossSummary* loss);

