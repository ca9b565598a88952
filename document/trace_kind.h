#pragma once
// A trace's kind from its file name, the one rule every part of the program
// reads it by.

#include <string_view>

// 0 when the name ends in "sor", 1 when it ends in "trc" (either case, so
// "X.SOR" is a .sor trace as the open path already treats it), -1 otherwise.
int TraceKindFromName(std::string_view name);

// The kind a trace's rows, marks and cells are prepared as: 1 for a name
// ending in "trc" in any case, else 0 (the openers read any other name as
// SR-4731 and prepare it so).
int EventRowsKind(std::string_view name);
