#pragma once
// The trace graph view: the view of the "Trace" window. It draws every open
// trace of the application's trace list into one graph, keeps the zoom and
// scroll state of that graph, the marker and auxiliary-marker drawing state,
// and the report-page state that printing fills. There is one at a time; its
// constructor publishes it in g_pDisplayView, through which Save As exports
// the graph as a bitmap.
//
// The class is split over files by concern: the object, its initial update
// and view update (otdr_display_view.cpp), scales and zoom steps
// (display_scales.cpp), the drawing pipeline (display_draw.cpp), event
// symbols and markers A/B (display_markers.cpp), auxiliary markers and fits
// (display_aux.cpp), the analysis modes and marker windows
// (display_modes.cpp); report pieces, printing, mouse and zoom commands in
// files of their own.
//
// The graph maps samples to pixels through its size: the whole trace spans
// the graph width and 60 dB span the graph height. Zooming changes the graph
// size, never these spans.

#include <QPainter>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "document/event_records.h"
#include "document/graph_export.h"
#include "document/trace_display.h"
#include "graphview/display_globals.h"
#include "platform/dc.h"
#include "platform/geometry.h"
#include "platform/scroll_view.h"
#include "shell/dialogs/remove_trace_dlg.h"

class COtdrDoc;
struct SorRecord;
struct TrcRecord;
struct TraceRecord;
class TraceList;

namespace plat {
class CmdUI;
class MemoryDc;
}  // namespace plat

// Colour and path of one drawn trace; the Remove Trace dialog lists these.
using TraceLegendEntry = TraceSlotItem;

// One cell of the Multi Trace print layout: a trace's graph with its
// information texts, or a part of a trace's event table.
struct TraceTextTable {
  int bGraph = 0;  // 1 graph cell, 0 event-table part
  std::string strInfo[8];
  std::string strValues[15];
  double dMinLevel = 0.0;
  double dMaxLevel = 0.0;
  double dRange = 0.0;
  const double* pLevels = nullptr;
  int nPoints = 0;
  int nSorPoints = 0;
  int nEvents = 0;
  const EventRow* pEvents = nullptr;
  std::string strRows[20][11];
  std::string strName;
  int nRowCount = 0;
  int nFirstRow = 0;
  int nLastRow = 0;
  int nTotalEvents = 0;
  int nMarkerA = 0;
  int nMarkerB = 0;
  double dLevelOffset = 0.0;
};

inline constexpr int kTraceTextCells = 80;
inline constexpr int kReportEventRows = 1000;
inline constexpr int kParamTextLines = 7;
inline constexpr int kParamTextLength = 100;

// Zoom-state bits.
enum : int {
  kZoomInH = 1,
  kZoomInV = 2,
  kZoomOutH = 4,
  kZoomOutV = 8,
  kZoomedAtAll = 16,  // CanZoom kind only
};

// The step tables, largest first.
inline constexpr float kDbPerDivSteps[] = {5.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.1f, 0.05f};
inline constexpr float kKmPerDivSteps[] = {25.0f,  20.0f,  15.0f,   12.0f,   10.0f,   5.0f,    2.0f,
                                           1.0f,   0.5f,   0.2f,    0.1f,    0.05f,   0.02f,   0.01f,
                                           0.005f, 0.002f, 0.001f,  0.0005f, 0.0002f, 0.0001f, 0.00005f};

class COtdrDisplayView : public plat::ScrollView, public GraphBitmapExport {
public:
  COtdrDisplayView();
  ~COtdrDisplayView() override;
  COtdrDisplayView(const COtdrDisplayView&) = delete;
  COtdrDisplayView& operator=(const COtdrDisplayView&) = delete;

  COtdrDoc* GetDocument() const;
  plat::Size GetGraphSize() const { return m_sizeGraph; }
  void SetGraphSize(plat::Size size) { m_sizeGraph = size; }

  // ---- Framework ----
  void OnInitialUpdate() override;
  void OnUpdate(plat::View* sender, long hint) override;
  // The picture of the window: graph buffer, frame buffer, markers,
  // snapshot.
  void OnDraw(plat::Dc& dc) override;

  // ---- Scales, conversions and zoom steps ----
  // kind 0 SR-4731 data, 1 .trc data; any other kind leaves the outputs
  // alone. Returns 1.
  int ComputeTraceLevels(int kind, const SorRecord* sor, const TrcRecord* trc, const double* range,
                         const int* points, double* levels, double* rangeOut, double* minOut, double* maxOut,
                         double* spanOut);
  float GetDistance_Position(int kind, const SorRecord* sor, const TrcRecord* trc, double range, int index);
  static float RoundToDecimals(float x, int n);
  float ZoomInVerticalStep(int graphHeight, int clientHeight);
  float ZoomOutVerticalStep(int graphHeight, int clientHeight);
  float ZoomInHorizontalStep(int graphWidth, int clientWidth, float rangeKm, int* atLimit);
  float ZoomOutHorizontalStep(int graphWidth, int clientWidth, float rangeKm);
  // kind: kZoomInH, kZoomInV, kZoomOutH, kZoomOutV, kZoomedAtAll.
  bool CanZoom(int kind);
  float GetMaxTraceLevel();
  // Sample of a distance on the document's trace, truncated toward zero.
  int DistanceToSample(double km);

  // ---- Graph drawing pipeline ----
  void PaintGraphBuffer(plat::Dc* pDC);
  void DrawGridAndScales(COtdrDoc* doc, plat::Dc* dc);
  void DrawTraces(COtdrDoc* doc, plat::Dc* dc);
  void PrepareSnapshotDC(plat::Dc* dc);

  // ---- Event symbols and markers A/B ----
  void DrawEventSymbols(COtdrDoc* doc, plat::Dc* graphBuffer, plat::Dc* pDC);
  void DrawMarkers(COtdrDoc* doc, plat::Dc* frame);
  void DrawMarkerFlag(int x, int y, plat::Dc* dc);
  void DrawMarkerFlag2(int x, int y, plat::Dc* dc);
  void DrawMarkerFlag3(int x, int y, plat::Dc* dc);
  void DrawMarkerFlag4(int x, int y, plat::Dc* dc);
  // Left edge of a label of `width` at x within rect: left of x in the
  // right half (at most right - width), else at x (at least left).
  void PlaceLabel(int x, const plat::Rect& rect, int width, int* out);

  // ---- Auxiliary markers, least-squares fits and value formatters ----
  void DrawInsertionLossMarkers(plat::Dc* dc, COtdrDoc* doc);
  void DrawReflectanceMarkers(plat::Dc* dc, COtdrDoc* doc);
  double LsaFitValue(int i1, int i2, int x, int count, const double* data);
  double LsaLoss(int i1, int i2);
  double LsaLossIn(int i1, int i2, int count, const double* data);
  float LsaEventAttenuation(int i1, int i2);
  float LsaEventAttenuationIn(int i1, int i2, const EventRow* events, int count, const double* data);
  std::string* FormatEventLoss(std::string* out, int sample, bool wantLoss);

  // ---- Auxiliary marker windows, analysis modes ----
  void CalcInsertionLossWindow(int marker);
  void CalcReflectanceWindow(int marker);
  void OnAnalyzeInsertionLoss();
  void OnAnalyzeReflectance();
  void OnLockMarkerAB();
  void OnUpdateAnalyzeInsertionLoss(plat::CmdUI& ui);
  void OnUpdateAnalyzeReflectance(plat::CmdUI& ui);
  void OnUpdateLockMarkerAB(plat::CmdUI& ui);

  // ---- Zoom, scroll and trace slots (bodies come with those commands) ----
  // Recomputes the scroll sizes from the client size and redraws; the
  // trace frame calls it when it is resized.
  void UpdateScrollSizes();
  // The window placement of a new trace.
  void InitialLayout();
  // Scroll sizes and positions for the current trace at its first drawing.
  void RecalcExtents();
  // Copies the document's values into the reference scale.
  void LoadDisplayParams(COtdrDoc* doc);
  // Scroll sizes = client size, zoom state reset.
  void ResetToFullView();

  // ---- Bitmap export ----
  // ".BMP" appended unless the name ends in ".BMP", ".Bmp" or ".bmp"; the
  // replace question when that names another existing file.
  void SaveGraphAsBitmap(const std::string& path) override;
  // The 552 x 376 picture as a 16-bit BMP file; text 310 when it cannot be
  // written.
  void WriteGraphBitmap(const std::string& path);
  void DrawExportInfoBlock(plat::Dc* dc, int top, int left, int bottom, int right);

  // ---- Members, in the order of the view object ----
  plat::LogFont m_lfText;
  plat::LogFont m_fontText;
  plat::LogFont m_fontPrint;  // made for a print job
  plat::Rect m_rcPlot;
  // Report-page state.
  int m_nPrintScaleX = 1;
  int m_nPrintScaleY = 1;
  int m_nPanelLeft = 49;
  int m_nPanelTop = -83;
  int m_nPanelRight = 49;
  int m_nPrintCellCount = 0;
  int m_nPanelEventCount = 0;
  int m_nPrintEventIndex = 0;
  int m_nPrintActiveMarker = 0;
  int m_bPrintShowMarker = 0;
  int m_nReportEventCount = 0;
  int m_nBlockCounter = 0;
  int m_nLastDragX = 1;
  int m_nIlAuxPainted = 0;
  int m_nReflAuxPainted = 0;
  int m_nReportMapMode = 0;
  int m_nPaintMapMode = 0;
  int m_bSlotSelected[4] = {};  // slots 4, 3, 2, 1
  int m_nIlAuxOffset[2][4] = {};
  int m_nReflAuxOffset[2][3] = {};
  double m_dMinSampleSpacing = 1.0;
  double m_dTraceOffset = 0.0;
  int m_bRedrawGraph = 1;
  int m_bKeepScale = 0;
  // Set by the constructor and the end of printing, cleared by the start
  // of a print preview: the initial update places the frame first.
  int m_bMaximizeOnInit = 1;
  // Readouts: fourteen start as "--.----".
  std::string m_strMarkerLines[5];
  std::string m_strFiberLines[5];
  std::string m_strReadouts[14];
  std::string m_strPrintTraceName;
  std::string m_strPrintFileLine;
  std::string m_strPrintLsaAttn;
  std::string m_strReportFirstTrace;
  std::string m_strLogoPath;
  std::string m_strPrintFilePath;
  std::string m_strPrintTexts[4];
  std::vector<int> m_reportValues;
  std::vector<double> m_zoomHistory;
  // Graph buffer: grid, curves and event symbols; rebuilt only when flagged.
  std::unique_ptr<plat::MemoryDc> m_pGraphDC;
  plat::Rect m_rcPrevClient;
  plat::Rect m_rcLogClient;
  plat::Rect m_rcReportGraph;
  std::unique_ptr<TraceTextTable[]> m_traceTexts;  // kTraceTextCells
  std::unique_ptr<EventRow[]> m_reportEvents;      // kReportEventRows
  int m_nPickedAuxHandle = -1;
  int m_nZoomState = 3;
  double m_dRange = 0.0;
  double m_dLevelMin = 0.0;
  double m_dLevelMax = 0.0;
  double m_dLevelSpan = 0.0;
  double m_dPixPerSample = 0.0;
  double m_dPixPerDb = 0.0;
  double m_dScrollX = 0.0;
  double m_dScrollY = 0.0;
  double m_dKmPerDiv = 0.0;
  double m_dDbPerDiv = 0.0;
  std::unique_ptr<double[]> m_dLevel;  // kMaxLevels, dB of the current trace
  // Mouse drags.
  uint8_t m_bMouseDown = 0;
  uint8_t m_bMarkerGrabbed = 0;
  uint8_t m_bTracePicked = 0;
  std::string m_strPickedTrace;
  plat::COLORREF m_crPickedTrace = 0;
  double m_dPickedOffset = 0.0;
  plat::Size m_sizeGraph;
  plat::Size m_sizeClient;
  plat::Point m_ptPress;
  plat::Point m_ptLast;
  plat::Point m_ptLabelA, m_ptLabelB, m_ptArrowLabelA, m_ptArrowLabelB;
  plat::Point m_ptCurve;
  plat::Rect m_rcClient;
  TraceLegendEntry m_legendEntry;
  std::list<TraceLegendEntry> m_traceLegend;
  // Kept for the view's lifetime: its items and selection last between runs.
  CRemoveTraceDlg m_dlgRemoveTrace;
  // Copy of the last finished picture, read by the bitmap export.
  std::unique_ptr<plat::MemoryDc> m_pSnapshotDC;
  int m_bShowGrid = 1;
  int m_bDottedTrace = 0;
  int m_bShowEventBar = 1;
  char m_szParamText[kParamTextLines][kParamTextLength] = {};
  plat::Point m_ptCurveOrigin;
  int m_bMarkersFromFile = 0;

  // Added by the drawing, navigation and slot behaviour.
  int m_bZoomedIn = 0;
  int m_bThinFlagPen = 0;          // flag glyphs with a 1-pixel pen
  int m_nDrawnMarkerA = 0;         // samples of the markers last drawn
  int m_nDrawnMarkerB = 0;
  int m_bZoomed = 0;
  int m_bZoomedH = 0;
  int m_bZoomedV = 0;
  int m_bZoomInLimit = 0;
  int m_nZoomDepth = 0;
  int m_nSwapFirst = 0;
  int m_nSwapSecond = 0;
  int m_bCloseGuard = 0;
  int m_bSelectFit = 0;
  int m_bLongerTrace = 0;
  std::unique_ptr<double[]> m_dPanelLevels;  // kMaxLevels

  // The placement flag under the name the shell knows it by.
  int& m_bPlaceFrame = m_bMaximizeOnInit;

  // Sets the horizontal scroll position.
  void ScrollToX(int x);

private:
  void RegisterCommands();
  // The pair rule: the level at sample s of the window a..b, plus the trace
  // offset. A single-sample window takes the trace level there.
  double AuxLevel(int a, int b, int s);
  // Graph = client size, zoom state reset.
  void FitGraphToWindow();
  // The level slots of the active marker again from their samples.
  void RelevelActiveSlots();
  // Places the active marker's slots from the selected event (.sor) or
  // moves them with the marker (.trc), then recomputes both windows.
  void FollowSelectedEvent();
};

// The one trace graph view, set by its constructor; null when none exists.
inline COtdrDisplayView* g_pDisplayView = nullptr;

// The application's open-trace list (the last entry is the current trace);
// null while no application object exists.
TraceList* OpenTraceList();

// "%6.3f" and "%7.5f" with leading blanks removed.
std::string FormatDbValue(double v);
std::string FormatKmValue(double v);
