// Opening a trace file into the document's buffer and the records given.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/otdr_doc.h"
#include "document/sor_checksum.h"
#include "document/sor_reader.h"
#include "document/sor_writer.h"
#include "document/trace_kind.h"
#include "platform/msgbox.h"
#include "platform/window_title.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

constexpr char kNoTrace[] = "space";

int Fail(int entry) {
  plat::MessageBox(g_uiText[entry], plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return 0;
}

class FileCloser {
public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

private:
  int fd_;
};

COtdrDoc::FileStamp StampOf(const struct stat& st) {
  return {.device = static_cast<uint64_t>(st.st_dev),
          .inode = static_cast<uint64_t>(st.st_ino),
          .size = static_cast<int64_t>(st.st_size),
          .modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Reads the whole file into doc.m_fileBuf and sets m_nFileLength to the
// bytes actually read; stamp is the file as it was read. 0 after its one
// message.
int ReadIntoBuffer(COtdrDoc& doc, const std::string& path, COtdrDoc::FileStamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(kTextCannotFindFile);
  // Non-blocking so that a FIFO or device under a trace name cannot hang
  // the open; it is refused as not a file just below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(kTextFileTypeWrong);
  FileCloser closer(fd);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(kTextFileTypeWrong);
  stamp = StampOf(st);
  if (static_cast<uint64_t>(st.st_size) > kSorFileBufSize) return Fail(kTextFileTooLarge);

  // Read to the end, not by the size seen: a file that grew past the buffer
  // since fstat is still too large, and one that shrank is what it is now.
  uint32_t got = 0;
  for (;;) {
    if (got == kSorFileBufSize) {
      uint8_t probe;
      ssize_t more;
      do {
        more = ::read(fd, &probe, 1);
      } while (more < 0 && errno == EINTR);
      if (more > 0) return Fail(kTextFileTooLarge);
      break;
    }
    ssize_t n = ::read(fd, doc.m_fileBuf + got, kSorFileBufSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A failed read counts as nothing read.
      got = 0;
      break;
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  doc.m_nFileLength = got;
  if (got == 0) return Fail(kTextReadFailed);
  return 1;
}

enum class Checksum { kAsk, kAccept };

// Steps 2 to 6 shared by both openers: read, check, clear the records and
// parse. Returns 1 when the parser succeeded.
int ReadAndParse(COtdrDoc& doc, const std::string& path, SorRecord& sor, TrcRecord& trc, Checksum onBadCrc,
                 bool& parsedAsTrc, COtdrDoc::FileStamp& stamp) {
  if (!ReadIntoBuffer(doc, path, stamp)) return 0;

  // The extension test is exact on purpose: files named ".SOR" or ".Trc"
  // take the plain SR-4731 path, as they always have.
  parsedAsTrc = TraceKindOfFile(path) == 1;
  bool checkMap = false;
  if (plat::EndsWith(path, "sor")) {
    if (SorChecksumOk(doc.m_fileBuf, doc.m_nFileLength)) {
      checkMap = true;
    } else if (onBadCrc == Checksum::kAccept) {
      // The quiet opener takes any bad checksum as the user's: the reader
      // alone judges the file then, whatever the flag held before.
      doc.m_bCrcAccepted = 1;
    } else if (doc.m_bCrcAccepted) {
      checkMap = true;
    } else if (plat::MessageBox(g_uiText[kTextCrcWrongQuestion], plat::MB_YESNO | plat::MB_ICONQUESTION) ==
               plat::IDYES) {
      // The user vouched for the file: the Map test is skipped too.
      doc.m_bCrcAccepted = 1;
    } else {
      doc.m_bCrcAccepted = 0;
      return 0;
    }
    if (checkMap && !SorHasMapBlock(doc.m_fileBuf, doc.m_nFileLength)) return Fail(kTextFormatWrong);
  }

  // The parsers fill only what the file holds: clear both records so that
  // nothing of an earlier file (its UserName values, its events) is taken
  // for this one's.
  std::memset(&sor, 0, sizeof sor);
  std::memset(&trc, 0, sizeof trc);
  if (parsedAsTrc) return doc.ReadTrcFile(doc.m_fileBuf, trc) ? 1 : 0;
  return doc.ReadSorFile(doc.m_fileBuf, sor) ? 1 : 0;
}

// The document's own records now hold another file, read as stamp.
void TakeNewTrace(COtdrDoc& doc, bool parsedAsTrc, const std::string& path, const COtdrDoc::FileStamp& stamp) {
  doc.m_strStampedPath = path;
  doc.m_sourceStamp = stamp;
  doc.m_nTraceFileKind = parsedAsTrc ? 1 : 0;
  doc.m_bSourceBlocksAtRisk = !parsedAsTrc && COtdrDoc::WouldLoseBlocks(doc.m_sorRecord);
  // A reanalysis belongs to the trace it was run on.
  doc.m_bReanalysed = 0;
}

}  // namespace

int COtdrDoc::OpenTraceFileByName(const std::string& path, int /*kind*/, SorRecord& sor, TrcRecord& trc) {
  if (path == kNoTrace) {
    UpdateMainTitle();
    return 1;
  }
  bool parsedAsTrc = false;
  FileStamp stamp;
  if (!ReadAndParse(*this, path, sor, trc, Checksum::kAsk, parsedAsTrc, stamp)) return 0;
  if (&sor == &m_sorRecord) TakeNewTrace(*this, parsedAsTrc, path, stamp);
  m_strTraceName = path;
  SetPathName(path);
  UpdateMainTitle();
  return 1;
}

int COtdrDoc::OpenTraceFile(const std::string& path, int /*kind*/, SorRecord& sor, TrcRecord& trc) {
  if (path == kNoTrace) return 1;
  bool parsedAsTrc = false;
  FileStamp stamp;
  if (!ReadAndParse(*this, path, sor, trc, Checksum::kAccept, parsedAsTrc, stamp)) return 0;
  if (&sor == &m_sorRecord) TakeNewTrace(*this, parsedAsTrc, path, stamp);
  return 1;
}

void COtdrDoc::StampSource(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    m_strStampedPath.clear();
    return;
  }
  m_strStampedPath = path;
  m_sourceStamp = StampOf(st);
}

bool COtdrDoc::SourceChangedOnDisk(const std::string& path) const {
  if (path.empty() || path != m_strStampedPath) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return !(StampOf(st) == m_sourceStamp);
}

void COtdrDoc::UpdateMainTitle() {
  plat::SetMainWindowTitle(g_uiText[kTextProgramName] + " - [" + m_strTraceName + "]");
}

bool COtdrDoc::HasUnreadStandardBlocks(const SorRecord& rec) {
  struct Standard {
    const char* name;
    const char* filled;  // the record's copy of the block name
  };
  const Standard standard[] = {
      {kBlockGenParams, rec.gen.blockName}, {kBlockSupParams, rec.sup.blockName},
      {kBlockFxdParams, rec.fxd.blockName}, {kBlockKeyEvents, rec.key.blockName},
      {kBlockDataPts, rec.data.blockName},
  };
  // Only the entries that are blocks: in a file whose count includes the
  // Map, the reader's last entries are bytes of the first block.
  const int entries = SorBlockEntryCount(rec.map);
  for (int i = 0; i < entries; ++i) {
    const MapEntry& e = rec.map.entries[i];
    // An entry of size 0 has no bytes to lose.
    if (e.size == 0) continue;
    for (const Standard& s : standard)
      if (std::strncmp(e.name, s.name, sizeof e.name) == 0 && s.filled[0] == '\0') return true;
  }
  return false;
}

bool COtdrDoc::WouldLoseBlocks(const SorRecord& rec) {
  if (HasUnreadStandardBlocks(rec)) return true;
  // A header text too long to be kept, or a block or padding there was no
  // room to keep, would be dropped.
  if (rec.source.unkeptTexts > 0 || rec.kept.unkept > 0) return true;
  // A standard block listed twice, or padding that starts with the name of
  // the block written after it, would come back as another file.
  if (SorRewriteMisleadsReader(rec)) return true;
  uint8_t user[kUserNameSizeLong + 64];
  const int32_t userWritten = BuildUserNameBlock(user, sizeof user, rec);
  const int entries = SorBlockEntryCount(rec.map);
  for (int i = 0; i < entries; ++i) {
    const MapEntry& e = rec.map.entries[i];
    if (e.size == 0) continue;
    const auto is = [&e](const char* name) { return std::strncmp(e.name, name, sizeof e.name) == 0; };
    if (is(kBlockMap) || is(kBlockGenParams) || is(kBlockSupParams) || is(kBlockFxdParams) ||
        is(kBlockKeyEvents) || is(kBlockDataPts) || is(kBlockCksum))
      continue;
    // Makers' blocks, a LnkParams and any other block the reader found
    // where the Map put it travel as the file held them.
    if (rec.kept.fromFile && SorEntryKept(rec.kept.fate[i])) continue;
    // The writer puts back the UserName values it took in, and the rest of
    // the block as it was.
    if (is(kBlockUserName)) {
      if (userWritten > 0 && e.size <= static_cast<uint32_t>(userWritten)) continue;
      if (rec.kept.fromFile && rec.kept.fate[i] == kEntryRead && rec.kept.length[i] == e.size) continue;
    }
    return true;
  }
  return false;
}
