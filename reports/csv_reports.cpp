// The CSV reports over several traces: Trace Summary, the splice-loss
// summaries in one and in both directions, Fiber Acceptance and the
// bi-directional event report. The traces come from the application's
// open-trace list, matched to the rows chosen in the Export Report Options
// dialog by path. Nothing in the program's menus reaches them.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/otdr_display_view.h"
#include "platform/filedialog.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "reports/csv_reports.h"
#include "reports/export_report_dlg.h"
#include "reports/report_names.h"
#include "document/trace_list.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kCsvFilter[] = "CSV File(*.csv)| *.csv||";
constexpr char kVersionLine[] = "\"OTDR Corvanta Version 3.20\"\n";

// A text in double quotes, its own quotes doubled.
std::string Q(const std::string& s) {
  // Doubles each quote inside the text, so a"b becomes "a""b" with quotes added around it.
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// A free text (a file name, a supplier's text) as one field: quoted when a
// comma, a quote or a line break in it would otherwise end the field or the
// line.
std::string Field(const std::string& s) {
  // A text with no comma, quote, CR or LF passes as it is. For example, f1.sor stays unquoted,
  // while a,b becomes "a,b".
  return s.find_first_of(",\"\r\n") == std::string::npos ? s : Q(s);
}
std::string F(const char* fmt, double v) { return plat::Format(fmt, v); }

// A supplier text of a record: its GBK bytes up to the terminator or the
// end of its field, in UTF-8.
template <size_t N>
std::string SupplierText(const char (&gbk)[N]) {
  // strnlen stops at N, so a field filled to its end without a terminator still ends at the array
  // bound.
  return plat::GbkToUtf8(std::string_view(gbk, strnlen(gbk, N)));
}

// Maps the record's fibre-type code to the Fiber Type cell; an unknown code gives an empty cell.
const char* FiberTypeShort(int code) {
  switch (code) {
    case 651: return "Multi-Mode";
    case 652: return "Singlemode";
    case 653: return "Dispersion Shifted";
    case 655: return "Non-Zero Dispersion Shifted Singlemode";
    default: return "";
  }
}

// Every event other than the start and the end counts as a splice, reflective events included.
bool IsSplice(const EventRow& e) { return e.nType != kEventStart && e.nType != kEventEnd; }

// Clamps the event count to 0 to kMaxEventRows, so the loops over m_events stay inside the array.
int Rows(const TraceRecord& r) { return std::clamp(r.m_nEventCount, 0, kMaxEventRows); }

// The splice events of trace r matched to the locations (km) of the
// columns, within the window: the event row of each column, -1 where none
// matches. An event fills at most one column and a column takes at most one
// event; the closest pairs are matched first. Locations of the other
// direction are mirrored.
std::vector<int> MatchSplices(const TraceRecord& r, const std::vector<double>& columns, double window, bool mirrored) {
  // Every event and column pair within the window becomes a candidate. Sorting by distance, then
  // column, then event makes ties resolve the same way every time. For example, with columns at
  // 1.0 and 1.2, one event at 1.15 and a window of 0.2, the column at 1.2 takes the event at
  // distance 0.05 and the column at 1.0 stays -1.
  struct Candidate {
    double distance;
    size_t column;
    int event;
  };
  std::vector<Candidate> candidates;
  for (int k = 0; k < Rows(r); ++k) {
    const EventRow& e = r.m_events[k];
    if (!IsSplice(e)) continue;
    // Mirroring turns a location seen from the far end into one seen from the near end. For
    // example, with a 10 km fibre, an event at 3 km becomes 7 km.
    const double at = mirrored ? r.m_lossSummary.fFiberLength - e.fLocation : e.fLocation;
    for (size_t c = 0; c < columns.size(); ++c) {
      const double d = std::fabs(at - columns[c]);
      if (d <= window) candidates.push_back({d, c, k});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.column != b.column) return a.column < b.column;
    return a.event < b.event;
  });
  std::vector<int> match(columns.size(), -1);
  // Sized by Rows, so every event index produced by the loop above fits.
  std::vector<bool> taken(static_cast<size_t>(Rows(r)), false);
  for (const Candidate& c : candidates) {
    if (match[c.column] >= 0 || taken[static_cast<size_t>(c.event)]) continue;
    match[c.column] = c.event;
    taken[static_cast<size_t>(c.event)] = true;
  }
  return match;
}

// Keeps a running sum, minimum, maximum and count. The first value sets both the minimum and the
// maximum, so no sentinel value is needed.
struct Stats {
  double sum = 0, min = 0, max = 0;
  int n = 0;
  void Add(double v) {
    min = n == 0 ? v : std::min(min, v);
    max = n == 0 ? v : std::max(max, v);
    sum += v;
    ++n;
  }
  // With no values added, each accessor returns an empty string, which callers write as a blank
  // cell or as "N/A".
  std::string Avg(const char* fmt = "%.3f") const { return n ? F(fmt, sum / n) : std::string(); }
  std::string Min(const char* fmt = "%.3f") const { return n ? F(fmt, min) : std::string(); }
  std::string Max(const char* fmt = "%.3f") const { return n ? F(fmt, max) : std::string(); }
};

}  // namespace

// Maps each stored path to the open trace with that path, the last match winning, and keeps its
// name and a number starting at 1 from its slot. A path with no open trace is dropped, but the
// others keep their slot numbers: with slots 1 to 3 and slot 2 closed, the numbers are 1 and 3.
// in.all receives every open trace.
CsvReportInput CsvInputFromDocument(const COtdrDoc& doc) {
  CsvReportInput in;
  const TraceList* list = OpenTraceList();
  const int count = std::clamp(doc.m_nReportFileCount, 0, kReportFiles);
  for (int i = 0; i < count; ++i) {
    const TraceRecord* found = nullptr;
    if (list)
      for (const auto& rec : *list)
        if (rec->m_strPath == doc.m_strCsvFilePaths[i]) found = rec.get();
    if (found) in.chosen.push_back({found, doc.m_strCsvFileNames[i], i + 1});
  }
  if (list)
    for (const auto& rec : *list) in.all.push_back(rec.get());
  in.cable = doc.m_strCsvCable;
  in.correlation = doc.m_strCsvCorrelation;
  return in;
}

// An empty list fails silently, and a single trace fails with a message. Otherwise each trace is
// compared with the first one on distance, fibre length, pulse width, fibre ID and cable ID. One
// message appears per difference per trace, and the result is false if any field differed.
bool CsvConsistencyCheck(const std::vector<const TraceRecord*>& all) {
  if (all.empty()) return false;
  if (all.size() == 1) {
    plat::MessageBox("need 2nd trace");
    return false;
  }
  const TraceRecord& ref = *all.front();
  bool ok = true;
  for (const TraceRecord* r : all) {
    auto differs = [&](bool d, const char* message) {
      if (!d) return;
      plat::MessageBox(message);
      ok = false;
    };
    differs(r->m_summary.fDistance != ref.m_summary.fDistance, "different fDistance ");
    differs(r->m_lossSummary.fFiberLength != ref.m_lossSummary.fFiberLength, "different fFiberLength");
    differs(r->m_summary.nWidthPlus != ref.m_summary.nWidthPlus, "different nWidthPlus");
    differs(std::strcmp(r->m_sorRecord.gen.FiberID, ref.m_sorRecord.gen.FiberID) != 0, "different FiberID");
    differs(std::strcmp(r->m_sorRecord.gen.CableID, ref.m_sorRecord.gen.CableID) != 0, "different CableID");
  }
  return ok;
}

namespace {

// Every report starts with its quoted title, taken from kCsvReportTitles[type], followed by the
// version line.
std::string CommonHead(int type) { return Q(kCsvReportTitles[type]) + "\n" + kVersionLine; }

// The length and wavelength are those of the trace the "Reference :" line
// names: the first chosen file's, or without one the splice reference's.
std::string SpliceHead(const CsvReportInput& in, const TraceRecord& spliceRef, bool bidir) {
  const TraceRecord& named = in.chosen.empty() ? spliceRef : *in.chosen.front().rec;
  std::string s = Q("Cable : " + in.cable) + "\n";
  for (int i = 0; i < 4; ++i) s += "\"\"\n";
  s += Q("Correlation % : " + in.correlation) + "\n";
  s += Q("Reference : " + (in.chosen.empty() ? std::string() : in.chosen.front().name) + "     ---> ") + "\n";
  s += Q("Length : " + F("%.5f", named.m_lossSummary.fFiberLength) + "(km)") + "\n";
  s += Q("WaveLength(nm) : " + plat::Format("%d", named.m_summary.nWavelength)) + "\n";
  s += std::string(",") + Q(bidir ? "Splice Number / 1-->2 Loc(km) / 2-->1 Loc(km)" : "Splice Number / --> Loc(km)") +
       "\n";
  return s;
}

// The chosen traces in pairs by the naming convention: each first one with
// the other end's trace, or null when it has none.
std::vector<std::pair<const CsvChosen*, const CsvChosen*>> Pairs(const CsvReportInput& in) {
  // Each chosen trace not yet used takes the first unused chosen trace at its partner path, and is
  // paired with null when there is none. The order follows the chosen order: with A1, B1 (A1's
  // partner) and A2, the pairs are (A1, B1) and (A2, null).
  std::vector<std::pair<const CsvChosen*, const CsvChosen*>> out;
  std::vector<bool> used(in.chosen.size(), false);
  for (size_t i = 0; i < in.chosen.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    const std::string partner = PartnerTracePath(in.chosen[i].rec->m_strPath);
    const CsvChosen* other = nullptr;
    for (size_t j = 0; j < in.chosen.size(); ++j)
      if (!used[j] && in.chosen[j].rec->IsPath(partner)) {
        other = &in.chosen[j];
        used[j] = true;
        break;
      }
    out.emplace_back(&in.chosen[i], other);
  }
  return out;
}

std::string TraceSummaryBody(const CsvReportInput& in) {
  std::string s;
  for (int i = 0; i < 5; ++i) s += "\"\"\n";
  s += ",Wave-,,Pulse,,,,,,,,,,,Back,,,,\n";
  s += ",Length,Range,Width,Reso,,,,Optics,Fiber,End,Total,ORL,,Scatter,,Event,\n";
  s += "Trace,(nm),(km),(nsec),(m),Date,Time,Instruments,Module,Type,(km),Loss(dB),(dB),IOR,Coeff(dB),Type,Nums,\n";
  for (const CsvChosen& c : in.chosen) {
    const TraceRecord& r = *c.rec;
    const TraceSummary& t = r.m_summary;
    const LossSummary& l = r.m_lossSummary;
    const MeasureTime& m = r.m_measureTime;
    // Gives metres per sample. For example, 10 km over 5001 points gives 2.00 m. With fewer than
    // two points the value is 0.
    const double reso = r.m_nPoints > 1 ? r.m_dRange / (r.m_nPoints - 1) * 1000.0 : 0.0;
    // The sixteen fields follow the header columns from Wave-Length to Event Nums in order. A
    // field added here needs a header column at the same position. A distance of 0 is shown as
    // "Auto".
    const std::vector<std::string> fields = {
        plat::Format("%d", t.nWavelength),
        t.fDistance == 0.0f ? std::string("Auto") : F("%.5f", t.fDistance),
        plat::Format("%d", t.nWidthPlus),
        F("%.2f", reso),
        plat::Format("%04d-%02d-%02d", m.nYear, m.nMonth, m.nMday),
        plat::Format("%02d:%02d:%02d", m.nHour, m.nMin, m.nSec),
        Field(SupplierText(r.m_sorRecord.sup.text[0])),
        Field(SupplierText(r.m_sorRecord.sup.text[3])),
        FiberTypeShort(r.m_sorRecord.gen.fiberType),
        // No fibre length: the windows show no end, loss or ORL.
        l.fFiberLength == 0.0f ? std::string("N/A") : F("%.5f", l.fFiberLength),
        l.fFiberLength == 0.0f ? std::string("N/A") : F("%.3f", l.fTotalLoss),
        l.fFiberLength == 0.0f ? std::string("N/A") : F("%.4f", l.fOrl),
        F("%.5f", t.fIor),
        F("%.3f", t.fBackscatter),
        r.m_sorRecord.map.revision >= 200 ? "SR4731" : "GR196",
        plat::Format("%d", r.m_nEventCount),
    };
    s += Field(c.name) + ",";
    for (const std::string& f : fields) s += f + ",";
    s += "\n";
  }
  return s;
}

// The columns are the splice locations of the reference trace. Each row gives, for each column,
// the loss of the matched event, averaged with the other direction in the two-way report, followed
// by the row's average, minimum, maximum, total and trace names. The last rows give statistics per
// column. The function fails when no trace is open, or in the two-way report when any chosen trace
// lacks a partner.
bool SpliceSummaryBody(const CsvReportInput& in, bool bidir, double correlation, std::string& s) {
  // The reference is the open trace with the most event rows.
  const TraceRecord* ref = nullptr;
  for (const TraceRecord* r : in.all)
    if (!ref || r->m_nEventCount > ref->m_nEventCount) ref = r;
  if (!ref) return false;
  const auto pairs = Pairs(in);
  if (bidir)
    for (const auto& p : pairs)
      if (!p.second) {
        plat::MessageBox("need 2nd files");
        return false;
      }
  s += SpliceHead(in, *ref, bidir);
  std::vector<double> splices;
  for (int k = 0; k < Rows(*ref); ++k)
    if (IsSplice(ref->m_events[k])) splices.push_back(ref->m_events[k].fLocation);
  // The window is the correlation percentage of the reference's fibre length. For example, 2% of
  // 40 km allows 0.8 km either side.
  const double window = correlation / 100.0 * ref->m_lossSummary.fFiberLength;

  s += Q("Fiber");
  for (size_t k = 0; k < splices.size(); ++k) {
    s += ',';
    s += Q(plat::Format("%04d", static_cast<int>(k + 1)));
  }
  s += ",,,Total,,\n";
  s += Q("Number") + ",";
  for (double at : splices) s += F("%.5f", at) + ",";
  s += bidir ? "Avg,Min,Max,Loss(dB),Trace,Trace\n" : "Avg,Min,Max,Loss(dB),Trace,\n";

  std::vector<Stats> perSplice(splices.size());
  auto fibre = [&](const CsvChosen& a, const CsvChosen* b) {
    Stats st;
    std::string line = Q(plat::Format("%04d", a.number));
    const std::vector<int> matchA = MatchSplices(*a.rec, splices, window, false);
    const std::vector<int> matchB = b ? MatchSplices(*b->rec, splices, window, true) : std::vector<int>();
    for (size_t k = 0; k < splices.size(); ++k) {
      Stats both;
      if (matchA[k] >= 0) both.Add(a.rec->m_events[matchA[k]].fLoss);
      if (b && matchB[k] >= 0) both.Add(b->rec->m_events[matchB[k]].fLoss);
      line += ",";
      if (both.n) {
        // A splice matched in both directions shows the mean of the two losses; one matched in one
        // direction shows that loss alone. When neither matched, the cell stays blank and adds
        // nothing to the row or column statistics.
        const double v = both.sum / both.n;
        line += F("%.3f", v);
        st.Add(v);
        perSplice[k].Add(v);
      }
    }
    // In the two-way report, the total is the mean of both directions' total losses.
    const double total = b ? (a.rec->m_lossSummary.fTotalLoss + b->rec->m_lossSummary.fTotalLoss) / 2.0
                           : a.rec->m_lossSummary.fTotalLoss;
    for (const std::string& cell : {st.Avg(), st.Min(), st.Max(), F("%.3f", total), Field(a.name)}) {
      line += ',';
      line += cell;
    }
    if (bidir) {
      line += ',';
      if (b) line += Field(b->name);
    }
    s += line;
    s += '\n';
  };
  // In the one-way report, every chosen trace gets its own row, whether it has a partner or not.
  if (bidir)
    for (const auto& p : pairs) fibre(*p.first, p.second);
  else
    for (const CsvChosen& c : in.chosen) fibre(c, nullptr);
  for (const char* what : {"Average", "Min", "Max"}) {
    s += Q(what);
    for (const Stats& st : perSplice) {
      s += ',';
      // A first letter 'A' selects Average, a second letter 'i' selects Min, and anything else
      // selects Max.
      s += what[0] == 'A' ? st.Avg() : what[1] == 'i' ? st.Min() : st.Max();
    }
    s += "\n";
  }
  return true;
}

std::string Na(const std::optional<double>& v, const char* fmt = "%.3f") { return v ? F(fmt, *v) : "N/A"; }

// Averages the losses of the non-reflective events only. With no such event it returns no value,
// so the cell reads N/A instead of 0.
std::optional<double> NonConnectorAvg(const TraceRecord& r) {
  Stats st;
  for (int k = 0; k < Rows(r); ++k)
    if (r.m_events[k].nType == kEventNonReflective) st.Add(r.m_events[k].fLoss);
  if (!st.n) return std::nullopt;
  return st.sum / st.n;
}

// A fibre length of 0 means no end was found, so the ORL shows as N/A, as it does in Trace
// Summary.
std::optional<double> Orl(const TraceRecord& r) {
  if (r.m_lossSummary.fFiberLength == 0.0f) return std::nullopt;
  return r.m_lossSummary.fOrl;
}

std::string AcceptanceBody(const CsvReportInput& in) {
  std::string s = Q("Cable : " + in.cable) + "\n";
  for (int i = 0; i < 4; ++i) s += "\"\"\n";
  s += Q("   <--->   ") + "\n" + Q("   <--->   ") + "\n";
  s += ",," + Q("A =   B =   ") + "\n";
  s += ",,Total,,,Avg,Avg,,Non-Connector Event Average,,,\n";
  s += "Fiber,Loss,Loss,Loss,Loss,Length,Loss,Loss,Loss,Loss,ORL,ORL,\n";
  s += "Number,Avg,A->B,B->A,Abs Diff,(km),dB/km,A->B,B->A,Bi Avg,A->B,B->A,Trace,Trace,\n";
  // Slots 0 to 10 in order are: Loss Avg, A->B, B->A, Abs Diff, Length, dB/km, the non-connector
  // A->B, B->A and Bi Avg, then ORL A->B and B->A.
  constexpr int kColumns = 11;  // the numeric columns after the fibre number
  std::vector<Stats> col(kColumns);
  for (const auto& [a, b] : Pairs(in)) {
    std::optional<double> v[kColumns];
    const double ab = a->rec->m_lossSummary.fTotalLoss;
    v[1] = ab;
    if (b) v[2] = b->rec->m_lossSummary.fTotalLoss;
    // Without a partner, the average loss is the A->B loss alone.
    v[0] = b ? (ab + *v[2]) / 2.0 : ab;
    if (b) v[3] = std::fabs(ab - *v[2]);
    v[4] = a->rec->m_lossSummary.fFiberLength;
    // Computed only for a positive length. For example, an average of 8 dB over 40 km gives 0.2
    // dB/km.
    if (*v[4] > 0) v[5] = *v[0] / *v[4];
    v[6] = NonConnectorAvg(*a->rec);
    if (b) v[7] = NonConnectorAvg(*b->rec);
    if (v[6] && v[7]) v[8] = (*v[6] + *v[7]) / 2.0;
    v[9] = Orl(*a->rec);
    if (b) v[10] = Orl(*b->rec);
    std::string line = plat::Format("%04d", a->number) + ",";
    for (int k = 0; k < kColumns; ++k) {
      line += Na(v[k]) + ",";
      // Only values that are present feed the summary rows; an N/A cell leaves its column's
      // statistics as they were.
      if (v[k]) col[k].Add(*v[k]);
    }
    s += line + Field(a->name) + "," + (b ? Field(b->name) : std::string("N/A")) + ",\n";
  }
  for (const char* what : {"Average", "Min", "Max"}) {
    s += Q(what) + ",";
    for (const Stats& st : col) {
      const std::string v = what[0] == 'A' ? st.Avg() : what[1] == 'i' ? st.Min() : st.Max();
      s += (v.empty() ? std::string("N/A") : v) + ",";
    }
    s += "\n";
  }
  return s;
}

const char* TypeText(int type) {
  switch (type) {
    case kEventStart: return "Start";
    case kEventEnd: return "End";
    case kEventReflective: return "Refl.";
    case kEventNonReflective: return "NRefl.";
    default: return "";
  }
}

// Builds one table per pair, with one line for each event row of the first trace. Splice rows show
// the matched event of the second trace, with its location mirrored, and the mean of the two
// losses. The function fails with a message if any chosen trace has no partner.
bool BiDirectionalBody(const CsvReportInput& in, double correlation, std::string& s) {
  const auto pairs = Pairs(in);
  for (const auto& p : pairs)
    if (!p.second) {
      plat::MessageBox("need 2nd files");
      return false;
    }
  s += Q("Cable : " + in.cable) + "\n";
  for (int i = 0; i < 4; ++i) s += "\"\"\n";
  s += Q("Correlation % : " + in.correlation) + "\n";
  for (const auto& [a, b] : pairs) {
    const TraceRecord& ra = *a->rec;
    const TraceRecord& rb = *b->rec;
    // The window is taken from the first trace's fibre length.
    const double window = correlation / 100.0 * ra.m_lossSummary.fFiberLength;
    // The other direction's events matched to this one's splices, each at
    // most once.
    std::vector<double> spliceAt;
    // Maps an event row to its splice column, or -1 for the start and end, so each line can look
    // up its match in matchB.
    std::vector<int> spliceRow(static_cast<size_t>(Rows(ra)), -1);
    for (int k = 0; k < Rows(ra); ++k)
      if (IsSplice(ra.m_events[k])) {
        spliceRow[static_cast<size_t>(k)] = static_cast<int>(spliceAt.size());
        spliceAt.push_back(ra.m_events[k].fLocation);
      }
    const std::vector<int> matchB = MatchSplices(rb, spliceAt, window, true);
    s += ",,,,,,,,,,WaveLength(nm):" + plat::Format("%d", ra.m_summary.nWavelength) + "\n";
    s += ",,,,,,,,,,," + Q("Average") + ",\n";
    s += "\"Event\",\"Event\",\"Loc\",\"Insertion\",\"Attn Loss\",\"Reflect\",\"Event\",\"Loc\",\"Insertion\","
         "\"Attn Loss\",\"Reflect\",\"Insertion\",\n";
    s += "\"#\",\"Type\",\"(km)\",\"Loss(dB)\",\"(dB/km)\",\"(dB)\",\"Type\",\"(km)\",\"Loss(dB)\",\"(dB/km)\","
         "\"(dB)\",\"Loss(dB)\",\n";
    Stats insA, insB, avg;
    for (int k = 0; k < Rows(ra); ++k) {
      const EventRow& e = ra.m_events[k];
      std::string line = plat::Format("%d", k + 1) + "," + TypeText(e.nType) + "," + F("%.3f", e.fLocation) + ",";
      const bool hasLoss = IsSplice(e);
      line += (hasLoss ? F("%.3f", e.fLoss) : std::string("N/A")) + ",";
      line += (e.nType == kEventStart ? std::string("N/A") : F("%.3f", e.fAttenuation)) + ",";
      line += (e.nType == kEventNonReflective ? std::string("N/A") : F("%.3f", e.fReflectance)) + ",";
      if (hasLoss) insA.Add(e.fLoss);
      const int column = spliceRow[static_cast<size_t>(k)];
      const int m = column >= 0 ? matchB[static_cast<size_t>(column)] : -1;
      if (m >= 0) {
        const EventRow& o = rb.m_events[m];
        // The other direction's location is mirrored using that trace's own fibre length.
        line += std::string(TypeText(o.nType)) + "," + F("%.3f", rb.m_lossSummary.fFiberLength - o.fLocation) + "," +
                F("%.3f", o.fLoss) + "," + F("%.3f", o.fAttenuation) + "," +
                (o.nType == kEventNonReflective ? std::string("N/A") : F("%.3f", o.fReflectance)) + ",";
        insB.Add(o.fLoss);
        const double v = (e.fLoss + o.fLoss) / 2.0;
        avg.Add(v);
        line += F("%.3f", v) + ",";
      } else {
        // An unmatched row shows five N/A cells. Its average column repeats its own loss, or shows
        // N/A when the row is not a splice.
        line += "N/A,N/A,N/A,N/A,N/A," + std::string(hasLoss ? F("%.3f", e.fLoss) : "N/A") + ",";
      }
      s += line + "\n";
    }
    auto orNa = [](const std::string& v) { return v.empty() ? std::string("N/A") : v; };
    // insA averages every splice of the first trace, while insB and avg average only the matched
    // rows.
    s += Q("Column Average") + ",,," + orNa(insA.Avg()) + ",,,,," + orNa(insB.Avg()) + ",,," + orNa(avg.Avg()) + ",\n";
    s += Q("Total Loss") + ",,," + F("%.3f", ra.m_lossSummary.fTotalLoss) + ",,,,," +
         F("%.3f", rb.m_lossSummary.fTotalLoss) + ",,," +
         F("%.3f", (ra.m_lossSummary.fTotalLoss + rb.m_lossSummary.fTotalLoss) / 2.0) + ",\n";
    s += Q("ORL") + ",,," + Na(Orl(ra)) + ",,,,," + Na(Orl(rb)) + ",,,,\n";
  }
  return true;
}

}  // namespace

// Skips leading spaces and tabs and accepts one sign. A second sign is refused, because from_chars
// takes no '+' and would flip a '-' twice. Text after the number is ignored, and infinite or
// out-of-range values are refused. For example, " 2.5" gives 2.5, "5%" gives 5 and "+-3" gives no
// value.
std::optional<double> CorrelationPercent(const std::string& text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

// Types 1, 2 and 4, the two splice summaries and the bi-directional report, need the correlation.
bool CsvReportUsesCorrelation(int type) { return type == 1 || type == 2 || type == 4; }

// The correlation is parsed before any text is built, so a refused value shows its message and
// leaves the text untouched.
bool BuildCsvReport(int type, const CsvReportInput& in, std::string& text) {
  double correlation = 0;
  if (CsvReportUsesCorrelation(type)) {
    const std::optional<double> v = CorrelationPercent(in.correlation);
    if (!v) {
      plat::MessageBox(kCsvCorrelationRefused, plat::MB_OK | plat::MB_ICONEXCLAMATION);
      return false;
    }
    correlation = *v;
  }
  text = CommonHead(type);
  switch (type) {
    case 0: text += TraceSummaryBody(in); return true;
    case 1: return SpliceSummaryBody(in, true, correlation, text);
    case 2: return SpliceSummaryBody(in, false, correlation, text);
    case 3: text += AcceptanceBody(in); return true;
    case 4: return BiDirectionalBody(in, correlation, text);
    default: return false;
  }
}

// Runs in this order: the type range check, the consistency check for types 1, 3 and 4, building
// the text, the save dialog, the extension, the replace check and the write. A cancelled dialog
// returns false without a message.
bool WriteCsvReport(int type, const CsvReportInput& in) {
  if (type < 0 || type > 4) return false;
  if ((type == 1 || type == 3 || type == 4) && !CsvConsistencyCheck(in.all)) return false;
  std::string text;
  if (!BuildCsvReport(type, in, text)) return false;
  plat::FileDialog dlg(false, "", "", plat::OFN_OVERWRITEPROMPT, kCsvFilter);
  if (dlg.DoModal() != plat::IDOK) return false;
  const std::string chosen = dlg.GetPathName();
  std::string path = chosen;
  // Appends ".CSV" only when the name lacks ".csv" in any letter case. For example, report becomes
  // report.CSV, while a.Csv stays as it is.
  if (!plat::EndsWithNoCaseAscii(path, ".csv")) path += ".CSV";
  if (!plat::MayReplace(chosen, path)) return false;
  if (!plat::WriteTextFile(path, text)) {
    plat::MessageBox(g_uiText[kTextCreateFileFailed], plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Copies the chosen rows of the dialog into the document's report slots, then builds the input
// from the document and writes the report. Slots past the chosen count get row -1 and empty texts.
// Any row outside 0 to kReportFiles-1 stores an empty name and path.
void COtdrDoc::OnCsvReport() {
  CExportReportDlg dlg(this);
  if (dlg.DoModal() != plat::IDOK) return;
  m_nReportFileCount = std::clamp(dlg.m_nChosenCount, 0, kReportFiles);
  for (int i = 0; i < kReportFiles; ++i) {
    const bool used = i < m_nReportFileCount;
    const int row = used ? dlg.m_nChosenRows[i] : -1;
    m_nCsvRowIndex[i] = row;
    m_strCsvFileNames[i] = row >= 0 && row < kReportFiles ? dlg.m_strNames[row] : std::string();
    m_strCsvFilePaths[i] = row >= 0 && row < kReportFiles ? dlg.m_strPaths[row] : std::string();
  }
  m_strCsvCable = dlg.m_strCable;
  m_strCsvCorrelation = dlg.m_strCorrelation;
  WriteCsvReport(dlg.m_nReportType, CsvInputFromDocument(*this));
}
