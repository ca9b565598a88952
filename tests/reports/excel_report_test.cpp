// The workbook splice-loss report: pairing, cells, call order, the save
// question, every workbook error with the user's file left as it was, and
// the Batch Process dialog in front of it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/excel_automation.h"
#include "document/report_commands.h"
#include "platform/fileio.h"
#include "reports/batch_process_dlg.h"
#include "reports/report_commands.h"
#include "reports/report_names.h"
#include "resources/command_ids.h"
#include "support/doc_fixture.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_folders.h"
#include "support/xlsx_builder.h"

namespace {

// The constant is divided into distance times group index to turn each event's kilometres into the
// stored propagation time. Reading a location back has to use the same two constants.
constexpr double kLight = 2.99792458;
// The same group index is stored in the fixed parameters and used in the propagation-time formula,
// so the two agree.
constexpr int32_t kGroupIndex = 146800;

// One key event as the report reads it: its location in km, its loss in thousandths of a dB (100
// becomes the cell value 0.1), and its event code. The code defaults to the string that every test
// except the last one uses.
struct Ev {
  double km;
  int16_t lossMilliDb;
  const char* code = "1F9999";
};

// A trace of the report's naming convention: the wavelength as stored (0.1
// nm), key events, 10 km of samples 2 m apart.
sorfix::Bytes StoredTrace(uint16_t tenths, const std::vector<Ev>& events) {
  sorfix::FxdParams f;
  f.actualWavelength = tenths;
  f.groupIndex = kGroupIndex;
  f.dataSpacing = {979333};
  f.pointsPerPulse = {5000};
  sorfix::KeyEvents k;
  uint16_t n = 1;
  for (const Ev& e : events) {
    sorfix::KeyEventPlan s;
    s.number = n++;
    // Worked example: 1.25 km gives 1.25 * 146800 / 2.99792458 ≈ 61209.01. llround turns that into
    // 61209, so the report reads the location back as 1.25.
    s.propagationTime = static_cast<uint32_t>(std::llround(e.km * kGroupIndex / kLight));
    s.loss = e.lossMilliDb;
    s.code = e.code;
    k.events.push_back(s);
  }
  // Every trace gets the same fixed parameters and a 5000-sample ramp. Only the wavelength and the
  // key events differ from file to file.
  return sorfix::Builder().Gen().Sup().Fxd(f).Key(k).Data(sorfix::Ramp(5000)).Build();
}
// Tests pass whole nanometres, and this stores them in tenths: 1310 becomes 13100. StoredTrace is
// called directly when a test needs an off-nominal measured value such as 15480.
sorfix::Bytes ReportTrace(int nm, const std::vector<Ev>& events) {
  return StoredTrace(static_cast<uint16_t>(nm * 10), events);
}

// End A (x -> y) and End B (y -> x) of fibre 1 at 1310 nm.
const std::vector<Ev> kA1310 = {{1.25, 100}, {2.50, 2000}, {4.00, 350}};
const std::vector<Ev> kB1310 = {{0.50, 200}, {2.00, 150}, {3.25, 1050}};
const std::vector<Ev> kA1550 = {{1.10, 300}, {2.20, 400}};
const std::vector<Ev> kB1550 = {{0.75, 500}, {1.80, 600}, {2.95, 700}};
const std::vector<Ev> kC1550 = {{5.00, 250}};

// Fixture that swaps in a fake automation server for each test. It records every ProgID requested
// and keeps the fake Excel's call log.
class ExcelReport : public DocFixture {
protected:
  ExcelReport() {
    // The hook captures this. The destructor must put the previous hook back, or a later test
    // would call into a destroyed fixture.
    previousDispatch_ = plat::SetCreateDispatchHook([this](const std::string& progId) {
      progIds.push_back(progId);
      // Any other ProgID gets a null application, as if that server were not registered.
      if (progId != "Excel.Application") return std::unique_ptr<plat::ExcelApplication>();
      auto app = std::make_unique<plat::ExcelApplication>();
      // The log is shared, so the tests can still read the recorded calls after the export has
      // quit and destroyed the application.
      log = app->sharedLog();
      return app;
    });
    // Mixed case on purpose: the export lower-cases these names in place, and the first report
    // test checks that.
    doc->m_strEndA = "X";
    doc->m_strEndB = "Y";
  }
  ~ExcelReport() override { plat::SetCreateDispatchHook(std::move(previousDispatch_)); }

  // Each call zips the parts into the same report.xlsx, replacing any earlier workbook there. It
  // returns the path.
  std::string Book(const xlsxfix::Parts& parts = xlsxfix::SpliceTemplate()) {
    const std::string path = Path("report.xlsx");
    sorfix::WriteBytes(path, xlsxfix::Zip(parts));
    return path;
  }
  // Fills the document's report list as the dialog would and clears each listed file's done flag.
  // That way a file handled by an earlier export in the same test is processed again.
  void List(const std::vector<std::string>& files) {
    doc->m_nReportFileCount = static_cast<int>(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      doc->m_reportFiles[i] = files[i];
      doc->m_bReportFileDone[i] = 0;
    }
  }
  // The usual folder: a 1310 nm pair, a 1550 nm pair whose End B is named
  // ".SOR", and an unpaired 1550 nm End B.
  void WriteUsualSet() {
    List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1310, kA1310)), WriteFile("a.Y.X.1.1.sor", ReportTrace(1310, kB1310)),
          WriteFile("b.X.Y.1.2.sor", ReportTrace(1550, kA1550)), WriteFile("b.Y.X.1.2.SOR", ReportTrace(1550, kB1550)),
          WriteFile("c.Y.X.1.3.sor", ReportTrace(1550, kC1550))});
  }

  // Every ProgID the export asked for, in order. It stays empty when the export never starts the
  // server.
  std::vector<std::string> progIds;
  // Null until Excel.Application is created. Tests that run no export must not dereference it.
  std::shared_ptr<plat::AutomationLog> log;

private:
  // The hook that was installed before this fixture's. The destructor restores it, which also
  // undoes any hook a test installs without restoring it.
  plat::CreateDispatchHook previousDispatch_;
};

// Naming convention is name.EndA.EndB.x.fibre.sor. Field 2 is the first end and field 5 is the
// fibre; a field that is absent comes back as an empty string.
TEST_F(ExcelReport, NameConventionHelpers) {
  EXPECT_EQ(TraceNameField("/d/a.X.Y.1.7.sor", 2), "X");
  EXPECT_EQ(TraceNameField("/d/a.X.sor", 4), "");
  // The partner swaps fields 2 and 3 and ends in lower-case ".sor", whatever the case of the
  // original extension.
  EXPECT_EQ(PartnerTracePath("/d/a.X.Y.1.7.SOR"), "/d/a.Y.X.1.7.sor");
  EXPECT_EQ(PartnerTracePath("/a.b.c.d.e.sor"), "/a.c.b.d.e.sor");
  EXPECT_EQ(PartnerTracePath("a.b.c.d.e.sor"), "a.c.b.d.e.sor");
  const struct {
    const char* name;
    int fiber;
  } fibers[] = {{"a.b.c.d.12.sor", 12}, {"a.b.c.d.7x.sor", 7}, {"a.b.c.d. -3.9.sor", -3},
                {"a.b.c.d..sor", 0},    {"a.b.c.d.x.sor", 0},  {"a.b.c.d.1e3.sor", 1000}};
  // The fibre field is read as a number and truncated: "7x" gives 7, " -3.9" gives -3, "1e3" gives
  // 1000, and an empty or non-numeric field gives 0.
  for (const auto& f : fibers) EXPECT_EQ(COtdrDoc::GetFiberNumber(f.name), f.fiber) << f.name;
  std::string a = "X", b = "Yy";
  // The end names are compared without regard to case: "x" matches "X", and "YY" matches "Yy".
  EXPECT_EQ(COtdrDoc::IsEndAFile("/d/q.x.YY.1.1.sor", a, b), 1);
  EXPECT_EQ(a, "x");  // lower-cased in place
  EXPECT_EQ(b, "yy");
  EXPECT_EQ(COtdrDoc::IsEndAFile("/d/q.yy.x.1.1.sor", a, b), 0);
  EXPECT_EQ(COtdrDoc::IsEndAFile("odd.sor", a, b), 0);
  // Column names are bijective base 26. For example 1003 = 1*676 + 12*26 + 15, which gives A, L,
  // O.
  EXPECT_EQ(plat::XlsxWorkbook::ColumnName(1), "A");
  EXPECT_EQ(plat::XlsxWorkbook::ColumnName(26), "Z");
  EXPECT_EQ(plat::XlsxWorkbook::ColumnName(27), "AA");
  EXPECT_EQ(plat::XlsxWorkbook::ColumnName(1003), "ALO");
}

// The full export over the usual set, answering Yes to the one save question. The workbook is then
// read back to check the pairing, the values, the styles and the untouched zip parts.
TEST_F(ExcelReport, PairsWriteLocationsAndLossesAndTheSaveQuestionWritesThem) {
  WriteUsualSet();
  const std::string path = Book();
  boxes.Answer(plat::IDYES);
  doc->ExportExcelReport(path);
  ASSERT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to report.xlsx?"});
  EXPECT_EQ(progIds, std::vector<std::string>{"Excel.Application"});
  EXPECT_EQ(doc->m_strEndA, "x");

  xlsxfix::Book book(path);
  ASSERT_TRUE(book.ok());
  // Returns the plain value only for a numeric cell without a formula. Anything else comes back as
  // <type:value>, so a text or formula cell fails the comparison where it can be seen.
  auto num = [&book](const char* sheet, const char* ref) {
    const xlsxfix::Cell c = book.At(sheet, ref);
    return c.present && c.type.empty() && !c.formula ? c.value : "<" + c.type + ":" + c.value + ">";
  };
  const char* s1310 = "Splice Loss 1310nm";
  const char* s1550 = "Splice Loss 1550nm";
  // End A in event order, End B reversed; "2.00" is the number 2.
  EXPECT_EQ(num(s1310, "D14"), "1.25");
  EXPECT_EQ(num(s1310, "E14"), "2.5");
  EXPECT_EQ(num(s1310, "F14"), "4");
  EXPECT_EQ(num(s1310, "D15"), "3.25");
  EXPECT_EQ(num(s1310, "E15"), "2");
  EXPECT_EQ(num(s1310, "F15"), "0.5");
  // The template holds a formula in D20. Writing the value replaces it, which is why the calc
  // chain is dropped below.
  EXPECT_EQ(num(s1310, "D20"), "0.1");  // was a formula
  EXPECT_EQ(num(s1310, "E20"), "2");
  EXPECT_EQ(num(s1310, "F20"), "0.35");
  EXPECT_EQ(num(s1310, "D21"), "1.05");
  EXPECT_EQ(num(s1310, "F21"), "0.2");
  EXPECT_FALSE(book.At(s1310, "G14").present);
  // The styled cell keeps its style; new cells take the column's.
  EXPECT_EQ(book.At(s1310, "D14").style, "3");
  EXPECT_EQ(book.At(s1310, "E14").style, "2");
  EXPECT_TRUE(book.At(s1310, "C20").formula);

  // 1550: the sheet's first pair (its End B named .SOR was found) in rows 20
  // and 21, then the unpaired End B, the sheet's second, rewrites row 14 and
  // takes row 23.
  EXPECT_EQ(num(s1550, "D14"), "5");
  EXPECT_EQ(num(s1550, "E14"), "2.2");
  EXPECT_EQ(num(s1550, "D15"), "2.95");
  EXPECT_EQ(book.At(s1550, "F15").type, "inlineStr");  // a Text cell keeps the text
  EXPECT_EQ(book.At(s1550, "F15").value, "0.75");
  EXPECT_EQ(num(s1550, "D20"), "0.3");
  EXPECT_EQ(num(s1550, "E20"), "0.4");
  EXPECT_EQ(num(s1550, "D21"), "0.7");
  EXPECT_EQ(num(s1550, "F21"), "0.5");
  EXPECT_EQ(num(s1550, "D23"), "0.25");
  EXPECT_FALSE(book.At(s1550, "D22").present);
  // Cells the file left to their order kept their places.
  EXPECT_EQ(book.At(s1550, "B1").value, "7");
  EXPECT_EQ(book.At(s1550, "B30").value, "2");
  EXPECT_EQ(book.At(s1550, "A14").value, "Loc");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(doc->m_bReportFileDone[i], 1) << i;

  // Untouched parts keep their bytes and CRCs; the calc chain went with the
  // overwritten formula.
  const auto before = xlsxfix::ReadZip(xlsxfix::Zip(xlsxfix::SpliceTemplate()));
  for (const auto& [name, entry] : before) {
    if (name == "xl/worksheets/sheet1.xml" || name == "xl/worksheets/sheet2.xml" || name == "xl/workbook.xml" ||
        name == "xl/_rels/workbook.xml.rels" || name == "[Content_Types].xml" || name == "xl/calcChain.xml")
      continue;
    const xlsxfix::Entry* now = book.Find(name);
    ASSERT_NE(now, nullptr) << name;
    EXPECT_EQ(now->data, entry.data) << name;
    EXPECT_EQ(now->crc, entry.crc) << name;
  }
  // With the calc chain gone, no part may still name it. The workbook instead asks for a full
  // recalculation on load.
  EXPECT_EQ(book.Find("xl/calcChain.xml"), nullptr);
  EXPECT_EQ(book.Find("[Content_Types].xml")->data.find("calcChain"), std::string::npos);
  EXPECT_EQ(book.Find("xl/_rels/workbook.xml.rels")->data.find("calcChain"), std::string::npos);
  EXPECT_NE(book.Find("xl/workbook.xml")->data.find("<calcPr fullCalcOnLoad=\"1\"/></workbook>"), std::string::npos);
  // The one-blank text survives the rewrite of its sheet.
  EXPECT_EQ(book.At(s1310, "A1").value, " ");

  // A second reader checks the saved file. "=" gives a value, "==" a formula, "#" a number format,
  // and "='" a text. An empty result is expected.
  EXPECT_EQ(xlsxfix::CheckWithOpenpyxl(
                path, {"Splice Loss 1310nm!D14=1.25", "Splice Loss 1310nm!E15=2", "Splice Loss 1310nm!D20=0.1",
                       "Splice Loss 1310nm!C20==SUM(D20:Z20)", "Splice Loss 1310nm!D14#0.00%",
                       "Splice Loss 1310nm!E14#0.000", "Splice Loss 1310nm!A1=' ", "Splice Loss 1310nm!A2='Splice report",
                       "Splice Loss 1550nm!F15='0.75", "Splice Loss 1550nm!D23=0.25", "Splice Loss 1550nm!A1='Fibre",
                       "Splice Loss 1625nm!A1=3", "Notes!A1='notes"}),
            "");
}

// Stored wavelengths of 1548.0 and 1308.0 nm land on the 1550 and 1310 sheets. The 850 nm trace
// has no sheet, gets one message, and takes no row.
TEST_F(ExcelReport, MeasuredWavelengthsFillTheirBandsSheetAndAnotherBandIsNamedOnce) {
  // Instruments store the wavelength they measured. An 850 nm trace between
  // the pairs is named once; the pairs after it are still written.
  List({WriteFile("a.X.Y.1.1.sor", StoredTrace(15480, kA1550)), WriteFile("a.Y.X.1.1.sor", StoredTrace(15480, kB1550)),
        WriteFile("m.X.Y.1.9.sor", StoredTrace(8500, kC1550)), WriteFile("b.X.Y.1.2.sor", StoredTrace(13080, kA1310)),
        WriteFile("b.Y.X.1.2.sor", StoredTrace(13080, kB1310))});
  const std::string path = Book();
  // Scripted answers are used in order: OK for the 850 nm message, then Yes for the save question.
  boxes.AcceptOk().Answer(plat::IDYES);
  doc->ExportExcelReport(path);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"m.X.Y.1.9.sor was not written: the report has no sheet for 850 nm.",
                                                     "Save changes to report.xlsx?"}));
  xlsxfix::Book book(path);
  ASSERT_TRUE(book.ok());
  const char* s1550 = "Splice Loss 1550nm";
  const char* s1310 = "Splice Loss 1310nm";
  EXPECT_EQ(book.At(s1550, "D14").value, "1.1");
  EXPECT_EQ(book.At(s1550, "D15").value, "2.95");
  EXPECT_EQ(book.At(s1550, "D20").value, "0.3");
  EXPECT_EQ(book.At(s1550, "D21").value, "0.7");
  EXPECT_EQ(book.At(s1310, "F14").value, "4");
  EXPECT_EQ(book.At(s1310, "D15").value, "3.25");
  EXPECT_EQ(book.At(s1310, "E20").value, "2");
  EXPECT_EQ(book.At(s1310, "F21").value, "0.2");
  // Nothing of the 850 nm trace in either sheet: it took no rows.
  EXPECT_FALSE(book.At(s1550, "D22").present);
  EXPECT_FALSE(book.At(s1310, "D22").present);
}

// The pair's End A is at 1550 nm and its End B at 1310 nm. Only the 1550 sheet is fetched, and
// both ends go onto it.
TEST_F(ExcelReport, APairOfTwoWavelengthsGoesToTheFirstFilesSheet) {
  List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1550, kA1550)), WriteFile("a.Y.X.1.1.sor", ReportTrace(1310, kB1310))});
  const std::string path = Book();
  boxes.Answer(plat::IDNO);
  doc->ExportExcelReport(path);
  // Each event writes its location and then its loss. The automation calls carry two decimals
  // ("2.00"), where the saved cell holds the number 2. No save call appears because the answer was
  // No.
  EXPECT_EQ(*log, (plat::AutomationLog{"Visible=1", "UserControl=1", "Workbooks", "Workbooks.Open(" + path + ")",
                                       "Workbook.Worksheets", "Worksheets.Count",
                                       "Worksheets.Item(Splice Loss 1550nm)", "Worksheet.Cells",
                                       "Range.Item(14,4)=1.10", "Range.Item(20,4)=0.30", "Range.Item(14,5)=2.20",
                                       "Range.Item(20,5)=0.40", "Range.Item(15,4)=3.25", "Range.Item(21,4)=1.05",
                                       "Range.Item(15,5)=2.00", "Range.Item(21,5)=0.15", "Range.Item(15,6)=0.50",
                                       "Range.Item(21,6)=0.20", "Workbook.Close", "Workbooks.Close", "Quit"}));
}

// The trace is padded with zeros up to the limit. The key events at its start are still read.
TEST_F(ExcelReport, TheSizeLimitOfAReportTrace) {
  // 294,912 bytes is read; one byte more is refused with its message.
  sorfix::Bytes bytes = ReportTrace(1310, kA1310);
  ASSERT_LT(bytes.size(), 294912u);
  // Exactly 294,912 bytes must load. The next push makes the file one byte over.
  bytes.resize(294912, 0);
  const std::string fits = WriteFile("fits.sor", bytes);
  bytes.push_back(0);
  const std::string over = WriteFile("over.sor", bytes);
  auto rec = std::make_unique<SorRecord>();
  EXPECT_EQ(doc->LoadReportTrace(fits, *rec), 1);
  EXPECT_EQ(rec->key.eventCount, 3);
  EXPECT_TRUE(boxes.texts().empty());
  boxes.AcceptOk();
  EXPECT_EQ(doc->LoadReportTrace(over, *rec), 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"File too large !"});
}

// A one-event pair, so the complete automation sequence can be compared. A No answer must leave
// the workbook bytes untouched.
TEST_F(ExcelReport, CallOrderAndNoAnswerLeavesTheFile) {
  List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1310, {{1.25, 100}})),
        WriteFile("a.Y.X.1.1.sor", ReportTrace(1310, {{0.5, 200}}))});
  const std::string path = Book();
  const xlsxfix::Bytes original = xlsxfix::ReadFile(path);
  boxes.Answer(plat::IDNO);
  doc->ExportExcelReport(path);
  ASSERT_TRUE(log);
  EXPECT_EQ(*log, (plat::AutomationLog{"Visible=1", "UserControl=1", "Workbooks", "Workbooks.Open(" + path + ")",
                                       "Workbook.Worksheets", "Worksheets.Count",
                                       "Worksheets.Item(Splice Loss 1310nm)", "Worksheet.Cells",
                                       "Range.Item(14,4)=1.25", "Range.Item(20,4)=0.10", "Range.Item(15,4)=0.50",
                                       "Range.Item(21,4)=0.20", "Workbook.Close", "Workbooks.Close", "Quit"}));
  EXPECT_EQ(xlsxfix::ReadFile(path), original);
}

// An empty list still opens the workbook and quits. With nothing written, no save question is
// asked.
TEST_F(ExcelReport, NothingListedOpensAndQuitsWithoutAQuestion) {
  List({});
  const std::string path = Book();
  doc->ExportExcelReport(path);
  EXPECT_EQ(log->back(), "Quit");
  EXPECT_TRUE(boxes.texts().empty());
}

// Each start-up failure shows its own fixed message and ends the export.
TEST_F(ExcelReport, StartFailuresShowTheirMessages) {
  const std::string path = Book();
  auto previous = plat::SetOleInitializeHook([] { return false; });
  boxes.AcceptOk();
  doc->ExportExcelReport(path);
  plat::SetOleInitializeHook(std::move(previous));
  // This replaces the fixture's hook without keeping the returned one. The fixture destructor
  // restores the original.
  plat::SetCreateDispatchHook([](const std::string&) { return std::unique_ptr<plat::ExcelApplication>(); });
  boxes.AcceptOk();
  doc->ExportExcelReport(path);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"无法初始化COM的动态连接库!", "无法启动Excel服务器!"}));
  // With the failing hook installed, any ProgID gives null.
  EXPECT_EQ(plat::CreateDispatch("Word.Application"), nullptr);
}

// Every unreadable workbook must show one message naming its fault and leave the file exactly as
// it was.
TEST_F(ExcelReport, WorkbookErrorsLeaveTheFileAsItWas) {
  List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1310, kA1310))});
  xlsxfix::Parts noBook;
  noBook["a.txt"] = "hello";
  xlsxfix::Parts xlsb = xlsxfix::SpliceTemplate();
  // The workbook part is present but is not XML, so the archive is a zip without a readable xlsx
  // workbook.
  xlsb["xl/workbook.xml"] = "\x01\x02binary";
  const struct {
    const char* name;
    xlsxfix::Bytes bytes;
    const char* says;
  } cases[] = {
      {"random.xlsx", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "is not a zip archive, or it is damaged."},
      {"old.xlsx", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0}, "without a password"},
      {"locked.xlsx", xlsxfix::MarkFirstEntryEncrypted(xlsxfix::Zip(xlsxfix::SpliceTemplate(), true)),
       "is password-protected."},
      {"none.xlsx", xlsxfix::Zip(noBook), "is not an .xlsx workbook."},
      {"bin.xlsx", xlsxfix::Zip(xlsb), "is not an .xlsx workbook."},
  };
  // Counts the messages so far, so each case must add exactly one.
  size_t shown = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.bytes);
    boxes.AcceptOk();
    // Only one file is listed. Its done flag is cleared so every case processes it again.
    doc->m_bReportFileDone[0] = 0;
    doc->ExportExcelReport(path);
    ASSERT_EQ(boxes.texts().size(), ++shown);
    EXPECT_NE(boxes.texts().back().find(c.says), std::string::npos) << boxes.texts().back();
    EXPECT_EQ(xlsxfix::ReadFile(path), c.bytes);
  }
  // A missing file and a folder.
  boxes.AcceptOk(2);
  // Both messages quote only the file name, not the full path.
  doc->ExportExcelReport(Path("missing.xlsx"));
  std::filesystem::create_directory(Path("folder.xlsx"));
  doc->ExportExcelReport(Path("folder.xlsx"));
  ASSERT_EQ(boxes.texts().size(), shown + 2);
  EXPECT_EQ(boxes.texts()[shown], "The workbook \"missing.xlsx\" cannot be found.");
  EXPECT_EQ(boxes.texts()[shown + 1], "\"folder.xlsx\" is a folder, not a workbook.");
}

TEST_F(ExcelReport, MissingSheetAfterWritesAsksAndFailedSaveKeepsTheFile) {
  // 1310 nm writes cells, then a 1625 nm trace asks for a sheet the
  // workbook lacks, and a 1490 nm trace for the empty name.
  xlsxfix::Parts parts = xlsxfix::SpliceTemplate();
  std::string& wb = parts["xl/workbook.xml"];
  // The new name is 18 characters long, the length of "Splice Loss 1625nm". The replace renames
  // that sheet, so the 1625 nm trace finds no sheet.
  wb.replace(wb.find("Splice Loss 1625nm"), 18, "Other 1625nm");
  const std::string path = Book(parts);
  const xlsxfix::Bytes original = xlsxfix::ReadFile(path);
  List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1310, kA1310)), WriteFile("d.X.Y.1.4.sor", ReportTrace(1625, kA1310))});
  // OK goes to the missing-sheet message and No to the save question, which is still asked because
  // the 1310 cells were written first.
  boxes.AcceptOk().Answer(plat::IDNO);
  doc->ExportExcelReport(path);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"The workbook has no sheet named \"Splice Loss 1625nm\".",
                                                     "Save changes to report.xlsx?"}));
  EXPECT_EQ(xlsxfix::ReadFile(path), original);

  // A band with no sheet of its own is named and nothing is written: no
  // question.
  List({WriteFile("e.X.Y.1.5.sor", ReportTrace(1490, kA1310))});
  // Texts accumulate over the whole test. Index 2 is the first message of this export.
  boxes.AcceptOk();
  doc->ExportExcelReport(path);
  ASSERT_EQ(boxes.texts().size(), 3u);
  EXPECT_EQ(boxes.texts()[2], "e.X.Y.1.5.sor was not written: the report has no sheet for 1490 nm.");

  // Yes, but the file cannot be written.
  List({WriteFile("a.X.Y.1.1.sor", ReportTrace(1310, kA1310))});
  // Every write reports failure. After Yes the export shows a message, and the earlier file
  // survives.
  auto previous = plat::SetWriteFailureHook([](const std::string&) { return true; });
  boxes.Answer(plat::IDYES).AcceptOk();
  doc->ExportExcelReport(path);
  plat::SetWriteFailureHook(std::move(previous));
  ASSERT_EQ(boxes.texts().size(), 5u);
  EXPECT_NE(boxes.texts()[4].find("could not be written"), std::string::npos);
  EXPECT_EQ(xlsxfix::ReadFile(path), original);
}

// Yes on a read-only workbook must fail and keep both the file's bytes and its permission bits.
TEST_F(ExcelReport, AReadOnlyWorkbookIsLeftAsItWasAfterYes) {
  WriteUsualSet();
  const std::string path = Book();
  // No write bit: even root, for whom the mode grants everything, must not
  // replace it.
  const auto readOnly =
      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  // Read bits only.
  std::filesystem::permissions(path, readOnly);
  const xlsxfix::Bytes original = xlsxfix::ReadFile(path);
  boxes.Answer(plat::IDYES).AcceptOk();
  doc->ExportExcelReport(path);
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], "Save changes to report.xlsx?");
  EXPECT_NE(boxes.texts()[1].find("could not be written; it was left as it was."), std::string::npos)
      << boxes.texts()[1];
  EXPECT_EQ(xlsxfix::ReadFile(path), original);
  // The mode must still be read-only afterwards.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, readOnly);
}

// A failed read of one file must not stop the others. Its rows stay empty, and each failed file is
// still marked done.
TEST_F(ExcelReport, LoadFailuresAndTheStaleDataMend) {
  // The partner is truncated: the End A rows only, nothing of file i in the
  // partner's rows. A listed file that is gone shows its message and gives
  // no cells.
  sorfix::Bytes partner = ReportTrace(1310, kB1310);
  // Half of the trace is kept, enough to be found but not to be read.
  partner.resize(partner.size() / 2);
  List({WriteFile("f.X.Y.1.6.sor", ReportTrace(1310, kA1310)), WriteFile("f.Y.X.1.6.sor", partner),
        Path("gone.X.Y.1.9.sor")});
  const std::string path = Book();
  // Two OKs for the two load messages, then Yes to save what End A wrote.
  boxes.AcceptOk(2).Answer(plat::IDYES);
  doc->ExportExcelReport(path);
  // The reader's own message for the damaged partner.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Read file failed !", "Can't find file !",
                                                     "Save changes to report.xlsx?"}));
  xlsxfix::Book book(path);
  EXPECT_EQ(book.At("Splice Loss 1310nm", "D14").value, "1.25");
  EXPECT_FALSE(book.At("Splice Loss 1310nm", "D15").present);
  EXPECT_FALSE(book.At("Splice Loss 1310nm", "E21").present);
  EXPECT_EQ(doc->m_bReportFileDone[1], 1);
  EXPECT_EQ(doc->m_bReportFileDone[2], 1);
}

// Drives the Batch Process dialog through its script and cancels at the end. Nothing reaches the
// document or Excel.
TEST_F(ExcelReport, BatchDialogStateListingAndLimit) {
  ScriptedDialogs forms;
  ScriptedFolderDialogs folders;
  const std::string traces = Path("traces");
  std::filesystem::create_directory(traces);
  // Four of these count as traces. The .txt file and the d.sor folder do not.
  for (const char* n : {"b.sor", "A.sor", "c.sor", "Z.SOR", "note.txt"}) sorfix::WriteBytes(traces + "/" + n, {1});
  std::filesystem::create_directory(traces + "/d.sor");
  const std::string many = Path("many");
  std::filesystem::create_directory(many);
  // t10 to t20: eleven more files, more than the list has room for.
  for (int i = 0; i < 11; ++i) sorfix::WriteBytes(many + "/t" + std::to_string(10 + i) + ".sor", {1});

  CBatchProcessDlg* seen = nullptr;
  // The steps run in order once the dialog is open. Each Click on a browse button uses the next
  // scripted folder or file answer.
  forms.Next()
      .Do([&](plat::Dialog& d) {
        seen = dynamic_cast<CBatchProcessDlg*>(&d);
        EXPECT_EQ(d.GetWindowText(), "Batch Process");
        EXPECT_EQ(d.IsDlgButtonChecked(CBatchProcessDlg::kIdFolderExport), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(CBatchProcessDlg::kIdFilesExport), 0);
        EXPECT_FALSE(d.IsWindowEnabled(CBatchProcessDlg::kIdFilesExport));
        EXPECT_FALSE(d.IsWindowEnabled(CBatchProcessDlg::kIdFileList));
        EXPECT_FALSE(d.IsWindowEnabled(CBatchProcessDlg::kIdFilesBrowse));
        EXPECT_TRUE(d.IsWindowEnabled(CBatchProcessDlg::kIdFolderBrowse));
      })
      .Click(CBatchProcessDlg::kIdFolderBrowse)  // cancelled
      .Click(CBatchProcessDlg::kIdFolderBrowse)
      .Do([&](plat::Dialog& d) {
        auto& b = dynamic_cast<CBatchProcessDlg&>(d);
        EXPECT_EQ(d.GetDlgItemText(CBatchProcessDlg::kIdFolder), traces);
        ASSERT_EQ(b.m_nFileCount, 4);
        EXPECT_EQ(b.m_strFiles[0], traces + "/A.sor");
        EXPECT_EQ(b.m_strFiles[1], traces + "/b.sor");
        EXPECT_EQ(b.m_strFiles[2], traces + "/c.sor");
        EXPECT_EQ(b.m_strFiles[3], traces + "/Z.SOR");
      })
      .Click(CBatchProcessDlg::kIdFolderBrowse)  // the same folder again: listed twice
      .Do([&](plat::Dialog& d) { EXPECT_EQ(dynamic_cast<CBatchProcessDlg&>(d).m_nFileCount, 8); })
      .Click(CBatchProcessDlg::kIdFolderBrowse)  // 11 more: the list stops at 10
      .Do([&](plat::Dialog& d) {
        auto& b = dynamic_cast<CBatchProcessDlg&>(d);
        EXPECT_EQ(b.m_nFileCount, 10);
        EXPECT_EQ(b.m_strFiles[9], many + "/t11.sor");
      })
      .Click(CBatchProcessDlg::kIdWorkbookBrowse)  // two chosen: the first is the workbook
      .Do([&](plat::Dialog& d) { EXPECT_EQ(d.GetDlgItemText(CBatchProcessDlg::kIdWorkbook), Path("book.xlsx")); })
      .Type(CBatchProcessDlg::kIdEndA, "X")
      .Ok()  // End B empty: "Please", the dialog stays
      .Do([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Cancel();
  // The four folder answers are used in this order by the four folder clicks.
  folders.Cancel().Choose(traces).Choose(traces).Choose(many);
  // Multiple selection returns two files. The workbook field takes the first.
  dialogs.ChooseMany({Path("book.xlsx"), Path("other.xlsx")});
  boxes.AcceptOk(2);
  // A value the dialog never sees. After Cancel it must still be 3.
  doc->m_nReportFileCount = 3;
  doc->RunExportReportDialog();
  // One message when the file list reaches its limit, then "Please" from OK with End B empty.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kTenFilesMessage, "Please"}));
  EXPECT_EQ(folders.seen().at(0).title, "请选择迹线文件夹");
  ASSERT_EQ(dialogs.seen().size(), 1u);
  EXPECT_TRUE(dialogs.seen()[0].open);
  EXPECT_EQ(dialogs.seen()[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT | plat::OFN_ALLOWMULTISELECT);
  EXPECT_EQ(dialogs.seen()[0].filters.at(0).patterns, std::vector<std::string>{"*.*"});
  // Cancel touched nothing.
  EXPECT_EQ(doc->m_nReportFileCount, 3);
  EXPECT_TRUE(progIds.empty());
  (void)seen;
}

// OK copies the folder, the workbook, the file list and the lower-cased end names into the
// document, then runs the export over them.
TEST_F(ExcelReport, BatchDialogOkFillsTheDocumentAndRunsTheExport) {
  ScriptedDialogs forms;
  ScriptedFolderDialogs folders;
  const std::string traces = Path("set");
  std::filesystem::create_directory(traces);
  sorfix::WriteBytes(traces + "/a.X.Y.1.1.sor", ReportTrace(1310, {{1.25, 100}}));
  sorfix::WriteBytes(traces + "/a.Y.X.1.1.sor", ReportTrace(1310, {{0.5, 200}}));
  const std::string path = Book();
  forms.Next()
      .Click(CBatchProcessDlg::kIdFolderBrowse)
      .Type(CBatchProcessDlg::kIdWorkbook, path)
      .Type(CBatchProcessDlg::kIdEndA, "x")
      .Type(CBatchProcessDlg::kIdEndB, "Y")
      .Ok();
  folders.Choose(traces);
  boxes.Answer(plat::IDYES);
  // A stale done flag from an earlier run. The pair is still written, as D15 shows.
  doc->m_bReportFileDone[0] = 1;
  doc->RunExportReportDialog();
  EXPECT_EQ(doc->m_strReportFolder, traces);
  EXPECT_EQ(doc->m_strReportWorkbook, path);
  EXPECT_EQ(doc->m_nReportFileCount, 2);
  EXPECT_EQ(doc->m_strEndB, "y");
  EXPECT_EQ(xlsxfix::Book(path).At("Splice Loss 1310nm", "D15").value, "0.5");
}

// Export Report from its command over a folder where a pair and the next
// fibre's End A share a band: every trace keeps its own loss row, and the
// loss cells show "-.---" where the Event Table does (a Start's stored
// loss, every End, a stored 0).
TEST_F(ExcelReport, EveryTraceKeepsItsOwnLossRowAndLossCellsFollowTheTable) {
  // Sorting puts fibre 2's End A between fibre 1's two ends, as the check of the second entry
  // shows.
  const std::string folder = Path("set");
  std::filesystem::create_directory(folder);
  // Fibre 1 from both ends (its End A's Start stores 0.171 dB), then fibre 2
  // from End A, listed between them.
  sorfix::WriteBytes(folder + "/L.A.B.1.1.sor",
                     ReportTrace(1550, {{0.0, 171}, {1.10, 300, "0F9999"}, {2.20, 400, "1E9999"}}));
  sorfix::WriteBytes(folder + "/L.B.A.1.1.sor",
                     ReportTrace(1550, {{0.0, 0}, {1.10, 250, "0F9999"}, {1.60, 0, "0F9999"}, {2.20, 90, "1E9999"}}));
  sorfix::WriteBytes(folder + "/L.A.B.1.2.sor",
                     ReportTrace(1550, {{0.0, 0}, {0.75, 500, "0F9999"}, {1.80, 600, "0F9999"}, {2.95, 0, "1E9999"}}));
  const std::string path = Book();

  // The command table is swapped for this test's one and restored after the command runs.
  ReportCommands* const previous = g_pReportCommands;
  InstallReportCommands();
  ScriptedDialogs forms;
  ScriptedFolderDialogs folders;
  forms.Next()
      .Click(CBatchProcessDlg::kIdFolderBrowse)
      .Type(CBatchProcessDlg::kIdWorkbook, path)
      .Type(CBatchProcessDlg::kIdEndA, "A")
      .Type(CBatchProcessDlg::kIdEndB, "B")
      .Ok();
  folders.Choose(folder);
  boxes.Answer(plat::IDYES);
  // True means the document handled the export command.
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_EXPORT_REPORT));
  g_pReportCommands = previous;
  ASSERT_EQ(doc->m_nReportFileCount, 3);
  ASSERT_EQ(doc->m_reportFiles[1], folder + "/L.A.B.1.2.sor");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to report.xlsx?"});

  xlsxfix::Book book(path);
  ASSERT_TRUE(book.ok());
  const auto row = [&book](int r, int columns) {
    std::vector<std::string> out;
    for (int c = 0; c < columns; ++c) {
      const xlsxfix::Cell cell = book.At("Splice Loss 1550nm", std::string(1, static_cast<char>('D' + c)) + std::to_string(r));
      out.push_back(cell.present ? cell.value : "<none>");
    }
    return out;
  };
  using Row = std::vector<std::string>;
  // Fibre 1's Start stored 0.171 dB and shows "-.---". Its 0.3 splice follows, and its End shows
  // "-.---".
  EXPECT_EQ(row(20, 4), (Row{"-.---", "0.3", "-.---", "<none>"}));       // fibre 1, End A
  // Reversed: the End, the stored 0 at 1.60 km, 0.25, then the Start.
  EXPECT_EQ(row(21, 5), (Row{"-.---", "-.---", "0.25", "-.---", "<none>"}));  // fibre 1, End B reversed
  // Fibre 2 has its own row after fibre 1's pair. Its End's stored 0 shows "-.---".
  EXPECT_EQ(row(22, 5), (Row{"-.---", "0.5", "0.6", "-.---", "<none>"}));  // fibre 2, End A
  EXPECT_EQ(row(23, 1), (Row{"<none>"}));
}

}  // namespace
