// A model report page: fixed demonstration values around a trace's header
// texts, to show what the printed report looks like.

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/dc.h"
#include "platform/path_name.h"
#include "platform/print_info.h"

namespace {

constexpr int kLeft = 80;
constexpr int kSecondColumn = 365;
constexpr int kRuleLength = 180;
constexpr int kHeaderDrop = 80;
constexpr int kHeaderX[] = {152, 232, 332, 432};
constexpr int kGraphWidth = 600;
constexpr int kGraphHeight = 300;
constexpr int kValueColumn = 230;
constexpr int kValueRight = 400;
constexpr int kTableLeft = 100;
constexpr int kTableWidths[] = {50, 60, 90, 75, 75, 90, 80, 80};

}  // namespace

void COtdrDisplayView::PrintSamplePage(plat::Dc* dc, plat::PrintInfo* info, const SorRecord* sor,
                                       const std::string& fileName) {
  if (!dc || !info) return;
  const plat::Rect page = info->m_rectDraw;
  const std::string& unit = g_strUnitName;
  // The record's header texts, converted from GBK within their fields;
  // without a record they are empty, never another trace's.
  if (sor) RefreshParamText(0, sor, nullptr);
  else std::fill(std::begin(m_szParamText), std::end(m_szParamText), std::string());

  plat::LogFont titleFont, textFont;
  CreateReportFont(&titleFont, 15, 0, true);
  CreateReportFont(&textFont, 12, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(titleFont);

  int y = page.top - 50;
  const std::string title = "OTDR测量结果";
  const plat::Size titleSize = dc->GetTextExtent(title);
  dc->TextOut(page.left + (page.Width() - titleSize.cx) / 2, y, title);
  y -= titleSize.cy + 3;

  dc->SelectFont(textFont);
  const int h = dc->GetTextExtent("A").cy;
  auto text = [&](int x, const std::string& s) { dc->TextOut(x, y, s); };
  auto next = [&] { y -= h + 3; };
  // A label and the 180-unit rule that follows it on the text's base.
  auto ruled = [&](int x, const std::string& label, const std::string& value = std::string()) {
    text(x, label + value);
    const int from = x + dc->GetTextExtent(label).cx;
    dc->MoveTo(from, y - h);
    dc->LineTo(from + kRuleLength, y - h);
  };

  // Four labelled lines in two columns; the operator's carries the record's
  // operator field, the others are left for the technician to fill in.
  ruled(kLeft, "Location:");
  ruled(kSecondColumn, "Print Date:");
  next();
  ruled(kLeft, "Operator:", " " + m_szParamText[6]);
  ruled(kSecondColumn, "Test  Type:");
  next();

  // The header texts of the record, each on its line, stepping right.
  y -= kHeaderDrop;
  const std::pair<const char*, const std::string*> header[] = {{"Cable ID :", &m_szParamText[0]},
                                                               {"Fiber ID :", &m_szParamText[1]},
                                                               {"Orig.Location :", &m_szParamText[2]},
                                                               {"Term.Location :", &m_szParamText[3]}};
  for (size_t i = 0; i < std::size(header); ++i) {
    text(kHeaderX[i], header[i].first + *header[i].second);
    next();
  }

  // The top of the level scale and the file name.
  text(kLeft, "60.00 dB");
  text(kSecondColumn, "FileName :  " + plat::NameAfterLastSeparator(fileName));
  next();

  // The graph frame with its scale captions; no curve.
  const int frameTop = y, frameBottom = y - kGraphHeight;
  dc->MoveTo(kLeft, frameTop);
  dc->LineTo(kLeft + kGraphWidth, frameTop);
  dc->LineTo(kLeft + kGraphWidth, frameBottom);
  dc->LineTo(kLeft, frameBottom);
  dc->LineTo(kLeft, frameTop);
  y = frameBottom - 3;
  text(kLeft, "7.5");
  text(kLeft + dc->GetTextExtent("7.5 ").cx, "dB/Div");
  const std::string div = "12.60 dB/Div";
  text(kLeft + kGraphWidth - dc->GetTextExtent(div).cx, div);
  next();

  // Parameters between two vertical rules.
  const std::pair<const char*, std::string> params[] = {{"Wavelength : ", "1310      nm"},
                                                        {"Range         : ", "245.6     " + unit},
                                                        {"PulseWidth : ", "275        ns"},
                                                        {"Attenuation : ", "0.8972   dB"},
                                                        {"Index          : ", "1.4659"}};
  const int paramTop = y + 2;
  for (const auto& [label, value] : params) {
    text(kLeft, label);
    text(kValueColumn, value);
    next();
  }
  dc->MoveTo(kLeft - 5, paramTop);
  dc->LineTo(kLeft - 5, y + 2);
  dc->MoveTo(kValueRight + 5, paramTop);
  dc->LineTo(kValueRight + 5, y + 2);

  // Marker readouts and totals, the values right-aligned.
  auto rightAligned = [&](const char* label, const std::string& value) {
    text(kLeft, label);
    text(kValueRight - dc->GetTextExtent(value).cx, value);
    next();
  };
  rightAligned("A-B : ", "16.3531" + unit);
  rightAligned("2pt. Loss :", "14.570" + std::string(" dB"));
  rightAligned("2pt. Attenuation :", "0.891" + std::string(" dB/") + unit);
  rightAligned("LSA-Attenuation :", "1.153" + std::string(" dB/") + unit);
  rightAligned("Ins.Loss at :", "0.291" + std::string(" dB"));
  rightAligned("Total Length  :", "245.68" + unit);
  rightAligned("Total Loss  :", "0.2960" + std::string(" dB"));
  rightAligned("Total Attn. :", "45.068" + std::string(" dB/") + unit);

  // The event table.
  text(kLeft, "EventTable");
  next();
  auto row = [&](const std::vector<std::string>& cells) {
    int x = kTableLeft;
    for (size_t i = 0; i < cells.size() && i < std::size(kTableWidths); ++i) {
      text(x, cells[i]);
      x += kTableWidths[i];
    }
    next();
  };
  row({"No.", "Type", "Location[" + unit + "]", "Refl.", "Ins.Loss", "Attn.", "Cum.Loss", "Loss Prev."});
  row({"", "", "", "dB", "dB", "dB/" + unit, "dB", "dB"});
  row({"1", "Start", "0.000", "-37.102", "-.---", "-.---", "-.---", "-.---"});
  row({"2", "End", "8.008", "-7.63", "1.25", "3.68", "12.616", "2.691"});

  dc->SelectFont(oldFont);
}
