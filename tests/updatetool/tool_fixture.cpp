/*
 * Implements the fixture helpers: repeatable byte patterns, language files with a version stamped
 * in them, and the ToolTest fixture, which installs a time scale for each test and resets the
 * serial test hooks afterwards. Upload runs one complete upload in a fresh dialog: it sets the
 * paths, installs a progress observer that records every bar change, runs the caller's hook,
 * clicks the button, waits until the upload has finished, reads statuses, port and button state
 * while the dialog is still open, and ends it with Escape. Every box seen is then checked to be a
 * plain OK box and returned with its caption.
 */
#include "tool_fixture.h"

#include "platform/serial_port.h"
#include "support/event_pump.h"

namespace tooltest {

// Byte i is i * 7 + seed + i / 256 truncated to 8 bits; the i / 256 term shifts each 256-byte
// block, so with seed 7 byte 0 is 7 but byte 256 is (1792 + 7 + 1) mod 256 = 8.
std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed + i / 256);
  return v;
}

// Starts from the pattern with seed 3; the version is written only when n >= 36, so a shorter file
// is the plain pattern.
std::vector<uint8_t> LanguageFile(uint32_t version, size_t n) {
  std::vector<uint8_t> v = Pattern(n, 3);
  if (n >= 36) {
    // Little-endian: version 7 gives bytes 32 to 35 as 7, 0, 0, 0.
    for (int i = 0; i < 4; ++i) v[32 + i] = static_cast<uint8_t>(version >> (8 * i));
  }
  return v;
}

// A scale of 50 is in place for every test; tests that need real timing reset it.
ToolTest::ToolTest() { scale.emplace(50); }

// Resets the serial test hooks so the next test starts without them.
ToolTest::~ToolTest() { plat::ResetSerialTestHooks(); }

UploadResult ToolTest::Upload(int button, const std::string& programPath, const std::string& languagePath,
                              const std::function<void(lumapull::CUpdateToolDlg&)>& before) {
  UploadResult r;
  ScriptedMessageBoxes boxes;
  // Queues OK answers for the boxes the upload shows.
  boxes.AcceptOk(20);
  ScriptedDialogs dialogs;
  lumapull::CUpdateToolDlg dlg;
  dlg.m_strProgramFile = programPath;
  dlg.m_strLanguageFile = languagePath;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        // Changes of the program bar go to programBar; every other bar id goes to languageBar.
        d.SetProgressObserver([&](int id, int lo, int hi, int pos) {
          (id == lumapull::IDC_PROGRAM_PROGRESS ? r.programBar : r.languageBar).emplace_back(lo, hi, pos);
        });
        // The hook runs on the open dialog before the click, so a port or typed text it sets is
        // used by the upload.
        if (before) before(dlg);
      })
      .Click(button)
      .Do([&](plat::Dialog& d) {
        // Waits for the upload to end, then reads the results while the dialog is still open.
        testsupport::PumpUntil([&] { return !dlg.IsUploading(); });
        r.programStatus = d.GetDlgItemText(lumapull::IDC_PROGRAM_STATUS);
        r.languageStatus = d.GetDlgItemText(lumapull::IDC_LANGUAGE_STATUS);
        r.portClosedAfter = !dlg.m_hComPort.IsOpen();
        r.buttonsEnabledAfter =
            d.IsWindowEnabled(lumapull::IDC_DOWNLOAD_PROGRAM) && d.IsWindowEnabled(lumapull::IDC_DOWNLOAD_LANGUAGE);
      })
      .Escape();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  // Every box must be a plain OK box; text and caption are kept in the order shown.
  for (const plat::MessageBoxRequest& b : boxes.seen()) {
    EXPECT_EQ(b.type, plat::MB_OK);
    r.boxes.emplace_back(b.text, b.caption);
  }
  return r;
}

}  // namespace tooltest
