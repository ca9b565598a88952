#pragma once
// The one trace document. It holds the current trace in full (its parsed
// records, display data, event table and marker state), the settings of the
// run, the 16 trace colours and the file buffer that every reader, writer
// and the instrument upload pass through. All five windows view it.
//
// The format work lives in free functions over bytes and records
// (sor_reader.h, sor_writer.h, trc_format.h); the members here pass in the
// document's buffer, length and flags. The measurement maths and the display
// preparation are members too, but live with the analysis code.

#include <cstdint>
#include <memory>
#include <string>

#include "document/report_records.h"
#include "document/serial_port_class.h"
#include "document/sor_record.h"
#include "document/trace_display.h"
#include "document/trc_record.h"
#include "document/write_check.h"
#include "platform/document.h"
#include "platform/serial_port.h"
#include "platform/worker_thread.h"

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline constexpr int kTraceSlots = 16;
inline constexpr Rgb kTraceSlotColours[kTraceSlots] = {
    {255, 0, 0},    {128, 128, 0},   {0, 155, 78},   {128, 0, 0},    {0, 52, 128},  {8, 210, 168},
    {55, 10, 190},  {255, 200, 0},   {255, 0, 200},  {155, 200, 40}, {155, 100, 100}, {45, 200, 128},
    {26, 52, 240},  {205, 100, 200}, {0, 240, 123},  {255, 168, 168}};

// Command ids of the document's map. They are listed through this macro so
// that the one check over every command id of the program
// (resources/command_ids.h, where a new command takes its id) sees them
// beside the others.
#define LUMA_DOCUMENT_COMMAND_IDS(X)    \
  X(ID_EDIT_TRACE_INFO, 32773)          \
  X(ID_FILE_PRINT_OPTION, 32852)        \
  X(ID_WINDOW_LAYOUT, 32867)            \
  X(ID_FILE_UPLOAD_TRACE, 32879)        \
  X(ID_FILE_ASCII_EXPORT, 32884)        \
  X(ID_FILE_BATCH_EDIT, 32908)          \
  X(ID_FILE_PRINT_TRACE, 32914)         \
  X(ID_FILE_PRINT_PREVIEW_TRACE, 32915) \
  X(ID_FILE_EXPORT_REPORT, 32933)       \
  X(ID_OTDR_ANALYSIS, 32940)            \
  X(ID_FILE_SAVE, 57603)                \
  X(ID_FILE_SAVE_AS, 57604)

#define LUMA_COMMAND_ID_ENUMERATOR(name, value) name = value,
enum : int { LUMA_DOCUMENT_COMMAND_IDS(LUMA_COMMAND_ID_ENUMERATOR) };

// The choices of the Print Option dialog, for the run only.
struct PrintOptions {
  int bTraceInfo = 1;
  int bTrace = 1;
  int bShowGrid = 1;
  int bShowMarker = 1;
  int bFiberInfo = 1;
  int bEventTable = 1;
  int bMarkerInfo = 1;
  int nLayout = 0;          // 0 one trace, 1 several traces per page, 2 combined
  int nEventOption = 0;     // 0 current trace's events, 1 all traces' events
  int nTracesPerPage = -1;  // index 0..3 for 2, 4, 6, 8; -1 none chosen
  int bLogo = 0;
  std::string strLogoPath;
};

// Eleven report flags, fixed for the run. Seven of them have keys in
// "ConfigReport.ini".
struct ReportFlags {
  int PrintEventTable = 1;
  int bMarkerBlock = 1;
  int PrintGqlInfo = 1;
  int PrintMark = 1;
  int PrintMarkInfo = 1;
  int PrintPara = 1;
  int PrintTraceGraph = 1;
  int PrintBackGrid = 1;
  int bFlag9 = 1;
  int nLayoutWord = 0;
  int bFlag11 = 1;
};

struct AsciiExportOptions {
  int OutputTraceInfo = 1;
  int OutputPara = 1;
  int OutputEvent = 1;
  int OutputTraceData = 1;
  int IntervalType = 0;
};

struct UploadSettings {
  std::string m_strLinkType = "USB";
  std::string m_strPort = "COM1";
  int m_nBaudRate = 115200;
  int m_nDataBits = 8;
  int m_nParity = 0;    // none
  int m_nStopBits = 0;  // one stop bit
};

struct Point {
  int x = 0, y = 0;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct AnalysisEvent;

inline constexpr int kMarkerInfoLines = 7;
inline constexpr int kReportFiles = 10;

class COtdrDoc : public plat::Document, public TraceDisplayData {
public:
  COtdrDoc();
  ~COtdrDoc() override;

  // 1. Current trace records.
  SorRecord m_sorRecord;
  TrcRecord m_trcRecord;
  std::string m_strTraceName;  // "space": no trace loaded
  std::string m_strSavePath;

  // 2. Display data of the current trace: inherited from TraceDisplayData
  // (m_events, m_nEventCount, m_nEndEvent, summaries, m_measureTime,
  // m_nPoints, markers, ranges, m_dLevel, m_dMaxLevel, the auxiliary
  // marker windows and mode, m_bLockAB, m_bTraceLoaded).
  int m_bAvgTimeInSeconds = 0;
  int m_bReanalysed = 0;
  int m_bAnalysisParamsValid = 0;

  // 3. Event table (rows and count inherited).
  int m_nCurEvent = 0;
  // Rows the event table chose for markers A and B, used instead of
  // m_nCurEvent by the marker labels while the flag is set.
  int m_nAltEventIndex[2] = {0, 0};
  int m_bAltEventIndex = 0;

  // 4. Marker state (markers, windows, mode and lock inherited).
  int m_nActiveMarker = 0;  // 0 A, 1 B
  int m_nLastMovedMarker = 0;  // written by an event-table click: 0 A, 1 B
  int m_nMarkerSelect = 2;  // set to 0/1 by an event-table click, 2 by the drawing
  // Marker drawing state owned by the trace graph.
  Rect m_rcLabelA, m_rcLabelB;
  Point m_ptArrowA, m_ptArrowB;
  uint8_t m_bMarkerAOffScreen = 0;
  uint8_t m_bMarkerBOffScreen = 0;
  double m_dSelectedOffset = 0.0;
  // Set by the open path; the trace graph resets its current-trace offset
  // and marks at its next computation and clears it.
  int m_bNewTraceMarks = 0;

  // 5. Values handed from the windows to the report drawing.
  float m_fMarkerInfoValue = 0.0f;
  // A-B, 2pt loss, 2pt attenuation, LSA attenuation, insertion loss,
  // reflectance, cumulative loss.
  std::string m_strMarkerInfoLines[kMarkerInfoLines];
  float m_fFiberInfoValue = 0.0f;
  int m_nMarkerEventNo = 0;
  std::string m_strGraphCaption;

  // 6. File I/O.
  uint8_t m_fileBuf[kSorFileBufSize];
  uint32_t m_nFileLength = 0;
  int m_bCrcAccepted = 0;

  // 7. Settings of the run.
  PrintOptions m_printOptions;
  ReportFlags m_reportFlags;
  AsciiExportOptions m_asciiOptions;
  UploadSettings m_uploadSettings;
  Rgb m_crTrace[kTraceSlots];

  // 8. Upload. The document owns the worker: it is joined when the next
  // upload starts, and asked to stop and joined when the document goes.
  std::string m_strUploadDir;  // ends in '/'
  std::unique_ptr<plat::WorkerThread> m_pUploadThread;
  plat::SerialPort m_hUploadPort;  // the serial worker's port while it runs
  CSerialPort m_serialPort;        // a ready port object that nothing opens

  // 9. Export Report.
  std::string m_strReportFolder, m_strReportWorkbook, m_strEndA, m_strEndB;
  int m_nReportFileCount = 0;
  std::string m_reportFiles[kReportFiles];
  int m_bReportFileDone[kReportFiles] = {};
  SorRecord m_reportRecord;
  ReportFileBlock m_reportBlocks[kReportSlots];

  // 10. CSV reports: the rows chosen in the Export Report Options dialog
  // (their count is m_nReportFileCount).
  std::string m_strCsvFileNames[kReportFiles];
  std::string m_strCsvFilePaths[kReportFiles];
  int m_nCsvRowIndex[kReportFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::string m_strCsvCable, m_strCsvCorrelation;

  // The name rule of the file commands: a trace is loaded.
  bool HasTrace() const { return m_strTraceName != "space" && !m_strTraceName.empty(); }

  // Format wrappers over the document's buffer.
  bool ReadSorFile(const uint8_t* bytes, SorRecord& rec);
  uint32_t SkipToCksum(const uint8_t* bytes, uint32_t& pos);
  uint32_t FindStandardBlock(const uint8_t* bytes, int stage);
  static void SanitizeHeaderText(char* text);
  bool WriteSorFile(const SorRecord& rec, const std::string& path, WriteRefusal* why = nullptr);
  int ReadTrcFile(const uint8_t* bytes, TrcRecord& rec);
  bool WriteTrcFile(TrcRecord& rec, const std::string& path, WriteRefusal* why = nullptr);

  // Framework overrides.
  bool OnSaveDocument(const std::string& path) override;
  void OnCloseDocument() override;

  // Document commands.
  int ClearEventTable();
  void SetMarkerWindows();

  // Opening and saving
  // Both openers read the whole file into m_fileBuf and parse it into the
  // records given, chosen by the path's last three characters ("sor",
  // "trc", exact; anything else is read as SR-4731 without the checksum
  // and Map tests). Both records are cleared before the parse, so nothing
  // of an earlier file survives in blocks this file lacks. Every failure
  // shows exactly one message (a "No" to the checksum question none) and
  // returns 0. The path "space" reads nothing and succeeds. `kind` is the
  // caller's idea of the file kind and decides nothing: the file is read
  // as TraceKindOfFile(path), which an open into the document's own
  // records keeps in m_nTraceFileKind.
  //
  // The interactive opener asks about a wrong checksum (once per File Open
  // or Add Trace, see m_bCrcAccepted) and on success makes the file the
  // current trace: name, path name and title.
  int OpenTraceFileByName(const std::string& path, int kind, SorRecord& sor, TrcRecord& trc);
  // The quiet opener accepts a wrong checksum without asking and changes
  // neither the name nor the title.
  int OpenTraceFile(const std::string& path, int kind, SorRecord& sor, TrcRecord& trc);
  // Main window title: "<text 42> - [<m_strTraceName>]".
  void UpdateMainTitle();

  // Save and Save As with their outcome: true once the trace is on disk
  // (the modified flag is cleared then, and only then).
  bool DoFileSave();
  bool DoFileSaveAs();
  bool CanCloseFrame() override;
  // When the display unit differs from the unit of m_sorRecord's own
  // FxdParams distance-unit code, the code is set for the display unit
  // ("kft" -> "ft", "km" -> "mt", "mi" -> "mi"). A "km" code, which counts
  // the range distance a thousand times coarser, and the range distance
  // itself are left as they are.
  void RewriteUnitCode();
  // True when rec's Map lists a standard block (GenParams, SupParams,
  // FxdParams, KeyEvents, DataPts) with bytes in the file that the reader
  // did not fill, as after another maker's block that makes the reader jump
  // to the checksum. Meaningful for a record cleared before the read.
  static bool HasUnreadStandardBlocks(const SorRecord& rec);
  // True when rewriting the file of rec from rec would lose bytes of it:
  // unread standard blocks, a block not found where the Map put it, a
  // header text, block or padding there was no room to keep, a standard
  // block listed twice, padding that starts with the next block's name
  // (SorRewriteMisleadsReader). Every other block travels through the
  // rewrite as the file held it.
  // Meaningful for a record cleared before the read.
  static bool WouldLoseBlocks(const SorRecord& rec);

  // Set by an open that replaces the document's own records: how they were
  // read, 0 SR-4731, 1 .trc (TraceKindOfFile). The trace's kind for every
  // window, page, export and command; the name is asked only for what is
  // about the name itself.
  int m_nTraceFileKind = 0;
  // The file holds bytes a rewrite would lose (WouldLoseBlocks): Save must
  // not overwrite it.
  int m_bSourceBlocksAtRisk = 0;

  // The file the document's own records were last read from or written to,
  // as it stood then: Save in place asks before it writes over a file that
  // another program has replaced or changed since.
  struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  std::string m_strStampedPath;  // empty: no stamp
  FileStamp m_sourceStamp;
  // Takes the stamp of the file at path as it is now (none when it cannot
  // be read).
  void StampSource(const std::string& path);
  // The file at path is the stamped one and differs from its stamp. A file
  // that is gone, or one the document has no stamp of, has not changed.
  bool SourceChangedOnDisk(const std::string& path) const;

  // Commands the document takes for dialogs and work that live in other
  // libraries: they reach them through seams, and those that need a dialog
  // stay disabled while none is installed.
  void OnPrintOption();
  void OnEditTraceInfo();
  // Enabled while a Print Option dialog is installed.
  void OnUpdatePrintOption(plat::CmdUI& ui);
  void OnAsciiExport();
  void OnBatchEdit();
  void OnExportReport();
  void OnUpdateExportReport(plat::CmdUI& ui);
  void OnAnalysisSettings();
  void OnUpdateAnalysisSettings(plat::CmdUI& ui);
  void OnWindowCascade();
  void OnTimer(unsigned id);
  // End of opening and saving

  // Instrument upload (link/; the command reaches it through
  // g_pfnUploadCommand, see upload_link.h)
  void OnUploadTraceFile();
  void OnUpdateUploadTraceFile(plat::CmdUI& ui);
  bool IsUploadRunning() const;
  // Folder choice, folder creation, worker start and progress dialog.
  void ReceiveTraceFiles();
  // Opens and configures m_hUploadPort from the upload settings: 1, or -1
  // with the port closed.
  int OpenUploadPort();
  // End of instrument upload
  // Exports and reports (reports/; the commands above reach them through
  // document/report_commands.h).
  // Asks for the text file and writes the current trace into it.
  void WriteAsciiExport();
  // The text of the enabled sections, with line ends as "\n".
  std::string BuildAsciiExport() const;
  void RunExportReportDialog();
  void ExportExcelReport(const std::string& workbook);
  int LoadReportTrace(const std::string& path, SorRecord& rec);
  int FindPartnerFile(const std::string& path) const;
  static int GetFiberNumber(const std::string& path);
  static int IsEndAFile(const std::string& path, std::string& endA, std::string& endB);
  static void FillReportDirection(const SorRecord& rec, ReportDirection& dir);
  void OnCsvReport();

  // Measurement maths and display preparation (analysis/)
  // File kinds of the conversions and the preparation: 0 .sor, 1 .trc.
  // Static members read nothing of the document; the others read its
  // current trace (name, levels, markers, windows, range).
  static double LeastSquaresValue(int a, int b, int x, int n, const double* level);
  int GetPosition_Distance(float d) const;
  static float GetDistance_Position(int i, int kind, const SorRecord& sor, const TrcRecord& trc, double range);
  static int TimeToSampleIndex(int t, int kind, const SorRecord& sor);
  int DistanceToEventTime(float d) const;
  static double EventTimeToDistance(int t, int kind, const SorRecord& sor);
  float CalcSpliceLoss(int k) const;
  float CalcReflectance(int k) const;
  static double CalcMarkerLoss(int i, int kind, const SorRecord& sor, const TrcRecord& trc, int n,
                               const double* level, double range);
  static float RoundDecimals(float v, int d);

  // Prepares the document's own display data from its records.
  void PrepareTraceDisplay(int kind);
  // Prepares any display data (the document's, an open-trace record's, the
  // batch records') from a file's records. Writes the default markers back
  // into the UserName block of sor; reads and, for a .sor, clears
  // m_bAvgTimeInSeconds.
  void PrepareTraceDisplay(int kind, SorRecord& sor, const TrcRecord& trc, TraceDisplayData& target);
  void CalcTraceSummary(int kind, const SorRecord& sor, const TrcRecord& trc, TraceSummary& summary,
                        double acqRange) const;
  static void CalcLossSummary(int kind, const SorRecord& sor, const TrcRecord& trc, LossSummary& loss, int points,
                              double range);
  static void BuildEventTable(int kind, const SorRecord& sor, const TrcRecord& trc, EventRow* rows, int& count,
                              int& endEvent, int points, const double* level, double range);
  static void EventRowsToAnalysisEvents(AnalysisEvent* out, const EventRow* rows, int& count, int kind,
                                        const SorRecord& sor);

protected:
  virtual void OnFileSave();
  virtual void OnFileSaveAs();
  void OnUpdateFileSave(plat::CmdUI& ui);
  void OnUpdateNameRule(plat::CmdUI& ui);

private:
  void RegisterCommands();
};

// "%d" of n.
std::string IntToString(int n);
