#pragma once
// Cross-window state: values and flags that one window sets and another
// window's next drawing or update consumes. Defined once, in app_globals.cpp.

#include <atomic>
#include <string>

#include "document/sor_record.h"

struct TrcRecord;

// The reference scale that every open trace is drawn with. The open path
// fills the range, the acquisition range, the group index, the point count,
// the data spacing and the name; the trace graph owns the rest.
struct TraceSnapshot {
  double dRange = 0.0;      // km
  double dFactor = 0.0;     // set to 1.0 by the trace graph
  double dAcqRange = 0.0;   // FxdParams acquisition range
  double dGroupIndex = 0.0; // FxdParams group index
  double dPixelsPerSample = 0.0;
  double dPixelsPerDb = 0.0;
  int nPoints = 0;
  int nDataSpacing = 0;  // FxdParams data spacing of the first pulse width
  std::string strName;
};

// Length unit for display: "km", "kft" or "mi", with its factor from km.
extern std::string g_strUnitName;
extern double g_dUnitFactor;

// Open path and open-trace list.
extern int g_nFileKind;  // 0 .sor, 1 .trc: kind of the last file opened
extern int g_nOpenTraceCount;
extern int g_nTraceSlot;  // colour slot of the next new trace, wraps at 16
extern int g_bOpenReplaces;
extern int g_bNewFileLoaded;
extern int g_bTraceOpened;
extern int g_bNewTraceSelected;
extern int g_bTakeFileMarkers;
extern int g_bReopenTrace;
extern int g_bTracesSwapped;
extern int g_bTracesInOrder;
extern int g_nSwapFirst;
extern int g_nSwapSecond;
extern TraceSnapshot g_traceScale;

// Markers shared by all open traces.
extern double g_dMarkerADist;  // km
extern double g_dMarkerBDist;
extern double g_dMarkerADistPrev;
extern double g_dMarkerBDistPrev;
extern int g_nMarkerAPos;
extern int g_nMarkerBPos;
extern int g_bMarkerEdited;
extern int g_bMarkerAAtStart;
extern int g_bTableSelChanged;

// Event editing: the kind being edited (0 .sor, 1 .trc), and the loss and
// reflectance the marker window last measured at the active marker, which
// Add Event offers (0 when none).
extern int g_nEditFileKind;
extern float g_fAddEventLoss;
extern float g_fAddEventRefl;

// Refresh flags.
extern int g_bEventsChangedGraph;
extern int g_bEventsChangedFiberInfo;
extern int g_bEventTableRebuild;
extern int g_bOverLimitDrawn;

// Graph size limits in pixels.
extern int g_nMaxExtentX;
extern int g_nMaxExtentY;

// Unit of the range in the last preview text.
extern std::string g_strPreviewUnit;

// Print options and reports.
extern int g_bPrintOptFromMenu;
extern int g_bPrintOptFromTool;
extern std::string g_strDeviceText;  // UTF-8

// Records into which batch printing and batch editing read each file.
extern SorRecord& g_batchSorRecord;
extern TrcRecord& g_batchTrcRecord;

// Instrument upload progress: written by the worker, polled by the
// progress dialog on the UI thread.
extern std::atomic<int> g_nUploadStatus;
extern std::atomic<int> g_nUploadIndex;
// Files the worker received whole but could not store in the folder.
extern std::atomic<int> g_nUploadNotStored;

// Sets the unit name and its factor together ("km", "kft" or "mi"); any
// other name leaves both unchanged and returns false.
bool SetLengthUnit(const std::string& name);
