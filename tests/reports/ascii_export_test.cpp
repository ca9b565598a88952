// The ASCII export: the text of every section against golden texts (CR LF
// in the file), the options dialog, the option file and the chooser rules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "document/app_globals.h"
#include "document/trace_kind.h"
#include "document/trace_record.h"
#include "platform/fileio.h"
#include "platform/numeric.h"
#include "reports/csv_reports.h"
#include "reports/export_options_dlg.h"
#include "reports/report_commands.h"
#include "support/doc_fixture.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"

namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

std::string Crlf(const std::string& s) { return Replace(s, "\n", "\r\n"); }

// The export of the test trace with separator '|' and the km unit.
constexpr char kGolden[] =
    "\nOTDR Corvanta Output Data\n\n"
    "[Base Information]\n"
    "Measure Date   = 2024-03-07 09:05:01\n"
    "CableID        = C1\n"
    "FiberID        = \xE5\x85\x89\xE7\xBA\xA4\n"
    "FiberType      = Conventional Singlemode Fiber\n"
    "Orig. Location = North\n"
    "Term. Location = South\n"
    "Operator       = Op\n"
    "\n"
    "[Parameters]\n"
    "Range            = 20.0 km\n"
    "PulseWidth       = 100 ns\n"
    "WaveLength       = 1550 nm\n"
    "IOR              = 1.46800\n"
    "Scatter Coef.    = -79.5 dB\n"
    "Avg. Time        = 00:01:30\n"
    "End Threshold    = 3.000 dB\n"
    "NRelf. Threshold = 0.125 dB\n"
    "Relf. Threshold  = -40.000 dB\n"
    "\n"
    "[Event Table]\n"
    "    No. |Type  |Loc.[km]  Reflect[dB]   |Ins.Loss[dB]  |Attn.[dB/km]    Cum.Loss[dB]\n"
    "    1|   Start |0.00000     |-45.500       |-.---         |-.---          |-.---\n"
    "    2|   Relf. |1.25000     |-40.250       |0.500         |0.250          |0.750\n"
    "    3|   NRelf.|2.50000     |-.---       |0.125         |0.375          |1.500\n"
    "    4|   End   |5.00000     |-14.500       |-.---         |0.500          |2.250\n"
    "    5|   6.00000     |-1.000       |1.000         |0.625          |3.000\n"
    "\n"
    "[TraceData]\n"
    "0.000|-25.000\n"
    "1.000|5.000\n"
    "2.000|5.500\n"
    "3.000|6.000\n"
    "4.000|6.500\n"
    "5.000|0.000\n"
    "6.000|7.000\n"
    "7.000|7.500\n"
    "8.000|8.000\n"
    "9.000|20.000\n";

class AsciiExport : public DocFixture {
protected:
  AsciiExport() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) oldCwd_ = buf;
    EXPECT_EQ(::chdir(dir.path().c_str()), 0);
    SetUpTrace(Path("t.sor"));
  }
  ~AsciiExport() override {
    if (!oldCwd_.empty()) (void)::chdir(oldCwd_.c_str());
  }

  // A trace as the openers read a file called name.
  void SetUpTrace(const std::string& name) {
    COtdrDoc& d = *doc;
    d.m_strTraceName = name;
    d.m_nTraceFileKind = TraceKindOfFile(name);
    SorGenParams& g = d.m_sorRecord.gen;
    std::strcpy(g.CableID, "C1");
    std::strcpy(g.FiberID, "\xB9\xE2\xCF\xCB");  // GBK
    g.fiberType = 652;
    std::strcpy(g.origLocation, "North");
    std::strcpy(g.termLocation, "South");
    std::strcpy(g.operatorName, "Op");
    d.m_sorRecord.fxd.acquisitionRangeDistance = 200000;
    d.m_sorRecord.data.groups[0].pointCount = 10;
    d.m_measureTime = {1, 5, 9, 7, 3, 2024, 0, 0, 0};
    d.m_summary = {20.0f, 100, 1550, 1.468f, -79.5f, 90, 3.0f, 0.125f, 40.0f};
    const EventRow rows[] = {
        {0, 0, 0, 0.0f, -45.5f, 0.1f, 0.2f, kNoValue, 0, 0, 0, 0, 0, 0},
        {1, 2, 0, 1.25f, -40.25f, 0.5f, 0.25f, 0.75f, 0, 0, 0, 0, 0, 0},
        {2, 3, 0, 2.5f, 0.0f, 0.125f, 0.375f, 1.5f, 0, 0, 0, 0, 0, 0},
        {3, 1, 0, 5.0f, -14.5f, 0.0f, 0.5f, 2.25f, 0, 0, 0, 0, 0, 0},
        {4, 7, 0, 6.0f, -1.0f, 1.0f, 0.625f, 3.0f, 0, 0, 0, 0, 0, 0},
    };
    std::memcpy(d.m_events, rows, sizeof rows);
    d.m_nEventCount = 5;
    const double levels[] = {50.0, 20.0, 19.5, 19.0, 18.5, 25.0, 18.0, 17.5, 17.0, 5.0};
    std::memcpy(d.m_dLevel, levels, sizeof levels);
    d.m_nPoints = 10;
    d.m_dRange = 9.0;
  }

  static std::string Golden(const std::string& sep) { return Replace(kGolden, "|", sep); }
  std::string Text() const { return doc->BuildAsciiExport(); }
  static std::string FileText(const std::string& path) {
    sorfix::Bytes b = ReadBack(path);
    return std::string(b.begin(), b.end());
  }
  // Runs the command with the dialog answered OK as it opened.
  void RunWithDialogOk() {
    forms.Next().Ok();
    RunAsciiExportCommand(*doc);
  }

  ScriptedDialogs forms;

private:
  std::string oldCwd_;
};

TEST_F(AsciiExport, SeparatorsGiveTheGoldenTextWithCrLfInTheFile) {
  const struct {
    int type;
    const char* sep;
  } cases[] = {{0, " "}, {1, ","}, {2, "\t"}, {9, ","}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    doc->m_asciiOptions.IntervalType = c.type;
    EXPECT_EQ(Text(), Golden(c.sep));
    const std::string out = Path("sep" + std::to_string(c.type) + ".txt");
    dialogs.Choose(out);
    doc->WriteAsciiExport();
    EXPECT_EQ(FileText(out), Crlf(Golden(c.sep)));
  }
}

TEST_F(AsciiExport, SectionsFollowTheirFlags) {
  AsciiExportOptions& o = doc->m_asciiOptions;
  o = {0, 0, 0, 0, 0};
  EXPECT_EQ(Text(), "");
  const std::string g = Golden(" ");
  const size_t para = g.find("[Parameters]"), events = g.find("[Event Table]"), data = g.find("[TraceData]");
  o = {1, 0, 0, 0, 0};
  EXPECT_EQ(Text(), g.substr(0, para));
  o = {0, 1, 0, 0, 0};
  EXPECT_EQ(Text(), g.substr(para, events - para));
  o = {0, 0, 1, 0, 0};
  EXPECT_EQ(Text(), g.substr(events, data - events));
  o = {0, 0, 0, 1, 0};
  EXPECT_EQ(Text(), g.substr(data));

  // All off: the file is created and stays empty; the option file is
  // written all the same.
  forms.Next().Check(CExportOptionsDlg::kIdTraceInfo, 0).Check(CExportOptionsDlg::kIdPara, 0).Check(
      CExportOptionsDlg::kIdEvent, 0).Check(CExportOptionsDlg::kIdTraceData, 0).Ok();
  dialogs.Choose(Path("empty"));
  o = {1, 1, 1, 1, 0};
  RunAsciiExportCommand(*doc);
  EXPECT_TRUE(Exists(Path("empty.txt")));
  EXPECT_EQ(FileText(Path("empty.txt")), "");
  EXPECT_EQ(FileText(Path("ConfigOutputAscii.ini")),
            "[ConfigOutputAscii]\r\nOutputTraceInfo=0\r\nOutputPara=0\r\nOutputEvent=0\r\nOutputTraceData=0\r\n"
            "IntervalType=0\r\n");
}

TEST_F(AsciiExport, LengthUnitScalesLocationAndAttenuationOnly) {
  SetLengthUnit("kft");
  const std::string t = Text();
  EXPECT_NE(t.find("Range            = 65.6 kft\n"), std::string::npos);
  EXPECT_NE(t.find("    No.  Type   Loc.[kft]  Reflect[dB]    Ins.Loss[dB]   Attn.[dB/kft]    Cum.Loss[dB]\n"),
            std::string::npos);
  // 1.25 km = 4.10105 kft; 0.25 dB/km = 0.076 dB/kft; the cumulative loss
  // stays in dB.
  EXPECT_NE(t.find("    2    Relf.  4.10105      -40.250        0.500          0.076           0.750\n"),
            std::string::npos);
  // Data points take no unit factor.
  EXPECT_NE(t.find("[TraceData]\n0.000 -25.000\n1.000 5.000\n"), std::string::npos);
}

TEST_F(AsciiExport, AveragingTimeAndAutoRange) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "Unlimited"}, {90, "00:01:30"}, {7200, "02:00:00"}, {7201, "超限"}, {3599, "00:59:59"}};
  for (const auto& c : cases) {
    doc->m_summary.nAvgTime = c.seconds;
    EXPECT_NE(Text().find(std::string("Avg. Time        = ") + c.text + "\n"), std::string::npos) << c.seconds;
  }
  doc->m_summary.fDistance = 0.0f;
  EXPECT_NE(Text().find("Range            = Auto               \n"), std::string::npos);
}

TEST_F(AsciiExport, AValueTheEventTableShowsAsMissingIsNeverWrittenAsANumber) {
  // A first row that is no start, an end with no stored reflectance, a
  // reflection with no loss and an event past the trace's end (9 km of 10
  // samples: more than half a sample past the last).
  EventRow* e = doc->m_events;
  e[0].nType = kEventReflective;
  e[3].fReflectance = 0.0f;
  e[1].fLoss = 0.0f;
  e[4].fLocation = 9.75f;
  const std::string t = Text();
  EXPECT_NE(t.find("    1    Relf.  0.00000      -45.500        0.100          -.---           -.---\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("    2    Relf.  1.25000      -40.250        -.---          0.250           0.750\n"),
            std::string::npos);
  EXPECT_NE(t.find("    4    End    5.00000      -.---        -.---          0.500           2.250\n"), std::string::npos);
  EXPECT_NE(t.find("    5    -.---      -1.000        1.000          0.625           3.000\n"), std::string::npos);
}

TEST_F(AsciiExport, TraceKindIsTheOneTheFileWasReadAs) {
  // Every name but one ending in "trc" as spelled is read as SR-4731: a
  // .sor trace's field lines and data lines, whatever the name says.
  for (const char* name : {"X.SOR", "x.dat", "X.TRC"}) {
    SetUpTrace(Path(name));
    EXPECT_EQ(Text(), Golden(" ")) << name;
  }
}

TEST_F(AsciiExport, TrcTraceTakesItsTextsAndStoredPoints) {
  SetUpTrace(Path("t.trc"));
  TrcRecord& r = doc->m_trcRecord;
  std::strcpy(r.cableId, "TC");
  std::strcpy(r.fiberId, "TF");
  std::strcpy(r.fiberType, "G.652");
  std::strcpy(r.origLocation, "\xB1\xB1");  // GBK for the north character
  std::strcpy(r.termLocation, "S");
  std::strcpy(r.operatorName, "O");
  r.pointCount = 3;
  r.points[0] = {0.0f, 10.0f};
  r.points[1] = {0.5f, 10.25f};
  r.points[2] = {1.0f, 11.5f};
  doc->m_nPoints = 3;
  // The open cleared the SR-4731 record; the range is the summary's.
  doc->m_sorRecord.fxd.acquisitionRangeDistance = 0;
  doc->m_summary.fDistance = 12.5f;
  const std::string t = Text();
  EXPECT_NE(t.find("CableID        = TC\nFiberID        = TF\nFiberType      = G.652\n"
                   "Orig. Location = \xE5\x8C\x97\nTerm. Location = S\nOperator       = O\n\n"),
            std::string::npos);
  EXPECT_NE(t.find("Range            = 12.5 km\n"), std::string::npos);
  EXPECT_TRUE(t.ends_with("[TraceData]\n0.000 10.000\n0.500 10.250\n1.000 11.500\n"));
}

TEST_F(AsciiExport, RecordTextsAreReadWithinTheirFields) {
  // Texts that fill their fields with no terminator end at the field's end,
  // never running into the field after them.
  SetUpTrace(Path("x.sor"));
  SorGenParams& g = doc->m_sorRecord.gen;
  std::memset(g.CableID, 'C', sizeof g.CableID);
  std::memset(g.operatorName, 'O', sizeof g.operatorName);
  std::string t = Text();
  EXPECT_NE(t.find("CableID        = " + std::string(sizeof g.CableID, 'C') + "\nFiberID"), std::string::npos);
  EXPECT_NE(t.find("Operator       = " + std::string(sizeof g.operatorName, 'O') + "\n"), std::string::npos);

  SetUpTrace(Path("t.trc"));
  TrcRecord& r = doc->m_trcRecord;
  std::memset(r.cableId, 'T', sizeof r.cableId);
  std::strcpy(r.fiberId, "TF");
  t = Text();
  EXPECT_NE(t.find("CableID        = " + std::string(sizeof r.cableId, 'T') + "\nFiberID        = TF\n"),
            std::string::npos);
}

TEST_F(AsciiExport, FixedFormattingMatchesPrintf) {
  const double values[] = {0.0,    -0.0,     0.0005,  0.0015, 0.0025,   -0.0005, 1.2345,  2.5e-4, -1.0005,
                           1e10,   123.4565, -79.5,   1e-300, 65535.0005, 0.125, -0.1255, 99.9995, 3.14159265};
  for (double v : values) {
    for (int prec : {3, 5}) {
      std::string s;
      plat::AppendFixed(s, v, prec);
      EXPECT_EQ(s, plat::Format("%.*f", prec, v)) << v;
    }
  }
}

TEST_F(AsciiExport, CommandWritesTheOptionFileInPlaceBeforeTheChooser) {
  // Another section and the keys in other letter case: updated in place,
  // missing keys appended in call order.
  sorfix::WriteBytes(Path("ConfigOutputAscii.ini"),
                     [] {
                       const std::string s =
                           "[Other]\r\nk=v\r\n[configoutputascii]\r\nintervaltype=5\r\noutputpara=7\r\n";
                       return sorfix::Bytes(s.begin(), s.end());
                     }());
  doc->m_asciiOptions = {1, 0, 1, 0, 2};
  forms.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Export Options");
        EXPECT_EQ(d.IsDlgButtonChecked(CExportOptionsDlg::kIdTraceInfo), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(CExportOptionsDlg::kIdPara), 0);
        // Separator 2 is the third of the group: control 1034.
        EXPECT_EQ(d.IsDlgButtonChecked(CExportOptionsDlg::kIdTab), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(CExportOptionsDlg::kIdSpace), 0);
        EXPECT_EQ(d.GetDlgItemText(CExportOptionsDlg::kIdSeparatorGroup), "Separator");
        EXPECT_EQ(d.GetDlgItemText(CExportOptionsDlg::kIdComma), "Comma");
      })
      .Click(CExportOptionsDlg::kIdComma)
      .Ok();
  dialogs.Cancel();
  RunAsciiExportCommand(*doc);
  EXPECT_EQ(doc->m_asciiOptions.IntervalType, 1);
  EXPECT_EQ(FileText(Path("ConfigOutputAscii.ini")),
            "[Other]\r\nk=v\r\n[configoutputascii]\r\nintervaltype=1\r\noutputpara=0\r\nOutputTraceInfo=1\r\n"
            "OutputEvent=1\r\nOutputTraceData=0\r\n");
  ASSERT_EQ(dialogs.seen().size(), 1u);
  EXPECT_FALSE(dialogs.seen()[0].open);
  EXPECT_EQ(dialogs.seen()[0].flags, plat::OFN_OVERWRITEPROMPT | plat::OFN_ENABLESIZING);
  ASSERT_EQ(dialogs.seen()[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.seen()[0].filters[0].description, "Txt File(*.txt)");
  EXPECT_EQ(dialogs.seen()[0].filters[0].patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(plat::ListMatchingFiles(dir.path(), "*.txt").size(), 0u);

  // Cancel in the options dialog: nothing at all.
  forms.Next().Cancel();
  RunAsciiExportCommand(*doc);
  EXPECT_EQ(doc->m_asciiOptions.IntervalType, 1);
}

TEST_F(AsciiExport, SuffixAndReplaceQuestion) {
  doc->m_asciiOptions = {0, 0, 0, 1, 0};
  // Upper-case .TXT is kept; .dat gets .txt after it.
  dialogs.Choose(Path("out.TXT"));
  RunWithDialogOk();
  EXPECT_TRUE(Exists(Path("out.TXT")));
  dialogs.Choose(Path("out.dat"));
  RunWithDialogOk();
  EXPECT_TRUE(Exists(Path("out.dat.txt")));
  EXPECT_FALSE(Exists(Path("out.dat")));

  // "out" while "out.txt" exists: the question; No leaves the file.
  sorfix::WriteBytes(Path("out.txt"), {'o', 'l', 'd'});
  dialogs.Choose(Path("out"));
  boxes.Answer(plat::IDNO);
  RunWithDialogOk();
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "out.txt already exists.\nDo you want to replace it?");
  EXPECT_EQ(FileText(Path("out.txt")), "old");
  dialogs.Choose(Path("out"));
  boxes.Answer(plat::IDYES);
  RunWithDialogOk();
  EXPECT_TRUE(FileText(Path("out.txt")).starts_with("[TraceData]\r\n"));
}

TEST_F(AsciiExport, UnwritableTargetShowsText310AndCreatesNothing) {
  dialogs.Choose(Path("missing/out"));
  boxes.AcceptOk();
  RunWithDialogOk();
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Create file or directory failed!");
  EXPECT_FALSE(Exists(Path("missing")));
}

TEST_F(AsciiExport, AReadOnlyTargetIsLeftAsItWasWithText310) {
  doc->m_asciiOptions = {0, 0, 0, 1, 0};
  sorfix::WriteBytes(Path("ro.txt"), {'o', 'l', 'd'});
  // No write bit: even root, for whom the mode grants everything, must not
  // replace it.
  const auto readOnly =
      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  std::filesystem::permissions(Path("ro.txt"), readOnly);
  dialogs.Choose(Path("ro.txt"));
  boxes.AcceptOk();
  RunWithDialogOk();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Create file or directory failed!"});
  EXPECT_EQ(FileText(Path("ro.txt")), "old");
  EXPECT_EQ(std::filesystem::status(Path("ro.txt")).permissions() & std::filesystem::perms::all, readOnly);
}

TEST_F(AsciiExport, ExportCommandIsRoutedThroughTheSeam) {
  InstallReportCommands();
  doc->m_asciiOptions = {0, 0, 0, 0, 0};
  forms.Next().Ok();
  dialogs.Choose(Path("routed"));
  doc->OnAsciiExport();
  EXPECT_TRUE(Exists(Path("routed.txt")));
}

}  // namespace

namespace {

// The Range the ASCII export and the CSV Trace Summary give a file, each
// in km (Auto as -1), through the open path as a user opens it.
class ExportRange : public DocFixture {
protected:
  double AsciiKm(const std::string& path, const char* unit) {
    EXPECT_TRUE(SetLengthUnit(unit));
    EXPECT_TRUE(OpenByName(path));
    doc->PrepareTraceDisplay(0);
    doc->m_asciiOptions = {0, 1, 0, 0, 0};
    const std::string t = doc->BuildAsciiExport();
    const std::string key = "Range            = ";
    const size_t at = t.find(key);
    EXPECT_NE(at, std::string::npos) << t;
    const std::string value = t.substr(at + key.size(), t.find('\n', at) - at - key.size());
    if (value.starts_with("Auto")) {
      EXPECT_EQ(value.find_first_not_of(' ', 4), std::string::npos) << "a unit after Auto: " << value;
      return -1.0;
    }
    EXPECT_TRUE(value.ends_with(std::string(" ") + unit)) << value;
    return std::stod(value) / g_dUnitFactor;
  }
  double CsvKm(const std::string& path) {
    auto rec = TraceRecord::Create(path);
    EXPECT_TRUE(doc->OpenTraceFile(path, 0, rec->m_sorRecord, rec->m_trcRecord));
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    CsvReportInput in;
    in.all = {rec.get()};
    in.chosen = {{rec.get(), "t.sor", 1}};
    std::string text;
    EXPECT_TRUE(BuildCsvReport(0, in, text));
    // The trace's line: name, wavelength, range, ...
    const size_t line = text.find("t.sor,");
    EXPECT_NE(line, std::string::npos) << text;
    const size_t a = text.find(',', text.find(',', line) + 1) + 1;
    const std::string value = text.substr(a, text.find(',', a) - a);
    return value == "Auto" ? -1.0 : std::stod(value);
  }
};

TEST_F(ExportRange, EveryExportGivesTheRangeTheTraceCovers) {
  // The acquisition time, converted by the group index, is what the samples
  // cover; the distance field is stored in the record's unit, or a display
  // setting's, or not at all.
  const struct {
    const char* label;
    const char* code;
    uint32_t time, distance;
    int32_t groupIndex;
  } cases[] = {
      {"km code, distance in 0.1 km", "km", 5000000, 1027, 146000},
      {"mt code, distance far beyond the trace", "mt", 194945, 311089, 146770},
      {"no distance", "mt", 489500, 0, 146800},
      {"ft code", "ft", 244750, 328084, 146800},
      {"automatic", "km", 0, 0, 146800},
  };
  constexpr int kPoints = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sorfix::FxdParams f;
    f.distanceUnit = c.code;
    f.acquisitionRange = c.time;
    f.acquisitionRangeDistance = c.distance;
    f.groupIndex = c.groupIndex;
    // The samples span the acquisition time (spacing: 100 ps per 10,000 points).
    f.dataSpacing = {c.time == 0 ? 200000u : static_cast<uint32_t>(c.time * 10000ull / kPoints)};
    const std::string path = WriteSor(
        "t.sor", sorfix::Builder().Gen().Sup().Fxd(f).Key(sorfix::MakeEvents(3)).Data(sorfix::Ramp(kPoints)));
    const double extentKm = kPoints * (f.dataSpacing[0] / 10000.0) * 2.99792458 / c.groupIndex;
    const double ascii = AsciiKm(path, "km"), asciiMi = AsciiKm(path, "mi"), csv = CsvKm(path);
    // The ASCII figure has one decimal: half a tenth of a mile more.
    const double miStep = 0.05 / g_dUnitFactor;
    if (c.time == 0) {
      EXPECT_EQ(ascii, -1.0);
      EXPECT_EQ(asciiMi, -1.0);
      EXPECT_EQ(csv, -1.0);
      continue;
    }
    EXPECT_NEAR(ascii, extentKm, extentKm / 100);
    EXPECT_NEAR(asciiMi, extentKm, extentKm / 100 + miStep);
    EXPECT_NEAR(csv, extentKm, extentKm / 100);
  }
  SetLengthUnit("km");
}

}  // namespace
