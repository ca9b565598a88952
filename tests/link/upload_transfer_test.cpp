/*
 * Checks the parts of an instrument upload that need no device. DecodeUploadCount turns the number
 * in the first reply into a file count, a header layout and a refusal flag. ParseUploadHeader
 * reads the name and body length out of a header of that layout. UploadFileName turns the raw name
 * into a name fit for the folder, or refuses it. StoreUploadedFile writes one body there under a
 * free name, and the StoreFile tests check the disk through UploadFixture's folder, Body
 * generator, Listing and Stored.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "link/upload_transfer.h"
#include "upload_fixture.h"

TEST(UploadCount, TheCountTableAndItsEdges) {
  // The ten-thousands of k pick the layout and the rest is the file count. Rows 0 and 1 are the
  // old body with 11- or 16-byte headers, and rows 2 and 3 the new body with 16- or 32-byte
  // headers. So 30002 is two new-format files with 32-byte headers, and the rows expect every k
  // from 40000 up to be refused, the top-bit values included.
  struct Row {
    uint32_t k;
    bool refused;
    int files;
    bool newFormat;
    int h;
  } rows[] = {
      {0, false, 0, false, 11},          {3, false, 3, false, 11},         {9999, false, 9999, false, 11},
      {10000, false, 0, false, 16},      {10003, false, 3, false, 16},     {19999, false, 9999, false, 16},
      {20000, false, 0, true, 16},       {20002, false, 2, true, 16},      {30000, false, 0, true, 32},
      {30002, false, 2, true, 32},       {39999, false, 9999, true, 32},   {40000, true, 0, false, 0},
      {0x7FFFFFFF, true, 0, false, 0},   {0x80000000, true, 0, false, 0},  {0xFFFFFFFF, true, 0, false, 0},
  };
  for (const Row& r : rows) {
    const UploadCount c = DecodeUploadCount(r.k);
    EXPECT_EQ(c.refused, r.refused) << r.k;
    // A refused count carries no meaningful files, format or header length, so only the refusal is
    // compared.
    if (r.refused) continue;
    EXPECT_EQ(c.files, r.files) << r.k;
    EXPECT_EQ(c.newFormat, r.newFormat) << r.k;
    EXPECT_EQ(c.headerLength, r.h) << r.k;
  }
}

TEST(UploadHeader, NamesStopAtTheFirstZeroOrFillTheField) {
  // The zero at index 9 ends the name, so the 'x' after it is never read; the old layout has a
  // fixed body length instead of one in the header.
  const uint8_t old11[11] = {'A', '0', '0', '0', '1', '.', 'S', 'O', 'R', 0, 'x'};
  UploadHeader h = ParseUploadHeader(old11, DecodeUploadCount(1));
  EXPECT_EQ(h.rawName, "A0001.SOR");
  EXPECT_EQ(h.bodyLength, kOldBodyLength);

  // With no zero byte at all, the name takes the whole 16-byte field.
  const uint8_t full16[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  h = ParseUploadHeader(full16, DecodeUploadCount(10001));
  EXPECT_EQ(h.rawName, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(h.nameField, 16u);

  // New layout with 16 bytes: 12 of name, then L = 4096.
  const uint8_t new16[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 0x00, 0x10, 0x00, 0x00};
  h = ParseUploadHeader(new16, DecodeUploadCount(20001));
  EXPECT_EQ(h.rawName, "ABCDEFGHIJKL");
  // The last four bytes 00 10 00 00 are read least significant first, giving 0x1000.
  EXPECT_EQ(h.bodyLength, 4096u);

  // In the 32-byte layout the name field is 28 bytes, filled here with no zero. Bytes 28 to 30 are
  // 01 80 04 read least significant first: 0x048001 = 262144 + 32768 + 1 = 294913.
  uint8_t new32[32] = {};
  for (int i = 0; i < 28; ++i) new32[i] = static_cast<uint8_t>('a' + i % 26);
  new32[28] = 0x01;
  new32[29] = 0x80;
  new32[30] = 0x04;
  h = ParseUploadHeader(new32, DecodeUploadCount(30001));
  EXPECT_EQ(h.rawName.size(), 28u);
  EXPECT_EQ(h.bodyLength, 294913u);
}

TEST(UploadFileName, OnlyPlainNamesPass) {
  struct Row {
    std::string raw;
    bool ok;
    std::string name;
  } rows[] = {
      {"A0001.SOR", true, "A0001.SOR"},
      {"../evil", false, ""},
      {"/etc/x", false, ""},
      {"a\\b", false, ""},
      {"..", false, ""},
      {".", false, ""},
      {"", false, ""},
      {"a\x01" "b", false, ""},
      {"tab\there", false, ""},
      {"del\x7f", false, ""},
      {"..sor", true, "..sor"},
      {"\xb9\xe2\xcf\xcb.sor", true, "\xe5\x85\x89\xe7\xba\xa4.sor"},  // GBK "fibre"
      // Names that only fail to decode keep their trace: a character cut
      // at the field's end is dropped, other undecodable bytes become '_'.
      {"\xff\xfe.sor", true, "__.sor"},
      {"A\xff.SOR", true, "A_.SOR"},
      {"AB\xb9\xe2\xcf", true, "AB\xe5\x85\x89"},
      {"\x81", true, "_"},  // a lead byte alone
      // ... but what is unsafe stays refused, decodable or not.
      {"\xff/x", false, ""},
      {"\xff\\x", false, ""},
      {"..\x81", false, ""},
      {"\xff\x01", false, ""},
  };
  for (const Row& r : rows) {
    // The 28 is the width of the field the name came from; a name longer than its field is
    // refused, so 12 characters fail against 11 below.
    const auto name = UploadFileName(r.raw, 28);
    EXPECT_EQ(name.has_value(), r.ok) << r.raw;
    if (name) {
      EXPECT_EQ(*name, r.name);
    }
  }
  EXPECT_FALSE(UploadFileName("ABCDEFGHIJKL", 11)) << "longer than its field";
}

// StoreFile adds nothing to UploadFixture; it only gives these tests their own suite name.
class StoreFile : public UploadFixture {};

// A taken name gets "(n)" before its last dot, or at its end when it has none, counting up from 2.
// Each body, the empty one too, is stored byte for byte.
TEST_F(StoreFile, StoresExactlyAndNumbersTakenNames) {
  const auto a = Body(1000, 1), b = Body(10, 2), c = Body(0, 3);
  EXPECT_TRUE(StoreUploadedFile(upload, "A0001.SOR", 11, a.data(), a.size()));
  EXPECT_TRUE(StoreUploadedFile(upload, "A0001.SOR", 11, b.data(), b.size()));
  EXPECT_TRUE(StoreUploadedFile(upload, "A0001.SOR", 11, c.data(), c.size()));
  EXPECT_TRUE(StoreUploadedFile(upload, "NODOT", 11, b.data(), b.size()));
  EXPECT_TRUE(StoreUploadedFile(upload, "NODOT", 11, a.data(), a.size()));
  // Listing returns sorted names, and '(' sorts below '.', so "A0001(2).SOR" comes before
  // "A0001.SOR".
  EXPECT_EQ(Listing(upload), (std::vector<std::string>{"A0001(2).SOR", "A0001(3).SOR", "A0001.SOR", "NODOT",
                                                        "NODOT(2)"}));
  EXPECT_EQ(Stored("A0001.SOR"), a);
  EXPECT_EQ(Stored("A0001(2).SOR"), b);
  EXPECT_EQ(Stored("A0001(3).SOR"), c);
  EXPECT_EQ(Stored("NODOT(2)"), a);
}

// A file already in the folder under the instrument's name is never
// replaced, whatever it is: a read-only file (mode 0444, which root could
// write, so the test means the same under root) or a FIFO keeps its place
// and the upload takes the next free number.
TEST_F(StoreFile, ReadOnlyAndSpecialFilesAreNeverReplaced) {
  const auto old = Body(20, 4), a = Body(1000, 1);
  WriteFile("up/RO.SOR", old);
  ASSERT_EQ(::chmod((upload + "RO.SOR").c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo((upload + "FIFO.SOR").c_str(), 0666), 0);
  EXPECT_TRUE(StoreUploadedFile(upload, "RO.SOR", 11, a.data(), a.size()));
  EXPECT_TRUE(StoreUploadedFile(upload, "FIFO.SOR", 11, a.data(), a.size()));
  EXPECT_EQ(Listing(upload), (std::vector<std::string>{"FIFO(2).SOR", "FIFO.SOR", "RO(2).SOR", "RO.SOR"}));
  EXPECT_EQ(Stored("RO.SOR"), old);
  struct stat st {};
  ASSERT_EQ(::stat((upload + "RO.SOR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(::stat((upload + "FIFO.SOR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Stored("RO(2).SOR"), a);
  EXPECT_EQ(Stored("FIFO(2).SOR"), a);
}

TEST_F(StoreFile, RefusedNamesAndFailedWritesLeaveNothing) {
  const auto a = Body(5000);
  // A refused name and a folder that does not exist both fail without creating anything. The root
  // listing shows no stray file outside "up" and no made "missing" folder.
  EXPECT_FALSE(StoreUploadedFile(upload, "../evil", 28, a.data(), a.size()));
  EXPECT_FALSE(StoreUploadedFile(upload + "missing/", "A.SOR", 28, a.data(), a.size()));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"up"}));

  // A write that the file-size limit cuts short.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns an error instead of ending the test
  // process. 5000 bytes against a 1000-byte limit make the store fail part way.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool stored = StoreUploadedFile(upload, "BIG.SOR", 28, a.data(), a.size());
  // The old limit and handler come back before any expectation, so a failing check does not leave
  // later tests under the small limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(stored);
  // The cut-short file is not left behind, not even under another name.
  EXPECT_TRUE(Listing(upload).empty());
}

TEST_F(StoreFile, GivesUpAfter999Numbers) {
  const auto a = Body(3);
  // X.SOR and X(2).SOR up to X(999).SOR take every name the numbering may use. The store then
  // fails instead of going to 1000, and the count stays at 999.
  for (int n = 1; n <= 999; ++n) {
    const std::string name = n == 1 ? "X.SOR" : "X(" + std::to_string(n) + ").SOR";
    sorfix::WriteBytes(upload + name, a);
  }
  EXPECT_FALSE(StoreUploadedFile(upload, "X.SOR", 11, a.data(), a.size()));
  EXPECT_EQ(Listing(upload).size(), 999u);
}
