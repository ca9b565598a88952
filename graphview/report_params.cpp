// The parameter block of a report page: the file name, the trace's header
// texts and its measurement parameters in three columns, closed by a rule.

#include <cstring>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_field_text.h"
#include "platform/numeric.h"
#include "platform/path_name.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kColumnGap = 10;

std::string AverageTimeText(int seconds) {
  if (seconds == 0 || seconds > 7200 || seconds < 0) return g_uiText[kTextUnlimited];
  const int h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  return plat::Format(" %d%d:%d%d:%d%d", h / 10, h % 10, m / 10, m % 10, s / 10, s % 10);
}

}  // namespace

std::string FitTextToWidth(plat::Dc* dc, const std::string& text, int width) {
  if (dc->GetTextExtent(text).cx <= width) return text;
  // Whole UTF-8 characters come off the end until the text and the mark
  // that says so fit.
  std::string cut = text;
  while (!cut.empty()) {
    size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    cut.resize(end);
    if (dc->GetTextExtent(cut + "...").cx <= width) break;
  }
  return cut + "...";
}

std::string FitFileLineToWidth(plat::Dc* dc, const std::string& line, int width) {
  if (dc->GetTextExtent(line).cx <= width) return line;
  const size_t separator = line.find(": ");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 2;
  const std::string label = line.substr(0, nameStart);
  std::vector<size_t> chars;  // where each of the name's characters starts
  for (size_t i = nameStart; i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) chars.push_back(i);
  const size_t n = chars.size();
  // Fewer characters each round, a quarter of them from the name's start
  // and the rest from its end.
  for (size_t keep = n; keep-- > 0;) {
    const size_t head = keep / 4, tail = keep - head;
    const std::string fitted = label + line.substr(nameStart, chars[head] - nameStart) + "..." +
                               (tail > 0 ? line.substr(chars[n - tail]) : std::string());
    if (dc->GetTextExtent(fitted).cx <= width) return fitted;
  }
  // Not even the label and the mark fit: the line is cut like any text.
  return FitTextToWidth(dc, line, width);
}

void COtdrDisplayView::RefreshParamText(int kind, const SorRecord* sor, const TrcRecord* trc) {
  if (kind == 0 && sor) {
    m_szParamText[0] = RecordFieldText(sor->gen.CableID);
    m_szParamText[1] = RecordFieldText(sor->gen.FiberID);
    m_szParamText[2] = RecordFieldText(sor->gen.origLocation);
    m_szParamText[3] = RecordFieldText(sor->gen.termLocation);
    m_szParamText[4] = RecordFieldText(sor->sup.text[0]);
    switch (sor->gen.fiberType) {
      case 651:
        m_szParamText[5] = g_uiText[kTextFiberMultiMode];
        break;
      case 652:
        m_szParamText[5] = g_uiText[kTextFiberConventionalSinglemode];
        break;
      case 653:
        m_szParamText[5] = g_uiText[kTextFiberDispersionShifted];
        break;
      case 655:
        m_szParamText[5] = g_uiText[kTextFiberNonZeroDispersionShifted];
        break;
      default:
        // An unknown code names no fibre type: never the text of the
        // trace printed before.
        m_szParamText[5].clear();
        break;
    }
    m_szParamText[6] = RecordFieldText(sor->gen.operatorName);
  } else if (kind == 1 && trc) {
    m_szParamText[0] = RecordFieldText(trc->cableId);
    m_szParamText[1] = RecordFieldText(trc->fiberId);
    m_szParamText[2] = RecordFieldText(trc->origLocation);
    m_szParamText[3] = RecordFieldText(trc->termLocation);
    m_szParamText[4] = RecordFieldText(trc->spareText);
    m_szParamText[5] = RecordFieldText(trc->fiberType);
    m_szParamText[6] = RecordFieldText(trc->operatorName);
  }
}

void COtdrDisplayView::PrintReportParameters(plat::Dc* dc, plat::Rect* pageRect, int* cursor,
                                             const PrintedTrace& trace) {
  if (!dc || !pageRect || !cursor) return;
  const COtdrDoc* doc = GetDocument();
  const TraceSummary sum = trace.summary ? *trace.summary : TraceSummary{};
  const MeasureTime when = trace.time ? *trace.time : MeasureTime{};

  plat::LogFont font;
  CreateReportFont(&font, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);

  const int width = pageRect->Width();
  const int x1 = pageRect->left + 50;
  const int x2 = (width - 100) / 3 + 50;
  const int x3 = (2 * width - 200) / 3 + 50;
  const int ruleRight = pageRect->right - 50;

  const std::string& path = g_bBatchMode ? g_strBatchLoadedFile : (doc ? doc->m_strTraceName : std::string());
  *cursor -= 3;
  // A long name is cut to its column, never run into the date beside it.
  const std::string fileLine = FitFileLineToWidth(
      dc, g_uiText[kTextLabelFile] + " : " + plat::NameAfterLastSeparator(path), x2 - x1 - kColumnGap);
  const int pitch = dc->GetTextExtent(fileLine).cy + 3;
  const int row0 = *cursor;
  auto text = [&](int x, int row, const std::string& s) { dc->TextOut(x, row0 - row * pitch, s); };
  text(x1, 0, fileLine);

  RefreshParamText(trace.kind, trace.sor, trace.trc);
  auto field = [&](int i) { return FirstUtf8Chars(m_szParamText[i], kParamTextLength); };

  // One range for every place that shows it, in the user's unit.
  const std::string range = RangeValueText(sum.fDistance, trace.kind == 0 ? "%6.1f " : " %6.1f ");

  text(x1, 1, g_uiText[kTextLabelCableId] + " : " + field(0));
  text(x1, 2, g_uiText[kTextLabelFiberId] + " : " + field(1));
  text(x1, 3, g_uiText[kTextLabelOperator] + " : " + field(6));
  text(x1, 4, g_uiText[kTextLabelRange] + range);
  text(x1, 5, g_uiText[kTextLabelIor] + plat::Format(" %8.5f", sum.fIor));
  text(x1, 6, g_uiText[kTextLabelEndThreshold] + plat::Format("%6.2f dB", sum.fEndThreshold));

  text(x2, 0,
       g_uiText[kTextLabelTestDate] + " : " +
           plat::Format("%02d-%02d-%02d   %02d:%02d:%02d", when.nMonth, when.nMday, when.nYear, when.nHour, when.nMin,
                        when.nSec));
  text(x2, 1, g_uiText[kTextLabelOrigLocation] + " : " + field(2));
  text(x2, 2, g_uiText[kTextLabelTermLocation] + " : " + field(3));
  text(x2, 3, g_uiText[kTextLabelFiberType] + " : " + field(5));
  text(x2, 4, g_uiText[kTextLabelPulseWidth] + plat::Format("%6d ns", sum.nWidthPlus));
  text(x2, 5, g_uiText[kTextLabelScatterCoef] + plat::Format("%5.2f dB", sum.fBackscatter));
  text(x2, 6, g_uiText[kTextLabelNonReflThreshold] + plat::Format("%6.2f dB", sum.fNonReflThreshold));

  // Batch pages put the device beside the file name.
  text(x3, g_bBatchMode ? 0 : 3, g_uiText[kTextLabelDevice] + FirstUtf8Chars(g_strDeviceText, kParamTextLength));
  text(x3, 4, g_uiText[kTextLabelWavelength] + plat::Format("%6d nm", sum.nWavelength));
  text(x3, 5, g_uiText[kTextLabelAverageTime] + AverageTimeText(sum.nAvgTime));
  text(x3, 6, g_uiText[kTextLabelReflThreshold] + plat::Format("-%5.2f dB", sum.fReflThreshold));

  *cursor = row0 - 7 * pitch;
  dc->MoveTo(x1, *cursor);
  dc->LineTo(ruleRight, *cursor);
  *cursor -= 9;
  dc->SelectFont(oldFont);
}
