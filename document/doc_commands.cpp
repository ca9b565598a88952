// Edit Trace Information and Print Option.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "document/app_globals.h"
#include "document/doc_dialogs.h"
#include "document/otdr_doc.h"
#include "document/record_text.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/textcodec.h"

namespace {

int FiberTypeIndex(int code) {
  const auto* at = std::find(std::begin(kFiberTypeCodes), std::end(kFiberTypeCodes), code);
  return static_cast<int>(at - std::begin(kFiberTypeCodes));  // 4 for a code the list lacks
}

std::string CurrentFolder() {
  std::string buf(4096, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace

void COtdrDoc::OnEditTraceInfo() {
  if (!HasTrace()) return;
  bool changed = false;
  // A text goes back only when the person changed it: one left as shown
  // keeps its bytes, those GBK cannot read included.
  const auto put = [&changed](auto& field, const std::string& shown, const std::string& edited) {
    if (edited == shown) return;
    ToRecordText(field, edited);
    changed = true;
  };
  // The record to edit is the one the file was read into, whatever its
  // name says: SR-4731 bytes named "x.TRC" are edited as SR-4731.
  if (m_nTraceFileKind == 0) {
    if (!g_editSorTraceInfo) return;
    SorGenParams& gen = m_sorRecord.gen;
    const auto putSor = [this, &changed](SorHeaderText which, const std::string& shown, const std::string& edited) {
      if (edited == shown) return;
      SetSorHeaderText(m_sorRecord, which, edited);
      changed = true;
    };
    SorTraceInfo shown;
    shown.cableId = FromRecordText(gen.CableID);
    shown.fiberId = FromRecordText(gen.FiberID);
    shown.fiberTypeIndex = FiberTypeIndex(gen.fiberType);
    shown.origLocation = FromRecordText(gen.origLocation);
    shown.termLocation = FromRecordText(gen.termLocation);
    shown.operatorName = FromRecordText(gen.operatorName);
    SorTraceInfo info = shown;
    if (g_editSorTraceInfo(info) != plat::IDOK) return;
    putSor(kHeaderCableId, shown.cableId, info.cableId);
    putSor(kHeaderFiberId, shown.fiberId, info.fiberId);
    putSor(kHeaderOrigLocation, shown.origLocation, info.origLocation);
    putSor(kHeaderTermLocation, shown.termLocation, info.termLocation);
    putSor(kHeaderOperator, shown.operatorName, info.operatorName);
    // No choice keeps the code the trace has.
    if (info.fiberTypeIndex >= 0 && info.fiberTypeIndex <= 3 && gen.fiberType != kFiberTypeCodes[info.fiberTypeIndex]) {
      gen.fiberType = kFiberTypeCodes[info.fiberTypeIndex];
      changed = true;
    }
    // The device text is the run's, not the file's.
    g_strDeviceText = info.device;
  } else if (m_nTraceFileKind == 1) {
    if (!g_editTrcTraceInfo) return;
    TrcRecord& trc = m_trcRecord;
    TrcTraceInfo shown;
    shown.cableId = FromRecordText(trc.cableId);
    shown.fiberId = FromRecordText(trc.fiberId);
    shown.fiberType = FromRecordText(trc.fiberType);
    shown.origLocation = FromRecordText(trc.origLocation);
    shown.termLocation = FromRecordText(trc.termLocation);
    shown.operatorName = FromRecordText(trc.operatorName);
    TrcTraceInfo info = shown;
    if (g_editTrcTraceInfo(info) != plat::IDOK) return;
    put(trc.cableId, shown.cableId, info.cableId);
    put(trc.fiberId, shown.fiberId, info.fiberId);
    put(trc.fiberType, shown.fiberType, info.fiberType);
    put(trc.origLocation, shown.origLocation, info.origLocation);
    put(trc.termLocation, shown.termLocation, info.termLocation);
    put(trc.operatorName, shown.operatorName, info.operatorName);
  }
  if (changed) SetModifiedFlag();
}

void COtdrDoc::OnPrintOption() {
  g_bPrintOptFromMenu = 1;
  g_bPrintOptFromTool = 0;
  if (!g_runPrintOptionDlg) return;
  PrintOptions options = m_printOptions;
  if (g_runPrintOptionDlg(options) != plat::IDOK) return;
  m_printOptions = options;

  // The report flags, which nothing changes; a failed write says nothing.
  const std::string path = CurrentFolder() + "/ConfigReport.ini";
  const std::pair<const char*, int> keys[] = {
      {"PrintEventTable", m_reportFlags.PrintEventTable}, {"PrintGqlInfo", m_reportFlags.PrintGqlInfo},
      {"PrintMark", m_reportFlags.PrintMark},             {"PrintMarkInfo", m_reportFlags.PrintMarkInfo},
      {"PrintPara", m_reportFlags.PrintPara},             {"PrintTraceGraph", m_reportFlags.PrintTraceGraph},
      {"PrintBackGrid", m_reportFlags.PrintBackGrid},
  };
  for (const auto& [key, value] : keys) plat::WritePrivateProfileString("ConfigReport", key, std::to_string(value), path);
}

void COtdrDoc::OnUpdatePrintOption(plat::CmdUI& ui) { ui.Enable(static_cast<bool>(g_runPrintOptionDlg)); }
