// The graph as a bitmap file: the last screen picture of the graph shrunk
// into the top of a 552 x 376 picture, an information block below it, saved
// as a 16-bit 5-5-5 BMP of 415,158 bytes.

#include <algorithm>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_field_text.h"
#include "platform/filedialog.h"
#include "platform/fileio.h"
#include "platform/memory_dc.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr int kWidth = 552;
constexpr int kHeight = 376;
constexpr int kGraphHeight = 282;
constexpr int kInfoFontHeight = 14;

}  // namespace

void COtdrDisplayView::SaveGraphAsBitmap(const std::string& path) {
  // The suffix test is exact: "x.bMp" gets ".BMP" after it.
  std::string target = path;
  if (!plat::EndsWith(target, ".BMP") && !plat::EndsWith(target, ".Bmp") && !plat::EndsWith(target, ".bmp"))
    target += ".BMP";
  if (!plat::MayReplace(path, target)) return;
  WriteGraphBitmap(target);
}

void COtdrDisplayView::WriteGraphBitmap(const std::string& path) {
  plat::Bitmap picture;
  picture.CreateBitmap(kWidth, kHeight);
  plat::MemoryDc dc(m_pSnapshotDC.get());
  dc.SelectBitmap(&picture);
  dc.SetBkMode(plat::TRANSPARENT);
  dc.FillSolidRect(plat::Rect{0, 0, kWidth, kHeight}, plat::RGB(255, 255, 255));
  // The snapshot's window origin is the scroll position: its logical client
  // rectangle is what the screen showed.
  const plat::Rect& src = m_rcLogClient;
  if (m_pSnapshotDC)
    dc.StretchBlt(0, 0, kWidth, kGraphHeight, *m_pSnapshotDC, src.left, src.top, src.right - src.left,
                  src.bottom - src.top, plat::SRCCOPY);
  const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PS_SOLID, 1, plat::RGB(0, 0, 0)});
  dc.MoveTo(0, kGraphHeight);
  dc.LineTo(kWidth, kGraphHeight);
  dc.SelectPen(oldPen);
  DrawExportInfoBlock(&dc, kGraphHeight, 0, kHeight, kWidth);
  dc.SelectBitmap(nullptr);

  plat::BmpHeaderValues header;
  header.sizeImage = 0;
  header.xPelsPerMeter = 0;
  header.yPelsPerMeter = 0;
  const std::vector<uint8_t> bytes = plat::BuildBmp16(plat::Dib16::FromImage(picture.image()), header);
  if (!plat::WriteWholeFile(path, bytes.data(), bytes.size()))
    plat::MessageBox(g_uiText[kTextCreateFileFailed], plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void COtdrDisplayView::DrawExportInfoBlock(plat::Dc* dc, int top, int left, int bottom, int right) {
  const COtdrDoc* doc = GetDocument();
  if (!doc) return;
  plat::LogFont font;
  CreateReportFont(&font, kInfoFontHeight, 0, false);
  const plat::LogFont oldFont = dc->SelectFont(font);

  const std::string& scale = doc->m_strGraphCaption;
  dc->TextOut(left + 3, top + 3, scale);
  const int cy = dc->GetTextExtent(scale.empty() ? std::string("A") : scale).cy;
  dc->MoveTo(left, top + cy + 2);
  dc->LineTo(right, top + cy + 2);

  const SorGenParams& gen = doc->m_sorRecord.gen;
  const MeasureTime& t = doc->m_measureTime;
  const TraceSummary& s = doc->m_summary;
  const LossSummary& loss = doc->m_lossSummary;
  const std::string* lines = doc->m_strMarkerInfoLines;
  const std::string& unit = g_strUnitName;
  const bool noLength = loss.fFiberLength == 0.0f;
  std::string insLossLabel, insLoss;
  MarkerEventReadout(true, &insLossLabel, &insLoss);

  std::vector<std::string> columns[4] = {
      {
          g_uiText[kTextLabelFile] + ": " + plat::FileNameOfPath(doc->m_strTraceName),
          g_uiText[kTextInfoCableId] + ": " + RecordFieldText(gen.CableID),
          g_uiText[kTextInfoFiberId] + ": " + RecordFieldText(gen.FiberID),
          g_uiText[kTextInfoOperator] + ": " + RecordFieldText(gen.operatorName),
          g_uiText[kTextLabelTestDate] + ": " +
              plat::Format("%02d-%02d-%02d %02d:%02d:%02d", t.nMonth, t.nMday, t.nYear, t.nHour, t.nMin, t.nSec),
      },
      {
          g_uiText[kTextLabelRange] + RangeValueText(s.fDistance, "%6.1f "),
          g_uiText[kTextLabelPulseWidth] + plat::Format("%6d ns", s.nWidthPlus),
          g_uiText[kTextLabelWavelength] + plat::Format("%6d nm", s.nWavelength),
          g_uiText[kTextLabelIor] + plat::Format(" %8.5f", s.fIor),
          g_uiText[kTextLabelScatterCoef] + plat::Format("%5.2f dB", s.fBackscatter),
      },
      {
          insLossLabel + insLoss,
          g_uiText[kTextReadoutCumLossTo] + (doc->m_nActiveMarker == 1 ? "B: " : "A: ") + lines[6],
          g_uiText[kTextReadoutAToB] + lines[0],
          g_uiText[kTextReadoutTwoPointLoss] + lines[1],
          "2pt. Attn.:" + lines[2],
      },
      {
          g_uiText[kTextTotalLength] + (noLength ? std::string("---.---")
                                   : plat::Format("%.5f ", loss.fFiberLength * g_dUnitFactor) + unit),
          g_uiText[kTextTotalLoss] + (noLength ? std::string("---.---") : plat::Format("%.3f dB", loss.fTotalLoss)),
          g_uiText[kTextTotalAttn] +
              (noLength ? std::string("-.--- dB/") : plat::Format("%.3f dB/", loss.fAvgAttenuation / g_dUnitFactor)) +
              unit,
          "LSA-Attn:" + lines[3],
      },
  };

  // Each column starts after the widest line of the one before it, so no
  // two texts meet. When the four do not fit the picture, the file name is
  // cut to the width of its column's other lines, and then the font made
  // smaller; a text still too long is cut at the picture's edge.
  constexpr int kGaps[4] = {0, 10, 10, 25};
  constexpr int kSmallestFont = 8;
  const int rowsTop = top + 18;
  auto widest = [&](const std::vector<std::string>& column, size_t from) {
    int w = 0;
    for (size_t k = from; k < column.size(); ++k) w = std::max(w, dc->GetTextExtent(column[k]).cx);
    return w;
  };
  auto blockWidth = [&] {
    int w = 3;
    for (int c = 0; c < 4; ++c) w += kGaps[c] + widest(columns[c], 0);
    return w;
  };
  auto rowPitch = [&] { return dc->GetTextExtent("A").cy; };
  auto fits = [&] {
    return left + blockWidth() <= right && rowsTop + static_cast<int>(columns[0].size()) * rowPitch() <= bottom;
  };
  const std::string fileLine = columns[0][0];
  for (int height = kInfoFontHeight; height >= kSmallestFont; --height) {
    CreateReportFont(&font, height, 0, false);
    dc->SelectFont(font);
    columns[0][0] = fileLine;
    if (fits()) break;
    columns[0][0] = FitFileLineToWidth(dc, fileLine, std::max(widest(columns[0], 1), 1));
    if (fits()) break;
  }
  // The rows keep the caption's pitch while it leaves them room.
  const int pitch = std::min(cy, std::max((bottom - rowsTop) / static_cast<int>(columns[0].size()), 1));
  int x = left + 3;
  for (int c = 0; c < 4; ++c) {
    if (c > 0) x += widest(columns[c - 1], 0) + kGaps[c];
    for (size_t k = 0; k < columns[c].size(); ++k)
      dc->TextOut(x, rowsTop + static_cast<int>(k) * pitch,
                  c == 0 && k == 0 ? FitFileLineToWidth(dc, columns[c][k], right - x)
                                   : FitTextToWidth(dc, columns[c][k], right - x));
  }
  dc->SelectFont(oldFont);
}
