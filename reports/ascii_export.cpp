// ASCII export of the current trace: trace information, parameters, the
// event table and the data points, each section optional, columns split by
// the chosen separator. The file is UTF-8 with CR LF line ends.

#include <cstring>
#include <string>
#include <string_view>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "platform/filedialog.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/profile.h"
#include "platform/textcodec.h"
#include "reports/export_options_dlg.h"
#include "reports/report_commands.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// The ini file name and section under which RunAsciiExportCommand records the chosen options.
constexpr char kIniName[] = "ConfigOutputAscii.ini";
constexpr char kIniSection[] = "ConfigOutputAscii";
constexpr char kTxtFilter[] = "Txt File(*.txt)| *.txt||";
// An averaging time above two hours.
constexpr char kOverLimit[] = "超限";
constexpr int kMaxAvgTime = 7200;

// Maps the stored IntervalType to the column separator: 0 gives a space, 2 a tab, and 1 or any
// other value a comma, so an unexpected stored value still splits columns.
const char* Separator(int type) {
  switch (type) {
    case 0: return " ";
    case 2: return "\t";
    default: return ",";  // 1 and anything else
  }
}

// Fibre type names of the GenParams codes.
const std::string* FiberTypeName(int code) {
  switch (code) {
    case 651: return &g_uiText[kTextFiberMultiMode];
    case 652: return &g_uiText[kTextFiberConventionalSinglemode];
    case 653: return &g_uiText[kTextFiberDispersionShifted];
    case 655: return &g_uiText[kTextFiberNonZeroDispersionShifted];
    default: return nullptr;
  }
}

// A record text: its GBK bytes up to the terminator or the end of its
// field, in UTF-8.
template <size_t N>
std::string Text(const char (&gbk)[N]) {
  return plat::GbkToUtf8(std::string_view(gbk, strnlen(gbk, N)));
}

// Every distance and level in the data section is written with three decimals.
void AppendDb(std::string& out, double v) { plat::AppendFixed(out, v, 3); }

// t is in seconds: 0 gives the unlimited text and anything above kMaxAvgTime the over-limit text;
// otherwise each field is written as two digits, so 3725 gives h=1, m=2, s=5 and "01:02:05".
std::string AvgTimeText(int t) {
  if (t == 0) return g_uiText[kTextUnlimited];
  if (t > kMaxAvgTime) return kOverLimit;
  const int h = t / 3600, m = t % 3600 / 60, s = t % 60;
  return plat::Format("%d%d:%d%d:%d%d", h / 10, h % 10, m / 10, m % 10, s / 10, s % 10);
}

// Falls back to "." when no current folder is known, so the ini path becomes
// "./ConfigOutputAscii.ini" rather than one at the root.
std::string CurrentFolder() {
  const std::string cwd = plat::GetCurrentDirectory();
  return cwd.empty() ? std::string(".") : cwd;
}

}  // namespace

// Builds the whole export in memory, each section gated by its option flag and always in the same
// order; kind 0 reads the SOR record and kind 1 the TRC record, and any other kind writes no
// identity lines and no data points.
std::string COtdrDoc::BuildAsciiExport() const {
  const AsciiExportOptions& o = m_asciiOptions;
  const std::string S = Separator(o.IntervalType);
  const int kind = m_nTraceFileKind;
  const std::string& unit = g_strUnitName;
  std::string out;

  if (o.OutputTraceInfo) {
    const MeasureTime& t = m_measureTime;
    out += g_uiText[kTextAsciiTitle];
    out += g_uiText[kTextAsciiBaseInformation];
    // %4d pads the year with spaces, not zeros, while the other fields get two zero-padded digits.
    out += g_uiText[kTextAsciiMeasureDate] +
           plat::Format("%4d-%02d-%02d %02d:%02d:%02d", t.nYear, t.nMonth, t.nMday, t.nHour, t.nMin, t.nSec) + "\n";
    if (kind == 0) {
      const SorGenParams& g = m_sorRecord.gen;
      // A .sor trace stores the fibre type as a numeric code, and an unknown code leaves the field
      // empty; a .trc trace stores it as text.
      const std::string* type = FiberTypeName(g.fiberType);
      out += g_uiText[kTextAsciiCableId] + Text(g.CableID) + "\n";
      out += g_uiText[kTextAsciiFiberId] + Text(g.FiberID) + "\n";
      out += g_uiText[kTextAsciiFiberType] + (type ? *type : std::string()) + "\n";
      out += g_uiText[kTextAsciiOrigLocation] + Text(g.origLocation) + "\n";
      out += g_uiText[kTextAsciiTermLocation] + Text(g.termLocation) + "\n";
      out += g_uiText[kTextAsciiOperator] + Text(g.operatorName) + "\n";
    } else if (kind == 1) {
      const TrcRecord& r = m_trcRecord;
      out += g_uiText[kTextAsciiCableId] + Text(r.cableId) + "\n";
      out += g_uiText[kTextAsciiFiberId] + Text(r.fiberId) + "\n";
      out += g_uiText[kTextAsciiFiberType] + Text(r.fiberType) + "\n";
      out += g_uiText[kTextAsciiOrigLocation] + Text(r.origLocation) + "\n";
      out += g_uiText[kTextAsciiTermLocation] + Text(r.termLocation) + "\n";
      out += g_uiText[kTextAsciiOperator] + Text(r.operatorName) + "\n";
    }
    out += "\n";
  }

  if (o.OutputPara) {
    const TraceSummary& s = m_summary;
    out += g_uiText[kTextAsciiParameters];
    out += g_uiText[kTextAsciiRange];
    // The one acquisition range of the trace (a .trc trace's from its own
    // summary), in the user's unit; 0 is an automatic range.
    if (s.fDistance == 0.0f)
      out += g_uiText[kTextAsciiAuto];
    else
      out += plat::Format("%.1f ", s.fDistance * g_dUnitFactor) + unit;
    out += "\n";
    out += g_uiText[kTextAsciiPulseWidth] + plat::Format("%d ", s.nWidthPlus) + "ns\n";
    out += g_uiText[kTextAsciiWavelength] + plat::Format("%d ", s.nWavelength) + "nm\n";
    out += g_uiText[kTextAsciiIor] + plat::Format("%.5f", s.fIor) + "\n";
    out += g_uiText[kTextAsciiScatterCoef] + plat::Format("%.1f ", s.fBackscatter) + "dB\n";
    out += g_uiText[kTextAsciiAvgTime] + AvgTimeText(s.nAvgTime) + "\n";
    out += g_uiText[kTextAsciiEndThreshold] + plat::Format("%.3f ", s.fEndThreshold) + "dB\n";
    out += g_uiText[kTextAsciiNonReflThreshold] + plat::Format("%.3f ", s.fNonReflThreshold) + "dB\n";
    // The minus sign comes from the format, so a stored 65 prints as "-65.000 dB".
    out += g_uiText[kTextAsciiReflThreshold] + plat::Format("-%.3f ", s.fReflThreshold) + "dB\n";
    out += "\n";
  }

  if (o.OutputEvent) {
    out += g_uiText[kTextAsciiEventTable];
    out += g_uiText[kTextAsciiNo] + S + g_uiText[kTextAsciiType] + S + g_uiText[kTextAsciiLocation] + unit + "]  " +
           g_uiText[kTextAsciiReflect] + S + g_uiText[kTextAsciiInsLoss] + S + g_uiText[kTextAsciiAttn] + unit +
           "]    " + g_uiText[kTextAsciiCumLoss];
    // The count is clamped to 0..kMaxEventRows, so a negative or oversized count never indexes
    // past m_events.
    const int count = m_nEventCount < 0 ? 0 : (m_nEventCount > kMaxEventRows ? kMaxEventRows : m_nEventCount);
    // The Event Table window's own cell texts, so a value it shows as
    // missing is never written as a number.
    std::string cells[11];
    for (int k = 0; k < count; ++k) {
      const EventRow& e = m_events[k];
      // EventCellTexts refills all the cells for row k; only cells 2 to 6 are written below.
      EventCellTexts(EventCellInputFor(*this, k, kind, &m_sorRecord), cells);
      out += "    " + IntToString(k + 1) + S + "   ";
      // Only types 0 to 3 have a name, taken from kTextAsciiStart onward; any other type gets
      // neither a name nor a separator.
      if (e.nType >= 0 && e.nType <= 3) out += g_uiText[kTextAsciiStart + e.nType] + S;
      out += cells[2] + "     " + S;       // location
      out += cells[3] + "       " + S;     // reflectance
      out += cells[4] + "         " + S;   // insertion loss
      out += cells[5] + "          " + S;  // attenuation
      out += cells[6] + "\n";              // cumulative loss
    }
    out += "\n";
  }

  if (o.OutputTraceData) {
    out += g_uiText[kTextAsciiTraceData];
    // The point count is clamped to 0..kMaxLevels; the reserve below allows about 20 bytes per
    // line.
    const int n = m_nPoints < 0 ? 0 : (m_nPoints > kMaxLevels ? kMaxLevels : m_nPoints);
    out.reserve(out.size() + static_cast<size_t>(n) * 20);
    if (kind == 0) {
      // The reference is the highest level from index 1 on, so point 0 is not considered; levels
      // of -3 and -10 then print as 0.000 and 7.000.
      double highest = -1000.0;
      for (int i = 1; i < n; ++i)
        if (m_dLevel[i] > highest) highest = m_dLevel[i];
      for (int i = 0; i < n; ++i) {
        AppendDb(out, GetDistance_Position(i, 0, m_sorRecord, m_trcRecord, m_dRange));
        out += S;
        AppendDb(out, highest - m_dLevel[i]);
        out += '\n';
      }
    } else if (kind == 1) {
      // A .trc trace writes at most kTrcMaxPoints points, the values it stores itself, unchanged.
      const int stored = n < kTrcMaxPoints ? n : kTrcMaxPoints;
      for (int i = 0; i < stored; ++i) {
        AppendDb(out, GetDistance_Position(i, 1, m_sorRecord, m_trcRecord, m_dRange));
        out += S;
        AppendDb(out, m_trcRecord.points[i].value);
        out += '\n';
      }
    }
  }
  return out;
}

// Asks for a file, adds ".txt" unless the name already ends with it in any case, and writes
// nothing when MayReplace, given both the chosen and the final path, declines.
void COtdrDoc::WriteAsciiExport() {
  plat::FileDialog dlg(false, "", "", plat::OFN_OVERWRITEPROMPT | plat::OFN_ENABLESIZING, kTxtFilter);
  if (dlg.DoModal() != plat::IDOK) return;
  const std::string chosen = dlg.GetPathName();
  std::string path = chosen;
  if (!plat::EndsWithNoCaseAscii(path, ".txt")) path += ".txt";
  if (!plat::MayReplace(chosen, path)) return;
  // Only a failed write is reported; success is silent.
  if (!plat::WriteTextFile(path, BuildAsciiExport()))
    plat::MessageBox(g_uiText[kTextCreateFileFailed], plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// The options dialog starts from the document's current options, which are updated only on OK;
// Cancel leaves them as they were and asks for no file.
void RunAsciiExportCommand(COtdrDoc& doc) {
  AsciiExportOptions& o = doc.m_asciiOptions;
  CExportOptionsDlg dlg;
  dlg.m_bTraceInfo = o.OutputTraceInfo;
  dlg.m_bPara = o.OutputPara;
  dlg.m_bEvent = o.OutputEvent;
  dlg.m_bTraceData = o.OutputTraceData;
  dlg.m_nSeparator = o.IntervalType;
  if (dlg.DoModal() != plat::IDOK) return;
  o.OutputTraceInfo = dlg.m_bTraceInfo;
  o.OutputPara = dlg.m_bPara;
  o.OutputEvent = dlg.m_bEvent;
  o.OutputTraceData = dlg.m_bTraceData;
  o.IntervalType = dlg.m_nSeparator;

  // Written before the file is asked for, and read by nothing.
  plat::IniFile ini(CurrentFolder() + "/" + kIniName);
  // Each option is written as a decimal integer via %d, and the ini file is saved before the file
  // dialog opens.
  ini.Set(kIniSection, "OutputTraceInfo", plat::Format("%d", o.OutputTraceInfo));
  ini.Set(kIniSection, "OutputPara", plat::Format("%d", o.OutputPara));
  ini.Set(kIniSection, "OutputEvent", plat::Format("%d", o.OutputEvent));
  ini.Set(kIniSection, "OutputTraceData", plat::Format("%d", o.OutputTraceData));
  ini.Set(kIniSection, "IntervalType", plat::Format("%d", o.IntervalType));
  ini.Save();

  doc.WriteAsciiExport();
}
