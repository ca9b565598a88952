// The auxiliary-marker windows and the analysis modes: slot placement, the
// levels written into the document, the commands and their update handlers.

#include "document/app_globals.h"
#include "graph_env.h"
#include "platform/command.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"

namespace graphtest {
namespace {

// A straight trace, so that every least-squares level is the line itself.
constexpr int kPoints = 4000;
// Every fitted level equals this line up to rounding. For example, Line(400) is 4.8, Line(3100) is
// 10.2 and Line(3600) is 11.2.
double Line(int k) { return 4.0 + 0.002 * k; }

class AuxWindows : public GraphViewTest {
protected:
  AuxWindows() {
    // The view's levels are filled by the update before the markers are placed, so every later fit
    // reads the straight trace.
    LoadSorTrace(kPoints, 40.0, Line);
    doc->UpdateAllViews(nullptr, 0);  // the view's own levels
    doc->m_nMarkerA = 1500;
    doc->m_nMarkerB = 3000;
  }
  // The insertion-loss slots are stored four to a marker, so marker 1's slots start at element 4.
  // The reflectance slots below are stored three to a marker.
  AuxMarker* Il(int m) { return &doc->m_insLossMarkers[m * 4]; }
  AuxMarker* Refl(int m) { return &doc->m_reflMarkers[m * 3]; }
  void SetIl(int m, int a, int b, int c, int d) {
    const int s[4] = {a, b, c, d};
    // Each slot gets the value -1.0, so a test can tell whether the calculation wrote a level into
    // it.
    for (int k = 0; k < 4; ++k) Il(m)[k] = {s[k], 0, -1.0};
  }
};

// One case gives the mode to set, the four slot indexes before CalcInsertionLossWindow and the
// four expected after it.
struct IlCase {
  const char* what;
  int mode;
  int in[4];
  int out[4];
};

TEST_F(AuxWindows, InsertionLossSlotsAreOrderedLimitedAndLevelled) {
  // Worked cases: a one-sample pair at 1200 widens to 1200-500=700. A right pair pushed past the
  // left end at 1200 starts at 1260. With the mode off, the right pair restarts at marker A's 1500
  // and runs 500 samples to 2000. With 4000 samples, a pushed pair that would reach 3999 stops at
  // 3998.
  const IlCase cases[] = {
      {"one sample far in widens 500 to the left", 1, {1200, 1200, 1800, 2300}, {700, 1200, 1800, 2300}},
      {"one sample near the start stays", 1, {400, 400, 1800, 2300}, {400, 400, 1800, 2300}},
      {"swapped ends", 1, {1200, 700, 2300, 1800}, {700, 1200, 1800, 2300}},
      {"right pair left of the left end is pushed 60 past it", 1, {700, 1200, 1000, 1600}, {700, 1200, 1260, 1600}},
      {"a pushed right pair keeps its end", 1, {3000, 3500, 100, 3700}, {3000, 3500, 3560, 3700}},
      {"a pushed right pair that would end before it starts ends there", 1, {700, 1200, 1000, 1100},
       {700, 1200, 1260, 1260}},
      // The fit takes no window that reaches the last sample.
      {"a pushed right pair stops before the last sample", 1, {3000, 3990, 100, 3999}, {3000, 3990, 3998, 3998}},
      {"mode off: a short right pair goes back to the marker", 0, {700, 1200, 1510, 1700}, {700, 1200, 1500, 2000}},
      {"mode off: a single-sample left pair at 500 moves left", 0, {500, 500, 1800, 2300}, {0, 500, 1800, 2300}},
      {"out of range samples are held in the trace", 1, {-50, -10, 3990, 9000}, {0, 0, 3990, 3998}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doc->m_nAuxMarkerMode = c.mode;
    // All four slots are rewritten for each case, so no case inherits indexes or levels from the
    // one before.
    SetIl(0, c.in[0], c.in[1], c.in[2], c.in[3]);
    view->CalcInsertionLossWindow(0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Il(0)[k].nIndex, c.out[k]) << "slot " << k;
      EXPECT_LT(Il(0)[k].dValue, 1e9) << "slot " << k << ": every level is a level";
    }
  }
}

// Worked numbers: the single-sample pair at 400 takes the view's level 4.8 plus the offset, giving
// 5.3. The right pair 3100–3600 is fitted, giving 10.7 and 11.7. The paint counter rises by one
// for each call.
TEST_F(AuxWindows, InsertionLossLevelsComeFromTheFitOrTheTraceLevelPlusTheOffset) {
  doc->m_nAuxMarkerMode = 1;
  view->m_dTraceOffset = 0.5;
  SetIl(1, 400, 400, 3100, 3600);
  const int before = view->m_nIlAuxPainted;
  view->CalcInsertionLossWindow(1);
  EXPECT_NEAR(Il(1)[0].dValue, Line(400) + 0.5, 1e-9);  // single sample: the view's level
  EXPECT_NEAR(Il(1)[1].dValue, Line(400) + 0.5, 1e-9);
  EXPECT_NEAR(Il(1)[2].dValue, Line(3100) + 0.5, 1e-6);  // the fitted line
  EXPECT_NEAR(Il(1)[3].dValue, Line(3600) + 0.5, 1e-6);
  EXPECT_EQ(view->m_nIlAuxPainted, before + 1);
  // Marker A's slots are not touched.
  EXPECT_EQ(Il(0)[0].nIndex, 0);
}

// With the new-trace flag set, the call clears the flag and zeroes the offset before computing
// levels. Slot 0 therefore gets Line(100)=4.2 rather than 6.2.
TEST_F(AuxWindows, ANewTraceResetsTheOffsetFirst) {
  view->m_dTraceOffset = 2.0;
  doc->m_bNewTraceMarks = 1;
  SetIl(0, 100, 100, 1800, 2300);
  view->CalcInsertionLossWindow(0);
  EXPECT_EQ(doc->m_bNewTraceMarks, 0);
  EXPECT_EQ(view->m_dTraceOffset, 0.0);
  EXPECT_NEAR(Il(0)[0].dValue, Line(100), 1e-9);
}

struct ReflCase {
  const char* what;
  int mode;
  int in[3];
  int out[3];
};

TEST_F(AuxWindows, ReflectanceSlotsPutThePeakAfterThePair) {
  // Worked cases: a peak at 1200 before the pair end 1500 moves to 1510. Near the end, 3995+10
  // would pass the last sample, so the peak is held at 3999. With the mode off, a one-sample pair
  // at 1200 widens to 700, and the peak is set to the pair end, 1200.
  const ReflCase cases[] = {
      {"peak left of the pair end goes 10 past it", 2, {1000, 1500, 1200}, {1000, 1500, 1510}},
      {"peak near the end stops at the last sample", 2, {3000, 3995, 10}, {3000, 3995, 3999}},
      {"swapped pair", 2, {1500, 1000, 1600}, {1000, 1500, 1600}},
      {"mode off: one sample far in widens and the peak joins the pair end", 0, {1200, 1200, 1800}, {700, 1200, 1200}},
      {"mode off: one sample near the start stays", 0, {300, 300, 900}, {300, 300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doc->m_nAuxMarkerMode = c.mode;
    for (int k = 0; k < 3; ++k) Refl(0)[k] = {c.in[k], 0, -1.0};
    view->CalcReflectanceWindow(0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Refl(0)[k].nIndex, c.out[k]) << "slot " << k;
  }
}

TEST_F(AuxWindows, ReflectancePeakTakesTheTraceLevelWithoutAFit) {
  doc->m_nAuxMarkerMode = 2;
  // A spike at the peak: the pair's fit does not reach it.
  view->m_dLevel[2000] = 1.0;
  Refl(1)[0] = {1000, 0, 0.0};
  Refl(1)[1] = {1500, 0, 0.0};
  Refl(1)[2] = {2000, 0, 0.0};
  view->CalcReflectanceWindow(1);
  EXPECT_NEAR(Refl(1)[0].dValue, Line(1000), 1e-6);
  EXPECT_NEAR(Refl(1)[1].dValue, Line(1500), 1e-6);
  EXPECT_DOUBLE_EQ(Refl(1)[2].dValue, 1.0);
}

// With zero points, both calculations return without writing. The indexes stay at 5, and the
// levels stay at -1.0 and 1.0.
TEST_F(AuxWindows, AnEmptyTraceLeavesTheSlotsAlone) {
  doc->m_nPoints = 0;
  SetIl(0, 5, 5, 7, 7);
  Refl(0)[0] = {5, 0, 1.0};
  view->CalcInsertionLossWindow(0);
  view->CalcReflectanceWindow(0);
  EXPECT_EQ(Il(0)[0].nIndex, 5);
  EXPECT_EQ(Il(0)[0].dValue, -1.0);
  EXPECT_EQ(Refl(0)[0].dValue, 1.0);
}

// A second view of the document, to see what the commands tell the others.
class CountingView : public plat::View {
public:
  // Each update is counted, and its sender and hint are kept, so the tests can check who notified
  // and with what.
  void OnUpdate(plat::View* sender, long hint) override {
    ++updates;
    lastSender = sender;
    lastHint = hint;
  }
  int updates = 0;
  plat::View* lastSender = nullptr;
  long lastHint = -1;
};

class Modes : public GraphViewTest {};

TEST_F(Modes, EachCommandSwitchesItsModeOnOrOffAndTellsTheOtherViews) {
  LoadSorTrace(100, 1.0, Line);
  CountingView other;
  doc->AddView(&other);
  struct Step {
    int command;
    int before;
    int after;
  };
  // Insertion loss toggles between 1 and 0, and reflectance toggles between 2 and 0. From the
  // other command's mode, each switches straight to its own.
  const Step steps[] = {
      {ID_VIEW_INSERTION_LOSS, 0, 1}, {ID_VIEW_INSERTION_LOSS, 1, 0}, {ID_VIEW_INSERTION_LOSS, 2, 1},
      {ID_VIEW_REFLECTANCE, 0, 2},    {ID_VIEW_REFLECTANCE, 2, 0},    {ID_VIEW_REFLECTANCE, 1, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.command << " from " << s.before);
    doc->m_nAuxMarkerMode = s.before;
    const int seen = other.updates;
    ASSERT_TRUE(view->OnCmdMsg(s.command));
    EXPECT_EQ(doc->m_nAuxMarkerMode, s.after);
    // Each command sends exactly one update to the other views, with the sending view as sender
    // and hint 0.
    EXPECT_EQ(other.updates, seen + 1);
    EXPECT_EQ(other.lastSender, view);
    EXPECT_EQ(other.lastHint, 0);
  }
  // The stack view is detached before it goes out of scope.
  doc->RemoveView(&other);
}

TEST_F(Modes, TheLockTogglesWithoutTellingAnyone) {
  LoadSorTrace(100, 1.0, Line);
  CountingView other;
  doc->AddView(&other);
  ASSERT_TRUE(view->OnCmdMsg(ID_VIEW_LOCK_MARKERS));
  EXPECT_EQ(doc->m_bLockAB, 1);
  // A lock value of 7 counts as on, so the next toggle clears it to 0 rather than setting it to 1.
  doc->m_bLockAB = 7;
  ASSERT_TRUE(view->OnCmdMsg(ID_VIEW_LOCK_MARKERS));
  EXPECT_EQ(doc->m_bLockAB, 0);
  EXPECT_EQ(other.updates, 0);
  doc->RemoveView(&other);
}

TEST_F(Modes, UpdateHandlersNeedATraceAndCheckTheCurrentMode) {
  struct Case {
    const char* name;
    int mode;
    int lock;
    bool enabled;
    int ilCheck, reflCheck, lockCheck;
  };
  // The names "space" and "" disable all three commands. Any file name enables them. The lock's
  // check follows m_bLockAB even while disabled, as the "space" case shows.
  const Case cases[] = {
      {"space", 1, 1, false, 0, 0, 1},
      {"", 2, 0, false, 0, 0, 0},
      {"a.sor", 1, 0, true, 1, 0, 0},
      {"a.sor", 2, 1, true, 0, 1, 1},
      {"a.trc", 0, 0, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc->m_strTraceName = c.name;
    doc->m_nAuxMarkerMode = c.mode;
    doc->m_bLockAB = static_cast<uint8_t>(c.lock);
    // Fresh CmdUI objects are made for each case, so no enabled or checked state carries over from
    // the previous case.
    plat::CmdUI il(ID_VIEW_INSERTION_LOSS), refl(ID_VIEW_REFLECTANCE), lock(ID_VIEW_LOCK_MARKERS);
    ASSERT_TRUE(view->OnUpdateCmdUI(il));
    ASSERT_TRUE(view->OnUpdateCmdUI(refl));
    ASSERT_TRUE(view->OnUpdateCmdUI(lock));
    EXPECT_EQ(il.enabled(), c.enabled);
    EXPECT_EQ(refl.enabled(), c.enabled);
    EXPECT_EQ(lock.enabled(), c.enabled);
    EXPECT_EQ(il.checked(), c.ilCheck);
    EXPECT_EQ(refl.checked(), c.reflCheck);
    EXPECT_EQ(lock.checked(), c.lockCheck);
  }
}

}  // namespace
}  // namespace graphtest

namespace {

// Bitmap 226 is not among the program's bitmaps: the pixel copy draws nothing.
TEST(BitmapPixel, DrawsNothingWithoutItsBitmap) {
  COtdrDisplayView view;
  plat::RecordingDc dc;
  // The recording DC captures every drawing call, so an empty record shows that nothing was drawn.
  view.DrawBitmapPixel(&dc, 10, 20);
  EXPECT_TRUE(dc.calls().empty());
}

}  // namespace
