/*
 * Tests the upload progress dialog. On each timer tick it reads the shared globals (status, index
 * and the not-stored count) and shows a text, a bar position, an OK button enabled only in final
 * states, and a timer that stops once the upload ends. The timers are manual, so each advance of
 * kTimerMs is one refresh. Run records a Look at the start and after each tick, and a callback can
 * move the globals between ticks. The fixture sets the globals to -1, -1 and 0 before and after
 * each test so no state carries over.
 */
#include <gtest/gtest.h>

#include "document/app_globals.h"
#include "link/upload_dlg.h"
#include "platform/timer.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"

namespace {

// One snapshot of the dialog: status text, bar position, OK enabled, timer armed.
struct Look {
  std::string text;
  int pos;
  bool ok;
  bool timer;
};

class UploadDlgTest : public ::testing::Test {
protected:
  UploadDlgTest() {
    InitLanguageStrings();
    SelectLanguage(0);
    Set(-1, -1);
    g_nUploadNotStored.store(0);
  }
  ~UploadDlgTest() override {
    Set(-1, -1);
    g_nUploadNotStored.store(0);
  }
  // Publishes n as the status and i as the index, as a worker would.
  static void Set(int n, int i) {
    g_nUploadStatus.store(n);
    g_nUploadIndex.store(i);
  }
  // The cast holds because the only dialog Run scripts is the CUploadDlg it runs.
  static Look LookAt(plat::Dialog& d) {
    auto& u = static_cast<CUploadDlg&>(d);
    return {d.GetDlgItemText(CUploadDlg::kIdStatus), d.ProgressGetPos(CUploadDlg::kIdProgress),
            d.IsWindowEnabled(plat::IDOK), u.IsTimerSet()};
  }
  // Runs the dialog: the look after the start, then after each of ticks
  // timer periods; before tick k, change(k) may move the worker on.
  std::vector<Look> Run(int ticks, std::function<void(int)> change = {}) {
    // Looks holds ticks + 1 entries. Escape closes the dialog, so DoModal returns IDCANCEL.
    std::vector<Look> looks;
    dialogs.Next()
        .Do([&](plat::Dialog& d) {
          looks.push_back(LookAt(d));
          for (int k = 1; k <= ticks; ++k) {
            if (change) change(k);
            timers.Advance(CUploadDlg::kTimerMs);
            looks.push_back(LookAt(d));
          }
        })
        .Escape();
    CUploadDlg dlg;
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    return looks;
  }
  plat::ManualTimers timers;
  ScriptedDialogs dialogs;
};

}  // namespace

// Final states turn the timer off and enable OK: no files, all received, an index past the count,
// and errors. Error rows leave the bar at 0. While receiving, the text shows index + 1: in the row
// with 60 files and index 30, the text says No. 31 and the bar sits at 30/60 = 50.
TEST_F(UploadDlgTest, StatesTable) {
  struct Row {
    int n, i;
    const char* text;
    int pos;
    bool ok, timer;
  } rows[] = {
      {-1, -1, "Connecting Port......", 0, false, true},
      {0, 0, "There's No File In OTDR!", 100, true, false},
      {3, -1, "Total  3 Files, Now Receiving No. 0 ......", 0, false, true},  // -33 + creep, clamped
      {3, 3, "Total  3 Files, Have Been Recieved!", 100, true, false},
      {3, 7, "Total  3 Files, Have Been Recieved!", 100, true, false},
      {-2, 0, "Can't Open Port,Ensure the Port is Free!", 0, true, false},
      {-4, 0, "Can't Open Port,Ensure the Port is Free!", 0, true, false},
      {-3, 0, "Can't Read Data,Ensure the OTDR is Connected.", 0, true, false},
      {-212, -1, "Warning! Select new version please!", 0, true, false},
      {60, 30, "Total  60 Files, Now Receiving No. 31 ......", 50, false, true},  // no creep at 51+
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    Set(r.n, r.i);
    // One tick: a state final at the start still ends with the timer off.
    const std::vector<Look> looks = Run(1);
    ASSERT_EQ(looks.size(), 2u);
    const Look& l = looks.back();
    EXPECT_EQ(l.text, r.text);
    EXPECT_EQ(l.pos, r.pos);
    EXPECT_EQ(l.ok, r.ok);
    EXPECT_EQ(l.timer, r.timer);
  }
  EXPECT_EQ(dialogs.shown().front().caption, "Upload Trace File");
}

// A nonzero not-stored count adds a second line under the received total.
TEST_F(UploadDlgTest, NotStoredFilesGetASecondLine) {
  Set(5, 5);
  g_nUploadNotStored.store(2);
  const std::vector<Look> looks = Run(0);
  EXPECT_EQ(looks[0].text, "Total  5 Files, Have Been Recieved!\n2 of them could not be stored in the folder.");
}

// CutOffTexts lists controls whose text does not fit. The check expects none, with three-digit
// totals, in both languages.
TEST_F(UploadDlgTest, TheNotStoredLineShowsWholeAtManyFilesInBothLanguages) {
  // Two- and three-digit counts make the longest lines.
  Set(120, 120);
  g_nUploadNotStored.store(37);
  for (int language : {0, 1}) {
    SelectLanguage(language);
    std::string text;
    std::vector<std::string> cut;
    dialogs.Next()
        .Do([&](plat::Dialog& d) {
          text = d.GetDlgItemText(CUploadDlg::kIdStatus);
          cut = CutOffTexts(d);
        })
        .Escape();
    CUploadDlg dlg;
    dlg.DoModal();
    EXPECT_NE(text.find("37"), std::string::npos) << language;
    EXPECT_EQ(cut, std::vector<std::string>{}) << language << ": " << text;
  }
  SelectLanguage(0);
}

// The bar starts in the same tick sequence for each row. With 7 files it reaches 4 after nine
// ticks. With 13 files each file's share is smaller, so the same position takes more ticks.
TEST_F(UploadDlgTest, TheCreepIsASinglePrecisionFloat) {
  // The k-th update of file 0 (the start counts as the first).
  struct Row {
    int n;
    std::vector<int> pos;
  } rows[] = {
      {7, {0, 0, 1, 1, 2, 2, 3, 3, 3, 4}},
      {13, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.n);
    Set(r.n, 0);
    const std::vector<Look> looks = Run(static_cast<int>(r.pos.size()) - 1);
    std::vector<int> got;
    for (const Look& l : looks) got.push_back(l.pos);
    EXPECT_EQ(got, r.pos);
  }
}

// With 2 files each file is worth 50. The bar creeps 1, 3, 4, 6, 7, 9 and halts at 49, just under
// file 0's share, from tick 32. Moving the index to 1 on tick 40 jumps it to 51 and shows No. 2.
TEST_F(UploadDlgTest, TwoFilesCreepToTheirShareThenJump) {
  Set(2, 0);
  const std::vector<Look> looks = Run(40, [](int k) {
    if (k == 40) g_nUploadIndex.store(1);
  });
  std::vector<int> got;
  for (const Look& l : looks) got.push_back(l.pos);
  EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 6), (std::vector<int>{1, 3, 4, 6, 7, 9}));
  EXPECT_EQ(got[31], 48);
  EXPECT_EQ(got[32], 49);
  EXPECT_EQ(got[39], 49);
  EXPECT_EQ(got[40], 51);
  EXPECT_EQ(looks[40].text, "Total  2 Files, Now Receiving No. 2 ......");
}

// Enter does not close the dialog while OK is disabled. After the worker publishes 2 of 2 and one
// tick passes, OK closes it with IDOK, and no timer is left running.
TEST_F(UploadDlgTest, EnterDoesNothingWhileOkIsDisabledAndOkClosesAtTheEnd) {
  Set(2, 0);
  dialogs.Next()
      .Enter()
      .Do([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Do([&](plat::Dialog&) {
        Set(2, 2);
        timers.Advance(CUploadDlg::kTimerMs);
      })
      .Ok();
  CUploadDlg dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(timers.ActiveTimers(), 0);
}
