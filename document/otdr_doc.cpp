#include "document/otdr_doc.h"

#include "document/analysis_settings.h"

#include <cstring>

#include "document/batch_edit_link.h"
#include "document/report_commands.h"
#include "document/sor_reader.h"
#include "document/sor_writer.h"
#include "document/trc_format.h"
#include "document/upload_link.h"
#include "platform/numeric.h"

COtdrDoc::COtdrDoc()
    : TraceDisplayData{}, m_sorRecord{}, m_trcRecord{}, m_fileBuf{}, m_reportRecord{}, m_reportBlocks{} {
  for (int i = 0; i < kTraceSlots; ++i) m_crTrace[i] = kTraceSlotColours[i];
  RegisterCommands();
}

COtdrDoc::~COtdrDoc() {
  // A worker still running uses this document: its waits end at the stop
  // request and it takes its failure path before the members go.
  if (m_pUploadThread) {
    m_pUploadThread->RequestStop();
    m_pUploadThread->Join();
  }
}

void COtdrDoc::RegisterCommands() {
  OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
  OnUpdate(ID_FILE_SAVE, [this](plat::CmdUI& ui) { OnUpdateFileSave(ui); });
  OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
  for (int id : {ID_FILE_SAVE_AS, ID_EDIT_TRACE_INFO, ID_FILE_ASCII_EXPORT, ID_FILE_PRINT_TRACE,
                 ID_FILE_PRINT_PREVIEW_TRACE})
    OnUpdate(id, [this](plat::CmdUI& ui) { OnUpdateNameRule(ui); });

  // Commands whose work lives in other libraries are enabled while their
  // seam is installed.
  OnCommand(ID_FILE_PRINT_OPTION, [this] { OnPrintOption(); });
  OnUpdate(ID_FILE_PRINT_OPTION, [this](plat::CmdUI& ui) { OnUpdatePrintOption(ui); });
  OnCommand(ID_EDIT_TRACE_INFO, [this] { OnEditTraceInfo(); });
  OnCommand(ID_FILE_UPLOAD_TRACE, [this] { OnUploadTraceFile(); });
  OnUpdate(ID_FILE_UPLOAD_TRACE, [this](plat::CmdUI& ui) { OnUpdateUploadTraceFile(ui); });
  OnCommand(ID_FILE_ASCII_EXPORT, [this] { OnAsciiExport(); });
  OnCommand(ID_FILE_BATCH_EDIT, [this] { OnBatchEdit(); });
  OnUpdate(ID_FILE_BATCH_EDIT, [](plat::CmdUI& ui) { ui.Enable(static_cast<bool>(g_runBatchEdit)); });
  OnCommand(ID_FILE_EXPORT_REPORT, [this] { OnExportReport(); });
  OnUpdate(ID_FILE_EXPORT_REPORT, [this](plat::CmdUI& ui) { OnUpdateExportReport(ui); });
  OnCommand(ID_OTDR_ANALYSIS, [this] { OnAnalysisSettings(); });
  OnUpdate(ID_OTDR_ANALYSIS, [this](plat::CmdUI& ui) { OnUpdateAnalysisSettings(ui); });
  OnCommand(ID_WINDOW_LAYOUT, [this] { OnWindowCascade(); });
}

// One upload at a time: while a worker runs the command is greyed, and
// refused should it come anyway.
bool COtdrDoc::IsUploadRunning() const { return m_pUploadThread && m_pUploadThread->IsRunning(); }
void COtdrDoc::OnUpdateUploadTraceFile(plat::CmdUI& ui) { ui.Enable(!IsUploadRunning()); }
void COtdrDoc::OnUploadTraceFile() {
  if (IsUploadRunning() || g_pfnUploadCommand == nullptr) return;
  g_pfnUploadCommand(*this);
}
void COtdrDoc::OnAsciiExport() {
  if (g_pReportCommands) g_pReportCommands->AsciiExport(*this);
}
void COtdrDoc::OnBatchEdit() {
  if (g_runBatchEdit) g_runBatchEdit(*this);
}
void COtdrDoc::OnExportReport() {
  if (g_pReportCommands) g_pReportCommands->ExportReport(*this);
}
void COtdrDoc::OnUpdateExportReport(plat::CmdUI& ui) { ui.Enable(true); }
void COtdrDoc::OnAnalysisSettings() {
  if (HasTrace() && g_pAnalysisSettings != nullptr) g_pAnalysisSettings->AskAnalysisSettings(*this);
}
void COtdrDoc::OnUpdateAnalysisSettings(plat::CmdUI& ui) { ui.Enable(HasTrace()); }
// Every view's initial update places its frame in the fixed layout again.
void COtdrDoc::OnWindowCascade() {
  const std::vector<plat::View*> list = views();  // a copy: updates must not upset the walk
  for (plat::View* v : list)
    if (v) v->OnInitialUpdate();
}
void COtdrDoc::OnTimer(unsigned) {}

void COtdrDoc::OnUpdateNameRule(plat::CmdUI& ui) { ui.Enable(HasTrace()); }

bool COtdrDoc::ReadSorFile(const uint8_t* bytes, SorRecord& rec) {
  SorReadFlags flags;
  flags.avgTimeInSeconds = m_bAvgTimeInSeconds != 0;
  bool ok = ReadSorImage(bytes, m_nFileLength, rec, flags);
  if (flags.avgTimeInSeconds) m_bAvgTimeInSeconds = 1;
  return ok;
}

uint32_t COtdrDoc::SkipToCksum(const uint8_t* bytes, uint32_t& pos) { return ::SkipToCksum(bytes, m_nFileLength, pos); }

uint32_t COtdrDoc::FindStandardBlock(const uint8_t* bytes, int stage) {
  return ::FindStandardBlock(bytes, m_nFileLength, m_sorRecord.map.mapSize, stage);
}

void COtdrDoc::SanitizeHeaderText(char* text) { ::SanitizeHeaderText(text); }

bool COtdrDoc::WriteSorFile(const SorRecord& rec, const std::string& path, WriteRefusal* why) {
  return ::WriteSorFile(rec, path, m_fileBuf, why);
}

int COtdrDoc::ReadTrcFile(const uint8_t* bytes, TrcRecord& rec) { return ReadTrcImage(bytes, m_nFileLength, rec); }

bool COtdrDoc::WriteTrcFile(TrcRecord& rec, const std::string& path, WriteRefusal* why) {
  return ::WriteTrcFile(rec, m_dAcqRange, path, m_fileBuf, why);
}

// The close path goes on only when the save really happened.
bool COtdrDoc::OnSaveDocument(const std::string&) { return DoFileSave(); }

// Asked for every frame that closes, not only the last one.
bool COtdrDoc::CanCloseFrame() { return SaveModified(); }

void COtdrDoc::OnCloseDocument() {
  ClearEventTable();
  UpdateAllViews(nullptr, 0);
}

int COtdrDoc::ClearEventTable() {
  m_nEventCount = 0;
  m_nPoints = 0;
  m_nCurEvent = 0;
  m_nActiveMarker = 0;
  std::memset(m_events, 0, sizeof m_events);
  return 1;
}

void COtdrDoc::SetMarkerWindows() {
  const bool b = m_nActiveMarker == 1;
  const int p = b ? m_nMarkerB : m_nMarkerA;
  const int low = p >= 501 ? p - 500 : 0;
  // The high bound may equal m_nPoints, one past the last sample: readers
  // of the levels clamp it.
  const int high = p + 500 <= m_nPoints ? p + 500 : m_nPoints;
  AuxMarker* ins = m_insLossMarkers + (b ? 4 : 0);
  AuxMarker* refl = m_reflMarkers + (b ? 3 : 0);
  ins[0].nIndex = low;
  ins[1].nIndex = p;
  ins[2].nIndex = p;
  ins[3].nIndex = high;
  refl[0].nIndex = low;
  refl[1].nIndex = p;
  refl[2].nIndex = p;
}

std::string IntToString(int n) { return plat::Format("%d", n); }
