// Opening traces: the one open path every trace comes in through, File
// Open, Add Trace, File New, the stored length unit, and the operations by
// which the trace graph re-reads and reorders the open-trace list.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/sor_writer.h"
#include "platform/doc_template.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/textcodec.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/otdr_app.h"
#include "shell/trace_open_dialog.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kNoTrace[] = "space";

constexpr char kOpenFilter[] = "OTDR Files(*.sor)| *.sor|所有(*.*)| *.*||";
constexpr char kAddFilter[] = "OTDR Files(*.sor)| *.sor||";
constexpr char kNewFilter[] = "All Files (*.*)|*.*||";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The document's scale values before the new file is read.
void TakeTraceScale(const COtdrDoc& doc) {
  g_traceScale.dRange = doc.m_dRange;
  g_traceScale.dAcqRange = static_cast<double>(doc.m_sorRecord.fxd.acquisitionRange);
  g_traceScale.dGroupIndex = static_cast<double>(doc.m_sorRecord.fxd.groupIndex);
  g_traceScale.nPoints = doc.m_nPoints;
  g_traceScale.nDataSpacing = static_cast<int>(doc.m_sorRecord.fxd.dataSpacing[0]);
  g_traceScale.strName = doc.m_strTraceName;
}

}  // namespace

// ---- The length unit ----

std::string COtdrApp::GetUnitFromRegistry() const { return ReadStoredUnit(); }

void COtdrApp::ReadUnitFromRegistry() {
  // A name other than km, kft or mi shows in km: a label that does not
  // match the factor would mislabel every distance.
  if (!SetLengthUnit(GetUnitFromRegistry())) SetLengthUnit("km");
}

int COtdrApp::ApplyFileKind(const std::string& path) {
  const std::string lower = plat::AsciiLower(path);
  if (plat::EndsWith(lower, "sor")) {
    g_nFileKind = 0;
    // A .sor file always shows in the stored unit.
    ReadUnitFromRegistry();
    return 0;
  }
  if (plat::EndsWith(lower, "trc")) {
    g_nFileKind = 1;
    SetLengthUnit("km");
    return 1;
  }
  // Read as SR-4731; the kind of the last file stays as it was.
  return 0;
}

// ---- The open path ----

plat::Document* COtdrApp::OpenDocumentFile(const std::string& rawPath) {
  // A quoted path loses its first and its last character, whatever that is.
  std::string path = rawPath;
  if (!path.empty() && path[0] == '"') {
    path.erase(0, 1);
    if (!path.empty()) path.pop_back();
  }

  if (g_nOpenTraceCount >= kMaxOpenTraces && !g_bReopenTrace) {
    plat::MessageBox("Open Max Trace is 4", plat::MB_OK);
    return nullptr;
  }
  if (!m_pDoc) m_pDoc = std::make_unique<COtdrDoc>();
  COtdrDoc& doc = *m_pDoc;

  if (doc.IsModified()) {
    if (!doc.SaveModified()) return &doc;
    doc.SetModifiedFlag(false);
  }

  if (m_bReadUnitFromRegistry) ReadUnitFromRegistry();
  const int kind = ApplyFileKind(path);

  // A re-read of a listed trace leaves the list alone.
  if (m_bClearListOnOpen && !g_bReopenTrace) {
    m_traceList.RemoveAll();
    g_nOpenTraceCount = 0;
  }

  auto owned = std::make_unique<TraceRecord>();
  TraceRecord* rec = owned.get();

  // What an open that fails after listing its record puts back.
  const int countBefore = g_nOpenTraceCount;
  const int slotBefore = g_nTraceSlot;
  const bool swappedBefore = g_bTracesSwapped != 0;
  const int swapFirst = g_nSwapFirst;
  const int swapSecond = g_nSwapSecond;
  const int newSelectedBefore = g_bNewTraceSelected;
  const int openedBefore = g_bTraceOpened;
  const int newMarksBefore = doc.m_bNewTraceMarks;
  const int takeMarkersBefore = g_bTakeFileMarkers;
  const double markerABefore = g_dMarkerADist;
  const double markerBBefore = g_dMarkerBDist;
  const int markerAAtStartBefore = g_bMarkerAAtStart;
  const int markerEditedBefore = g_bMarkerEdited;
  std::unique_ptr<TraceRecord> replaced;
  int replacedPos = -1;
  bool listed = false;

  if (!g_bReopenTrace && !path.empty() && path != kNoTrace) {
    rec->SetPath(path);
    if (g_nOpenTraceCount == 0) {
      g_bTakeFileMarkers = 1;
      g_dMarkerADist = 0.0;
      g_dMarkerBDist = 0.0;
      // A row click that put A at the start of the last trace no longer
      // holds: the new trace's stored markers are taken over.
      g_bMarkerAAtStart = 0;
      g_bMarkerEdited = 0;
    }
    if (g_nTraceSlot > kTraceSlots - 1) g_nTraceSlot = 0;
    g_bNewTraceSelected = 1;
    g_bTraceOpened = 1;
    doc.m_bNewTraceMarks = 1;

    int slot = g_nTraceSlot;
    if (!m_traceList.IsEmpty()) {
      if (g_bTracesSwapped) SwapTraces2(g_nSwapFirst, g_nSwapSecond);
      // A file opened again moves to the end and keeps its colour.
      replacedPos = m_traceList.Find(path);
      if (replacedPos >= 0) {
        replaced = m_traceList.RemoveAt(replacedPos);
        slot = replaced->m_nSlot;
        --g_nOpenTraceCount;
      }
    }
    rec->m_nTraceOpenOrder = g_nOpenTraceCount;
    rec->TakeSlot(slot, doc.m_crTrace);
    rec->m_nViewState1 = 0;
    rec->m_nViewState2 = 0;
    ++g_nOpenTraceCount;
    if (!replaced) ++g_nTraceSlot;
    m_traceList.AddTail(std::move(owned));
    listed = true;
  }

  // A read that fails takes the new record off the list again: no empty
  // trace may count toward the limit, take a colour or reach the graph.
  auto fail = [&]() -> plat::Document* {
    if (listed) {
      m_traceList.RemoveAt(m_traceList.GetCount() - 1);
      g_nOpenTraceCount = countBefore;
      g_nTraceSlot = slotBefore;
      if (replaced && reloading_) {
        // The trace graph's re-read of a listed trace: the file can no
        // longer be read, so it leaves the list.
        --g_nOpenTraceCount;
      } else {
        if (replaced) m_traceList.InsertAt(replacedPos, std::move(replaced));
        // The order the user chose comes back, and with it the current
        // trace.
        if (swappedBefore && !g_bTracesSwapped) SwapTraces(swapFirst, swapSecond);
      }
      g_bNewTraceSelected = newSelectedBefore;
      g_bTraceOpened = openedBefore;
      doc.m_bNewTraceMarks = newMarksBefore;
      g_bTakeFileMarkers = takeMarkersBefore;
      g_dMarkerADist = markerABefore;
      g_dMarkerBDist = markerBBefore;
      g_bMarkerAAtStart = markerAAtStartBefore;
      g_bMarkerEdited = markerEditedBefore;
    } else if (g_bReopenTrace) {
      DropListedTrace(path);
    }
    RestoreCurrentTrace();
    return nullptr;
  };

  if (g_bNewTraceSelected) TakeTraceScale(doc);

  // The path keeps its case for the reads.
  if (!doc.OpenTraceFileByName(path, kind, doc.m_sorRecord, doc.m_trcRecord)) return fail();
  // From here on the trace is what it was read as, whatever its name says
  // (an SR-4731 file named ".dat" or ".TRC" is a .sor trace); the empty
  // document is one too.
  if (path == kNoTrace) doc.m_nTraceFileKind = 0;
  const int readKind = doc.m_nTraceFileKind;
  doc.PrepareTraceDisplay(readKind);

  // The record's own copy, read by name as the first; the checksum
  // question, if any, was answered above and is not asked again.
  if (!doc.OpenTraceFileByName(path, kind, rec->m_sorRecord, rec->m_trcRecord)) return fail();
  rec->m_nTraceKind = readKind;
  doc.PrepareTraceDisplay(readKind, rec->m_sorRecord, rec->m_trcRecord, *rec);
  doc.m_lossSummary = rec->m_lossSummary;

  RestoreCumulativeLosses(doc.m_sorRecord, doc.m_events, doc.m_nEventCount);

  if (!EnsureWindows()) return &doc;
  if (path != kNoTrace) AddToRecentFileList(path);
  return &doc;
}

// The five windows, made where missing, each given its initial update; the
// trace graph ends up active. False when a frame cannot be made.
bool COtdrApp::EnsureWindows() {
  for (int window : {kWindowTrace, kWindowEventTable, kWindowParameters, kWindowMarkerInfo, kWindowTotalFiber}) {
    plat::ChildFrame* frame = EnsureFrame(window);
    if (!frame) return false;
    frame->GetTemplate()->InitialUpdateFrame(frame, m_pDoc.get(), true);
  }
  if (plat::MainFrame* main = GetMainFrame()) main->MDIActivate(m_pTraceFrame);
  return true;
}

void COtdrApp::DropListedTrace(const std::string& path) {
  // The list goes back to the order before the choice, so that its last
  // entry is again the trace that was current.
  if (g_bTracesSwapped) SwapTraces2(g_nSwapFirst, g_nSwapSecond);
  const int at = m_traceList.Find(path);
  if (at < 0) return;
  m_traceList.RemoveAt(at);
  if (g_nOpenTraceCount > 0) --g_nOpenTraceCount;
}

void COtdrApp::RestoreCurrentTrace() {
  COtdrDoc& doc = *m_pDoc;
  while (TraceRecord* cur = m_traceList.GetTail()) {
    const int crcAccepted = doc.m_bCrcAccepted;
    const int kind = ApplyFileKind(cur->m_strPath);
    // The trace was accepted when it was listed: no question again.
    const bool read = doc.OpenTraceFile(cur->m_strPath, kind, doc.m_sorRecord, doc.m_trcRecord) != 0;
    doc.m_bCrcAccepted = crcAccepted;
    if (read) {
      doc.m_strTraceName = cur->m_strPath;
      doc.SetPathName(cur->m_strPath);
      doc.PrepareTraceDisplay(doc.m_nTraceFileKind);
      doc.m_lossSummary = cur->m_lossSummary;
      RestoreCumulativeLosses(doc.m_sorRecord, doc.m_events, doc.m_nEventCount);
      doc.UpdateMainTitle();
      doc.UpdateAllViews(nullptr);
      return;
    }
    // Unreadable now as well: it leaves the list, and the one before it is
    // tried.
    m_traceList.RemoveAt(m_traceList.GetCount() - 1);
    if (g_nOpenTraceCount > 0) --g_nOpenTraceCount;
  }
  // The empty document.
  std::memset(&doc.m_sorRecord, 0, sizeof doc.m_sorRecord);
  std::memset(&doc.m_trcRecord, 0, sizeof doc.m_trcRecord);
  doc.ClearEventTable();
  doc.m_nTraceFileKind = 0;
  doc.m_strTraceName = kNoTrace;
  doc.SetPathName("");
  doc.PrepareTraceDisplay(0);
  doc.UpdateMainTitle();
  doc.UpdateAllViews(nullptr);
}

// ---- File commands ----

std::string COtdrApp::ResolveTraceName(const std::string& chosen) {
  for (const char* tail : {"", ".sor", ".trc"})
    if (Exists(chosen + tail)) return chosen + tail;
  plat::MessageBox(g_uiText[kTextCannotFindFile], plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return {};
}

void COtdrApp::OpenChosenTrace(const std::string& chosen, bool recordsCleared) {
  const std::string name = ResolveTraceName(chosen);
  if (name.empty()) {
    // Nothing to open: the current trace comes back into the cleared records.
    if (recordsCleared) RestoreCurrentTrace();
    return;
  }
  m_bReadUnitFromRegistry = false;
  g_bNewFileLoaded = 1;
  OpenDocumentFile(name);
}

void COtdrApp::OnFileOpen() {
  CTraceFileDialog dlg(kOpenFilter, plat::OFN_ENABLESIZING | plat::OFN_HIDEREADONLY);
  if (dlg.DoModal() != plat::IDOK) return;
  m_bClearListOnOpen = true;
  g_bOpenReplaces = 1;
  g_bOverLimitDrawn = 0;
  if (!m_pDoc) m_pDoc = std::make_unique<COtdrDoc>();
  COtdrDoc& doc = *m_pDoc;

  if (doc.IsModified()) {
    if (!doc.SaveModified()) return;
    doc.SetModifiedFlag(false);
  }
  const bool cleared = doc.m_nEventCount > 0;
  if (cleared) {
    std::memset(doc.m_events, 0, sizeof doc.m_events);
    doc.m_nEventCount = 0;
    std::memset(doc.m_fileBuf, 0, sizeof doc.m_fileBuf);
    std::memset(&doc.m_sorRecord, 0, sizeof doc.m_sorRecord);
  }
  // A new file: the checksum question is asked again.
  doc.m_bCrcAccepted = 0;

  OpenChosenTrace(dlg.GetPathName(), cleared);
}

void COtdrApp::OnAddTrace() {
  m_bClearListOnOpen = false;
  g_bOpenReplaces = 0;
  CTraceFileDialog dlg(kAddFilter, plat::OFN_ENABLESIZING | plat::OFN_HIDEREADONLY);
  if (dlg.DoModal() != plat::IDOK) return;
  if (!m_pDoc) m_pDoc = std::make_unique<COtdrDoc>();
  COtdrDoc& doc = *m_pDoc;
  doc.m_bCrcAccepted = 0;

  if (doc.IsModified()) {
    if (!doc.SaveModified()) return;
    doc.SetModifiedFlag(false);
  }
  // The file buffer stays: Add Trace keeps what the last open read.
  const bool cleared = doc.m_nEventCount > 0;
  if (cleared) {
    doc.m_nEventCount = 0;
    std::memset(&doc.m_sorRecord, 0, sizeof doc.m_sorRecord);
  }

  OpenChosenTrace(dlg.GetPathName(), cleared);
}

void COtdrApp::OnFileNew() {
  plat::FileDialog dlg(true, "", "", plat::OFN_HIDEREADONLY | plat::OFN_CREATEPROMPT, kNewFilter);
  dlg.request().title = "NEW OTDR";
  if (dlg.DoModal() != plat::IDOK) return;
  const std::string name = dlg.GetPathName();
  if (!Exists(name)) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      plat::MessageBox("CAN'T CREATE", plat::MB_OK);
      return;
    }
    ::close(fd);
  }
  OpenDocumentFile(name);
}

// ---- For the trace graph ----

bool COtdrApp::SaveModifiedTrace() {
  if (!m_pDoc || !m_pDoc->IsModified()) return true;
  if (!m_pDoc->SaveModified()) return false;
  m_pDoc->SetModifiedFlag(false);
  return true;
}

bool COtdrApp::ReloadTrace(std::string path) {
  // The question comes while the edited records are still whole: a Yes
  // must write the trace the user sees, never the cleared one.
  if (!SaveModifiedTrace()) {
    // The chosen trace was already moved to the end of the list; it goes
    // back, so the list's current trace is the one the document shows.
    if (g_bTracesSwapped) SwapTraces2(g_nSwapFirst, g_nSwapSecond);
    return false;
  }
  if (m_pDoc && m_pDoc->m_nEventCount > 0 && !m_pDoc->m_bAnalysisParamsValid) {
    m_pDoc->m_nEventCount = 0;
    std::memset(&m_pDoc->m_sorRecord, 0, sizeof m_pDoc->m_sorRecord);
  }
  reloading_ = true;
  OpenDocumentFile(path);
  reloading_ = false;
  return true;
}

void COtdrApp::SwapTraces(int first, int second) {
  if (!m_traceList.Swap(first, second)) return;
  g_bTracesSwapped = 1;
  g_bTracesInOrder = 0;
}

void COtdrApp::SwapTraces2(int first, int second) {
  if (!m_traceList.Swap(first, second)) return;
  g_bTracesSwapped = 0;
  g_bTracesInOrder = 1;
}

void COtdrApp::TraceSavedAs(const std::string& from, const std::string& to) {
  // The saved trace is the document's; its entry keeps its slot and place.
  const int pos = m_traceList.Find(from);
  if (pos >= 0) m_traceList.GetAt(pos)->SetPath(to);
}
