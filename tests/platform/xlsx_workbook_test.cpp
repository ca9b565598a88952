// The workbook editor behind the automation stand-in: typed input, the
// refusals a spreadsheet program makes, the parts it changes, and what it
// does with damaged input.

#include "platform/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "platform/fileio.h"
#include "support/sor_builder.h"
#include "support/xlsx_builder.h"

namespace {

// Writes test archives into the fixture's temporary directory and opens them with the editor.
class XlsxWorkbookTest : public ::testing::Test {
protected:
  std::string Write(const xlsxfix::Parts& parts, const std::string& name = "book.xlsx") {
    const std::string path = dir.path() + "/" + name;
    sorfix::WriteBytes(path, xlsxfix::Zip(parts));
    return path;
  }
  // On failure the reported error becomes a test failure and null is returned, so callers still
  // check the pointer before using it.
  std::unique_ptr<plat::XlsxWorkbook> Open(const std::string& path) {
    std::string error;
    auto wb = plat::XlsxWorkbook::Open(path, error);
    EXPECT_TRUE(wb) << error;
    return wb;
  }
  // Builds the new archive and reads it back as the test reader sees it.
  xlsxfix::Book Rebuilt(plat::XlsxWorkbook& wb) {
    std::string error;
    // Save writes back to the path that was opened, which is why the rebuilt book is read from
    // wb.path().
    EXPECT_TRUE(wb.Save(error)) << error;
    return xlsxfix::Book(wb.path());
  }
  sorfix::TempDir dir;
};

TEST_F(XlsxWorkbookTest, SheetsByNameRegardlessOfCaseChartSheetsLeftOut) {
  auto wb = Open(Write(xlsxfix::SpliceTemplate()));
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->WorksheetNames(),
            (std::vector<std::string>{"Splice Loss 1310nm", "Splice Loss 1550nm", "Splice Loss 1625nm", "Notes"}));
  // The lookup ignores case and returns the zero-based index into WorksheetNames, here 1 for the
  // second sheet.
  EXPECT_EQ(wb->FindWorksheet("splice loss 1550NM"), 1);
  EXPECT_EQ(wb->FindWorksheet("Chart1"), -1);
  EXPECT_EQ(wb->FindWorksheet(""), -1);
  // Targets resolve whatever their case and whatever relative form.
  xlsxfix::Parts p = xlsxfix::SpliceTemplate();
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  // 21 is the length of "worksheets/sheet2.xml", so only the target path is replaced, by one with
  // other letter case and a detour through another directory.
  rels.replace(rels.find("worksheets/sheet2.xml"), 21, "./Worksheets/../worksheets/SHEET2.xml");
  auto wb2 = Open(Write(p, "case.xlsx"));
  ASSERT_TRUE(wb2);
  std::string error;
  // Row 3 and column 1 give A3: SetCell takes a zero-based sheet index and one-based row and
  // column numbers, as the expected XML below shows.
  EXPECT_TRUE(wb2->SetCell(wb2->FindWorksheet("Splice Loss 1550nm"), 3, 1, "7", error)) << error;
  const xlsxfix::Book rebuilt = Rebuilt(*wb2);
  EXPECT_NE(rebuilt.Find("xl/worksheets/sheet2.xml")->data.find("<row r=\"3\"><c r=\"A3\"><v>7</v></c></row>"),
            std::string::npos);
}

// Each case pairs typed text with the number text it is stored as. Spaces, commas, hex,
// infinities, NaN, overflowing exponents and bare signs or points keep the input as text.
TEST(XlsxTypedInput, NumbersAndTexts) {
  const struct {
    const char* text;
    const char* number;  // null: stays a text
  } cases[] = {{"2.00", "2"},   {"0.10", "0.1"},  {"-0", "0"},      {"-0.00", "0"},  {"+3", "3"},
               {"1e3", "1000"}, {"12.5E-1", "1.25"}, {".5", "0.5"}, {"5.", "5"},     {" 1", nullptr},
               {"1 ", nullptr}, {"1,5", nullptr}, {"inf", nullptr}, {"nan", nullptr}, {"1e999", nullptr},
               {".", nullptr},  {"", nullptr},     {"0x10", nullptr}, {"1e", nullptr}, {"--1", nullptr}};
  for (const auto& c : cases) {
    double v = 0;
    const bool isNumber = plat::XlsxWorkbook::ParseTypedNumber(c.text, v);
    EXPECT_EQ(isNumber, c.number != nullptr) << c.text;
    if (isNumber && c.number) {
      EXPECT_EQ(plat::XlsxWorkbook::NumberText(v), c.number) << c.text;
    }
  }
  // 0.1 + 0.2 is not exactly 0.3 as a double, and NumberText writes enough digits to give back
  // that exact value rather than rounding it to 0.3.
  EXPECT_EQ(plat::XlsxWorkbook::NumberText(0.1 + 0.2), "0.30000000000000004");
}

TEST_F(XlsxWorkbookTest, RefusesWhatASpreadsheetProgramRefuses) {
  auto wb = Open(Write(xlsxfix::SpliceTemplate()));
  ASSERT_TRUE(wb);
  std::string error;
  // Inside an array formula's range.
  EXPECT_FALSE(wb->SetCell(0, 50, 9, "1", error));
  EXPECT_NE(error.find("array formula"), std::string::npos);
  // Column 8 of row 50 is refused as well, so the refusal covers the array range and not only the
  // one cell.
  EXPECT_FALSE(wb->SetCell(0, 50, 8, "1", error));
  // The master of a shared formula with other members.
  EXPECT_FALSE(wb->SetCell(0, 40, 4, "1", error));
  EXPECT_NE(error.find("share its formula"), std::string::npos);
  // Neither refusal marked the workbook modified, so a refused edit leaves nothing to save.
  EXPECT_FALSE(wb->modified());
  // A member may go; the group stays valid, the calc chain goes.
  EXPECT_TRUE(wb->SetCell(0, 40, 5, "1", error)) << error;
  // A new text cell at row 60, column 10, which is J60, the far corner of the dimension checked
  // below.
  EXPECT_TRUE(wb->SetCell(0, 60, 10, "x", error)) << error;
  const xlsxfix::Book book = Rebuilt(*wb);
  // Replacing a member of the shared formula drops calcChain.xml from the rebuilt book, while D40,
  // the master, keeps its formula and E40 becomes a plain value.
  EXPECT_EQ(book.Find("xl/calcChain.xml"), nullptr);
  EXPECT_TRUE(book.At("Splice Loss 1310nm", "D40").formula);
  EXPECT_EQ(book.At("Splice Loss 1310nm", "E40").value, "1");
  EXPECT_FALSE(book.At("Splice Loss 1310nm", "E40").formula);
  EXPECT_NE(book.Find("xl/worksheets/sheet1.xml")->data.find("<dimension ref=\"A1:J60\"/>"), std::string::npos);

  // Writing without touching a formula keeps the calc chain.
  auto plain = Open(Write(xlsxfix::SpliceTemplate(), "plain.xlsx"));
  ASSERT_TRUE(plain);
  // Only a plain cell changes here, so calcChain.xml must survive the rebuild.
  EXPECT_TRUE(plain->SetCell(0, 60, 10, "x", error)) << error;
  EXPECT_NE(Rebuilt(*plain).Find("xl/calcChain.xml"), nullptr);

  // A protected sheet: locked cells refused, an unlocked style allowed.
  xlsxfix::Parts p = xlsxfix::SpliceTemplate();
  std::string& s2 = p["xl/worksheets/sheet2.xml"];
  // 12 is the length of "</sheetData>": the replacement adds row 40 with an A40 cell of style 6
  // and puts sheetProtection after the sheet data.
  s2.replace(s2.find("</sheetData>"), 12, "<row r=\"40\"><c r=\"A40\" s=\"6\"/></row></sheetData><sheetProtection "
                                          "sheet=\"1\" objects=\"1\"/>");
  auto prot = Open(Write(p, "prot.xlsx"));
  ASSERT_TRUE(prot);
  // Sheet index 1 is the second sheet, the one protected above. D14 there is refused, while A40,
  // whose style was set above, accepts a value.
  EXPECT_FALSE(prot->SetCell(1, 14, 4, "1", error));
  EXPECT_NE(error.find("protected"), std::string::npos);
  EXPECT_TRUE(prot->SetCell(1, 40, 1, "1", error)) << error;
}

TEST_F(XlsxWorkbookTest, StylesSpansAndMissingCalcPr) {
  xlsxfix::Parts p = xlsxfix::SpliceTemplate();
  std::string& wbXml = p["xl/workbook.xml"];
  const size_t dn = wbXml.find("<definedNames>");
  // 15 is the length of "</definedNames>", so the whole definedNames element gives way to a calcPr
  // without fullCalcOnLoad, followed by an extLst.
  wbXml.replace(dn, wbXml.find("</definedNames>") + 15 - dn, "<calcPr calcId=\"1\"/><extLst/>");
  auto wb = Open(Write(p));
  ASSERT_TRUE(wb);
  std::string error;
  ASSERT_TRUE(wb->SetCell(0, 14, 5, "1.5", error)) << error;   // new cell in D:Z: column style
  ASSERT_TRUE(wb->SetCell(0, 22, 4, "2", error)) << error;     // customFormat row: row style
  ASSERT_TRUE(wb->SetCell(0, 14, 4, "text", error)) << error;  // keeps its style
  ASSERT_TRUE(wb->SetCell(0, 3, 2, " lead", error)) << error;
  const xlsxfix::Book book = Rebuilt(*wb);
  EXPECT_EQ(book.At("Splice Loss 1310nm", "E14").style, "2");
  EXPECT_EQ(book.At("Splice Loss 1310nm", "D22").style, "4");
  EXPECT_EQ(book.At("Splice Loss 1310nm", "D14").style, "3");
  EXPECT_EQ(book.At("Splice Loss 1310nm", "D14").type, "inlineStr");
  EXPECT_EQ(book.At("Splice Loss 1310nm", "B3").value, " lead");
  const std::string sheet = book.Find("xl/worksheets/sheet1.xml")->data;
  // Row 14 now holds D14 and E14, so its spans attribute covers columns 4 to 5.
  EXPECT_NE(sheet.find("<row r=\"14\" spans=\"4:5\">"), std::string::npos);
  // fullCalcOnLoad is added to the calcPr that is already there, which keeps its place before
  // extLst.
  EXPECT_NE(book.Find("xl/workbook.xml")->data.find("<calcPr calcId=\"1\" fullCalcOnLoad=\"1\"/><extLst/>"),
            std::string::npos);
}

TEST_F(XlsxWorkbookTest, BoundedInputTruncationsAndMutations) {
  xlsxfix::Parts small;
  const xlsxfix::Parts full = xlsxfix::SpliceTemplate();
  // Copies just the listed parts from the template and leaves the rest out, so that the archive is
  // short enough to cut at every length below.
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/calcChain.xml"})
    for (const auto& [n, data] : full.list)
      if (n == name) small[n] = data;
  const xlsxfix::Bytes valid = xlsxfix::Zip(small);
  const std::string path = dir.path() + "/fuzz.xlsx";
  // Opens the bytes, tries two edits on each of the first two sheets and builds an archive in
  // memory only. A refused open must still report an error.
  auto tryOne = [&](const xlsxfix::Bytes& bytes) {
    sorfix::WriteBytes(path, bytes);
    std::string error;
    auto wb = plat::XlsxWorkbook::Open(path, error);
    if (wb) {
      for (int sheet = 0; sheet < 2; ++sheet) {
        // Results are ignored: on damaged input the edits may be refused, and the test only needs
        // them to return without writing the file.
        wb->SetCell(sheet, 14, 4, "1.25", error);
        wb->SetCell(sheet, 20, 5, "x", error);
      }
      std::vector<uint8_t> out;
      wb->Build(out, error);
    } else {
      EXPECT_FALSE(error.empty());
    }
    // Never written: nothing here says Yes.
    EXPECT_EQ(xlsxfix::ReadFile(path), bytes);
  };
  // Every prefix of the valid archive is tried as a truncated file, from empty up to one byte
  // short.
  for (size_t n = 0; n < valid.size(); n += 1) {
    tryOne(xlsxfix::Bytes(valid.begin(), valid.begin() + static_cast<long>(n)));
    // Stops at the first fatal failure instead of repeating it for every remaining length.
    if (HasFatalFailure()) return;
  }
  // A fixed seed gives the same random mutations on every run.
  std::mt19937 rng(1501);
  for (int round = 0; round < 300; ++round) {
    xlsxfix::Bytes b = valid;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // One to four bytes anywhere in the zipped archive are overwritten with random values.
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    tryOne(b);
  }
  // Mutated XML texts in a well-formed zip.
  for (int round = 0; round < 300; ++round) {
    xlsxfix::Parts p = small;
    // Mutates the text of one part before zipping, so the archive stays readable and the damage
    // reaches the XML reading.
    auto& part = p.list[rng() % p.list.size()].second;
    if (part.empty()) continue;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < flips; ++k) {
      const size_t at = rng() % part.size();
      switch (rng() % 3) {
        // Case 0 overwrites a character with one of twelve characters from XML syntax and cell
        // references, case 1 deletes up to eight characters, and the default copies up to sixteen
        // characters from elsewhere in the part.
        case 0: part[at] = "<>\"=/ r1AZ:x"[rng() % 12]; break;
        case 1: part.erase(at, 1 + rng() % 8); break;
        default: part.insert(at, part.substr(rng() % part.size(), 1 + rng() % 16)); break;
      }
      // Deletions can empty the part, and the offsets above are taken modulo part.size(), which
      // needs at least one character.
      if (part.empty()) break;
    }
    tryOne(xlsxfix::Zip(p));
  }
}

TEST_F(XlsxWorkbookTest, WorkbookMadeByOpenpyxlOpensAndReadsBack) {
  const std::string path = dir.path() + "/made.xlsx";
  // openpyxl, run through the system Python, writes the workbook, so the editor is tried on a file
  // another program made.
  const std::string script =
      "import openpyxl\n"
      "wb = openpyxl.Workbook()\n"
      "ws = wb.active\n"
      "ws.title = 'Splice Loss 1550nm'\n"
      "ws['C20'] = '=SUM(D20:H20)'\n"
      "ws['D14'] = 'old'\n"
      "wb.create_sheet('Splice Loss 1310nm')\n"
      "wb.save('" + path + "')\n";
  // 2>&1 sends Python's error output into the pipe as well, so a failing script shows its messages
  // in the pclose assertion.
  const std::string cmd = "/usr/bin/python3 -c \"" + script + "\" 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  std::string out;
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ASSERT_EQ(::pclose(p), 0) << out;
  auto wb = Open(path);
  ASSERT_TRUE(wb);
  std::string error;
  const int sheet = wb->FindWorksheet("Splice Loss 1550nm");
  ASSERT_TRUE(wb->SetCell(sheet, 14, 4, "1.25", error)) << error;
  // Typed as 2.00, E20 must read back as the number 2, and C20's formula over D20:H20 must be
  // kept.
  ASSERT_TRUE(wb->SetCell(sheet, 20, 5, "2.00", error)) << error;
  ASSERT_TRUE(wb->Save(error)) << error;
  // An empty result means every sheet!cell=value expectation held. In the C20 entry the second
  // equals sign begins the formula text.
  EXPECT_EQ(xlsxfix::CheckWithOpenpyxl(path, {"Splice Loss 1550nm!D14=1.25", "Splice Loss 1550nm!E20=2",
                                              "Splice Loss 1550nm!C20==SUM(D20:H20)"}),
            "");
}

}  // namespace
