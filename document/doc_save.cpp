// Save and Save As of the current trace.

#include <cstring>

#include "document/app_globals.h"
#include "document/graph_export.h"
#include "document/otdr_doc.h"
#include "document/sor_writer.h"
#include "document/open_traces.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kSaveAsFilter[] = "BellCore Files(*.sor)|*.sor|BMP (*.BMP)|*.BMP||";
constexpr int kBitmapFilter = 2;

// Save would put a file back that lacks blocks it was read with.
constexpr char kUnreadBlocksQuestion[] =
    "Some data blocks of this file cannot be written back, so saving over it would lose them.\n"
    "Save the trace under another name?";

// Save in place would write over a file that changed on disk since the
// trace was read from it or saved to it.
constexpr char kChangedOnDiskQuestion[] =
    "This file has been changed on disk since it was opened.\n"
    "Replace it with this trace? (No saves the trace under another name.)";

// Lower-cases the file name only: the folders are where the user chose.
std::string LowerFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + plat::AsciiLower(std::string_view(path).substr(start));
}

// The file written from the trace would not be taken back as this trace:
// writing it would lose the trace, so nothing was replaced.
constexpr char kNotReadBackMessage[] =
    "The trace was not saved: written to a file, it would not read back as the same trace.\n"
    "No file was changed, and the trace keeps its edits.";

bool ReportWriteFailure(WriteRefusal why) {
  const std::string text = why == WriteRefusal::kNotReadBack ? kNotReadBackMessage : g_uiText[kTextCreateFileFailed];
  plat::MessageBox(text, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return false;
}

// The length unit a stored distance-unit code is shown in.
std::string UnitNameOfCode(const char* code) {
  if (std::strncmp(code, "ft", 2) == 0 || std::strncmp(code, "kf", 2) == 0) return "kft";
  if (std::strncmp(code, "mi", 2) == 0) return "mi";
  return "km";  // "mt", "km"
}

// "km" stores the range distance a thousand times coarser than "mt", "ft",
// "kf" and "mi", which all count the same metric steps: only those can take
// another label without their range changing.
bool IsFineCode(const char* code) {
  for (const char* fine : {"mt", "ft", "kf", "mi"})
    if (std::strncmp(code, fine, 2) == 0) return true;
  return false;
}

}  // namespace

// The file's unit code follows the user's length unit. It is decided by the
// record being saved, never by whatever file was previewed last, and the
// range distance is never touched: the trace keeps its physical length.
void COtdrDoc::RewriteUnitCode() {
  char* code = m_sorRecord.fxd.distanceUnit;
  code[2] = '\0';
  if (!IsFineCode(code) || UnitNameOfCode(code) == g_strUnitName) return;
  if (g_strUnitName == "kft") {
    code[0] = 'f';
    code[1] = 't';
  } else if (g_strUnitName == "km") {
    code[0] = 'm';
    code[1] = 't';
  } else if (g_strUnitName == "mi") {
    code[0] = 'm';
    code[1] = 'i';
  }
}

void COtdrDoc::OnFileSave() { DoFileSave(); }

void COtdrDoc::OnFileSaveAs() { DoFileSaveAs(); }

bool COtdrDoc::DoFileSave() {
  m_strSavePath = m_strTraceName;
  if (m_strSavePath.empty()) return DoFileSaveAs();
  if (m_strSavePath == "space") {
    // No trace is loaded: there is nothing that could be lost.
    SetModifiedFlag(false);
    return true;
  }

  // The writer is the one of the format the trace was read in, and only a
  // name that says that format is written in place; ".SOR" is as good as
  // ".sor". Any other name goes through Save As rather than being skipped.
  const bool trcInPlace = m_nTraceFileKind == 1 && plat::EndsWithNoCaseAscii(m_strSavePath, ".trc");
  const bool sorInPlace = m_nTraceFileKind == 0 && plat::EndsWithNoCaseAscii(m_strSavePath, ".sor");
  if (!trcInPlace && !sorInPlace) return DoFileSaveAs();
  // Another program may have replaced the file: writing over it unasked
  // would lose what it holds now.
  if (SourceChangedOnDisk(m_strSavePath) &&
      plat::MessageBox(kChangedOnDiskQuestion, plat::MB_YESNO | plat::MB_ICONEXCLAMATION) != plat::IDYES)
    return DoFileSaveAs();
  bool written;
  WriteRefusal why = WriteRefusal::kNone;
  if (trcInPlace) {
    written = WriteTrcFile(m_trcRecord, m_strSavePath, &why);
  } else {
    if (m_bSourceBlocksAtRisk) {
      if (plat::MessageBox(kUnreadBlocksQuestion, plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == plat::IDYES)
        return DoFileSaveAs();
      return false;
    }
    RewriteUnitCode();
    m_sorRecord.user.markerA = m_nMarkerA;
    m_sorRecord.user.markerB = m_nMarkerB;
    SaveCumulativeLosses(m_sorRecord, m_events, m_nEventCount);
    ApplyAnalysisToSorRecord(m_sorRecord, m_summary, m_bReanalysed != 0, 0, m_events, m_nEventCount);
    written = WriteSorFile(m_sorRecord, m_strSavePath, &why);
  }
  if (!written) return ReportWriteFailure(why);
  StampSource(m_strSavePath);
  SetModifiedFlag(false);
  return true;
}

bool COtdrDoc::DoFileSaveAs() {
  plat::FileDialog dlg(false, "", "", plat::OFN_OVERWRITEPROMPT, kSaveAsFilter);
  if (dlg.DoModal() != plat::IDOK) return false;
  const std::string chosen = dlg.GetPathName();

  if (dlg.GetFilterIndex() == kBitmapFilter) {
    // A picture of the graph: the trace itself is still unsaved.
    if (g_pGraphExport) g_pGraphExport->SaveGraphAsBitmap(chosen);
    return false;
  }

  m_strSavePath = LowerFileName(chosen);
  bool written;
  WriteRefusal why = WriteRefusal::kNone;
  if (m_nTraceFileKind == 1) {
    // A .trc trace has nothing in its SorRecord: it is saved as what it is,
    // and a ".sor" typed (or offered by the filter) gives way to ".trc".
    if (plat::EndsWith(m_strSavePath, ".sor")) m_strSavePath.resize(m_strSavePath.size() - 4);
    if (!plat::EndsWith(m_strSavePath, ".trc")) m_strSavePath += ".trc";
    if (!plat::MayReplace(chosen, m_strSavePath)) return false;
    written = WriteTrcFile(m_trcRecord, m_strSavePath, &why);
  } else {
    if (!plat::EndsWith(m_strSavePath, ".sor")) m_strSavePath += ".sor";
    if (!plat::MayReplace(chosen, m_strSavePath)) return false;
    RewriteUnitCode();
    m_sorRecord.user.markerA = m_nMarkerA;
    m_sorRecord.user.markerB = m_nMarkerB;
    SaveCumulativeLosses(m_sorRecord, m_events, m_nEventCount);
    written = WriteSorFile(m_sorRecord, m_strSavePath, &why);
  }
  if (!written) return ReportWriteFailure(why);

  // The new file holds all that the record holds.
  m_bSourceBlocksAtRisk = 0;
  StampSource(m_strSavePath);
  const std::string from = m_strTraceName;
  m_strTraceName = m_strSavePath;
  SetPathName(m_strTraceName);
  if (g_pOpenTraces) g_pOpenTraces->TraceSavedAs(from, m_strTraceName);
  UpdateMainTitle();
  UpdateAllViews(nullptr, 0);
  SetModifiedFlag(false);
  return true;
}

void COtdrDoc::OnUpdateFileSave(plat::CmdUI& ui) { ui.Enable((HasTrace() && IsModified()) || g_bMarkerEdited); }
