// The CSV reports and their options dialog, over traces opened into the
// application's list.

#include <gtest/gtest.h>

#include <filesystem>

#include "document/app_globals.h"
#include "document/trace_record.h"
#include "platform/command_router.h"
#include "platform/fileio.h"
#include "reports/csv_reports.h"
#include "reports/export_report_dlg.h"
#include "shell/otdr_app.h"
#include "support/doc_fixture.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"

namespace {

sorfix::Bytes CsvTrace(uint16_t pulse, const char* fiberId, int events = 3) {
  sorfix::FxdParams f;
  f.pulseWidths = {pulse};
  sorfix::GenParams g;
  g.fiberId = fiberId;
  return sorfix::Builder().Gen(g).Sup().Fxd(f).Key(sorfix::MakeEvents(events)).Data(sorfix::Ramp(500)).Build();
}

class CsvReports : public DocFixture {
protected:
  CsvReports() {
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    g_nOpenTraceCount = 0;
    g_nTraceSlot = 0;
  }
  ~CsvReports() override {
    app.reset();
    g_nOpenTraceCount = 0;
  }
  TraceRecord& Open(const std::string& path) {
    auto rec = TraceRecord::Create(path);
    EXPECT_TRUE(doc->OpenTraceFile(path, 0, rec->m_sorRecord, rec->m_trcRecord)) << path;
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    TraceRecord& out = *rec;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = app->m_traceList.GetCount();
    return out;
  }
  void Choose(const std::vector<std::string>& paths) {
    doc->m_nReportFileCount = static_cast<int>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      doc->m_strCsvFilePaths[i] = paths[i];
      doc->m_strCsvFileNames[i] = std::filesystem::path(paths[i]).filename().string();
    }
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(text.substr(start, nl - start));
    return out;
  }
  std::string Report(int type) {
    std::string text;
    EXPECT_TRUE(BuildCsvReport(type, CsvInputFromDocument(*doc), text));
    return text;
  }

  std::unique_ptr<COtdrApp> app;
};

TEST_F(CsvReports, HeaderLinesOfEveryReport) {
  const std::string a = WriteSor("k.X.Y.1.1.sor", sorfix::Builder::Typical());
  const std::string b = WriteSor("k.Y.X.1.1.sor", sorfix::Builder::Typical());
  Open(a);
  Open(b);
  Choose({a, b});
  doc->m_strCsvCable = "C7";
  doc->m_strCsvCorrelation = "5";

  const auto ts = Lines(Report(0));
  ASSERT_GE(ts.size(), 10u);
  EXPECT_EQ(ts[0], "\"Trace Summary Report\"");
  EXPECT_EQ(ts[1], "\"OTDR Corvanta Version 3.20\"");
  for (int i = 2; i < 7; ++i) EXPECT_EQ(ts[i], "\"\"");
  EXPECT_EQ(ts[7], ",Wave-,,Pulse,,,,,,,,,,,Back,,,,");
  EXPECT_EQ(ts[8], ",Length,Range,Width,Reso,,,,Optics,Fiber,End,Total,ORL,,Scatter,,Event,");
  EXPECT_EQ(ts[9],
            "Trace,(nm),(km),(nsec),(m),Date,Time,Instruments,Module,Type,(km),Loss(dB),(dB),IOR,Coeff(dB),Type,Nums,");
  // One line per chosen trace: name and 16 fields, each with its comma.
  ASSERT_EQ(ts.size(), 12u);
  EXPECT_TRUE(ts[10].starts_with("k.X.Y.1.1.sor,1550,")) << ts[10];
  EXPECT_EQ(std::count(ts[10].begin(), ts[10].end(), ','), 17);
  EXPECT_NE(ts[10].find(",Supplier,OM-7,Singlemode,"), std::string::npos) << ts[10];
  EXPECT_TRUE(ts[10].ends_with(",SR4731,3,")) << ts[10];

  const auto one = Lines(Report(2));
  EXPECT_EQ(one[0], "\"1-Directional splice Loss Summary Report\"");
  EXPECT_EQ(one[2], "\"Cable : C7\"");
  for (int i = 3; i < 7; ++i) EXPECT_EQ(one[i], "\"\"");
  EXPECT_EQ(one[7], "\"Correlation % : 5\"");
  EXPECT_EQ(one[8], "\"Reference : k.X.Y.1.1.sor     ---> \"");
  EXPECT_TRUE(one[9].starts_with("\"Length : ") && one[9].ends_with("(km)\"")) << one[9];
  EXPECT_EQ(one[10], "\"WaveLength(nm) : 1550\"");
  EXPECT_EQ(one[11], ",\"Splice Number / --> Loc(km)\"");
  EXPECT_TRUE(one[12].starts_with("\"Fiber\",\"0001\"") && one[12].ends_with(",,,Total,,")) << one[12];
  EXPECT_TRUE(one[13].starts_with("\"Number\",") && one[13].ends_with("Avg,Min,Max,Loss(dB),Trace,")) << one[13];
  EXPECT_TRUE(one[14].starts_with("\"0001\",")) << one[14];
  EXPECT_EQ(one.back().substr(0, 5), "\"Max\"");

  const auto bi = Lines(Report(1));
  EXPECT_EQ(bi[11], ",\"Splice Number / 1-->2 Loc(km) / 2-->1 Loc(km)\"");
  EXPECT_TRUE(bi[13].ends_with("Avg,Min,Max,Loss(dB),Trace,Trace")) << bi[13];
  EXPECT_TRUE(bi[14].ends_with(",k.X.Y.1.1.sor,k.Y.X.1.1.sor")) << bi[14];

  const auto fa = Lines(Report(3));
  EXPECT_EQ(fa[0], "\"Fiber Acceptance\"");
  EXPECT_EQ(fa[7], "\"   <--->   \"");
  EXPECT_EQ(fa[8], "\"   <--->   \"");
  EXPECT_EQ(fa[9], ",,\"A =   B =   \"");
  EXPECT_EQ(fa[10], ",,Total,,,Avg,Avg,,Non-Connector Event Average,,,");
  EXPECT_EQ(fa[11], "Fiber,Loss,Loss,Loss,Loss,Length,Loss,Loss,Loss,Loss,ORL,ORL,");
  EXPECT_EQ(fa[12], "Number,Avg,A->B,B->A,Abs Diff,(km),dB/km,A->B,B->A,Bi Avg,A->B,B->A,Trace,Trace,");

  const auto bd = Lines(Report(4));
  EXPECT_EQ(bd[0], "\"Bi-Directional Report\"");
  EXPECT_EQ(bd[7], "\"Correlation % : 5\"");
  EXPECT_EQ(bd[8], ",,,,,,,,,,WaveLength(nm):1550");
  EXPECT_EQ(bd[9], ",,,,,,,,,,,\"Average\",");
  EXPECT_EQ(bd[10], "\"Event\",\"Event\",\"Loc\",\"Insertion\",\"Attn Loss\",\"Reflect\",\"Event\",\"Loc\","
                    "\"Insertion\",\"Attn Loss\",\"Reflect\",\"Insertion\",");
  EXPECT_EQ(bd[11], "\"#\",\"Type\",\"(km)\",\"Loss(dB)\",\"(dB/km)\",\"(dB)\",\"Type\",\"(km)\",\"Loss(dB)\","
                    "\"(dB/km)\",\"(dB)\",\"Loss(dB)\",");
  EXPECT_TRUE(bd.back().starts_with("\"ORL\"")) << bd.back();
}

TEST_F(CsvReports, ConsistencyMessagesAndSuffixes) {
  // One trace.
  const std::string a = WriteFile("a.X.Y.1.1.sor", CsvTrace(100, "F1"));
  Open(a);
  Choose({a});
  boxes.AcceptOk();
  EXPECT_FALSE(WriteCsvReport(1, CsvInputFromDocument(*doc)));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"need 2nd trace"});

  // A second trace with another pulse width and fibre: no file.
  const std::string b = WriteFile("a.Y.X.1.1.sor", CsvTrace(300, "F2"));
  Open(b);
  Choose({a, b});
  boxes.AcceptOk(2);
  EXPECT_FALSE(WriteCsvReport(3, CsvInputFromDocument(*doc)));
  EXPECT_EQ(boxes.texts().size(), 3u);
  EXPECT_EQ(boxes.texts()[1], "different nWidthPlus");
  EXPECT_EQ(boxes.texts()[2], "different FiberID");
  EXPECT_TRUE(plat::ListMatchingFiles(dir.path(), "*.csv").empty());

  // Consistent traces, but no partner for the bi-directional report.
  app->m_traceList.RemoveAll();
  const std::string c = WriteFile("c.X.Y.1.1.sor", CsvTrace(100, "F1"));
  const std::string d = WriteFile("d.X.Y.1.2.sor", CsvTrace(100, "F1"));
  Open(c);
  Open(d);
  Choose({c, d});
  boxes.AcceptOk();
  EXPECT_FALSE(WriteCsvReport(4, CsvInputFromDocument(*doc)));
  EXPECT_EQ(boxes.texts().back(), "need 2nd files");

  // The suffix rule: ".CSV" unless the name ends in .csv in any case.
  const struct {
    const char* typed;
    const char* written;
  } names[] = {{"r1", "r1.CSV"}, {"r2.csv", "r2.csv"}, {"r3.CsV", "r3.CsV"}, {"r4.txt", "r4.txt.CSV"}};
  for (const auto& n : names) {
    dialogs.Choose(Path(n.typed));
    EXPECT_TRUE(WriteCsvReport(0, CsvInputFromDocument(*doc)));
    EXPECT_TRUE(Exists(Path(n.written))) << n.written;
  }
  EXPECT_EQ(dialogs.seen().back().filters.at(0).description, "CSV File(*.csv)");
  EXPECT_EQ(dialogs.seen().back().flags, plat::OFN_OVERWRITEPROMPT);
  const sorfix::Bytes written = ReadBack(Path("r1.CSV"));
  EXPECT_EQ(std::string(written.begin(), written.begin() + 24), "\"Trace Summary Report\"\r\n");
}

TEST_F(CsvReports, OptionsDialogListsAddsRemovesAndClears) {
  ScriptedDialogs forms;
  const std::string a = WriteFile("a.X.Y.1.1.sor", CsvTrace(100, "F1"));
  Open(a);
  std::filesystem::create_directory(Path("other"));
  const std::string dup = WriteFile("other/a.X.Y.1.1.sor", CsvTrace(100, "F1"));
  std::vector<std::string> more;
  for (int i = 2; i <= 5; ++i) more.push_back(WriteFile("t" + std::to_string(i) + ".sor", CsvTrace(100, "F1")));

  auto previousPopup = plat::SetPopupMenuHandler([](const plat::PopupMenuRequest& req) {
    EXPECT_EQ(req.items.size(), 1u);
    return req.items.empty() ? 0 : req.items[0].id;
  });
  forms.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Export Report");
        EXPECT_EQ(d.GetDlgItemText(CExportReportDlg::kIdAddFiles), "Add Files");
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 1);
        EXPECT_EQ(d.ListGetItemText(CExportReportDlg::kIdList, 0), "a.X.Y.1.1.sor");
        EXPECT_EQ(d.ComboGetCount(CExportReportDlg::kIdType), 5);
        EXPECT_EQ(d.ComboGetCurSel(CExportReportDlg::kIdType), 0);
        EXPECT_TRUE(d.IsWindowEnabled(plat::IDOK));
      })
      .Click(CExportReportDlg::kIdAddFiles)  // the duplicate name, then four more
      .Do([&](plat::Dialog& d) {
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 5);
        // Four traces at most in the list.
        EXPECT_EQ(app->m_traceList.GetCount(), 4);
        EXPECT_EQ(g_nOpenTraceCount, 4);
      })
      .Do([](plat::Dialog& d) { d.RightClickListRow(CExportReportDlg::kIdList, 1); })  // "Remove"
      .Do([&](plat::Dialog& d) {
        auto& e = dynamic_cast<CExportReportDlg&>(d);
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 4);
        EXPECT_EQ(e.m_strNames[1], "t3.sor");
        EXPECT_EQ(e.m_strPaths[1], more[1]);
      })
      .Choose(CExportReportDlg::kIdType, 3)
      .Type(CExportReportDlg::kIdCable, "C9")
      .Do([](plat::Dialog& d) { d.SelectListRows(CExportReportDlg::kIdList, {3, 0}); })
      .Ok();
  dialogs.ChooseMany({dup, more[0], more[1], more[2], more[3]});
  boxes.AcceptOk(3);  // the duplicate, and the limit of four traces twice
  dialogs.Choose(Path("acc"));
  doc->OnCsvReport();
  plat::SetPopupMenuHandler(std::move(previousPopup));
  ASSERT_GE(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], "This file is exist!");
  EXPECT_EQ(boxes.texts()[1], "Open Max Trace is 4");
  EXPECT_EQ(doc->m_nReportFileCount, 2);
  EXPECT_EQ(doc->m_nCsvRowIndex[0], 0);
  EXPECT_EQ(doc->m_nCsvRowIndex[1], 3);
  EXPECT_EQ(doc->m_strCsvFileNames[1], "t5.sor");
  EXPECT_EQ(doc->m_strCsvCable, "C9");
  // The document keeps its own trace name.
  EXPECT_EQ(doc->m_strTraceName, "");
  EXPECT_TRUE(Exists(Path("acc.CSV")));
}

TEST_F(CsvReports, ClearListEmptiesTheTraceListAndRowsStopAtTen) {
  ScriptedDialogs forms;
  Open(WriteFile("a.sor", CsvTrace(100, "F1")));
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) {
    std::string name = "n";
    name += std::to_string(10 + i);
    name += ".sor";
    eleven.push_back(WriteFile(name, CsvTrace(100, "F1")));
  }
  forms.Next()
      .Click(CExportReportDlg::kIdClearList)
      .Do([&](plat::Dialog& d) {
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 0);
        EXPECT_TRUE(app->m_traceList.IsEmpty());
        EXPECT_EQ(g_nOpenTraceCount, 0);
        EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK));
      })
      .Click(CExportReportDlg::kIdAddFiles)
      .Do([](plat::Dialog& d) { EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 10); })
      .Cancel();
  dialogs.ChooseMany(eleven);
  boxes.AcceptOk(2);  // the ten-file limit, the four-trace limit
  doc->OnCsvReport();
  EXPECT_EQ(boxes.texts().at(0), "Only 10 trace files can be exported at a time; the first 10 are listed.");
}

}  // namespace
