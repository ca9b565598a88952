// One cell text on every page, as a person meets it: a file opened through
// File Open, its Event Table read, the workbook report run from its menu
// command and dialog, the report pages printed through the print command.

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/value_format.h"
#include "platform/command_router.h"
#include "reports/batch_process_dlg.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/table_view.h"
#include "support/pdf_reader.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_folders.h"
#include "support/scripted_printing.h"
#include "support/scripted_select_files.h"
#include "support/xlsx_builder.h"

namespace {

constexpr int32_t kGi = 146800;
// 97.9333 time units per sample (2 m at this group index): the last of
// 5000 samples lies at 489568.57 units, which an instrument stores rounded
// up to 489569.
constexpr uint32_t kDs = 979333;
constexpr int kPoints = 5000;
constexpr uint32_t kLastSampleTime = 489569;

uint32_t TimeOf(double km) { return static_cast<uint32_t>(std::lround(km * kGi / 2.99792458)); }

struct Plan {
  uint32_t time;
  const char* code;
  int16_t loss;
};

// A 1550 nm trace of 10 km whose key events are these, with the stored
// markers A and B at these samples.
sorfix::Builder InstrumentFile(const std::vector<Plan>& plans, int markerA, int markerB, uint16_t orl = 32000) {
  sorfix::FxdParams f;
  f.groupIndex = kGi;
  f.dataSpacing = {kDs};
  f.pointsPerPulse = {static_cast<uint32_t>(kPoints)};
  f.actualWavelength = 15500;
  f.acquisitionRange = 489569;
  f.acquisitionRangeDistance = 100000;
  f.distanceUnit = "mt";
  sorfix::KeyEvents k;
  for (size_t i = 0; i < plans.size(); ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = plans[i].time;
    e.loss = plans[i].loss;
    e.reflectance = -42000;
    e.code = plans[i].code;
    // An event an instrument lists without a time has no markers either.
    const int32_t t = static_cast<int32_t>(plans[i].time);
    if (plans[i].time == 0x80000000u) e.markers = {t, t, t, t, t};
    else e.markers = {t - 400, t - 100, t + 100, t + 400, t};
    k.events.push_back(e);
  }
  k.endToEndMarkers = {0, static_cast<int32_t>(TimeOf(6.09255))};
  k.opticalReturnLoss = orl;
  sorfix::DataPts d;
  sorfix::DataGroup g;
  for (int i = 0; i < kPoints; ++i) g.samples.push_back(static_cast<uint16_t>(10000 + 2 * i));
  d.groups.push_back(g);
  sorfix::UserName u;
  u.markerA = markerA;
  u.markerB = markerB;
  return sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(k).Lnk().User(u);
}

// The start, a splice, the end, an echo past the end on the trace's very
// last sample (3.905 km after the end), and an event added with no time.
std::vector<Plan> LastSamplePlans() {
  return {{0, "1F9999", 0},
          {TimeOf(2.5), "0F9999", 150},
          {TimeOf(6.09255), "1E9999", 0},
          {kLastSampleTime, "1F9999", 80},
          {0x80000000u, "0A9999", 0}};
}

class EventCellsGui : public shelltest::EventTableAppTest {
protected:
};

bool IsFigure(const std::string& text) { return !text.empty() && text != "-.---"; }

// An event on the trace's very last sample is on the trace: its location
// and both its distances are figures in the window, and the splice-loss
// report writes its location; an event with no time has none anywhere.
TEST_F(EventCellsGui, AnEventOnTheLastSampleIsOnTheTraceInTheTableAndTheReport) {
  const std::string folder = Path("set");
  std::filesystem::create_directory(folder);
  const std::string file = folder + "/f.X.Y.1.1.sor";
  sorfix::WriteBytes(file, InstrumentFile(LastSamplePlans(), 600, 1200).Build());
  ASSERT_NO_FATAL_FAILURE(OpenFile(file));
  ASSERT_EQ(table->GetItemCount(), 5);

  const double last = kLastSampleTime * 2.99792458 / kGi;
  const double end = TimeOf(6.09255) * 2.99792458 / kGi;
  EXPECT_EQ(table->GetItemText(3, 2), FormatKmValue(static_cast<float>(last)));
  ASSERT_TRUE(IsFigure(table->GetItemText(3, 7))) << "Dist.Prev.";
  EXPECT_NEAR(std::stod(table->GetItemText(3, 7)), last - end, 1e-5);  // 3.90546 km
  ASSERT_TRUE(IsFigure(table->GetItemText(3, 8))) << "Dist.End";
  EXPECT_NEAR(std::stod(table->GetItemText(3, 8)), last - end, 1e-5);
  for (int col : {2, 7, 8}) EXPECT_EQ(table->GetItemText(4, col), "-.---") << "no time, column " << col;

  // Export Report over the folder, from the menu command and its dialog.
  const std::string workbook = Path("report.xlsx");
  sorfix::WriteBytes(workbook, xlsxfix::Zip(xlsxfix::SpliceTemplate()));
  ScriptedDialogs forms;
  ScriptedFolderDialogs folders;
  forms.Next()
      .Click(CBatchProcessDlg::kIdFolderBrowse)
      .Type(CBatchProcessDlg::kIdWorkbook, workbook)
      .Type(CBatchProcessDlg::kIdEndA, "X")
      .Type(CBatchProcessDlg::kIdEndB, "Y")
      .Ok();
  folders.Choose(folder);
  boxes.Answer(plat::IDYES);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_EXPORT_REPORT));
  xlsxfix::Book book(workbook);
  ASSERT_TRUE(book.ok());
  // Row 14 holds the locations in event order from column D: a figure
  // exactly where the table shows one, the same to two decimals.
  const char* columns[5] = {"D14", "E14", "F14", "G14", "H14"};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const std::string shown = table->GetItemText(row, 2);
    const xlsxfix::Cell cell = book.At("Splice Loss 1550nm", columns[row]);
    ASSERT_TRUE(cell.present);
    if (shown == "-.---") {
      EXPECT_EQ(cell.value, "-.---");
    } else {
      EXPECT_EQ(cell.type, "") << "a number";
      EXPECT_NEAR(std::stod(cell.value), std::stod(shown), 0.005);
    }
  }
}

// The loss of the event the marker stands on: the Normal page and the Multi
// Trace cell print the Event Table's "-.---" for the end event's stored
// loss, never the stored figure.
TEST_F(EventCellsGui, TheMarkerOnTheEndEventPrintsTheTablesNoValueOnThePageAndTheCell) {
  const std::vector<Plan> plans = {{0, "1F9999", 0}, {TimeOf(2.5), "0F9999", 150}, {TimeOf(6.0), "1E9999", 437}};
  const int atEnd = 3000;  // 6 km at 2 m per sample
  ASSERT_NO_FATAL_FAILURE(OpenFile(WriteSor("end.sor", InstrumentFile(plans, atEnd, 4000))));
  table->ClickItem(2);
  QApplication::processEvents();
  ASSERT_EQ(doc().m_nMarkerA, atEnd);
  ASSERT_EQ(doc().m_nMarkerEventNo, 3);
  ASSERT_EQ(table->GetItemText(2, 4), "-.---");
  app->GetOtdrMainFrame()->MDIActivate(app->m_pTraceFrame);
  QApplication::processEvents();

  ScriptedPrinting printing;
  auto print = [&](int layout, const std::string& name) {
    doc().m_printOptions.nLayout = layout;
    doc().m_printOptions.bEventTable = 0;
    doc().m_printOptions.nTracesPerPage = 0;
    printing.PrintTo(Path(name));
    EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_PRINT));
    PdfFile pdf(Path(name));
    EXPECT_TRUE(pdf.ok());
    return pdf.PageText(0);
  };
  for (const auto& [layout, name] : {std::pair{0, "normal.pdf"}, std::pair{1, "multi.pdf"}}) {
    SCOPED_TRACE(name);
    const std::string page = print(layout, name);
    const size_t at = page.find("Ins. Loss at #3:");
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_NE(page.find("-.--- dB", at), std::string::npos) << page;
    EXPECT_EQ(page.find("0.437"), std::string::npos) << "the stored loss of the end printed as a figure";
  }
}

// The Total ORL a file stores is the file's on every page: a batch page of
// a file whose first event lies 2.8 km in (no start at time 0) prints the
// stored 7.058 dB as the Normal page of the opened file does.
TEST_F(EventCellsGui, TheBatchPagePrintsTheStoredTotalOrlAsTheNormalPage) {
  const std::vector<Plan> plans = {
      {TimeOf(2.8), "1F9999", 159}, {TimeOf(4.0), "0F9999", 150}, {TimeOf(6.09255), "1E9999", 0}};
  const std::string file = WriteSor("orl.sor", InstrumentFile(plans, 600, 1200, 7058));
  ASSERT_NO_FATAL_FAILURE(OpenFile(file));
  app->GetOtdrMainFrame()->MDIActivate(app->m_pTraceFrame);
  QApplication::processEvents();

  ScriptedPrinting printing;
  doc().m_printOptions.nLayout = 0;
  printing.PrintTo(Path("normal.pdf"));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_PRINT));
  ScriptedSelectFiles pick;
  pick.Choose(dir.path(), {"orl.sor"});
  printing.PrintTo(Path("batch.pdf"));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_BATCH_PRINT));

  const auto orlText = [](const std::string& pdfPath) {
    PdfFile pdf(pdfPath);
    EXPECT_TRUE(pdf.ok());
    const std::string page = pdf.PageText(0);
    const size_t at = page.find("Total ORL:");
    if (at == std::string::npos) {
      ADD_FAILURE() << page;
      return std::string();
    }
    return page.substr(at, page.find("dB", at) + 2 - at);
  };
  const std::string normal = orlText(Path("normal.pdf"));
  EXPECT_EQ(normal, "Total ORL:7.058 dB");
  EXPECT_EQ(orlText(Path("batch.pdf")), normal);
}

}  // namespace
