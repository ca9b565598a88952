/*
 * Defines the cross-window globals with their starting values, and SetLengthUnit, which keeps the
 * display unit's name and its factor from km paired. The batch records are objects in an anonymous
 * namespace, and other files reach them only through the exported references.
 */
#include "document/app_globals.h"


#include "document/trc_record.h"

std::string g_strUnitName = "km";
double g_dUnitFactor = 1.0;

int g_nFileKind = 0;
int g_nOpenTraceCount = 0;
int g_nTraceSlot = 0;
int g_bOpenReplaces = 0;
int g_bNewFileLoaded = 0;
int g_bTraceOpened = 0;
int g_bNewTraceSelected = 1;
int g_bTakeFileMarkers = 0;
int g_bReopenTrace = 0;
int g_bTracesSwapped = 0;
int g_bTracesInOrder = 1;
int g_nSwapFirst = 0;
int g_nSwapSecond = 0;
TraceSnapshot g_traceScale;

double g_dMarkerADist = 0.0;
double g_dMarkerBDist = 0.0;
double g_dMarkerADistPrev = 0.0;
double g_dMarkerBDistPrev = 0.0;
int g_nMarkerAPos = 0;
int g_nMarkerBPos = 0;
int g_bMarkerEdited = 0;
int g_bMarkerAAtStart = 0;
int g_bTableSelChanged = 0;

int g_nEditFileKind = 0;
float g_fAddEventLoss = 0.0f;
float g_fAddEventRefl = 0.0f;
int g_bEventsChangedGraph = 0;
int g_bEventsChangedFiberInfo = 0;
int g_bEventTableRebuild = 0;
int g_bOverLimitDrawn = 0;

int g_nMaxExtentX = 72767;
int g_nMaxExtentY = 72767;

std::string g_strPreviewUnit;

int g_bPrintOptFromMenu = 0;
int g_bPrintOptFromTool = 0;
std::string g_strDeviceText;

namespace {
// About 1.3 MB together: static storage, never a stack.
SorRecord g_batchSorStorage{};
TrcRecord g_batchTrcStorage{};
}  // namespace
SorRecord& g_batchSorRecord = g_batchSorStorage;
TrcRecord& g_batchTrcRecord = g_batchTrcStorage;

std::atomic<int> g_nUploadStatus{-1};
std::atomic<int> g_nUploadIndex{-1};
std::atomic<int> g_nUploadNotStored{0};

// The factor multiplies km: 2 km shows as 6.56 kft or 1.24 mi. The name is stored only after a
// factor has matched, so a refused name leaves the old pair intact.
bool SetLengthUnit(const std::string& name) {
  if (name == "km") {
    g_dUnitFactor = 1.0;
  } else if (name == "kft") {
    g_dUnitFactor = 3.280839895;
  } else if (name == "mi") {
    g_dUnitFactor = 0.62137119;
  } else {
    return false;
  }
  g_strUnitName = name;
  return true;
}
