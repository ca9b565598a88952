#pragma once
// The pieces of trace_check: the tally of figures, the file's own fields as
// the tool reads them, and the program driven offscreen.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class COtdrApp;
class QImage;
class COtdrDoc;
namespace plat {
class Dialog;
class RecordingDc;
struct Rect;
}

namespace tracecheck {

struct Wrong {
  std::string kind, file, where, field, shown, expected;
};

struct Tally {
  std::string file;  // the file being checked, relative to the folder
  long checked = 0;
  std::vector<Wrong> wrong;
  void Check(bool ok, const std::string& kind, const std::string& where, const std::string& field,
             const std::string& shown, const std::string& expected);
};
extern Tally g_tally;

std::string Trim(std::string s);
std::optional<double> FirstNumber(const std::string& s);
std::vector<double> AllNumbers(const std::string& s);
// Both texts hold no figure, or figures within tolerance.
bool SameFigure(const std::string& a, const std::string& b, double tolerance);
// The whole-word figures of a text's value that are no figure to show:
// nan, inf, or 1e6 and over. A label before ": " and names are not read.
std::vector<std::string> HugeFigures(const std::string& text);
void CheckNoHugeFigure(const std::string& where, const std::string& field, const std::string& text);

struct SorBlock {
  std::string name;
  int revision = 0;
  size_t offset = 0, size = 0;
  std::vector<uint8_t> bytes;
};

struct SorEvent {
  uint16_t number = 0;
  int32_t time = 0;  // 100 ps, signed: an event before the zero point has a small negative time
  int16_t attenuation = 0;
  int16_t loss = 0;
  int32_t reflectance = 0;
  std::string code, technique;
  int32_t markers[5] = {};
};

// The KeyEvents block, field by field.
struct SorKey {
  std::vector<SorEvent> events;
  int32_t endToEndLoss = 0;
  int32_t endToEndMarkers[2] = {};
  uint32_t orl = 0;
  int32_t orlMarkers[2] = {};
};

// The fields of an SR-4731 file that the checks compare with.
struct SorFields {
  bool revision2 = false;
  int mapRevision = 0;
  bool cut = false;  // a block runs past the end of the file
  std::vector<SorBlock> blocks;
  uint32_t timeStamp = 0;
  std::string distanceUnit;
  uint32_t wavelength = 0;
  uint32_t spacing = 0;
  uint32_t points = 0;
  uint32_t groupIndex = 0;
  uint32_t averagingTime = 0;
  uint32_t acquisitionRange = 0;
  int32_t acquisitionRangeDistance = 0;
  SorKey key;  // read for revision 2 files
  std::string cableId, fiberId;
  // Where the samples stand against the event times: both in 100 ps.
  int32_t userOffset = 0;         // GenParams
  int32_t acquisitionOffset = 0;  // FxdParams
  uint32_t pulseWidth = 0;        // ns, the first pulse
  // The first DataPts group's samples and its scale factor as stored.
  std::vector<uint16_t> samples;
  uint32_t scaleFactor = 1000;
  // For an edited table judged on the saved file: the times of the opened
  // file's events, where the samples may step though the edit left no
  // event (a deleted one). The first stretch ends at the first of them too.
  std::vector<int32_t> openedEventTimes;

  const SorBlock* Block(const std::string& name) const;
  // (points - 1) x sample spacing, in km.
  double ExtentKm() const;
  // km of a stored time (100 ps), as the Event Table shows it.
  double KmOfTime(double time) const;
  // Samples per 100 ps.
  double SamplesPerTime() const { return 10000.0 / spacing; }
};
bool ReadSorFields(const std::vector<uint8_t>& bytes, SorFields& f);
// Whether the file holds this program's own UserName values (markers and
// cumulative losses a save keeps): a UserName block with a version of 200
// or more and the program's mark, as the reader takes it. An entry the Map
// lists empty, as the writer lists it for a record without those values,
// holds none.
bool HoldsOwnBlock(const SorFields& f);
// Empty when this tool reads the file whole (so the program should too),
// else why not.
std::string WhyNotWhole(const SorFields& f, bool readable, size_t fileSize);
// What this tool read of a file it reads whole, for a refusal's report.
std::string Described(const SorFields& f);

struct Unit {
  std::string name;
  double factor;
};
extern const Unit kUnits[3];

// What the four information windows show: label -> value for the text
// windows, and the Event Table's headings and cells.
struct WindowTexts {
  std::map<std::string, std::string> para, marker, fiber;
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> table;
};

// The application with its five windows, its boxes answered (from
// boxAnswers, else OK / Yes), its dialogs driven by dialogScript (a
// dialog without a script is cancelled), and its choosers answered with
// openPath / savePath (the open chooser is the real one, read for its
// preview).
class Harness {
public:
  explicit Harness(const std::string& scratch);
  ~Harness();
  bool started = false;
  std::unique_ptr<COtdrApp> app;
  COtdrDoc& doc() const;

  std::vector<std::string> boxes;
  std::vector<int> boxAnswers;
  std::vector<std::function<void(plat::Dialog&)>> dialogScript;
  std::vector<int> dialogsShown;
  std::string openPath, savePath, preview;
  bool wantPreview = false;

  void ResetScript();
  static void Pump();
  // File Open on path; true when it became the current trace. The real
  // chooser is built (and its preview read) only withPreview.
  bool FileOpen(const std::string& path, bool withPreview = false);
  // 0 km, 1 kft, 2 mi through the Length Units command.
  void SetUnit(int unit);
  WindowTexts ReadWindows();
  std::map<std::string, std::string> ReadMarkerWindow();

private:
  std::string scratch_;
};

// ---- Expectations from the file and its samples (trace_check_expect.cpp) ----

// Where a stored time (100 ps) stands on the samples, in samples.
double SampleOfTime(const SorFields& f, double time);
// The first pulse's length in samples.
double PulseSamples(const SorFields& f);

// A line fitted on the samples' levels (dB, rising with loss) between two
// events, clear of their dead zones; none where the samples hold no
// trustworthy line (too few, a flat filler run, clipped, noise, a step).
struct SectionLine {
  double level0 = 0, slope = 0;  // level = level0 + slope x sample
  long first = 0, last = 0;      // the samples fitted
  double uncertainty = 0;        // dB, of the level at the section's ends
  double At(double sample) const { return level0 + slope * sample; }
};
std::optional<SectionLine> FitSection(const SorFields& f, double fromSample, double toSample);
// The launch line: the first stretch, from the zero point to the first
// event past it; none where it holds no clean line, or no fibre.
std::optional<SectionLine> LaunchLine(const SorFields& f);
// Whether the first stretch holds no fibre: its line, and its later half,
// fall faster than any fibre loses (the receiver still recovering from the
// front panel's echo all along a short cord).
bool FirstStretchHoldsNoFibre(const SorFields& f);
// The samples' level drop from the launch (the launch line at the zero
// point) to key event row (the line of the section before it, at the
// event); none where either line is not clean.
struct SamplesLoss {
  double value = 0;
  double uncertainty = 0;         // dB, both lines'
  double sectionUncertainty = 0;  // dB, the section's line alone
  long sectionSamples = 1 << 30;  // samples the section's line was fitted on
};
std::optional<SamplesLoss> SamplesCumLoss(const SorFields& f, size_t row);
// The samples' level difference from key event row - 1 to row, each the
// line of the section before it at the event (the launch's at the zero
// point); none where a line is not clean.
std::optional<SamplesLoss> SamplesLevelDifference(const SorFields& f, size_t row);
// The same where the section before key event row is too short for a line
// or holds none: its clear samples' mean carried to the event along the
// fibre's slope (the median slope of the clean sections between later
// events), past the previous event's settling and with no step in it; the
// previous event's level its own line's where clean, else its carried mean.
std::optional<SamplesLoss> SamplesShortDifference(const SorFields& f, size_t row);
// Where the section before key event row holds no clean line: the range
// of the samples' levels over it (from the previous event to a pulse past
// this one) less the launch, widened to the line of the nearest clean
// stretch before it taken at the event; none without a launch line.
struct SamplesRange {
  double low = 0, high = 0;
  double slack = 0;  // dB: 0.05 and the launch line's uncertainty
};
std::optional<SamplesRange> SamplesCumLossRange(const SorFields& f, size_t row);
// The level drop from the launch to the end event; none without an end or
// a clean line.
std::optional<double> SamplesDrop(const SorFields& f);
// The step the samples show at key event row: the next section's line
// less the previous one's, at the event (0 at the launch); none where
// either line is not clean.
std::optional<double> SamplesStep(const SorFields& f, size_t row);

// A reflection on the samples near a stored time: the first sample of its
// rise, its peak and the last sample of its top.
struct ReflectionSpan {
  long rise = 0, peak = 0, top = 0;
};
std::optional<ReflectionSpan> FindReflection(const SorFields& f, double time);

// The judging: each takes the tool's reading of a file and the texts (or
// places) the program shows, and adds what it checked to t.
void JudgeRange(Tally& t, const std::string& where, const std::string& text, const SorFields& f, const Unit& u);
// The Event Table in unit u: locations and distances, stored figures,
// Loss Prev. and every Cum.Loss against the samples.
void JudgeTable(Tally& t, const SorFields& f, const WindowTexts& w, const Unit& u, const std::string& where);
// Loss Prev. and Cum.Loss of the Event Table (any unit) against the
// samples, as JudgeTable judges them; for a table right after an edit and
// after its save reopens, f the saved file, and typedLossRow the row whose
// loss was typed by hand.
void JudgeLosses(Tally& t, const SorFields& f, const WindowTexts& w, const std::string& where,
                 std::optional<size_t> typedLossRow = std::nullopt);
// The kept edit's Cum.Loss and Loss Prev. against the reopened file's, to
// the stored thousandths.
void JudgeReopenedLosses(Tally& t, const WindowTexts& kept, const WindowTexts& reopened, const std::string& where);
// The summary figures a page prints ("label:value" on its lines) against
// Total Fiber Information.
void JudgePrintedSummary(Tally& t, const std::vector<std::string>& lines, const WindowTexts& w, const std::string& where);
// No Loss Prev. below the stored thousandths where the samples show fibre
// between the events (a table of f's key events).
void JudgeLossPrevNotNegative(Tally& t, const SorFields& f, const WindowTexts& w, const std::string& where);
// Total Fiber Information: Total Loss against the End row's Cum.Loss, and
// Total Attn. x Total Length against Total Loss.
void JudgeFiberSummary(Tally& t, const SorFields& f, const WindowTexts& w, const Unit& u, const std::string& where);
// A place shown on the samples for key event row (a mark, marker A) lies
// on the event's reflection.
void JudgeOnReflection(Tally& t, const SorFields& f, size_t row, double shownSample, const std::string& kind,
                       const std::string& where, const std::string& field);
// Marker Information after a click on a row against the file's event.
void JudgeClickedRow(Tally& t, const SorFields& f, size_t row, const std::map<std::string, std::string>& marker,
                     const std::string& where);
// Cum.Loss to A after a click on a row, against the samples' drop to
// that row's event.
void JudgeCumLossToA(Tally& t, const SorFields& f, size_t row, const std::map<std::string, std::string>& marker,
                     const std::string& where);

// Where a drawing shows an event mark, as samples: the place it may stand
// from and to.
struct DrawnMark {
  double from = 0, to = 0;
};
// The marks on a white picture that holds only the trace window's event
// symbols (symbolWidth wide) drawn at pixelsPerSample.
std::vector<DrawnMark> MarksInPicture(const QImage& picture, int symbolWidth, double pixelsPerSample);
// The flags a report graph draws on its box's bottom edge, the box
// spanning samples samples.
std::vector<DrawnMark> MarksInStrokes(const plat::RecordingDc& page, const plat::Rect& box, double samples);
// Each reflective event's reflection has a drawn mark on it.
void JudgeDrawnMarks(Tally& t, const SorFields& f, const std::vector<DrawnMark>& marks, const std::string& where);
bool KeyEventsChanged(const SorKey& a, const SorKey& b);
// The row of the saved file's event that the opened file did not have (an
// Add Event's, whose loss was typed by hand), if there is one.
std::optional<size_t> AddedRow(const SorKey& opened, const SorKey& saved);

// What a save keeps out on purpose, so a reopened window need not read as
// before it: the markers and cumulative losses of a file without the
// program's own block, a re-analysis's thresholds after Save As, and, after
// a Delete of the row the marker was clicked on, the Ins.Loss and Refl. at
// the marker, measured with the handles that row's fit windows gave it: no
// file keeps handles, and once the event is gone the reopened trace
// measures there with its default windows.
struct SaveKeeps {
  bool ownBlock = true;
  bool deletedClickedRow = false;
  bool reanalysisSaveAs = false;
};
bool KeptOutOfASave(const SaveKeeps& k, const std::string& window, const std::string& field);

void CheckRangeText(const std::string& where, const std::string& text, const SorFields& f, const Unit& u);
void CheckReads(Harness& h, const SorFields& f, bool isSor, std::vector<WindowTexts>& byUnit);
// Prints and exports of the current trace against its windows w (in km),
// a Batch Print page of its file among them, and the report graph's marks
// against the samples of f (when the tool reads the file).
void CheckOutputs(Harness& h, const WindowTexts& w, const std::string& scratch, const SorFields* f);
// The event marks as the trace window draws them, against the reflections.
void CheckDrawnMarks(Harness& h, const SorFields& f);
// A click on each row (also after the Return key) against Marker
// Information, the file's event and the reflection on the samples; leaves
// km set.
void CheckClicks(Harness& h, const WindowTexts& km, const SorFields& f);
// Each kept edit saved with Save and Save As, reopened and compared.
void CheckKeeps(Harness& h, const std::string& path, const SorFields& original, const std::string& scratch);
// Batch Edit of one text over a scratch copy, read back.
void CheckBatchEdit(Harness& h, const std::string& path, const SorFields& original, const std::string& scratch);

}  // namespace tracecheck
