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

#include "analysis/measure.h"
#include "document/event_cell_text.h"
#include "document/event_records.h"
#include "document/graph_export.h"
#include "document/open_traces.h"
#include "document/trace_display.h"
#include "graphview/display_globals.h"
#include "platform/dc.h"
#include "platform/geometry.h"
#include "platform/scroll_view.h"
#include "dialogs/remove_trace_dlg.h"

class COtdrDoc;
struct SorRecord;
struct TrcRecord;
struct TraceRecord;
class TraceList;

namespace plat {
class CmdUI;
class MemoryDc;
struct PrintInfo;
class PopupMenu;
}  // namespace plat

// Colour and path of one drawn trace; the Remove Trace dialog lists these.
using TraceLegendEntry = TraceSlotItem;

// One trace as a printed page draws it, gathered once where the page is
// chosen rather than passed field by field: the open trace (the document's
// records and display data at the view's scale, PrintedDocumentTrace) or
// a listed file of a batch job (the batch records at the batch job's
// scale, PrintedBatchTrace). kind: how the trace was read, 0 .sor, 1 .trc.
struct PrintedTrace {
  int kind = 0;
  const SorRecord* sor = nullptr;
  const TrcRecord* trc = nullptr;
  const MeasureTime* time = nullptr;
  const TraceSummary* summary = nullptr;
  const LossSummary* loss = nullptr;
  const EventRow* events = nullptr;
  int eventCount = 0;
  int markerA = 0;  // sample indices
  int markerB = 0;
  int pointCount = 0;
  const double* levels = nullptr;  // dB per sample
  // The picture's scale: the range drawn (km) and the level window (dB).
  double range = 0.0;
  double levelSpan = 0.0;
  double levelMax = 0.0;
  double levelMin = 0.0;
};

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
  EventFrame frame;  // where the rows stand on the samples
};

inline constexpr int kTraceTextCells = 80;
// The combined event list of a Combined Trace job: four full traces and
// the three heading rows between them.
inline constexpr int kReportEventRows = 4 * 1000 + 3;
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
  // The flag of an event type: start, end, reflective, else non-reflective.
  void DrawEventFlag(int type, int x, int y, plat::Dc* dc);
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
  // "Cum.Loss to" the active marker as the Marker Information window
  // measures it: the level at the marker less the launch level of sor's
  // trace (range in km), or on a key event's mark that event's figure in
  // rows, the trace's table; kNoValue when there is none.
  float LsaEventAttenuationIn(int i1, int i2, const SorRecord* sor, int count, const double* data, double range,
                              const EventRow* rows, int rowCount);
  // The label and value of the current trace's Ins. Loss (wantLoss) or
  // Reflectance readout: "at #n" with event n's own value when the active
  // marker sits on event n, else the Marker Information window's label
  // ("at A", "at B") and its value at the marker.
  void MarkerEventReadout(bool wantLoss, std::string* label, std::string* value);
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

  // ---- Zoom and scroll (display_zoom.cpp) ----
  void OnViewFullTrace();
  void OnZoomInHorizontally();
  void OnZoomOutHorizontally();
  void OnZoomInVertically();
  void OnZoomOutVertically();
  // One rubber-band step back out.
  void OnZoomOut();
  void OnUpdateViewFullTrace(plat::CmdUI& ui);
  void OnUpdateZoomInHorizontally(plat::CmdUI& ui);
  void OnUpdateZoomOutHorizontally(plat::CmdUI& ui);
  void OnUpdateZoomInVertically(plat::CmdUI& ui);
  void OnUpdateZoomOutVertically(plat::CmdUI& ui);
  void OnUpdateZoomOut(plat::CmdUI& ui);
  // Print, Print Preview, Print Setup and Print Option: always enabled.
  void OnUpdateFilePrint(plat::CmdUI& ui);
  // ---- Print jobs and the print commands ----
  // The print loop's hooks: the page count of the job and its print dialog,
  // the print font, and the view put back as it was after the job.
  bool OnPreparePrinting(plat::PrintInfo* info) override;
  void OnBeginPrinting(plat::Dc& dc, plat::PrintInfo* info) override;
  void OnEndPrinting(plat::Dc& dc, plat::PrintInfo* info) override;
  // Combined Trace with the events of every open trace: the combined list
  // in m_reportEvents (each further trace after a heading row) and its
  // page count in *pages.
  void CalcAllTracePages(int* pages, int layout, int perPageIndex);
  // Multi Trace: builds the cells and counts the pages; without the event
  // table an unknown per-page index leaves *pages as it was.
  void CalcPrintPages(int* pages, int eventTable, int perPageIndex);
  // Multi Trace with the event table: cells and pages (1 for an unknown
  // per-page index).
  int CalcEventTablePages(int batch, int perPageIndex);
  // Pages of one batch file of `events` events in the one-trace report.
  int CountReportPages(int events);
  // The Multi Trace cells of the job: graph cells only, or each trace's
  // graph cell with its event-table parts; at most kTraceTextCells.
  // Returns the cells made.
  int MakeMultiTraceCells(int withTable);
  // The one message of a Multi Trace job that has more traces than cells.
  void NoticeCellLimit();

  // Print and Print Preview of the current trace; Batch Print and Batch
  // Print Preview of the files chosen in Select Files.
  void OnPrintTrace();
  void OnFilePrintPreview();
  void OnPrintTracePreview();
  void OnBatchPrint();
  void OnBatchPrintPreview();
  // Select Files, then the batch list, its page table and batch mode;
  // false (nothing changed) when the person cancelled.
  bool PrepareBatchJob();
  void RegisterPrintCommands();

  // Set once the cell-limit message was shown for the running command.
  int m_bCellLimitNoticed = 0;
  // ---- end of print jobs ----
  bool OnScroll(unsigned code, int pos, bool doScroll = true) override;
  bool OnScrollBy(plat::Size size, bool doScroll = true) override;
  void OnPrepareDC(plat::Dc& dc, plat::PrintInfo* info = nullptr) override;
  bool OnEraseBkgnd(plat::Dc& dc) override;
  void OnSize(int cx, int cy) override;
  // Recomputes the scroll sizes from the client size and redraws; the
  // trace frame calls it when it is resized.
  void UpdateScrollSizes();
  // The window placement of a new trace.
  void InitialLayout();
  // Scroll sizes = client size, zoom state reset (the fit of a File Open).
  void ResetToFullView();

  // ---- Trace slots, selection, closing and removal (display_slots.cpp) ----
  void OnSelectTrace1();
  void OnSelectTrace2();
  void OnSelectTrace3();
  void OnSelectTrace4();
  void OnUpdateSelectTrace(plat::CmdUI& ui, int slot);  // slot 1..4
  void SelectTrace(int index);
  // Scroll sizes and positions for the current trace after a selection, a
  // close or a new file.
  void RecalcExtents();
  // Copies the document's values into the reference scale.
  void LoadDisplayParams(COtdrDoc* doc);
  void CloseCurrentTrace();
  void OnCloseCurrentTrace();
  void OnUpdateCloseTrace(plat::CmdUI& ui);
  void OnRemoveTrace();

  // ---- Markers by mouse and keyboard (display_mouse.cpp) ----
  void OnLButtonDown(unsigned flags, plat::Point p) override;
  void OnMouseMove(unsigned flags, plat::Point p) override;
  void OnLButtonUp(unsigned flags, plat::Point p) override;
  void OnLButtonDblClk(unsigned flags, plat::Point p) override;
  void OnKeyDown(int vk, int repeat, unsigned flags) override;
  // Moves the active marker by a step in screen pixels.
  void MoveActiveMarker(float step);
  // Applies a finished trace drag.
  void ShiftPickedTrace();
  // Where an auxiliary handle of the given level lies in the window.
  plat::Point AuxHandlePoint(int sample, double level) const;

  // ---- View commands, context menu, housekeeping (display_commands.cpp) ----
  void OnViewPreferences();
  void OnLengthUnits();
  void OnUpdateLengthUnits(plat::CmdUI& ui);
  void SaveLengthUnit();
  void OnContextMenu(plat::Point screen) override;
  void AddMenuTitle(plat::PopupMenu& menu, const std::string& text);
  void CopyGraphToClipboard();
  static plat::LogFont CreateTextFont();
  static plat::LogFont CreateBoldTextFont();
  static double FindLevelMax(const double* levels);

  // ---- Bitmap export ----
  // ".BMP" appended unless the name ends in ".BMP", ".Bmp" or ".bmp"; the
  // replace question when that names another existing file.
  void SaveGraphAsBitmap(const std::string& path) override;
  // Copies the top-left pixel of bitmap resource 226 to (x, y). The
  // program has no such bitmap, so nothing is drawn.
  void DrawBitmapPixel(plat::Dc* pDC, int x, int y);

  // ---- Report page pieces ----
  // Printed pages are drawn in MM_LOENGLISH (0.01 inch, y up, positions
  // below the top of the page negative), on a page designed as 779 x 1136.
  // Each block draws from the page cursor downwards and leaves the cursor
  // below itself; each selects its own font and hands the previous one back.
  // kind: 0 .sor, 1 .trc.
  //
  // The "Arial" font of every printed and exported text: weight 900 for
  // bold, 400 otherwise; height and width in logical units (width 0: the
  // face's own).
  static void CreateReportFont(plat::LogFont* font, int height, int width, bool bold);
  // Units per sample of a rectangle's width over count samples, and units
  // per dB of its height over the range upper..lower; 0 for a count or a
  // range of 0.
  static double HorzScale(const plat::Rect& rect, int count);
  static double VertScale(const plat::Rect& rect, double upper, double lower);
  // The trace a page prints: the open trace, read as kind, drawn at the
  // view's scale; the batch records' file, read as kind, at the batch job's.
  PrintedTrace PrintedDocumentTrace(int kind);
  static PrintedTrace PrintedBatchTrace(int kind);
  // A trace read into these records and prepared into v, drawn at its own
  // range.
  static PrintedTrace PrintedTraceOf(int kind, const SorRecord* sor, const TrcRecord* trc, const TraceDisplayData& v);
  // Head (title, rule, logo) and the blocks of one page of the one-trace
  // report of the trace printed.
  void PrintReportPage(plat::Dc* dc, plat::PrintInfo* info, const PrintedTrace& trace);
  // Signature line, print time and "page/last page".
  void PrintReportFooter(plat::Dc* dc, plat::PrintInfo* info);
  // The logo bitmap at the top right of the page (right edge at x = 729);
  // a file that cannot be read as a bitmap draws nothing.
  void DrawLogo(plat::Dc* dc, int xDivisor, int yDivisor, const std::string& path);
  // File name, header texts and measurement parameters in three columns.
  void PrintReportParameters(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const PrintedTrace& trace);
  // m_szParamText from a trace's records (GBK, read within their fields)
  // as display texts of at most 100 characters. A .sor fibre-type code
  // other than 651, 652, 653 and 655 leaves that text as it was.
  void RefreshParamText(int kind, const SorRecord* sor, const TrcRecord* trc);
  // The trace picture: rule, caption, grid, curve(s), event symbols and
  // markers, in a 679 x 350 box at x = 50.
  void PrintReportGraph(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const PrintedTrace& trace);
  // The four steps of the panel; box is the curve box (left 50, top the
  // cursor after the caption, right 50 + 679, bottom top - 350).
  void PrintReportGrid(plat::Dc* dc, plat::Rect* box, int* cursor, double range, double levelSpan, double levelMax,
                       double levelMin);
  void PrintReportCurves(plat::Dc* dc, const plat::Rect& box, const double* levels, int pointCount);
  void PrintReportEvents(plat::Dc* dc, const plat::Rect& box, const PrintedTrace& trace);
  void PrintReportMarkers(plat::Dc* dc, const plat::Rect& box, const PrintedTrace& trace, double distanceA,
                          double distanceB);
  // "Markers A/B": the results between the markers (ordinary pages print
  // the document's texts, batch pages compute them).
  void PrintMarkerReadout(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const PrintedTrace& trace,
                          double distanceA, double distanceB, float wavelength);
  // "Total Fiber Information": the link summary on one line.
  void PrintFiberSummary(plat::Dc* dc, plat::Rect* pageRect, int* cursor, const LossSummary* loss, int eventCount);
  // Two-point optical return loss between two distances (km), in dB; 0 for
  // equal distances, beyond the end event, or where the sum has no finite
  // value.
  static float CalcTwoPointOrl(int pointCount, const EventRow* events, int count, float wavelength, float distanceA,
                               float distanceB);
  // m_strMarkerLines from the document's marker readouts, and
  // m_strFiberLines from a link summary.
  void FormatMarkerInfoLines();
  void FormatFiberInfoLines(const LossSummary* loss);
  // The 1-based row whose neighbourhood holds the active marker's distance
  // (default markers at markerBase / 5 and twice that, or the markers
  // given); 0 for none. The markers stand on the samples, the rows where
  // frame puts them.
  int FindEventAtPosition(double range, const EventRow* rows, int count, int markerBase, int pointCount,
                          const EventFrame& frame = {});
  int FindEventAtPosition2(double range, const EventRow* rows, int count, int markerBase, int pointCount, int markerA,
                           int markerB, const EventFrame& frame = {});
  // The event table, or the slice of it that belongs to page `page`.
  void PrintReportEventTable(plat::Dc* dc, plat::Rect* pageRect, int* cursor, int page, const EventRow* rows,
                             int count);
  // ---- Print page layouts and the multi-trace panels ----
  // The print loop's call for each page: the page scales, the logo path,
  // then the page of the layout chosen in the print options (Normal,
  // Multi Trace, Combined Trace). Pages are drawn in MM_LOENGLISH.
  void OnPrint(plat::Dc& dc, plat::PrintInfo* info) override;
  // Normal page: the current trace's report, or in batch mode the page of
  // the listed file that the page table names (read once for all its
  // pages).
  void PrintSingleTracePage(plat::Dc* dc, plat::PrintInfo* info);
  // Combined Trace page of the current trace outside batch mode; its event
  // table prints the combined list the page count built.
  void PrintDocumentPage(plat::Dc* dc, plat::PrintInfo* info);
  // Multi Trace page: title, rule, logo, the page's cells, footer.
  void PrintMultiTracePage(plat::Dc* dc, plat::PrintInfo* info);
  // Draws cell `panel` at (m_nPanelLeft, m_nPanelTop); cell is (0, 0, W, H).
  void PrintTraceGraphPanel(plat::Dc* dc, const plat::Rect& cell, int panel);
  // A batch graph cell is read from its file again first.
  void PrintBatchTracePanel(plat::Dc* dc, const plat::Rect& cell, int panel);
  // strValues 6 to 14 of a graph cell: the results between the markers and
  // the link summary.
  // From the cell trace's range, markers, record, link summary, samples
  // and levels.
  void PrintMarkerValues(int panel, const PrintedTrace& trace);
  // Graph cells of the open traces (or of the listed files in batch mode),
  // one per trace, without event-table parts; at most kTraceTextCells.
  void FillTracePanels();
  // A graph cell and the event-table parts (20 rows each) of every open
  // trace (batch: of every listed file that reads); returns the cells made
  // and stores them in m_nPrintCellCount. Outside batch mode
  // m_reportValues receives each trace's number of parts.
  int FillEventTablePanels(int batch);
  // Information and value texts of graph cell `cell` for the trace read
  // from path: kind 0 takes the header texts from its sor, kind 1 (.trc)
  // from its trc; its summary, time and loss give the values.
  void ComposeTraceInfoPanel(int cell, const PrintedTrace& trace, const std::string& path);
  // Event-table part `cell` from rows firstRow .. endRow - 1 (at most 20) of
  // a table of rowCount rows, the cells as the Event Table window shows
  // them for a trace of this kind, end row, range (km), record and samples.
  void FillEventTableText(int cell, int firstRow, int endRow, const EventRow* rows, int rowCount = kMaxEventRows,
                          int kind = 0, int endEvent = kNoEndEvent, double range = 1e300,
                          const SorRecord* sor = nullptr, int points = 0);
  // Cell graph: rule, scale caption, grid (view preference), curve at 6 dB a
  // division from the highest of all kMaxLevels entries of levels; *y ends
  // below the graph.
  void PrintGraphScale(plat::Dc* dc, const plat::Rect& cell, int* y, double range, const double* levels, int points);
  // Markers A and B with their labels, and the event symbols, in the graph
  // whose top is y, from the cell trace's range, samples, rows and markers.
  // The over-limit mark tests the cell trace's own rows, end event and
  // optical module number. Its events are a whole kMaxEventRows table (or
  // null): the end row it reads may lie beyond the count drawn.
  void PrintGraphMarkers(plat::Dc* dc, const plat::Rect& cell, int y, const PrintedTrace& trace, int module = 0,
                         int endEvent = kNoEndEvent, const EventFrame& frame = {});
  // Lowest level over samples 1 .. n - 1 of the first data group; 10000.0
  // for n <= 1.
  static double GetMinSampleLevel(const SorRecord* sor, int n);
  // Reads path into the batch records and prepares them by the kind of its
  // extension; the read's result (0 failed: records and values cleared).
  int LoadBatchTrace(const std::string& path);
  // The first sample j < n whose distance j * range / (n - 1) exceeds km,
  // or n when none does.
  static int FirstSampleBeyond(double km, double range, int n);

  // Per cell: the optical module number and end event of the cell's trace,
  // for the over-limit mark.
  int m_nPanelModule[kTraceTextCells] = {};
  int m_nPanelEndEvent[kTraceTextCells] = {};
  // Graph cells of the open traces built with the event table hold their
  // own copy of the trace's levels and rows, released when the cells are
  // built again.
  struct PanelTraceCopy {
    std::unique_ptr<double[]> levels;  // kMaxLevels
    std::unique_ptr<EventRow[]> events;  // kMaxEventRows
  };
  std::unique_ptr<PanelTraceCopy> m_panelCopies[kTraceTextCells];
  // Batch files whose reader message this print job has shown already, so
  // that a preview that draws its pages again does not show it again.
  unsigned m_nReportedPrintJob = 0;
  std::vector<std::string> m_reportedBadFiles;
  int m_bDrawingPage = 0;  // set while OnPrint runs

private:
  // Reads a batch file into the batch records and prepares them; the
  // length unit follows the file when followUnit is set.
  int ReadBatchFile(const std::string& path, bool followUnit);
  // The batch path of listed file i: folder + name, nothing between.
  static std::string BatchFilePath(int i);
  // Releases every cell's own copy of levels and rows.
  void ReleasePanelCopies();

public:
  // ---- end of print page layouts ----
  // The 552 x 376 picture as a 16-bit BMP file; text 310 when it cannot be
  // written.
  void WriteGraphBitmap(const std::string& path);
  void DrawExportInfoBlock(plat::Dc* dc, int top, int left, int bottom, int right);

  // ---- Older and sample report pages ----
  // Report pieces that no page calls: an older information panel whose
  // measurement parameters wait in m_strInfoLines for a three-column text
  // grid, numbered block frames stepping through the two columns of the
  // multi-trace layout, two more return-loss computations and a small axis
  // frame. Coordinates as in the live pieces (MM_LOENGLISH, y down into
  // negative values, panel left edge m_nPanelLeft).
  void PrintTraceInfoPanelOld(plat::Dc* dc, const plat::Rect& panel, int* y, const SorRecord* sor,
                              const TraceSummary* summary, const int date[6], const std::string& path,
                              const std::string& path2, const LossSummary* loss);
  void DrawInfoTextGrid(plat::Dc* dc, const plat::Rect& panel, int* y);
  void DrawBlockGrid(plat::Dc* dc, const plat::Rect& panel, int y, int count, int perRow);
  void NextBlockPosition(int* x, int* y, int bottom, int blockNo, int perRow);
  // ORL of the fibre up to its first End row, and between the document's
  // markers; 0 where there is nothing to measure or no finite result.
  static float CalcTotalOrl(const EventRow* events, int count, float wavelength);
  static float CalcTotalOrl2(const COtdrDoc* doc, const EventRow* events, int count, float wavelength);
  // Two axes with tick labels in m_rcClient; leaves the window origin at
  // its top-left corner. A range or span too small for one step draws no
  // ticks.
  void DrawScaleFrame(plat::Dc* dc, double range, double levelSpan);
  void DrawDistanceTicks(plat::Dc* dc, plat::Point origin, plat::Point end, double range);
  void DrawLevelTicks(plat::Dc* dc, plat::Point origin, plat::Point top, double levelSpan);
  // Range, pulse width, wavelength, IOR and scatter coefficient lines of
  // the older panel; empty until it runs.
  std::string m_strInfoLines[5];

  // The older page composer. PrintAllTraces draws every listed trace onto
  // one page, each read quietly into the batch records: printing never
  // re-opens a trace, changes the document or reorders the list.
  void PrintAllTraces(plat::Dc* dc, plat::PrintInfo* info);
  // The header, then the blocks that batch mode, the layout word and the
  // number of open traces call for; v holds the levels, markers and events
  // of the trace drawn.
  void PrintPage(plat::Dc* dc, plat::PrintInfo* info, int kind, const SorRecord* sor, const TrcRecord* trc,
                 const TraceDisplayData& v, int loadResult);
  // Clears the four slot selections.
  void ResetTraceSlots();
  void PrintMeasureInfo(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                        const TrcRecord* trc, const TraceDisplayData& v);
  void PrintMeasureParameters(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                              const TraceDisplayData& v);
  void PrintParameterBlock(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor,
                           const TrcRecord* trc, const TraceDisplayData& v, bool secondForm);
  // The graph panel of the trace drawn (single), or of the listed traces
  // (pair, group).
  void PrintGraphPanel(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor, const TrcRecord* trc,
                       const TraceDisplayData& v);
  void PrintGraphPanel2(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor, const TrcRecord* trc,
                        const TraceDisplayData& v);
  void PrintGraphPanel3(plat::Dc* dc, const plat::Rect& page, int* y, int kind, const SorRecord* sor, const TrcRecord* trc,
                        const TraceDisplayData& v);
  // variant 1 single, 2 pair, 3 group.
  void PrintGraphCurves(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v, int variant);
  void PrintGridAndScale(plat::Dc* dc, const plat::Rect& box, int* y, const TraceDisplayData& v, int variant);
  void PrintMarkerFlags(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v, int kind,
                        const SorRecord* sor, const TrcRecord* trc);
  void PrintMarkerLabels(plat::Dc* dc, const plat::Rect& box, const TraceDisplayData& v, int kind,
                         const SorRecord* sor, const TrcRecord* trc, int variant);
  void PrintMarkerEventBlock(plat::Dc* dc, const plat::Rect& page, int* y, const TraceDisplayData& v,
                             double distanceA, double distanceB);
  void PrintMarkerABLine(plat::Dc* dc, const plat::Rect& page, int* y, const TraceDisplayData& v, double distanceA,
                         double distanceB);
  // The page's slice of the event rows, clamped to the rows there are;
  // nothing while the report's event-table flag is off.
  void PrintEventRows(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo, const TraceDisplayData& v);
  void PrintEventTable(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo, const TraceDisplayData& v,
                       double distanceA, double distanceB);
  void PrintMarkerAndEventTable(plat::Dc* dc, const plat::Rect& page, int* y, int pageNo,
                                const TraceDisplayData& v, double distanceA, double distanceB);
  // Rule and print time at the foot of the page.
  void PrintDateLine(plat::Dc* dc, const plat::Rect& page);

  // A model report page: fixed demonstration values around the record's
  // header texts.
  void PrintSamplePage(plat::Dc* dc, plat::PrintInfo* info, const SorRecord* sor, const std::string& fileName);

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
  // Set by the page count when it builds the combined event list for the
  // job, cleared by every job's preparation: only then does the event
  // table print that list.
  int m_bReportListBuilt = 0;
  std::vector<int> m_reportValues;
  std::vector<double> m_zoomHistory;
  // Graph buffer: grid, curves and event symbols; rebuilt only when flagged.
  std::unique_ptr<plat::MemoryDc> m_pGraphDC;
  plat::Rect m_rcPrevClient;
  plat::Rect m_rcLogClient;
  plat::Rect m_rcReportGraph;
  std::unique_ptr<TraceTextTable[]> m_traceTexts;  // kTraceTextCells
  std::unique_ptr<EventRow[]> m_reportEvents;      // kReportEventRows
  // The cell input of each row of m_reportEvents, read from the trace the
  // row was copied from (its kind, record, end row, range and samples).
  std::vector<EventCellInput> m_reportCells;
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
  // Cable ID, fibre ID, originating and terminating location, supplier
  // name, fibre-type text, operator: UTF-8, at most 100 characters each.
  std::string m_szParamText[kParamTextLines];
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
  // Navigation: set while RecalcExtents runs, so that the repaint it asks
  // for does not fit the graph a second time.
  int m_bInRecalcExtents = 0;

  // The placement flag under the name the shell knows it by.
  int& m_bPlaceFrame = m_bMaximizeOnInit;

  // Sets the horizontal scroll position.
  void ScrollToX(int x);

private:
  void RegisterCommands();
  void RegisterNavigationCommands();
  // Sets the graph size to what `desired` makes of the client size and lets
  // the scroll bars settle: a bar that comes or goes changes the client,
  // and the size is worked out again from the new one.
  template <class F>
  void SettleGraphSize(F desired);
  // Scrolls so that the active marker is centred, on either axis.
  void CentreActiveMarker(bool horizontal, bool vertical);
  // The selected slot's index (0..3), or -1.
  int SelectedSlotIndex() const;
  // Undoes a recorded swap of the trace list.
  void UndoTraceSwap();
  // The rubber band released at `release`: zoom into it, or step back out.
  void ZoomToBand(plat::Point release);
  // The pair rule: the level at sample s of the window a..b, plus the trace
  // offset. A single-sample window takes the trace level there.
  double AuxLevel(int a, int b, int s);
  // Where an end of a fitted window may lie in a trace of n samples: the
  // document's fit takes no window that reaches the last sample, so such
  // ends wait one sample before it and the fit is still made.
  static int HoldFitEnd(int s, int n) { return s < 0 ? 0 : s > n - 2 ? (n < 2 ? 0 : n - 2) : s; }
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

