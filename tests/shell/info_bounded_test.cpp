// Mutated trace files through the four information windows, the table's
// clicks and keys, the editing commands and the reanalysis: no crash and
// no access outside an array, whatever the file holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/reanalysis.h"
#include "document/sor_reader.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/scroll_view.h"
#include "shell/info_fixture.h"
#include "support/trace_generator.h"

namespace {

using tracegen::EventKind;

// Replaces message boxes and dialogs with automatic answers for the fuzz run, and puts the
// previous handlers back on destruction.
class InfoBounded : public InfoViewsTest {
protected:
  InfoBounded() {
    previousBoxes_ = plat::SetMessageBoxHandler([](const plat::MessageBoxRequest& r) {
      // The low four bits of the type hold the button set; Yes/No boxes answer Yes and all others
      // OK, so every confirmation goes ahead.
      return (r.type & 0xF) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
    });
    // The first dialog of a command is confirmed as it stands; one shown
    // again after a refusal is cancelled.
    previousDriver_ = plat::SetDialogDriver([this](plat::Dialog& d) {
      // Counting within one command, the first dialog is confirmed and any later one is cancelled,
      // so a command cannot keep reshowing a dialog. A dialog the click did not end is ended with
      // Cancel.
      d.Click(shownInCommand_++ == 0 ? plat::IDOK : plat::IDCANCEL);
      if (!d.IsEnded()) d.EndDialog(plat::IDCANCEL);
    });
  }
  ~InfoBounded() override {
    plat::SetDialogDriver(std::move(previousDriver_));
    plat::SetMessageBoxHandler(std::move(previousBoxes_));
  }
  template <class F>
  void Command(F f) {
    // Resets the per-command count so that each command's first dialog is confirmed.
    shownInCommand_ = 0;
    f();
  }
  void PaintAll() {
    // Only the three text windows are painted; the table is exercised through its clicks and keys.
    for (plat::WidgetView* v : {static_cast<plat::WidgetView*>(para.get()), static_cast<plat::WidgetView*>(gxd.get()),
                                static_cast<plat::WidgetView*>(gxl.get())}) {
      Draw(*v);
    }
  }

private:
  int shownInCommand_ = 0;
  plat::MessageBoxHandler previousBoxes_;
  plat::DialogDriver previousDriver_;
};

TEST_F(InfoBounded, MutatedFilesThroughEveryWindowAndCommand) {
  tracegen::TraceRecipe cfg;
  cfg.points = 1500;
  cfg.pulseNs = 100;
  cfg.noiseSigmaDb = 0.3;
  // A 1500-point trace with reflective, non-reflective and fiber-end events gives a well-formed
  // file to mutate.
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                {EventKind::Reflective, 0.8, 0.5, -45.0},
                {EventKind::NonReflective, 1.6, 0.3},
                {EventKind::FiberEnd, 2.4, 0.0, -30.0}};
  const std::string source = Path("src.sor");
  ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(cfg), source));
  const sorfix::Bytes original = ReadBack(source);
  ASSERT_FALSE(original.empty());

  // The fixed seed makes every run mutate the same bytes, so a failing round reproduces.
  std::mt19937 rng(20261212);
  int accepted = 0;
  auto rec = std::make_unique<SorRecord>();
  for (int round = 0; round < 2000; ++round) {
    sorfix::Bytes bytes = original;
    // Each round makes one to six changes: a random byte, a single flipped bit, or 0xFF or 0x00.
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int f = 0; f < flips; ++f) {
      const size_t at = rng() % bytes.size();
      switch (rng() % 3) {
        case 0:
          bytes[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        default:
          bytes[at] = (rng() % 2) ? 0xFF : 0x00;
          break;
      }
    }
    SorReadFlags flags;
    // Files the reader rejects or the document fails to open are skipped and not counted.
    if (!ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *rec, flags)) continue;
    const std::string path = WriteFile("m.sor", bytes);
    if (OpenQuiet(path) == 0) continue;
    ++accepted;
    SCOPED_TRACE(testing::Message() << "round " << round);
    doc->PrepareTraceDisplay(0);
    // Rounds alternate between one and two open traces, so both counts run.
    g_nOpenTraceCount = 1 + round % 2;  // the saved markers are taken over with two traces
    for (plat::View* v : Views()) v->OnInitialUpdate();
    PaintAll();
    // Row clicks are capped at 50, and each row is clicked once with each marker active.
    const int rows = std::min(table->GetItemCount(), 50);
    for (int marker = 0; marker < 2; ++marker) {
      doc->m_nActiveMarker = marker;
      for (int r = 0; r < rows; ++r) table->ClickItem(r);
    }
    for (int vk : {plat::VK_LEFT, plat::VK_UP, plat::VK_RIGHT, plat::VK_DOWN}) table->PressKey(vk);
    PaintAll();
    if (rows > 0) {
      table->SetSelectionMark(rows - 1);
      Command([&] { table->OnModifyEvent(); });
      // The second row is used, or the first when only one row exists.
      table->SetSelectionMark(std::min(1, table->GetItemCount() - 1));
      Command([&] { table->OnDeleteEvent(); });
    }
    Command([&] { table->OnAddEvent(); });
    g_bEventsChangedFiberInfo = 1;
    PaintAll();
    Command([&] { table->TraceReanalysis(); });
    PaintAll();
    // Every count and index the windows read stays within its array.
    EXPECT_GE(doc->m_nEventCount, 0);
    EXPECT_LE(doc->m_nEventCount, kMaxEventRows);
    EXPECT_LE(doc->m_sorRecord.key.eventCount, kSorMaxKeyEvents);
    EXPECT_EQ(table->GetItemCount(), doc->m_nEventCount);
    if (doc->m_nPoints > 0) {
      EXPECT_GE(doc->m_nMarkerA, 0);
      // Marker A stays between 0 and the point count.
      EXPECT_LT(doc->m_nMarkerA, std::max(doc->m_nPoints, 1) + 1);
    }
  }
  // More than 100 of the 2000 rounds must get past reading and opening, so the windows are
  // actually exercised.
  EXPECT_GT(accepted, 100);
}

}  // namespace
