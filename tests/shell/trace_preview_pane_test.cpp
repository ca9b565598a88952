// The open dialog's preview pane in the real chooser, offscreen.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFileDialog>
#include <QGridLayout>
#include <QPlainTextEdit>

#include <filesystem>
#include <memory>

#include "document/app_globals.h"
#include "platform/qt_filedialog.h"
#include "shell/trace_open_dialog.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/qt_application.h"
#include "support/sor_builder.h"

namespace {

// The chooser is built from the dialog's request, with no parent, and looks at the temporary
// folder. The pane is found by its object name. chooser is declared after dir and dlg, so it is
// destroyed before them.
class PreviewPane : public ::testing::Test {
protected:
  PreviewPane() {
    InitLanguageStrings();
    SelectLanguage(0);
    chooser = plat::BuildQtFileDialog(dlg.request(), nullptr);
    chooser->setDirectory(QString::fromStdString(dir.path()));
    pane = chooser->findChild<QPlainTextEdit*>(QStringLiteral("preview"));
  }

  // What the pane shows after the cursor moves onto path.
  std::string Select(const std::string& path) {
    // The pane is read straight after the emit, so these checks depend on the signal updating the
    // pane before emit returns.
    emit chooser->currentChanged(QString::fromStdString(path));
    return pane->toPlainText().toStdString();
  }

  sorfix::TempDir dir;
  CTraceFileDialog dlg{"OTDR Files(*.sor)| *.sor|所有(*.*)| *.*||", plat::OFN_ENABLESIZING | plat::OFN_HIDEREADONLY};
  std::unique_ptr<QFileDialog> chooser;
  QPlainTextEdit* pane = nullptr;
};

// The request asks for a template, and the pane takes the grid's last row below row 0, starting at
// column 0 and spanning every column.
TEST_F(PreviewPane, SitsUnderTheStandardControlsAcrossTheirColumns) {
  EXPECT_NE(dlg.request().flags & plat::OFN_ENABLETEMPLATE, 0u);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isReadOnly());
  EXPECT_EQ(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(pane->focusPolicy(), Qt::StrongFocus);
  auto* grid = qobject_cast<QGridLayout*>(chooser->layout());
  ASSERT_NE(grid, nullptr);
  int row = -1, col = -1, rows = 0, cols = 0;
  grid->getItemPosition(grid->indexOf(pane), &row, &col, &rows, &cols);
  EXPECT_EQ(row, grid->rowCount() - 1);
  EXPECT_GT(row, 0);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(cols, grid->columnCount());
}

// With acquisitionRange 0 the range comes from the distance field and shows as 20.000km.
// m_strPreview ends lines with \r\n and the pane shows \n.
TEST_F(PreviewPane, ShowsTheHeaderOfTheSelectedTrace) {
  sorfix::Builder b;
  sorfix::FxdParams fxd;
  fxd.distanceUnit = "mt";
  fxd.acquisitionRange = 0;  // the range from the distance field alone
  b.Gen().Sup().Fxd(fxd).Data().Key().Lnk().User();
  const std::string path = dir.Write("trace.sor", b.Build());
  const std::string shown = Select(path);
  EXPECT_EQ(dlg.m_strPreview, g_uiText[kTextPreviewMeasureDate] + "  11/14/2023 22:13:20\r\n" +
                                  g_uiText[kTextPreviewRange] + "20.000km\r\n" + g_uiText[kTextPreviewPulseWidth] +
                                  "100ns\r\n" + g_uiText[kTextPreviewWavelength] + "1550nm\r\n" +
                                  g_uiText[kTextPreviewEventNumber] + "3\r\n");
  EXPECT_EQ(shown, QString::fromStdString(dlg.m_strPreview).replace("\r\n", "\n").toStdString());
  // Selecting a folder clears both the pane and m_strPreview.
  EXPECT_EQ(Select(dir.path()), "") << "a folder gives an empty pane";
  EXPECT_EQ(dlg.m_strPreview, "");
}

// The same 150 bytes give the question text under ".sor" and the format message under ".SOR". The
// all-zero file of this size gives the size message, and a FIFO or a missing path shows three
// spaces.
TEST_F(PreviewPane, ShowsWhyAFileHasNoHeader) {
  const std::string small(150, 'x');
  const sorfix::Bytes smallBytes(small.begin(), small.end());
  const sorfix::Bytes big(294913, 0);
  const std::string fifo = dir.path() + "/pipe.sor";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {dir.Write("x.sor", smallBytes), g_uiText[kTextCrcWrongQuestion]},
      {dir.Write("x.SOR", smallBytes), "Format of file wrong!"},
      {dir.Write("big.sor", big), "File too large !"},
      {fifo, "   "},  // not a regular file: not opened for reading, never waited on
      {dir.path() + "/missing.sor", "   "},
  };
  for (const Case& c : cases) {
    Select(c.path);
    EXPECT_EQ(dlg.m_strPreview, c.shown) << c.path;
  }
}

}  // namespace
