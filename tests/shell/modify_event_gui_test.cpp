// Modify Event as a person runs it in the program: the file opened through
// File Open, a row of the Event Table clicked, the real dialog up with its
// own event loop and OK pressed, the trace saved and its bytes read again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/event_edit.h"
#include "document/app_globals.h"
#include "platform/command_router.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/info_frames.h"
#include "shell/main_frame.h"
#include "shell/modify_event_dlg.h"
#include "shell/table_view.h"

namespace {

constexpr int32_t kGi = 146800;

uint32_t TimeOf(double km) { return static_cast<uint32_t>(std::lround(km * kGi / 2.99792458)); }

// As instruments write them: no block of the program's own, a start, an
// event at time 0 that holds a gain, a saturated reflective event ("2"),
// a non-reflective one holding a reflectance the file marks as none and
// the largest attenuation the field holds, the end; an end-to-end start marker before the trace.
sorfix::Builder InstrumentFile(bool farFitMarker = false, const sorfix::GenParams& gen = {},
                               const sorfix::SupParams& sup = {}, bool makersBlocks = false) {
  sorfix::FxdParams f;
  f.groupIndex = kGi;
  f.dataSpacing = {979333};
  f.actualWavelength = 15500;
  f.acquisitionRangeDistance = 100000;
  f.distanceUnit = "mt";
  sorfix::KeyEvents k;
  struct Plan {
    double km;
    const char* code;
    int16_t loss;
    int32_t reflectance;
  };
  const Plan plans[] = {{0.0, "1F9999", 0, -45123},
                        {0.0, "0F9999", -52, -2147483647},
                        {3.0, "2F9999", 0, -33074},
                        {5.0, "0F9999", 153, -2147483647},
                        {9.0, "1E9999", 0, -14501}};
  for (size_t i = 0; i < std::size(plans); ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = TimeOf(plans[i].km);
    e.attenuation = i == 3 ? 32767 : 207;
    e.loss = plans[i].loss;
    e.reflectance = plans[i].reflectance;
    e.code = plans[i].code;
    const int32_t t = static_cast<int32_t>(e.propagationTime);
    e.markers = {t - 300, t, t + 200, t + 900, t + 50};
    // Instruments' marker locations need not lie near their event.
    if (farFitMarker && i == 3) e.markers[1] = static_cast<int32_t>(TimeOf(0.5));
    k.events.push_back(e);
  }
  k.endToEndMarkers = {-51234, static_cast<int32_t>(TimeOf(9.0))};
  k.endToEndLoss = 2417;
  k.opticalReturnLoss = 31456;
  sorfix::DataPts d;
  sorfix::DataGroup g;
  for (int i = 0; i < 5000; ++i) g.samples.push_back(static_cast<uint16_t>(10000 + 2 * i));
  d.groups.push_back(g);
  if (makersBlocks) return sorfix::InstrumentLayout(gen, sup, f, k, d);
  return sorfix::Builder().Gen(gen).Sup(sup).Fxd(f).Data(d).Key(k).Lnk();
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<size_t>(i));
  return v;
}

// The KeyEvents block's bytes, found through the Map (whose own size
// comes first and whose count counts itself).
std::vector<uint8_t> KeyEventsBlock(const std::vector<uint8_t>& file) {
  size_t at = 4 + 2;
  uint32_t offset = Le(file, at, 4);
  at += 4;
  const int count = static_cast<int>(Le(file, at, 2));
  at += 2;
  for (int i = 1; i < count; ++i) {
    const size_t end = std::find(file.begin() + static_cast<long>(at), file.end(), 0) - file.begin();
    const std::string name(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
    at = end + 1 + 2;
    const uint32_t size = Le(file, at, 4);
    at += 4;
    if (name == "KeyEvents") return {file.begin() + offset, file.begin() + offset + size};
    offset += size;
  }
  ADD_FAILURE() << "no KeyEvents block";
  return {};
}

class ModifyEventGui : public shelltest::EventTableAppTest {
protected:
  // Presses OK on the dialog once it runs its own loop; the caption is
  // what the person saw.
  // fill, when given, types into the dialog first.
  void PressOkWhenShown(std::function<void(QWidget*)> fill = {}) {
    QMetaObject::invokeMethod(
        qApp,
        [this, fill] {
          QWidget* w = QApplication::activeModalWidget();
          if (w == nullptr) {
            ADD_FAILURE() << "no modal dialog up";
            return;
          }
          caption = w->windowTitle().toStdString();
          if (fill) fill(w);
          Press(w, "OK");
          // A refused OK leaves the dialog up: the test fails rather than
          // waits.
          QMetaObject::invokeMethod(
              qApp,
              [dialog = QPointer<QWidget>(w)] {
                if (dialog && QApplication::activeModalWidget() == dialog) {
                  ADD_FAILURE() << "OK was refused";
                  Press(dialog, "Cancel");
                }
              },
              Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }
  // Clicks the row, then Modify with the dialog's Ins.Loss typed as loss and
  // OK pressed.
  void ModifyLoss(int row, const std::string& loss) {
    table->ClickItem(row);
    PressOkWhenShown([loss](QWidget* w) { Type(w, CModifyEventDlg::kIdLoss, loss); });
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_EDIT_MODIFY_EVENT));
  }
  // Types into the dialog's field with that control id, as a person would
  // after clicking it.
  static void Type(QWidget* dialog, int id, const std::string& text) {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->property("lumaControlId").toInt() == id && e->isEnabled()) {
        e->setFocus();
        e->setText(QString::fromStdString(text));
        return;
      }
    ADD_FAILURE() << "no field " << id;
  }
  static void Press(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == text) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << text.toStdString();
  }
  std::string caption;
};

// OK with nothing changed leaves every byte of the key events as the file
// held them: the saturated reflective event keeps its code and reflectance,
// the event at time 0 its gain, the end-to-end start marker its value.
TEST_F(ModifyEventGui, AnUntouchedModifyKeepsTheKeyEventsByteForByte) {
  const std::string path = WriteSor("instr.sor", InstrumentFile());
  const std::vector<uint8_t> before = KeyEventsBlock(Bytes(path));
  ASSERT_FALSE(before.empty());
  for (int row : {1, 2, 3, 4}) {
    SCOPED_TRACE(row);
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    table->ClickItem(row);
    PressOkWhenShown();
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_EDIT_MODIFY_EVENT));
    EXPECT_EQ(caption, "Modify Event");
    // The windows draw (the Total Fiber window would store a new ORL).
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_EQ(KeyEventsBlock(Bytes(path)), before);
  }
}

// Add Event proposes values fitted at the marker; on an instrument's trace
// the fit can lie outside what the dialog accepts. OK on the proposal adds
// the event instead of refusing a value the person never typed.
TEST_F(ModifyEventGui, AddEventOkOnTheProposedValuesAddsTheEvent) {
  const std::string path = WriteSor("far.sor", InstrumentFile(true));
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  COtdrDoc& d = doc();
  const int keysBefore = d.m_sorRecord.key.eventCount;
  int m = 0;
  while (m + 1 < d.m_nPoints &&
         COtdrDoc::GetDistance_Position(m, 0, d.m_sorRecord, d.m_trcRecord, d.m_dRange) < 5.1)
    ++m;
  d.m_nActiveMarker = 0;
  d.m_nMarkerA = m;
  g_dMarkerADist = COtdrDoc::GetDistance_Position(m, 0, d.m_sorRecord, d.m_trcRecord, d.m_dRange);
  ASSERT_GT(std::fabs(DefaultAddAttenuation(d, g_dMarkerADist, m)), 32.0);
  PressOkWhenShown();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
  EXPECT_EQ(caption, "Add Event");
  EXPECT_EQ(d.m_sorRecord.key.eventCount, keysBefore + 1);
}

// A signed zero typed as Add Event's attenuation is a zero the dialog
// takes, on a trace with an instrument's flat filler before the
// backscatter.
TEST_F(ModifyEventGui, AddEventTakesASignedZero) {
  sorfix::FxdParams f;
  f.groupIndex = kGi;
  f.dataSpacing = {979333};
  f.actualWavelength = 16250;
  f.distanceUnit = "km";
  sorfix::KeyEvents k;
  const struct {
    double km;
    const char* code;
    int16_t loss;
    int32_t reflectance;
  } plans[] = {{0.0, "1F9999", 0, -45123}, {0.5, "1F9999", 410, -45665}, {3.0, "1E9999", 0, -12445}};
  for (size_t i = 0; i < std::size(plans); ++i) {
    sorfix::KeyEventPlan e;
    e.number = static_cast<uint16_t>(i);
    e.propagationTime = TimeOf(plans[i].km);
    e.attenuation = 200;
    e.loss = plans[i].loss;
    e.reflectance = plans[i].reflectance;
    e.code = plans[i].code;
    const int32_t t = static_cast<int32_t>(e.propagationTime);
    e.markers = {t, t + 20, t + 40, t + 60, t + 80};
    k.events.push_back(e);
  }
  sorfix::DataPts d;
  sorfix::DataGroup g;
  // 0.1 m a sample: the filler runs to the first event, the backscatter after.
  for (int i = 0; i < 5000; ++i) g.samples.push_back(48000);
  for (int i = 0; i < 30000; ++i) g.samples.push_back(static_cast<uint16_t>(20000 + i / 50));
  d.groups.push_back(g);
  const std::string path =
      WriteSor("filler.sor", sorfix::Builder().Gen().Sup().Fxd(f).Data(d).Key(k).Lnk());
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  COtdrDoc& doc = this->doc();
  ASSERT_EQ(table->GetItemCount(), 3);
  const std::string attn = "-0.000";
  table->ClickItem(0);
  PressOkWhenShown([attn](QWidget* w) {
    Type(w, CModifyEventDlg::kIdLocation, "0.2500");
    Type(w, CModifyEventDlg::kIdLoss, "0.123");
    Type(w, CModifyEventDlg::kIdAttenuation, attn);
  });
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_EVENT_ADD));
  EXPECT_EQ(doc.m_sorRecord.key.eventCount, 4);
  EXPECT_EQ(table->GetItemCount(), 4);
}

// Instruments write header texts longer than the record's fields, in code
// pages GBK cannot read. A Modify and a Save change the key events only:
// every header text goes back as the file held it.
TEST_F(ModifyEventGui, AModifyThenSaveKeepsTheHeaderTextsByteForByte) {
  const std::string path =
      WriteSor("texts.sor", InstrumentFile(false, sorfix::InstrumentGen(), sorfix::InstrumentSup()));
  const std::vector<uint8_t> file = Bytes(path);
  const std::vector<uint8_t> gen = sorfix::ListedBlock(file, "GenParams");
  const std::vector<uint8_t> sup = sorfix::ListedBlock(file, "SupParams");
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  ASSERT_NO_FATAL_FAILURE(ModifyLoss(3, "0.200"));
  ASSERT_TRUE(doc().IsModified());
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  EXPECT_FALSE(doc().IsModified());
  const std::vector<uint8_t> saved = Bytes(path);
  EXPECT_NE(KeyEventsBlock(saved), KeyEventsBlock(file));
  EXPECT_EQ(sorfix::ListedBlock(saved, "GenParams"), gen);
  EXPECT_EQ(sorfix::ListedBlock(saved, "SupParams"), sup);
}

// Instruments' files carry blocks of their makers' own. A Modify and a
// Save in place write the file without a question: the key events change,
// every other block and Map entry stays as the file held it, and the file
// opens again with the edit.
TEST_F(ModifyEventGui, AModifyOfAFileWithMakersBlocksSavesInPlaceAndKeepsThem) {
  const std::string path = WriteSor("makers.sor", InstrumentFile(false, {}, {}, true));
  const std::vector<uint8_t> file = Bytes(path);
  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  ASSERT_NO_FATAL_FAILURE(ModifyLoss(3, "0.200"));
  ASSERT_TRUE(doc().IsModified());
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  EXPECT_FALSE(doc().IsModified());
  EXPECT_TRUE(boxes.seen().empty());
  const std::vector<uint8_t> saved = Bytes(path);
  EXPECT_NE(KeyEventsBlock(saved), KeyEventsBlock(file));
  sorfix::ExpectUntouchedBlocks(file, saved, {"KeyEvents"});

  ASSERT_NO_FATAL_FAILURE(OpenFile(path));
  EXPECT_EQ(doc().m_sorRecord.key.events[3].eventLoss, 200);
}

// Another program replaces the open file, or writes into it, after the trace
// was read: Save asks before writing over it. No keeps what the file holds
// now and goes to Save As (cancelled here: the trace stays unsaved); Yes
// writes the trace over it, and the next Save asks nothing.
TEST_F(ModifyEventGui, SaveAsksBeforeWritingOverAFileChangedOnDisk) {
  for (const bool rename : {true, false}) {
    SCOPED_TRACE(rename ? "replaced by a rename" : "written into");
    const std::string path = WriteSor(rename ? "renamed.sor" : "written.sor", InstrumentFile(false, {}, {}));
    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    ASSERT_NO_FATAL_FAILURE(ModifyLoss(3, "0.200"));
    ASSERT_TRUE(doc().IsModified());

    const std::vector<uint8_t> other = sorfix::Builder::Typical().Build();
    if (rename) {
      const std::string fresh = WriteSor("fresh.sor", sorfix::Builder::Typical());
      ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    ASSERT_EQ(Bytes(path), other);

    const std::string question =
        "This file has been changed on disk since it was opened.\n"
        "Replace it with this trace? (No saves the trace under another name.)";
    // The boxes of this round, after those of the round before.
    const size_t before = boxes.texts().size();
    auto asked = [&] {
      const std::vector<std::string> all = boxes.texts();
      return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    boxes.Answer(plat::IDNO);
    dialogs.Cancel();
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    EXPECT_EQ(asked(), std::vector<std::string>{question});
    EXPECT_EQ(Bytes(path), other) << "the file keeps what the other program put there";
    EXPECT_TRUE(doc().IsModified());

    boxes.Answer(plat::IDYES);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    EXPECT_EQ(asked(), (std::vector<std::string>{question, question}));
    EXPECT_FALSE(doc().IsModified());
    ASSERT_NO_FATAL_FAILURE(ModifyLoss(2, "0.300"));
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    EXPECT_EQ(asked().size(), 2u) << "a file the program wrote itself is not asked about";

    ASSERT_NO_FATAL_FAILURE(OpenFile(path));
    EXPECT_EQ(doc().m_sorRecord.key.events[3].eventLoss, 200);
    EXPECT_EQ(doc().m_sorRecord.key.events[2].eventLoss, 300);
    app.reset();
    FlushDeletes();
    TearDown();
    shelltest::ResetOpenGlobals();
  }
}

}  // namespace
