#pragma once
// The open path's cross-window state as a fresh start has it, for the tests
// and benchmarks that make one application after another in one process.

#include "document/app_globals.h"
#include "shell/otdr_app.h"

inline void ResetOpenPathGlobals() {
  SetLengthUnit("km");
  g_nFileKind = 0;
  g_nOpenTraceCount = 0;
  g_nTraceSlot = 0;
  g_bOpenReplaces = 0;
  g_bNewFileLoaded = 0;
  g_bTraceOpened = 0;
  g_bNewTraceSelected = 1;
  g_bTakeFileMarkers = 0;
  g_bReopenTrace = 0;
  g_bTracesSwapped = 0;
  g_bTracesInOrder = 1;
  g_nSwapFirst = 0;
  g_nSwapSecond = 0;
  g_traceScale = TraceSnapshot{};
  g_bMarkerEdited = 0;
  g_bOverLimitDrawn = 0;
  g_strPreviewUnit = "km";
  g_nActiveWindowCmd = kWindowTrace;
}
