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
  const std::string name = plat::AsciiLower(m_strTraceName);
  if (plat::EndsWith(name, "sor")) {
    if (!g_editSorTraceInfo) return;
    SorGenParams& gen = m_sorRecord.gen;
    SorTraceInfo info;
    info.cableId = FromRecordText(gen.CableID);
    info.fiberId = FromRecordText(gen.FiberID);
    info.fiberTypeIndex = FiberTypeIndex(gen.fiberType);
    info.origLocation = FromRecordText(gen.origLocation);
    info.termLocation = FromRecordText(gen.termLocation);
    info.operatorName = FromRecordText(gen.operatorName);
    if (g_editSorTraceInfo(info) != plat::IDOK) return;
    ToRecordText(gen.CableID, info.cableId);
    ToRecordText(gen.FiberID, info.fiberId);
    ToRecordText(gen.origLocation, info.origLocation);
    ToRecordText(gen.termLocation, info.termLocation);
    ToRecordText(gen.operatorName, info.operatorName);
    // No choice keeps the code the trace has.
    if (info.fiberTypeIndex >= 0 && info.fiberTypeIndex <= 3) gen.fiberType = kFiberTypeCodes[info.fiberTypeIndex];
    g_strDeviceText = info.device;
    SetModifiedFlag();
  } else if (plat::EndsWith(name, "trc")) {
    if (!g_editTrcTraceInfo) return;
    TrcRecord& trc = m_trcRecord;
    TrcTraceInfo info;
    info.cableId = FromRecordText(trc.cableId);
    info.fiberId = FromRecordText(trc.fiberId);
    info.fiberType = FromRecordText(trc.fiberType);
    info.origLocation = FromRecordText(trc.origLocation);
    info.termLocation = FromRecordText(trc.termLocation);
    info.operatorName = FromRecordText(trc.operatorName);
    if (g_editTrcTraceInfo(info) != plat::IDOK) return;
    ToRecordText(trc.cableId, info.cableId);
    ToRecordText(trc.fiberId, info.fiberId);
    ToRecordText(trc.fiberType, info.fiberType);
    ToRecordText(trc.origLocation, info.origLocation);
    ToRecordText(trc.termLocation, info.termLocation);
    ToRecordText(trc.operatorName, info.operatorName);
    SetModifiedFlag();
  }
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
