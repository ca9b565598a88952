// The two uploads: a program file of any size and a 64 KiB language file,
// each written into the instrument after a password and a size handshake,
// then followed through the instrument's flash progress. They share the
// shape but not the details (texts, captions, time-outs, steps, which
// status line they keep), so each is written out on its own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/numeric.h"
#include "updatetool/update_tool_dlg.h"

namespace lumapull {

namespace {

constexpr char kProgramPassword[] = "quilmark";
constexpr char kLanguagePassword[] = "fendrox4";
constexpr size_t kLanguageFileSize = 65536;
// The size travels in 32 bits, prints with "%d" and sets an int bar range.
constexpr size_t kProgramMaxSize = 2147483647;

bool WriteAll(plat::SerialPort& port, const void* data, uint32_t n) {
  uint32_t written = 0;
  return port.WriteFile(data, n, &written) && written == n;
}

bool WriteByte(plat::SerialPort& port, uint8_t b) {
  uint32_t written = 0;
  return port.WriteFile(&b, 1, &written) && written == 1;
}

uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

unsigned ProgramUploadThreadProc(CUpdateToolDlg* dlg) {
  plat::SerialPort& port = dlg->m_hComPort;
  dlg->m_ctlProgramProgress.SetPos(0);
  dlg->SetItemText(IDC_LANGUAGE_STATUS, "");
  dlg->m_ctlLanguageProgress.SetPos(0);
  // An earlier upload's result must not stand beside this one's failure.
  dlg->SetItemText(IDC_PROGRAM_STATUS, "");

  const std::string path = dlg->ProgramFile();
  if (path.empty()) {
    dlg->Box("Please Select a bin file!", "Warning");
    return 0;
  }
  // The whole file, to its end: the size announced is the count held. An
  // empty file is no program.
  std::vector<uint8_t> file;
  if (plat::ReadWholeFile(path, kProgramMaxSize, file) != plat::ReadResult::Ok || file.empty()) {
    dlg->Box("File read error!", "Error");
    return 0;
  }
  const int size = static_cast<int>(file.size());

  if (dlg->InitComPort() != 0) {
    dlg->Box("Com Port Init Error!", "Program:Error");
    return 0;
  }
  dlg->SetItemText(IDC_PROGRAM_STATUS, plat::Format("Transfer File...      File Size: %d bytes", size));

  auto writeFailed = [&](const char* text) {
    port.Close();
    dlg->SetItemText(IDC_PROGRAM_STATUS, "");
    dlg->Box(text, "Program:Write Error");
    return 0u;
  };
  if (!WriteAll(port, kProgramPassword, 8)) return writeFailed("Password Transmit Error");
  const auto usize = static_cast<uint32_t>(size);
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!WriteByte(port, static_cast<uint8_t>(usize >> shift))) return writeFailed("File Size Transmit Error");
  }

  uint8_t echo[4] = {};
  uint32_t got = 0;
  const bool readOk = port.ReadFile(echo, 4, &got);
  const char* refusal = !readOk                                                                      ? "Read File Size From Quintaro!"
                        : got < 4                                                                    ? "Read File Size Error!"
                        : (echo[0] == 0xFF && echo[1] == 0xFF && echo[2] == 0xFF && echo[3] == 0xFF) ? "File Size Is Too Large!"
                        : BigEndian(echo) != usize                                                   ? "File Size Is Difference!"
                                                                                                     : nullptr;
  if (refusal != nullptr) {
    port.PurgeComm(plat::PURGE_RXCLEAR);
    port.Close();
    dlg->SetItemText(IDC_PROGRAM_STATUS, "");
    dlg->Box(refusal, "Program:Read Error");
    return 0;
  }

  dlg->m_ctlProgramProgress.SetRange32(0, size);
  dlg->m_ctlProgramProgress.SetPos(0);
  for (int i = 0; i < size; ++i) {
    if (!WriteByte(port, file[static_cast<size_t>(i)])) {
      port.Close();
      dlg->Box("*.Bin File Transmit", "Com Write Error");
      return 0;
    }
    if (i % 1000 == 0) dlg->m_ctlProgramProgress.SetPos(i);
  }
  file.clear();
  file.shrink_to_fit();

  dlg->m_ctlProgramProgress.SetRange(0, 100);
  dlg->m_ctlProgramProgress.SetPos(0);
  dlg->SetItemText(IDC_PROGRAM_STATUS, plat::Format("Program Flash...      File Size: %d bytes", size));
  for (;;) {
    uint8_t progress = 0;
    uint32_t n = 0;
    if (!port.ReadFile(&progress, 1, &n)) {
      port.PurgeComm(plat::PURGE_RXCLEAR);
      port.Close();
      dlg->Box("Write Chip Progress Information Com Read  Error !", "Com Read");
      return 0;
    }
    // A byte above 100 is reported with the time-out text.
    if (n == 0 || progress > 100) {
      port.PurgeComm(plat::PURGE_RXCLEAR);
      port.Close();
      dlg->Box("Write Chip Progress Information Read Timeout !", "Write Chip Progress");
      return 0;
    }
    dlg->m_ctlProgramProgress.SetPos(progress);
    if (progress == 100) {
      port.Close();
      dlg->SetItemText(IDC_PROGRAM_STATUS, plat::Format("Program Flash Ok!      File Size: %d bytes", size));
      return 0;
    }
  }
}

unsigned LanguageUploadThreadProc(CUpdateToolDlg* dlg) {
  plat::SerialPort& port = dlg->m_hComPort;
  dlg->m_ctlLanguageProgress.SetPos(0);
  dlg->m_ctlProgramProgress.SetPos(0);
  dlg->SetItemText(IDC_PROGRAM_STATUS, "");
  // An earlier upload's result must not stand beside this one's failure.
  dlg->SetItemText(IDC_LANGUAGE_STATUS, "");

  // An empty path fails to open like any other; only a regular file of
  // exactly 64 KiB is a language file.
  std::vector<uint8_t> file;
  if (plat::ReadWholeFile(dlg->LanguageFile(), kLanguageFileSize, file) != plat::ReadResult::Ok ||
      file.size() != kLanguageFileSize) {
    dlg->Box("File read error!", "Error");
    return 0;
  }
  // The file keeps its version least significant byte first.
  const uint32_t fileVersion =
      uint32_t{file[32]} | (uint32_t{file[33]} << 8) | (uint32_t{file[34]} << 16) | (uint32_t{file[35]} << 24);

  if (dlg->InitComPortForLanguage() == -1) return 0;  // reported already

  auto writeFailed = [&](const char* text) {
    port.Close();
    dlg->Box(text, "Com Port Write Error");
    return 0u;
  };
  if (!WriteAll(port, kLanguagePassword, 8)) return writeFailed("Password Transmit Error");
  for (uint8_t b : {0x00, 0x01, 0x00, 0x00}) {
    if (!WriteByte(port, b)) return writeFailed("File Size Transmit Error");
  }

  uint8_t answer[16] = {};
  uint32_t got = 0;
  const bool readOk = port.ReadFile(answer, 16, &got);
  std::string text;
  const char* caption = nullptr;
  if (!readOk) {
    text = "Read File Size From Quintaro!";
    caption = "Com Port Read Error";
  } else if (got < 16) {
    text = "Communication Connect Failure or File Size Read Timeout!";
    caption = "File Size From Quintaro";
  } else if (answer[0] == 0xFF && answer[1] == 0xFF && answer[2] == 0xFF && answer[3] == 0xFF) {
    text = "File Size Too Large To The Instrument!";
    caption = "File Size";
  } else if (BigEndian(answer) != kLanguageFileSize) {
    text = "File Size Read From Quintaro Error !";
    caption = "File Size Error";
  } else if (BigEndian(answer + 12) != fileVersion) {
    // The instrument's version, as a signed number.
    text = plat::Format("Unsurported Language Version=%d", static_cast<int32_t>(BigEndian(answer + 12)));
    caption = "Language Version";
  }
  if (caption != nullptr) {
    port.PurgeComm(plat::PURGE_RXCLEAR);
    port.Close();
    dlg->Box(text, caption);
    return 0;
  }

  const int size = static_cast<int>(kLanguageFileSize);
  dlg->m_ctlLanguageProgress.SetRange32(0, size);
  dlg->SetItemText(IDC_LANGUAGE_STATUS, plat::Format("Transfer File...      File Size: %d bytes", size));
  for (int i = 0; i < size; ++i) {
    if (!WriteByte(port, file[static_cast<size_t>(i)])) {
      port.Close();
      dlg->Box("*.Bin File Transmit", "Com Write Error");
      return 0;
    }
    if (i % 1024 == 0) dlg->m_ctlLanguageProgress.SetPos(i);
  }

  dlg->m_ctlLanguageProgress.SetPos(0);
  dlg->m_ctlLanguageProgress.SetRange(0, 100);
  dlg->SetItemText(IDC_LANGUAGE_STATUS, plat::Format("Program Flash...      File Size: %d bytes", size));
  for (;;) {
    uint8_t progress = 0;
    uint32_t n = 0;
    const bool ok = port.ReadFile(&progress, 1, &n);
    const char* failure = nullptr;
    std::string message;
    if (!ok) {
      message = "Write Chip Progress Information Com Read  Error !";
      failure = "Com Read";
    } else if (n == 0) {
      message = "Write Chip Progress Information Read Timeout !";
      failure = "Write Chip Progress";
    } else if (progress >= 101) {
      message = plat::Format("Write Chip Progress Error Code = %d", static_cast<int>(progress));
      failure = "Write Chip";
    }
    if (failure != nullptr) {
      port.PurgeComm(plat::PURGE_RXCLEAR);
      port.Close();
      dlg->Box(message, failure);
      return 0;
    }
    dlg->m_ctlLanguageProgress.SetPos(progress);
    if (progress == 100) {
      port.Close();
      dlg->SetItemText(IDC_LANGUAGE_STATUS, "Program Flash Ok!");
      return 0;
    }
  }
}

}  // namespace lumapull
