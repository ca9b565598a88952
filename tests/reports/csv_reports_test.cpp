// The CSV reports and their options dialog, over traces opened into the
// application's list.

#include <gtest/gtest.h>

#include <QCursor>

#include <cstring>
#include <filesystem>

#include "document/app_globals.h"
#include "document/trace_record.h"
#include "platform/command_router.h"
#include "platform/fileio.h"
#include "platform/window_title.h"
#include "reports/csv_reports.h"
#include "reports/export_report_dlg.h"
#include "shell/otdr_app.h"
#include "support/doc_fixture.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

// A trace as the reports see it, made in memory.
struct Ev {
  int type;
  float km, loss, att, refl;
};
struct Tr {
  std::string path;
  float length, totalLoss, orl;
  int nm;
  std::vector<Ev> events;
};

// Builds a record for path t.path, then overwrites its loss summary, wavelength and events with
// the values in t. Events go into m_events by position, so m_events must have room for
// t.events.size() entries; m_nEventCount is set to that size.
std::unique_ptr<TraceRecord> Record(const Tr& t) {
  auto rec = TraceRecord::Create(t.path);
  rec->m_lossSummary.fFiberLength = t.length;
  rec->m_lossSummary.fTotalLoss = t.totalLoss;
  rec->m_lossSummary.fOrl = t.orl;
  rec->m_summary.nWavelength = t.nm;
  // The reports read only the first m_nEventCount rows, whatever else m_events holds.
  rec->m_nEventCount = static_cast<int>(t.events.size());
  for (size_t k = 0; k < t.events.size(); ++k) {
    EventRow& e = rec->m_events[k];
    // nIndex is the zero-based position in t.events, so the first event is 0.
    e.nIndex = static_cast<int32_t>(k);
    e.nType = t.events[k].type;
    e.fLocation = t.events[k].km;
    e.fLoss = t.events[k].loss;
    e.fAttenuation = t.events[k].att;
    e.fReflectance = t.events[k].refl;
  }
  return rec;
}

// The traces open in this order, the first `chosen` of them chosen in
// that order (numbered 1, 2, ...).
struct MemoryInput {
  // recs owns the records; in.all and in.chosen hold raw pointers into them, so a MemoryInput must
  // outlive every use of its `in`.
  std::vector<std::unique_ptr<TraceRecord>> recs;
  CsvReportInput in;
  // Every trace goes into in.all in the given order. The first `chosen` of them also go into
  // in.chosen, each with its file name and its 1-based number. The cable is always "C"; the
  // correlation text is passed through as typed.
  MemoryInput(const std::vector<Tr>& traces, size_t chosen, const std::string& correlation) {
    for (const Tr& t : traces) {
      recs.push_back(Record(t));
      in.all.push_back(recs.back().get());
    }
    // The loop stops at the smaller count: chosen 3 with two traces gives two chosen entries.
    for (size_t i = 0; i < chosen && i < recs.size(); ++i)
      in.chosen.push_back({recs[i].get(), std::filesystem::path(traces[i].path).filename().string(),
                           static_cast<int>(i + 1)});
    in.cable = "C";
    in.correlation = correlation;
  }
};

// Splits at each '\n'. Text after the last newline is dropped, so "a\nb" gives {"a"}. A '\r'
// before a newline stays at the end of its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

// Short names for the event kinds used in the trace tables below.
constexpr int S = kEventStart, E = kEventEnd, R = kEventReflective, N = kEventNonReflective;

// Two ends of fibre 1 (10 km) and an unpaired fibre 2 (8 km).
const Tr kEndA = {"/d/p.X.Y.1.1.sor", 10, 3.0f, 35.0f, 1550,
                  {{S, 0, 0, 0, -45}, {N, 2.0f, 0.2f, 0.25f, 0}, {N, 2.3f, 0.1f, 0.25f, 0},
                   {R, 6.0f, 0.4f, 0.3f, -40}, {E, 10, 0, 0.35f, -14}}};
// Locations are measured from this end. The 4.0 km reflective event lies 10 - 4.0 = 6.0 km from
// end A, where end A has its own reflective event. The 7.9 km event lies 2.1 km from end A.
const Tr kEndB = {"/d/p.Y.X.1.1.sor", 10, 3.5f, 36.5f, 1550,
                  {{S, 0, 0, 0, -46}, {R, 4.0f, 0.5f, 0.3f, -42}, {N, 7.9f, 0.6f, 0.2f, 0}, {E, 10, 0, 0.3f, -15}}};
// In the acceptance report its B->A fields are N/A, since no other trace is its other end.
const Tr kLone = {"/d/q.X.Y.1.2.sor", 8, 2.4f, 30.0f, 1310, {{S, 0, 0, 0, -45}, {E, 8, 0, 0.3f, -14}}};

// Builds SOR bytes with one pulse width, a fibre id, `events` key events and a 500-point ramp of
// data. Traces that share both values are consistent for the reports; changing either one brings
// up the consistency messages.
sorfix::Bytes CsvTrace(uint16_t pulse, const char* fiberId, int events = 3) {
  sorfix::FxdParams f;
  f.pulseWidths = {pulse};
  sorfix::GenParams g;
  g.fiberId = fiberId;
  return sorfix::Builder().Gen(g).Sup().Fxd(f).Key(sorfix::MakeEvents(events)).Data(sorfix::Ramp(500)).Build();
}

// Each test gets a fresh application, with no open traces counted and the trace slot reset to 0.
class CsvReports : public DocFixture {
protected:
  CsvReports() {
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    g_nOpenTraceCount = 0;
    g_nTraceSlot = 0;
  }
  // The application goes first, and then the global count is zeroed, so the next test starts from
  // none.
  ~CsvReports() override {
    app.reset();
    g_nOpenTraceCount = 0;
  }
  TraceRecord& Open(const std::string& path) {
    auto rec = TraceRecord::Create(path);
    // A read failure is flagged for this path, but the record is still prepared and listed.
    EXPECT_TRUE(doc->OpenTraceFile(path, 0, rec->m_sorRecord, rec->m_trcRecord)) << path;
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    // The reference is taken before the move. After the move rec is null, but the record stays
    // where it was, now owned by the list.
    TraceRecord& out = *rec;
    app->m_traceList.AddTail(std::move(rec));
    // The global count is made to follow the list after every add.
    g_nOpenTraceCount = app->m_traceList.GetCount();
    return out;
  }
  // Sets the report selection in the document as the options dialog would: a count, then a path
  // and a bare file name at each index. The document's arrays must hold paths.size() entries.
  void Choose(const std::vector<std::string>& paths) {
    doc->m_nReportFileCount = static_cast<int>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      doc->m_strCsvFilePaths[i] = paths[i];
      doc->m_strCsvFileNames[i] = std::filesystem::path(paths[i]).filename().string();
    }
  }
  // Same splitting as SplitLines. Files read back from disk keep their '\r' at the end of each
  // line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(text.substr(start, nl - start));
    return out;
  }
  // Report types used below: 0 trace summary, 1 bi-directional splice loss, 2 one-directional
  // splice loss, 3 fibre acceptance, 4 bi-directional event report. A failed build is flagged, and
  // whatever text was built is still returned.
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
  // The cable and correlation texts appear in the headers of reports 1, 2 and 4.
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
  // 17 commas: one after the name and one after each of the 16 fields, so the line ends in a
  // comma.
  EXPECT_EQ(std::count(ts[10].begin(), ts[10].end(), ','), 17);
  EXPECT_NE(ts[10].find(",Supplier,OM-7,Singlemode,"), std::string::npos) << ts[10];
  EXPECT_TRUE(ts[10].ends_with(",SR4731,3,")) << ts[10];

  const auto one = Lines(Report(2));
  EXPECT_EQ(one[0], "\"1-Directional splice Loss Summary Report\"");
  EXPECT_EQ(one[2], "\"Cable : C7\"");
  for (int i = 3; i < 7; ++i) EXPECT_EQ(one[i], "\"\"");
  EXPECT_EQ(one[7], "\"Correlation % : 5\"");
  // The reference line names the first chosen trace.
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
  // The bi-directional rows name both traces of the pair, first end then second end.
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

// Each case builds one report from memory and compares every line from `first` to the end.
TEST(CsvBodies, ValuesOfTheSpliceAcceptanceAndBiDirectionalReports) {
  // One splice of 0.3 dB at 1.15 km lies within the window of both the
  // reference's splices at 1.0 and 1.4 km: it fills one column only.
  const Tr oneSplice = {"/d/f.X.Y.1.2.sor", 17, 1.5f, 30, 1310, {{S, 0, 0, 0, 0}, {N, 1.15f, 0.3f, 0, 0}, {E, 17, 0, 0, 0}}};
  // The splice columns of case 2 are at this trace's 1.0 and 1.4 km splices.
  const Tr reference = {"/d/r.X.Y.1.1.sor", 20, 2.5f, 30, 1550,
                        {{S, 0, 0, 0, 0}, {N, 1.0f, 0.1f, 0, 0}, {N, 1.4f, 0.2f, 0, 0}, {E, 20, 0, 0, 0}}};
  struct Case {
    int type;
    std::vector<Tr> traces;
    size_t chosen;
    const char* correlation;
    // Lines before `first` are the headers, which HeaderLinesOfEveryReport covers.
    size_t first;  // the line the expected ones start at
    std::vector<std::string> lines;
  } cases[] = {
      {2,
       {oneSplice, reference},
       2,
       "5%",
       8,
       {// The header speaks of the trace it names.
        "\"Reference : f.X.Y.1.2.sor     ---> \"", "\"Length : 17.00000(km)\"", "\"WaveLength(nm) : 1310\"",
        ",\"Splice Number / --> Loc(km)\"", "\"Fiber\",\"0001\",\"0002\",,,Total,,",
        "\"Number\",1.00000,1.40000,Avg,Min,Max,Loss(dB),Trace,",
        "\"0001\",0.300,,0.300,0.300,0.300,1.500,f.X.Y.1.2.sor",
        "\"0002\",0.100,0.200,0.150,0.100,0.200,2.500,r.X.Y.1.1.sor", "\"Average\",0.200,0.200",
        "\"Min\",0.100,0.200", "\"Max\",0.300,0.200"}},
      {1,
       {kEndA, kEndB},
       2,
       "5",
       8,
       {"\"Reference : p.X.Y.1.1.sor     ---> \"", "\"Length : 10.00000(km)\"", "\"WaveLength(nm) : 1550\"",
        ",\"Splice Number / 1-->2 Loc(km) / 2-->1 Loc(km)\"", "\"Fiber\",\"0001\",\"0002\",\"0003\",,,Total,,",
        "\"Number\",2.00000,2.30000,6.00000,Avg,Min,Max,Loss(dB),Trace,Trace",
        // End B's 0.6 dB (7.9 km from its end: 2.1 km) is the nearer to 2.0 km
        // and counts there only.
        "\"0001\",0.400,0.100,0.450,0.317,0.100,0.450,3.250,p.X.Y.1.1.sor,p.Y.X.1.1.sor",
        "\"Average\",0.400,0.100,0.450", "\"Min\",0.400,0.100,0.450", "\"Max\",0.400,0.100,0.450"}},
      {3,
       {kEndA, kEndB, kLone},
       3,
       "",
       13,
       {"0001,3.250,3.000,3.500,0.500,10.000,0.325,0.150,0.600,0.375,35.000,36.500,p.X.Y.1.1.sor,p.Y.X.1.1.sor,",
        "0003,2.400,2.400,N/A,N/A,8.000,0.300,N/A,N/A,N/A,30.000,N/A,q.X.Y.1.2.sor,N/A,",
        "\"Average\",2.825,2.700,3.500,0.500,9.000,0.313,0.150,0.600,0.375,32.500,36.500,",
        "\"Min\",2.400,2.400,3.500,0.500,8.000,0.300,0.150,0.600,0.375,30.000,36.500,",
        "\"Max\",3.250,3.000,3.500,0.500,10.000,0.325,0.150,0.600,0.375,35.000,36.500,"}},
      {4,
       {kEndA, kEndB},
       2,
       "5",
       8,
       {",,,,,,,,,,WaveLength(nm):1550", ",,,,,,,,,,,\"Average\",",
        "\"Event\",\"Event\",\"Loc\",\"Insertion\",\"Attn Loss\",\"Reflect\",\"Event\",\"Loc\",\"Insertion\","
        "\"Attn Loss\",\"Reflect\",\"Insertion\",",
        "\"#\",\"Type\",\"(km)\",\"Loss(dB)\",\"(dB/km)\",\"(dB)\",\"Type\",\"(km)\",\"Loss(dB)\",\"(dB/km)\","
        "\"(dB)\",\"Loss(dB)\",",
        "1,Start,0.000,N/A,N/A,-45.000,N/A,N/A,N/A,N/A,N/A,N/A,",
        "2,NRefl.,2.000,0.200,0.250,N/A,NRefl.,2.100,0.600,0.200,N/A,0.400,",
        // End B's event is taken by the nearer row: none for this one.
        "3,NRefl.,2.300,0.100,0.250,N/A,N/A,N/A,N/A,N/A,N/A,0.100,",
        "4,Refl.,6.000,0.400,0.300,-40.000,Refl.,6.000,0.500,0.300,-42.000,0.450,",
        "5,End,10.000,N/A,0.350,-14.000,N/A,N/A,N/A,N/A,N/A,N/A,",
        "\"Column Average\",,,0.233,,,,,0.550,,,0.425,", "\"Total Loss\",,,3.000,,,,,3.500,,,3.250,",
        "\"ORL\",,,35.000,,,,,36.500,,,,"}},
  };
  // Worked numbers for case 1. At 2.0 km, A's 0.2 and B's 0.6 average to 0.400. At 2.3 km, A's 0.1
  // is alone. At 6.0 km, (0.4+0.5)/2 gives 0.450. The row average is (0.4+0.1+0.45)/3 = 0.317, and
  // the total is (3.0+3.5)/2 = 3.250.
  for (const Case& c : cases) {
    // Worked numbers for case 3. The A->B non-connector average is (0.2+0.1)/2 = 0.150, and B->A
    // has only 0.600, so the Bi Avg is 0.375. The loss per km is 3.25/10 = 0.325. The Average row
    // skips N/A, so its B->A column is row 0001's value.
    MemoryInput m(c.traces, c.chosen, c.correlation);
    std::string text;
    ASSERT_TRUE(BuildCsvReport(c.type, m.in, text)) << c.type;
    const std::vector<std::string> lines = SplitLines(text);
    // The count check makes sure nothing follows the expected lines.
    ASSERT_EQ(lines.size(), c.first + c.lines.size()) << c.type << "\n" << text;
    // The cast gives the iterator offset a signed type.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(c.first), lines.end()), c.lines) << c.type;
  }
}

// A trace with fibre length 0 shows N/A for end, total loss and ORL. kEndA on the line above it
// shows its length with five decimals, its loss with three and its ORL with four.
TEST(CsvBodies, ATraceWithNoFibreLengthHasNoEndLossOrOrlInTheSummary) {
  // The windows show "---.---" for these; a number would read as measured.
  const Tr none = {"/d/n.X.Y.1.1.sor", 0, 0, 0, 1550, {{S, 0, 0, 0, -45}}};
  // Two traces, both chosen. kEndA is row 10 and `none` is row 11.
  MemoryInput m({kEndA, none}, 2, "5");
  std::string text;
  ASSERT_TRUE(BuildCsvReport(0, m.in, text));
  const auto lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_NE(lines[10].find(",10.00000,3.000,35.0000,"), std::string::npos) << lines[10];
  EXPECT_NE(lines[11].find(",N/A,N/A,N/A,"), std::string::npos) << lines[11];
}

TEST(CsvBodies, TheCorrelationIsTheNumberItBeginsWith) {
  // One splice at 1.0 km is the reference for the one-directional report.
  const Tr reference = {"/d/r.X.Y.1.1.sor", 20, 2.5f, 30, 1550, {{S, 0, 0, 0, 0}, {N, 1.0f, 0.1f, 0, 0}, {E, 20, 0, 0, 0}}};
  // 1 m off the reference's splice: matched by any window.
  const Tr near = {"/d/n.X.Y.1.2.sor", 20, 2.5f, 30, 1550, {{S, 0, 0, 0, 0}, {N, 1.001f, 0.3f, 0, 0}, {E, 20, 0, 0, 0}}};
  // Records every message box shown. The first loop expects none at all.
  ScriptedMessageBoxes boxes;
  // Accepted forms: a leading space, a sign, a trailing percent sign and an exponent. Even 0.01
  // still matches the 1 m offset.
  for (const char* typed : {"5", "5%", " 2.5 %", "+5", ".5e1", "0.01"}) {
    MemoryInput m({reference, near}, 2, typed);
    std::string text;
    ASSERT_TRUE(BuildCsvReport(2, m.in, text)) << typed;
    // Row 0002 is `near`, and its 0.3 dB splice sits in the reference's 1.0 km column.
    EXPECT_NE(text.find("\n\"0002\",0.300,"), std::string::npos) << typed << "\n" << text;
    MemoryInput pair({kEndA, kEndB}, 2, typed);
    // Only the results of the paired reports are checked here. The text is overwritten each time.
    for (int type : {1, 4}) EXPECT_TRUE(BuildCsvReport(type, pair.in, text)) << typed << " " << type;
  }
  EXPECT_TRUE(boxes.seen().empty());
  // Rejected forms: empty, blank, a percent sign alone, letters, a doubled sign, nan and inf.
  for (const char* typed : {"", " ", "%", "abc", "--5", "nan", "inf"}) {
    MemoryInput m({kEndA, kEndB}, 2, typed);
    for (int type : {1, 2, 4}) {
      // Queues one OK for the single box each failing build shows. `shown` lets the next check
      // count exactly one new box.
      boxes.AcceptOk();
      const size_t shown = boxes.seen().size();
      std::string text;
      EXPECT_FALSE(BuildCsvReport(type, m.in, text)) << typed << " " << type;
      ASSERT_EQ(boxes.seen().size(), shown + 1) << typed << " " << type;
      // Each rejection leaves the report unbuilt and shows exactly one message.
      EXPECT_EQ(boxes.seen().back().text, "Enter a number.") << typed;
    }
    // The other reports do not read it.
    for (int type : {0, 3}) {
      std::string text;
      EXPECT_TRUE(BuildCsvReport(type, m.in, text)) << typed << " " << type;
    }
  }
  // Every queued answer was used by a box.
  EXPECT_EQ(boxes.unanswered(), 0);
}

// The fields of a CSV text as a reader that follows the quoting rules
// sees them: one list per record.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // The list starts with one empty record, which the first field fills.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, and a lone quote closes the field.
      // Commas and newlines are kept as text, so "a,\"b\"\nc" quoted stays one field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Outside quotes a comma ends a field. A line ending in a comma therefore gets a final empty
      // field: "a,b,\n" gives {"a","b",""}.
      records.back().push_back(std::exchange(field, {}));
    } else if (c == '\n') {
      // A newline outside quotes ends the field and the record, so quoted newlines never split a
      // record.
      records.back().push_back(std::exchange(field, {}));
      records.emplace_back();
    } else {
      field += c;
    }
  }
  // Drops the empty record opened by the text's final newline.
  if (records.back().empty() && field.empty()) records.pop_back();
  return records;
}

TEST(CsvBodies, SupplierTextsAreReadWithinTheirFields) {
  // Texts that fill their fields with no terminator end at the field's end.
  MemoryInput m({kEndA, kEndB}, 2, "5");
  // The supplier texts are fixed-size arrays. text[0] and text[3] are filled to the end with no
  // terminating zero, and the next array holds a short word.
  SorSupParams& sup = m.recs[0]->m_sorRecord.sup;
  std::memset(sup.text[0], 'M', sizeof sup.text[0]);
  std::strcpy(sup.text[1], "next");
  std::memset(sup.text[3], 'O', sizeof sup.text[3]);
  std::strcpy(sup.text[4], "after");
  std::string text;
  ASSERT_TRUE(BuildCsvReport(0, m.in, text));
  const auto records = ParseCsv(text);
  ASSERT_GT(records.size(), 10u) << text;
  ASSERT_GT(records[10].size(), 8u) << text;
  // Fields 7 and 8 of the first trace's record carry text[0] and text[3]. Exactly sizeof letters
  // show that neither ran on into "next" or "after".
  EXPECT_EQ(records[10][7], std::string(sizeof sup.text[0], 'M'));
  EXPECT_EQ(records[10][8], std::string(sizeof sup.text[3], 'O'));
}

TEST(CsvBodies, FreeTextsStayInTheirOwnFields) {
  // A comma, a quote pair and a newline, placed in file names, the cable and the supplier texts.
  const std::string odd = "a,\"b\"\nc";
  Tr a = kEndA, b = kEndB;
  a.path = "/d/" + odd + ".X.Y.1.1.sor";
  b.path = "/d/" + odd + ".Y.X.1.1.sor";
  MemoryInput m({a, b}, 2, "5");
  m.in.cable = "Cab\"le, 7";
  std::strcpy(m.recs[0]->m_sorRecord.sup.text[0], "Maker, Inc.");
  std::strcpy(m.recs[0]->m_sorRecord.sup.text[3], "OM\n\"7\"");
  const std::string nameA = odd + ".X.Y.1.1.sor", nameB = odd + ".Y.X.1.1.sor";
  struct Case {
    int type;
    // Records count as parsed, so a quoted newline does not shift the numbering.
    size_t record;  // the first fibre's record
    std::vector<std::pair<size_t, std::string>> fields;
  } cases[] = {
      {0, 10, {{0, nameA}, {7, "Maker, Inc."}, {8, "OM\n\"7\""}, {9, ""}, {17, ""}}},
      {1, 14, {{8, nameA}, {9, nameB}}},
      {2, 14, {{8, nameA}}},
      {3, 13, {{12, nameA}, {13, nameB}, {14, ""}}},
  };
  for (const Case& c : cases) {
    std::string text;
    ASSERT_TRUE(BuildCsvReport(c.type, m.in, text)) << c.type;
    const auto records = ParseCsv(text);
    ASSERT_GT(records.size(), c.record) << c.type << "\n" << text;
    if (c.type != 0) {
      // In reports 1 to 4 the cable sits alone in the third record, quotes and comma included. The
      // summary's third record is empty.
      EXPECT_EQ(records[2], std::vector<std::string>{"Cable : Cab\"le, 7"}) << c.type;
    }
    const std::vector<std::string>& fibre = records[c.record];
    for (const auto& [at, value] : c.fields) {
      ASSERT_LT(at, fibre.size()) << c.type << "\n" << text;
      EXPECT_EQ(fibre[at], value) << c.type << " field " << at;
    }
    // The last listed field must be the record's last, so a free text that broke its quoting would
    // show up as extra fields.
    EXPECT_EQ(fibre.size(), c.fields.back().first + 1) << c.type << "\n" << text;
  }
}

TEST_F(CsvReports, ConsistencyMessagesAndSuffixes) {
  // One trace.
  const std::string a = WriteFile("a.X.Y.1.1.sor", CsvTrace(100, "F1"));
  Open(a);
  Choose({a});
  // A single trace for report 1 brings one message and no report.
  boxes.AcceptOk();
  EXPECT_FALSE(WriteCsvReport(1, CsvInputFromDocument(*doc)));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"need 2nd trace"});

  // A second trace with another pulse width and fibre: no file.
  const std::string b = WriteFile("a.Y.X.1.1.sor", CsvTrace(300, "F2"));
  Open(b);
  Choose({a, b});
  // Two answers, for two messages: the pulse width and the fibre id differ.
  boxes.AcceptOk(2);
  EXPECT_FALSE(WriteCsvReport(3, CsvInputFromDocument(*doc)));
  // texts() collects every message shown in the test, the earlier one included.
  EXPECT_EQ(boxes.texts().size(), 3u);
  EXPECT_EQ(boxes.texts()[1], "different nWidthPlus");
  EXPECT_EQ(boxes.texts()[2], "different FiberID");
  // No CSV file is written when the traces disagree.
  EXPECT_TRUE(plat::ListMatchingFiles(dir.path(), "*.csv").empty());

  // Consistent traces, but no partner for the bi-directional report.
  app->m_traceList.RemoveAll();
  const std::string c = WriteFile("c.X.Y.1.1.sor", CsvTrace(100, "F1"));
  const std::string d = WriteFile("d.X.Y.1.2.sor", CsvTrace(100, "F1"));
  Open(c);
  Open(d);
  Choose({c, d});
  // Report 4 reads the correlation, so it is set here. Without it the build would stop at "Enter a
  // number." rather than at the missing partner.
  doc->m_strCsvCorrelation = "5";
  boxes.AcceptOk();
  EXPECT_FALSE(WriteCsvReport(4, CsvInputFromDocument(*doc)));
  // c and d have the same X.Y order in their names, so neither is the other's far end.
  EXPECT_EQ(boxes.texts().back(), "need 2nd files");

  // The suffix rule: ".CSV" unless the name ends in .csv in any case.
  const struct {
    const char* typed;
    const char* written;
  } names[] = {{"r1", "r1.CSV"}, {"r2.csv", "r2.csv"}, {"r3.CsV", "r3.CsV"}, {"r4.txt", "r4.txt.CSV"}};
  for (const auto& n : names) {
    // Queues the save dialog's answer for the next report written.
    dialogs.Choose(Path(n.typed));
    EXPECT_TRUE(WriteCsvReport(0, CsvInputFromDocument(*doc)));
    EXPECT_TRUE(Exists(Path(n.written))) << n.written;
  }
  // The last save dialog offered the CSV filter and asked before overwriting.
  EXPECT_EQ(dialogs.seen().back().filters.at(0).description, "CSV File(*.csv)");
  EXPECT_EQ(dialogs.seen().back().flags, plat::OFN_OVERWRITEPROMPT);
  const sorfix::Bytes written = ReadBack(Path("r1.CSV"));
  // 24 bytes: the 22-character quoted title, then CR and LF.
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
  // Paths of the traces now in the application's list, in list order.
  auto listed = [&] {
    std::vector<std::string> paths;
    for (const auto& rec : app->m_traceList) paths.push_back(rec->m_strPath);
    return paths;
  };

  std::vector<plat::PopupMenuRequest> popups;
  // Records each popup and picks its first item, which here is the only one, "Remove". An empty
  // menu returns 0. The previous handler is kept for restoring.
  auto previousPopup = plat::SetPopupMenuHandler([&](const plat::PopupMenuRequest& req) {
    popups.push_back(req);
    return req.items.empty() ? 0 : req.items[0].id;
  });
  // A fixed cursor position, so the popup's position can be checked.
  QCursor::setPos(321, 123);
  ASSERT_EQ(QCursor::pos(), QPoint(321, 123));
  // The scripted steps run inside the dialog that OnCsvReport opens. The answers queued below are
  // used in order: the files picked on Add Files, OK on the duplicate-name message, then the save
  // path.
  forms.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Export Report");
        EXPECT_EQ(d.GetDlgItemText(CExportReportDlg::kIdAddFiles), "Add Files");
        // The dialog opens listing the trace already open.
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 1);
        EXPECT_EQ(d.ListGetItemText(CExportReportDlg::kIdList, 0), "a.X.Y.1.1.sor");
        EXPECT_EQ(d.ComboGetCount(CExportReportDlg::kIdType), 5);
        EXPECT_EQ(d.ComboGetCurSel(CExportReportDlg::kIdType), 0);
        EXPECT_TRUE(d.IsWindowEnabled(plat::IDOK));
      })
      .Click(CExportReportDlg::kIdAddFiles)  // the duplicate name, then four more
      .Do([&](plat::Dialog& d) {
        // The duplicate name is refused with a message, so only the four new files join the first.
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 5);
        // Every row's trace is read.
        EXPECT_EQ(listed(), (std::vector<std::string>{a, more[0], more[1], more[2], more[3]}));
        EXPECT_EQ(g_nOpenTraceCount, 5);
      })
      .Do([](plat::Dialog& d) { d.RightClickListRow(CExportReportDlg::kIdList, 1); })  // "Remove"
      .Do([&](plat::Dialog& d) {
        auto& e = dynamic_cast<CExportReportDlg&>(d);
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 4);
        // Names and paths stay parallel once a row is removed: index 1 is now t3.
        EXPECT_EQ(e.m_strNames[1], "t3.sor");
        EXPECT_EQ(e.m_strPaths[1], more[1]);
        // The removed file's trace went with its row.
        EXPECT_EQ(listed(), (std::vector<std::string>{a, more[1], more[2], more[3]}));
        EXPECT_EQ(g_nOpenTraceCount, 4);
      })
      .Choose(CExportReportDlg::kIdType, 3)
      .Type(CExportReportDlg::kIdCable, "C9")
      .Do([](plat::Dialog& d) { d.SelectListRows(CExportReportDlg::kIdList, {3, 0}); })
      .Ok();
  dialogs.ChooseMany({dup, more[0], more[1], more[2], more[3]});
  boxes.AcceptOk();  // the duplicate
  dialogs.Choose(Path("acc"));
  doc->OnCsvReport();
  // Restores the earlier popup handler before the lambda's captured `popups` goes out of scope.
  plat::SetPopupMenuHandler(std::move(previousPopup));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"This file is exist!"});
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].items.size(), 1u);
  // At the cursor.
  EXPECT_EQ(popups[0].x, 321);
  EXPECT_EQ(popups[0].y, 123);
  // Two rows were selected, so two files are reported: a.X.Y.1.1.sor and t5.sor.
  EXPECT_EQ(doc->m_nReportFileCount, 2);
  EXPECT_EQ(doc->m_nCsvRowIndex[0], 0);
  EXPECT_EQ(doc->m_nCsvRowIndex[1], 3);
  EXPECT_EQ(doc->m_strCsvFileNames[1], "t5.sor");
  EXPECT_EQ(doc->m_strCsvCable, "C9");
  // The document keeps its own trace name.
  EXPECT_EQ(doc->m_strTraceName, "");
  // Both chosen files are in the report, the fifth file added included.
  const sorfix::Bytes csv = ReadBack(Path("acc.CSV"));
  const auto lines = Lines(std::string(csv.begin(), csv.end()));
  // Lines read from the file keep their CR, hence the "\r" at the end of the row lines.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_TRUE(lines[13].starts_with("0001,") && lines[13].ends_with(",a.X.Y.1.1.sor,N/A,\r")) << lines[13];
  EXPECT_TRUE(lines[14].starts_with("0002,") && lines[14].ends_with(",t5.sor,N/A,\r")) << lines[14];
}

// Three files are picked: one with a bad checksum, one that does not exist and one good. Answering
// No to the checksum question leaves the bad file out; Yes lists it. The missing file only shows a
// message, and the good file is listed in both cases.
TEST_F(CsvReports, EachRowIsReadAsTheOpenPathReadsItAndOneThatFailsStopsNoOther) {
  ScriptedDialogs forms;
  const std::string bad = WriteSor("bad.sor", sorfix::Builder::Typical().WrongChecksum());
  const std::string good = WriteFile("good.sor", CsvTrace(100, "F1"));
  const std::string gone = Path("gone.sor");
  doc->m_strTraceName = "open.sor";
  doc->SetPathName("/elsewhere/open.sor");
  // Name, path and title are set beforehand, to check that reading the rows leaves them alone.
  plat::SetMainWindowTitle("Lumavane - [open.sor]");
  struct Case {
    int answer;
    std::vector<std::string> listed;
  } cases[] = {{plat::IDNO, {good}}, {plat::IDYES, {bad, good}}};
  for (const Case& c : cases) {
    app->m_traceList.RemoveAll();
    // Cleared before each case, and both cases expect the checksum question.
    doc->m_bCrcAccepted = 0;
    std::vector<std::string> listed;
    forms.Next()
        .Click(CExportReportDlg::kIdAddFiles)
        .Do([&](plat::Dialog&) {
          // Takes the list as it stands before the dialog is cancelled.
          for (const auto& rec : app->m_traceList) listed.push_back(rec->m_strPath);
        })
        .Cancel();
    dialogs.ChooseMany({bad, gone, good});
    // The first answer goes to the checksum question, the OK to the missing-file message.
    boxes.Answer(c.answer).AcceptOk();  // the checksum question, the file that is gone
    const size_t shown = boxes.seen().size();
    doc->OnCsvReport();
    ASSERT_EQ(boxes.seen().size(), shown + 2) << c.answer;
    EXPECT_EQ(boxes.seen()[shown].text, g_uiText[kTextCrcWrongQuestion]);
    // The checksum question offers Yes and No.
    EXPECT_EQ(boxes.seen()[shown].type & plat::MB_YESNO, plat::MB_YESNO);
    EXPECT_EQ(boxes.seen()[shown + 1].text, "Can't find file !");
    EXPECT_EQ(listed, c.listed) << c.answer;
  }
  // The rows' traces are not the document's.
  EXPECT_EQ(doc->m_strTraceName, "open.sor");
  EXPECT_EQ(doc->GetPathName(), "/elsewhere/open.sor");
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [open.sor]");
}

// OK with report 2 and no correlation shows "Enter a number." The dialog stays open, with focus on
// the correlation box. A typed "5%" is then accepted, and the header keeps the text as typed.
TEST_F(CsvReports, ACorrelationThatIsNoNumberKeepsTheDialogOpen) {
  ScriptedDialogs forms;
  Open(WriteFile("a.X.Y.1.1.sor", CsvTrace(100, "F1")));
  int focus = 0;
  forms.Next()
      .Choose(CExportReportDlg::kIdType, 2)
      .Do([](plat::Dialog& d) { d.SelectListRows(CExportReportDlg::kIdList, {0}); })
      .Ok()  // nothing typed
      .Do([&](plat::Dialog& d) {
        EXPECT_FALSE(d.IsEnded());
        focus = d.GetFocusId();
      })
      .Type(CExportReportDlg::kIdCorrelation, "5%")
      .Ok();
  // One OK, for the single rejection.
  boxes.AcceptOk();
  dialogs.Choose(Path("splice"));
  doc->OnCsvReport();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Enter a number."});
  EXPECT_EQ(focus, CExportReportDlg::kIdCorrelation);
  EXPECT_EQ(doc->m_strCsvCorrelation, "5%");
  const sorfix::Bytes csv = ReadBack(Path("splice.CSV"));
  EXPECT_EQ(Lines(std::string(csv.begin(), csv.end())).at(7), "\"Correlation % : 5%\"\r");
}

// Clear List empties the dialog, the trace list and the global count, and OK stays disabled with
// no rows. Eleven files picked give ten rows and one message.
TEST_F(CsvReports, ClearListEmptiesTheTraceListAndRowsStopAtTen) {
  ScriptedDialogs forms;
  Open(WriteFile("a.sor", CsvTrace(100, "F1")));
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) {
    // Names n10.sor to n20.sor, all consistent traces.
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
      .Do([&](plat::Dialog& d) {
        EXPECT_EQ(d.ListGetItemCount(CExportReportDlg::kIdList), 10);
        EXPECT_EQ(app->m_traceList.GetCount(), 10);
      })
      .Cancel();
  dialogs.ChooseMany(eleven);
  // One OK for the message about the limit.
  boxes.AcceptOk();  // the ten-file limit
  doc->OnCsvReport();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Only 10 trace files can be exported at a time; the first 10 are listed."});
}

}  // namespace
