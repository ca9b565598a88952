// Opening and configuring the serial port before either upload.

#include <array>
#include <cctype>
#include <string>

#include "platform/textcodec.h"
#include "updatetool/update_tool_dlg.h"

namespace lumapull {

namespace {

constexpr std::array<const char*, 4> kPortNames = {"COM1", "COM2", "COM3", "COM4"};
constexpr const char* kCaption = "Com Initialization";

}  // namespace

int CUpdateToolDlg::InitComPort() { return SetUpPort(Variant::Program); }

int CUpdateToolDlg::InitComPortForLanguage() { return SetUpPort(Variant::Language); }

// The selected item; typed text counts when it names one of the items in
// any letter case, else there is no port (-1).
int CUpdateToolDlg::PortIndex() {
  int index = -1;
  UiCall([&] {
    index = ComboGetCurSel(IDC_COM_PORT);
    if (index >= 0) return;
    const std::string typed = GetDlgItemText(IDC_COM_PORT);
    for (int i = 0; i < ComboGetCount(IDC_COM_PORT); ++i) {
      if (plat::EqualsNoCaseAscii(typed, ComboGetLBText(IDC_COM_PORT, i))) {
        index = i;
        return;
      }
    }
  });
  return index;
}

int CUpdateToolDlg::SetUpPort(Variant variant) {
  const bool program = variant == Variant::Program;
  const int index = PortIndex();
  // The name comes from the fixed table, not from the combo's text.
  const bool opened = index >= 0 && index < static_cast<int>(kPortNames.size()) && m_hComPort.Open(kPortNames[index]);
  if (!opened) {
    if (!program) Box("Com Open Error", kCaption);
    return -1;
  }
  auto fail = [&](const char* text) {
    m_hComPort.Close();
    Box(text, kCaption);
    return -1;
  };

  plat::DCB dcb;
  m_hComPort.GetCommState(dcb);  // its result is not looked at
  dcb.BaudRate = 115200;
  dcb.ByteSize = 8;
  dcb.Parity = plat::NOPARITY;
  dcb.StopBits = plat::ONESTOPBIT;
  if (!m_hComPort.SetCommState(dcb)) return fail("Com Communication Parameter Set Error");
  if (!m_hComPort.SetupComm(1024, 1024)) return fail("Tx and Rx Buffer Set Error");
  plat::COMMPROP prop{};
  if (!m_hComPort.GetCommProperties(prop)) return fail("Comm Properties Get Error");
  if ((prop.dwProvCapabilities & plat::PCF_TOTALTIMEOUTS) == 0) return fail("Total Time Out isn't Surported");
  plat::COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = program ? 2000 : 500;
  timeouts.ReadTotalTimeoutConstant = 1000;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  if (!m_hComPort.SetCommTimeouts(timeouts)) return fail("Total Time Out isn't Surported");
  return program ? 0 : 1;
}

}  // namespace lumapull
