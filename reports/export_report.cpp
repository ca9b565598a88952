// Export Report: the Batch Process dialog's result, and the splice-loss
// report written into the user's own workbook through the automation
// object: one sheet per wavelength, the joint locations of both fibre ends
// in rows 14 and 15, and two loss rows of its own for each pair (or single
// trace) a sheet receives: 20 + 2k for End A and 21 + 2k for End B, k
// counting the pairs written to that sheet, so no trace's losses take the
// row of another's.

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "analysis/trace_units.h"
#include "document/event_cell_text.h"
#include "document/otdr_doc.h"
#include "platform/excel_automation.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "reports/batch_process_dlg.h"
#include "reports/report_names.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kOleFailed[] = "无法初始化COM的动态连接库!";
constexpr char kExcelFailed[] = "无法启动Excel服务器!";

constexpr int kFirstColumn = 4;  // D
constexpr int kRowEndALocations = 14;
constexpr int kRowEndBLocations = 15;
constexpr int kRowEndALosses = 20;  // + 2k for the sheet's k-th pair
constexpr int kRowEndBLosses = 21;

int SlotOf(int wavelength) {
  switch (wavelength) {
    case 1550: return 1;
    case 1625: return 2;
    default: return 0;  // 1310 and anything else
  }
}

std::string SheetNameOf(int wavelength) {
  switch (wavelength) {
    case 1310: return "Splice Loss 1310nm";
    case 1550: return "Splice Loss 1550nm";
    case 1625: return "Splice Loss 1625nm";
    default: return "";
  }
}

int EventCountOf(const SorRecord& rec) {
  const int n = rec.key.eventCount;
  return n < 0 ? 0 : (n > kMaxEventRows ? kMaxEventRows : n);
}

std::string Two(float v) { return plat::Format("%.2f", v); }

// A joint's location as the Event Table shows it: "-.---" where the table
// has no figure (a location off the trace, or of an undefined time).
std::string LocationText(const EventRow& row) { return row.fLocation == kNoValue ? "-.---" : Two(row.fLocation); }
// A loss as the Event Table shows it: "-.---" for a start, an end and a
// stored 0.
std::string LossText(const EventRow& row) { return row.fLoss == kNoValue ? "-.---" : Two(row.fLoss); }

// The band a trace was measured in, as the Parameters window names it:
// instruments store the wavelength they measured (1548.0, 1308.0 nm), and
// the sheets are named by the nominal one.
int NominalWavelength(const SorRecord& rec) {
  return static_cast<int>(std::lround(EngineWavelength(rec.fxd.actualWavelength)));
}

// Said once for a trace whose band the workbook has no sheet for; the
// export goes on with the other traces.
std::string NoSheetForBandText(const std::string& path, int nm) {
  return plat::FileNameOfPath(path) + plat::Format(" was not written: the report has no sheet for %d nm.", nm);
}

}  // namespace

void COtdrDoc::RunExportReportDialog() {
  CBatchProcessDlg dlg;
  if (dlg.DoModal() != plat::IDOK) return;
  m_strEndA = dlg.m_strEndA;
  m_strEndB = dlg.m_strEndB;
  m_nReportFileCount = dlg.m_nFileCount;
  for (int i = 0; i < m_nReportFileCount && i < kReportFiles; ++i) {
    m_reportFiles[i] = dlg.m_strFiles[i];
    m_bReportFileDone[i] = 0;
  }
  m_strReportFolder = dlg.m_strFolder;
  m_strReportWorkbook = dlg.m_strWorkbook;
  ExportExcelReport(m_strReportWorkbook);
}

int COtdrDoc::LoadReportTrace(const std::string& path, SorRecord& rec) {
  if (path == "space") return 1;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    plat::MessageBox(g_uiText[kTextCannotFindFile]);
    return 0;
  }
  // Opened in its own case.
  std::vector<uint8_t> bytes;
  switch (plat::ReadWholeFile(path, kSorFileBufSize, bytes)) {
    case plat::ReadResult::Ok: break;
    case plat::ReadResult::CannotOpen: plat::MessageBox(g_uiText[kTextFileTypeWrong]); return 0;
    case plat::ReadResult::TooLarge: plat::MessageBox(g_uiText[kTextFileTooLarge]); return 0;
    case plat::ReadResult::ReadError: plat::MessageBox(g_uiText[kTextReadFailed]); return 0;
  }
  std::memcpy(m_fileBuf, bytes.data(), bytes.size());
  m_nFileLength = static_cast<uint32_t>(bytes.size());
  return ReadSorFile(m_fileBuf, rec) ? 1 : 0;
}

int COtdrDoc::FindPartnerFile(const std::string& path) const {
  if (m_nReportFileCount <= 0) return 0;
  const std::string partner = PartnerTracePath(path);
  // An instrument may name the partner ".SOR": it is found whatever the
  // case of its name.
  std::string resolved;
  if (!plat::ResolvePathNoCase(partner, resolved)) resolved = partner;
  const int count = m_nReportFileCount < kReportFiles ? m_nReportFileCount : kReportFiles;
  for (int i = 0; i < count; ++i)
    if (m_reportFiles[i] == resolved || m_reportFiles[i] == partner) return i;
  return 0;
}

int COtdrDoc::GetFiberNumber(const std::string& path) {
  const std::string f5 = TraceNameField(path, 5);
  // A prefix read as a C-locale atof reads it.
  size_t i = 0;
  while (i < f5.size() && (f5[i] == ' ' || (f5[i] >= '\t' && f5[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < f5.size() && (f5[i] == '+' || f5[i] == '-')) negative = f5[i++] == '-';
  if (i < f5.size() && (f5[i] == '+' || f5[i] == '-')) return 0;
  double v = 0;
  const auto r = std::from_chars(f5.data() + i, f5.data() + f5.size(), v);
  if (r.ec == std::errc::invalid_argument) return 0;
  return plat::TruncToInt32(negative ? -v : v);
}

int COtdrDoc::IsEndAFile(const std::string& path, std::string& endA, std::string& endB) {
  const std::string f2 = plat::AsciiLower(TraceNameField(path, 2));
  const std::string f3 = plat::AsciiLower(TraceNameField(path, 3));
  endA = plat::AsciiLower(endA);
  endB = plat::AsciiLower(endB);
  return f2 == endA && f3 == endB ? 1 : 0;
}

void COtdrDoc::FillReportDirection(const SorRecord& rec, ReportDirection& dir) {
  // The rows the Event Table builds for this trace, so that each cell below
  // follows the table's rule for its row's type.
  const int points = SorTracePoints(rec);
  const double range = SorTraceLengthKm(rec);
  const ScaleGroup& group = rec.data.groups[0];
  std::vector<double> levels(static_cast<size_t>(points > 0 ? points : 1), 0.0);
  for (int i = 0; i < points; ++i) levels[i] = SampleLevelDb(group.samples[i], group.scaleFactor);
  const auto noTrc = std::make_unique<TrcRecord>();
  int count = 0;
  int endEvent = kNoEndEvent;
  BuildEventTable(0, rec, *noTrc, dir.rows, count, endEvent, points, levels.data(), range);
  for (int j = 0; j < count; ++j) {
    std::string cells[11];
    const EventCellInput in = EventCellInputFor(dir.rows, j, 0, endEvent, range, points, &rec);
    EventCellTexts(in, cells);
    // Where the table shows no figure, neither does the workbook.
    if (!EventLocationOnTrace(in)) dir.rows[j].fLocation = kNoValue;
    if (cells[4] == "-.---") dir.rows[j].fLoss = kNoValue;
  }
}

void COtdrDoc::ExportExcelReport(const std::string& workbook) {
  if (!plat::OleInitialize()) {
    plat::MessageBox(kOleFailed);
    return;
  }
  std::unique_ptr<plat::ExcelApplication> app = plat::CreateDispatch("Excel.Application");
  if (!app) {
    plat::MessageBox(kExcelFailed);
    return;
  }
  plat::ExcelWorkbook* book = nullptr;
  try {
    app->SetVisible(true);
    app->SetUserControl(true);
    plat::ExcelWorkbooks* books = app->Workbooks();
    book = books->Open(workbook);
    plat::ExcelWorksheets* sheets = book->Worksheets();
    sheets->Count();
    const int count = m_nReportFileCount < kReportFiles ? m_nReportFileCount : kReportFiles;
    int pairsOnSheet[kReportSlots] = {};
    for (int i = 0; i < count; ++i) {
      if (m_bReportFileDone[i]) continue;
      const int p = FindPartnerFile(m_reportFiles[i]);
      std::memset(&m_reportRecord, 0, sizeof m_reportRecord);
      const int fiber = GetFiberNumber(m_reportFiles[i]);
      if (!LoadReportTrace(m_reportFiles[i], m_reportRecord)) {
        // Its wavelength is unknown: it contributes nothing.
        m_bReportFileDone[i] = 1;
        continue;
      }
      const int w = NominalWavelength(m_reportRecord);
      if (SheetNameOf(w).empty()) {
        plat::MessageBox(NoSheetForBandText(m_reportFiles[i], w), plat::MB_OK | plat::MB_ICONEXCLAMATION);
        m_bReportFileDone[i] = 1;
        continue;
      }
      ReportFileBlock& block = m_reportBlocks[SlotOf(w)];
      // Nothing of an earlier file or export may land in these rows.
      std::memset(&block, 0, sizeof block);
      const int d = IsEndAFile(m_reportFiles[i], m_strEndA, m_strEndB) ? 0 : 1;
      block.direction[d].nFiberNumber = fiber;
      block.direction[d].nEventCount = EventCountOf(m_reportRecord);
      FillReportDirection(m_reportRecord, block.direction[d]);
      m_bReportFileDone[i] = 1;

      if (p != 0 && !m_bReportFileDone[p]) {
        std::memset(&m_reportRecord, 0, sizeof m_reportRecord);
        if (LoadReportTrace(m_reportFiles[p], m_reportRecord)) {
          // The partner goes into file i's slot, whatever its own
          // wavelength.
          const int dp = IsEndAFile(m_reportFiles[p], m_strEndA, m_strEndB) ? 0 : 1;
          block.direction[dp].nFiberNumber = fiber;
          block.direction[dp].nEventCount = EventCountOf(m_reportRecord);
          FillReportDirection(m_reportRecord, block.direction[dp]);
        }
        m_bReportFileDone[p] = 1;
      }

      plat::ExcelWorksheet* sheet = sheets->Item(SheetNameOf(w));
      plat::ExcelRange* cells = sheet->Cells();
      const int pair = pairsOnSheet[SlotOf(w)]++;
      const int rowA = kRowEndALosses + 2 * pair;
      const int rowB = kRowEndBLosses + 2 * pair;
      if (p != 0) {
        const ReportDirection& a = block.direction[0];
        for (int j = 0; j < a.nEventCount; ++j) {
          cells->SetItem(kRowEndALocations, kFirstColumn + j, LocationText(a.rows[j]));
          cells->SetItem(rowA, kFirstColumn + j, LossText(a.rows[j]));
        }
        const ReportDirection& b = block.direction[1];
        // Reversed, so that End B's joints line up under End A's.
        for (int j = b.nEventCount - 1, c = kFirstColumn; j >= 0; --j, ++c) {
          cells->SetItem(kRowEndBLocations, c, LocationText(b.rows[j]));
          cells->SetItem(rowB, c, LossText(b.rows[j]));
        }
      } else {
        const ReportDirection& own = block.direction[d];
        const int lossRow = d == 0 ? rowA : rowB;
        for (int j = 0; j < own.nEventCount; ++j) {
          cells->SetItem(kRowEndALocations, kFirstColumn + j, LocationText(own.rows[j]));
          cells->SetItem(lossRow, kFirstColumn + j, LossText(own.rows[j]));
        }
      }
    }
    book->Close();
    books->Close();
    app->Quit();
  } catch (const plat::DispatchError& e) {
    plat::MessageBox(e.Description(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
    // Nothing is saved without a Yes; with nothing set there is nothing to
    // ask about.
    if (book != nullptr && book->Modified()) {
      try {
        book->Close();
      } catch (const plat::DispatchError& e2) {
        plat::MessageBox(e2.Description(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
      }
    }
  } catch (const std::exception& e) {
    plat::MessageBox(e.what(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
}
