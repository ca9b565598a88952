#pragma once
// The texts of a Multi Trace graph cell for a trace of either kind: the
// header texts and range come from the record the trace was read into.

#include <string>

#include "graphview/otdr_display_view.h"

// Fills the information and value texts of graph cell `cell` for the trace
// read from path. Kind 0 takes the header texts from the trace's sor, kind 1
// (.trc) from its trc; the range comes from its summary. A text the record
// lacks (an unknown fibre-type code, no record at all) prints empty, never
// another trace's.
void ComposeCellTexts(COtdrDisplayView& view, int cell, const PrintedTrace& trace, const std::string& path);

