// Edit Trace Information and Print Option.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "document/app_globals.h"
#include "document/doc_dialogs.h"
#include "document/otdr_doc.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/textcodec.h"

namespace {

// The most bytes a record text holds before its terminator.
constexpr size_t kRecordTextBytes = 100;

template <size_t N>
std::string FromRecord(const char (&field)[N]) {
  return plat::GbkToUtf8(std::string_view(field, strnlen(field, N)));
}

// The longest start of GBK bytes that fits max bytes without splitting a
// two-byte character.
size_t GbkCut(std::string_view gbk, size_t max) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    const size_t len = b >= 0x81 && b <= 0xFE && i + 1 < gbk.size() ? 2 : 1;
    if (i + len > max) break;
    i += len;
  }
  return i;
}

template <size_t N>
void ToRecord(char (&field)[N], const std::string& utf8) {
  static_assert(N > kRecordTextBytes);
  const std::string gbk = plat::Utf8ToGbk(utf8);
  const size_t n = GbkCut(gbk, kRecordTextBytes);
  std::memcpy(field, gbk.data(), n);
  field[n] = '\0';
}

int FiberTypeIndex(int code) {
  switch (code) {
    case 651: return 0;
    case 652: return 1;
    case 653: return 2;
    case 655: return 3;
    default: return 4;
  }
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
    info.cableId = FromRecord(gen.CableID);
    info.fiberId = FromRecord(gen.FiberID);
    info.fiberTypeIndex = FiberTypeIndex(gen.fiberType);
    info.origLocation = FromRecord(gen.origLocation);
    info.termLocation = FromRecord(gen.termLocation);
    info.operatorName = FromRecord(gen.operatorName);
    if (g_editSorTraceInfo(info) != plat::IDOK) return;
    ToRecord(gen.CableID, info.cableId);
    ToRecord(gen.FiberID, info.fiberId);
    ToRecord(gen.origLocation, info.origLocation);
    ToRecord(gen.termLocation, info.termLocation);
    ToRecord(gen.operatorName, info.operatorName);
    // No choice keeps the code the trace has.
    static constexpr int16_t kCodes[] = {651, 652, 653, 655};
    if (info.fiberTypeIndex >= 0 && info.fiberTypeIndex <= 3) gen.fiberType = kCodes[info.fiberTypeIndex];
    g_strDeviceText = info.device;
    SetModifiedFlag();
  } else if (plat::EndsWith(name, "trc")) {
    if (!g_editTrcTraceInfo) return;
    TrcRecord& trc = m_trcRecord;
    TrcTraceInfo info;
    info.cableId = FromRecord(trc.cableId);
    info.fiberId = FromRecord(trc.fiberId);
    info.fiberType = FromRecord(trc.fiberType);
    info.origLocation = FromRecord(trc.origLocation);
    info.termLocation = FromRecord(trc.termLocation);
    info.operatorName = FromRecord(trc.operatorName);
    if (g_editTrcTraceInfo(info) != plat::IDOK) return;
    ToRecord(trc.cableId, info.cableId);
    ToRecord(trc.fiberId, info.fiberId);
    ToRecord(trc.fiberType, info.fiberType);
    ToRecord(trc.origLocation, info.origLocation);
    ToRecord(trc.termLocation, info.termLocation);
    ToRecord(trc.operatorName, info.operatorName);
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
