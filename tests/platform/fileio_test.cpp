/*
 * Tests the platform file helpers, each test in a fresh folder under /tmp. ReadWholeFile is
 * checked for its size limit and its refusal of anything that is not a regular file.
 * WriteWholeFile writes to a temporary "<name>.part~<pid>-<n>" file and puts it in place; around
 * it the tests cover MayReplace, the write failure hook and cleanup of temporaries left by killed
 * writers. Text writing, path and wildcard helpers, folder creation and case-insensitive path
 * lookup are covered too.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/fileio.h"

namespace fs = std::filesystem;

namespace {

class FileIoTest : public ::testing::Test {
protected:
  // mkdtemp makes a new unique folder from the template, so tests never share files and TearDown
  // can remove the whole tree.
  void SetUp() override {
    char tmpl[] = "/tmp/luma_fileio_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the entry names of the test folder, sorted by std::set, for comparison with expected
  // sets.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
};

TEST_F(FileIoTest, ReadWholeFileHonoursItsLimit) {
  const std::string path = dir_ + "/ten";
  std::ofstream(path, std::ios::binary) << "0123456789";
  std::ofstream(dir_ + "/empty", std::ios::binary);
  // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. Every failure
  // leaves out empty instead of holding its earlier three bytes.
  struct Case { std::string path; size_t limit; plat::ReadResult want; size_t size; } cases[] = {
      {path, 10, plat::ReadResult::Ok, 10},
      {path, 9, plat::ReadResult::TooLarge, 0},
      {dir_ + "/empty", 0, plat::ReadResult::Ok, 0},
      {dir_ + "/missing", 100, plat::ReadResult::CannotOpen, 0},
      {dir_, 100, plat::ReadResult::CannotOpen, 0},
  };
  for (const auto& c : cases) {
    // out starts non-empty, so each case shows ReadWholeFile replacing its contents rather than
    // appending.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(plat::ReadWholeFile(c.path, c.limit, out), c.want) << c.path << " " << c.limit;
    EXPECT_EQ(out.size(), c.size) << c.path << " " << c.limit;
  }
  std::vector<uint8_t> out;
  plat::ReadWholeFile(path, 10, out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");
}

TEST_F(FileIoTest, ReadWholeFileReadsToTheEndNotToTheSizeStatGave) {
  // A file whose contents outgrow what stat reports (here: none at all).
  std::vector<uint8_t> out;
  // /proc files report size 0 to stat yet have contents, so only reading to the end finds "Name:".
  // With a 16-byte limit the read fails and clears out.
  ASSERT_EQ(plat::ReadWholeFile("/proc/self/status", 1 << 20, out), plat::ReadResult::Ok);
  EXPECT_NE(std::string(out.begin(), out.end()).find("Name:"), std::string::npos);
  EXPECT_EQ(plat::ReadWholeFile("/proc/self/status", 16, out), plat::ReadResult::TooLarge);
  EXPECT_TRUE(out.empty());
}

TEST_F(FileIoTest, FailedWritesLeaveNoStrayFile) {
  EXPECT_FALSE(plat::WriteWholeFile(dir_ + "/no/such/file", "x", 1));
  fs::create_directory(dir_ + "/folder");
  // A folder in the file's place is not replaced, and neither failed write leaves a temporary
  // beside it.
  EXPECT_FALSE(plat::WriteWholeFile(dir_ + "/folder", "x", 1));
  EXPECT_EQ(Names(), std::set<std::string>{"folder"});
}

// A writer killed before its rename leaves its temporary file; the next
// write of the same file clears it once that process is gone, and never
// touches a living writer's file or another file's.
TEST_F(FileIoTest, TheNextWriteRemovesTemporaryFilesOfKilledWriters) {
  const std::string target = dir_ + "/t.sor";
  // The pipe carries one byte from child to parent: 'y' once the child's temporary file is
  // complete, so the parent never looks before it exists.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As a writer stopped between its write and its rename.
    const std::string tmp = target + ".part~" + std::to_string(::getpid()) + "-0";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool ok = fd >= 0 && ::write(fd, "new", 3) == 3 && ::close(fd) == 0;
    const char byte = ok ? 'y' : 'n';
    // _exit leaves without running the exit handlers this forked copy inherited from the parent.
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, 'y');
  // The leftover is named after the child's pid, which the parent knows from fork.
  const std::string leftover = "t.sor.part~" + std::to_string(child) + "-0";

  // Names that only look alike, and another file's leftover, stay.
  const std::vector<std::string> others = {"t.sor.part~x-0", "t.sor.part~" + std::to_string(child) + "-",
                                           "u.sor.part~" + std::to_string(child) + "-0"};
  // These share a prefix with the leftover but lack a numeric pid, lack the counter, or belong to
  // u.sor. So they must survive both writes.
  for (const auto& name : others) std::ofstream(dir_ + "/" + name) << "x";

  ASSERT_TRUE(plat::WriteWholeFile(target, "one", 3));
  // While the child lives, its temporary is kept although this write of the same target ran.
  EXPECT_TRUE(Names().count(leftover)) << "the writer is still alive";

  ::kill(child, SIGKILL);
  int status = 0;
  // waitpid reaps the child, so its pid no longer names a living process when the next write
  // checks.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(plat::WriteWholeFile(target, "two", 3));
  std::set<std::string> want(others.begin(), others.end());
  want.insert("t.sor");
  EXPECT_EQ(Names(), want);
  EXPECT_EQ(Text(target), "two");
}

TEST_F(FileIoTest, ReplacingAFileKeepsItsPermissionsAndWritesNoThroughLinks) {
  const std::string path = dir_ + "/store.ini";
  std::ofstream(path, std::ios::binary) << "old";
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // A link planted where a temporary file might be made is never written through.
  std::ofstream(dir_ + "/victim", std::ios::binary) << "keep";
  // The link bears the bare ".part~" name with no pid. After the write, both the link and its
  // target are unchanged, so the write never went through it.
  fs::create_symlink(dir_ + "/victim", path + ".part~");

  ASSERT_TRUE(plat::WriteWholeFile(path, "new text", 8));
  EXPECT_EQ(Text(path), "new text");
  EXPECT_EQ(Text(dir_ + "/victim"), "keep");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The replaced file keeps mode 0600 instead of taking the mode of a newly created file.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Names(), (std::set<std::string>{"store.ini", "store.ini.part~", "victim"}));
}

TEST_F(FileIoTest, WritingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  const std::string target = dir_ + "/book.xlsx";
  std::ofstream(target, std::ios::binary) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, dir_ + "/link.xlsx");
  // Writing through the link replaces the file it points to, which keeps 0640, and the link stays
  // a link instead of becoming a plain file.
  ASSERT_TRUE(plat::WriteWholeFile(dir_ + "/link.xlsx", "new", 3));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.xlsx"));
  EXPECT_EQ(Text(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileIoTest, ReadOnlyFilesFifosAndDevicesAreNeverReplaced) {
  // A file without write bits is refused even when the tests run as root,
  // whom the mode alone would not stop.
  const std::string locked = dir_ + "/locked.sor";
  std::ofstream(locked, std::ios::binary) << "keep";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  fs::create_symlink(locked, dir_ + "/to-locked.sor");
  const std::string fifo = dir_ + "/pipe.trc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Both MayReplace and WriteWholeFile refuse each of these: the read-only file, a link to it, a
  // FIFO and a device.
  for (const std::string& path : {locked, dir_ + "/to-locked.sor", fifo, std::string("/dev/null")}) {
    EXPECT_FALSE(plat::MayReplace(path)) << path;
    EXPECT_FALSE(plat::WriteWholeFile(path, "new", 3)) << path;
  }
  EXPECT_EQ(Text(locked), "keep");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names(), (std::set<std::string>{"locked.sor", "to-locked.sor", "pipe.trc"}));
  // Writable files and new names are fine.
  ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);
  EXPECT_TRUE(plat::MayReplace(locked));
  EXPECT_TRUE(plat::MayReplace(dir_ + "/new.sor"));
}

TEST_F(FileIoTest, TextFilesGetCrLfLineEnds) {
  const std::string path = dir_ + "/t.txt";
  ASSERT_TRUE(plat::WriteTextFile(path, "a\nb\r\n\n"));
  // Each "\n" becomes "\r\n" even when a "\r" already precedes it, so "b\r\n" turns into
  // "b\r\r\n". An empty text writes an empty file.
  EXPECT_EQ(Text(path), "a\r\nb\r\r\n\r\n");
  ASSERT_TRUE(plat::WriteTextFile(path, ""));
  EXPECT_EQ(Text(path), "");
  EXPECT_FALSE(plat::WriteTextFile(dir_ + "/no/t.txt", "x\n"));
}

TEST(FileNameOfPath, CutsAtEitherSeparator) {
  EXPECT_EQ(plat::FileNameOfPath("/a/b/c.sor"), "c.sor");
  EXPECT_EQ(plat::FileNameOfPath("C:\\data\\x.sor"), "x.sor");
  EXPECT_EQ(plat::FileNameOfPath("a\\b/c"), "c");
  EXPECT_EQ(plat::FileNameOfPath("plain"), "plain");
  // The name is what follows the last '/' or '\\', so a path ending in a separator has an empty
  // name.
  EXPECT_EQ(plat::FileNameOfPath("dir/"), "");
}

TEST_F(FileIoTest, WildcardListingIsSortedAndTakesRegularFilesOnly) {
  for (const char* n : {"b.sor", "A.sor", "c.SOR", "Z.SOR", "note.txt", "x.sorx"})
    std::ofstream(dir_ + "/" + n, std::ios::binary) << "x";
  fs::create_directory(dir_ + "/d.sor");
  fs::create_symlink(dir_ + "/b.sor", dir_ + "/link.sor");
  fs::create_symlink(dir_ + "/gone", dir_ + "/dangling.sor");
  // Matching ignores case and takes regular files and links to them. The folder "d.sor", the
  // dangling link and "x.sorx" are left out. Results are full paths sorted without regard to case,
  // so "Z.SOR" follows "link.sor".
  EXPECT_EQ(plat::ListMatchingFiles(dir_, "*.sor"),
            (std::vector<std::string>{dir_ + "/A.sor", dir_ + "/b.sor", dir_ + "/c.SOR", dir_ + "/link.sor",
                                      dir_ + "/Z.SOR"}));
  // A trailing '/' on the folder is accepted, and "?.SOR" takes the four one-letter names.
  EXPECT_EQ(plat::ListMatchingFiles(dir_ + "/", "?.SOR").size(), 4u);
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(plat::ListMatchingFiles(dir_ + "/missing", "*").empty());
}

TEST(Wildcard, MatchesRegardlessOfCase) {
  EXPECT_TRUE(plat::WildcardMatchNoCase("*.sor", "A.B.SOR"));
  EXPECT_TRUE(plat::WildcardMatchNoCase("a*b?c", "AxxbYc"));
  EXPECT_FALSE(plat::WildcardMatchNoCase("*.sor", "a.sorx"));
  // '*' matches an empty name, but '?' needs one character.
  EXPECT_TRUE(plat::WildcardMatchNoCase("*", ""));
  EXPECT_FALSE(plat::WildcardMatchNoCase("?", ""));
}

}  // namespace

namespace {

// A FIFO, a folder and a dangling link are all refused as CannotOpen, and out is emptied.
TEST_F(FileIoTest, ReadWholeFileRefusesWhatIsNoRegularFileWithoutBlocking) {
  std::vector<uint8_t> out{1, 2};
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(plat::ReadWholeFile(fifo, 100, out), plat::ReadResult::CannotOpen);  // would block for ever
  EXPECT_EQ(plat::ReadWholeFile(dir_, 100, out), plat::ReadResult::CannotOpen);
  fs::create_symlink(dir_ + "/gone", dir_ + "/dangling");
  EXPECT_EQ(plat::ReadWholeFile(dir_ + "/dangling", 100, out), plat::ReadResult::CannotOpen);
  EXPECT_TRUE(out.empty());
}

// CreateDirectory makes one level only and fails on an existing name. RemoveDirectory removes only
// an empty folder.
TEST_F(FileIoTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  const std::string a = dir_ + "/a";
  EXPECT_TRUE(plat::CreateDirectory(a));
  EXPECT_FALSE(plat::CreateDirectory(a));             // exists
  EXPECT_FALSE(plat::CreateDirectory(dir_ + "/x/y"));  // no parent
  { std::ofstream(a + "/f") << "x"; }
  EXPECT_FALSE(plat::RemoveDirectory(a));  // not empty: never recursive
  EXPECT_TRUE(fs::exists(a + "/f"));
  fs::remove(a + "/f");
  EXPECT_TRUE(plat::RemoveDirectory(a));
  EXPECT_FALSE(fs::exists(a));
}

TEST_F(FileIoTest, CurrentFolderOfAnyLength) {
  const fs::path old = fs::current_path();
  std::string deep = dir_;
  // Nests 60-character folders until the path is at least 600 characters long.
  while (deep.size() < 600) {
    deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(plat::CreateDirectory(deep));
  }
  fs::current_path(deep);
  const std::string got = plat::GetCurrentDirectory();
  // The old folder is restored before the check, so a failure never leaves the process inside a
  // folder TearDown removes. canonical resolves any links in dir_, since the current folder the
  // system reports has none.
  fs::current_path(old);
  EXPECT_EQ(got, fs::canonical(deep).string());
}

TEST_F(FileIoTest, ResolvePathNoCaseFindsTheOneEntryOfEachComponent) {
  fs::create_directories(dir_ + "/Traces/Sub");
  std::ofstream(dir_ + "/Traces/Sub/A.Sor") << "x";
  std::ofstream(dir_ + "/Traces/twin.sor") << "x";
  std::ofstream(dir_ + "/Traces/TWIN.sor") << "x";
  std::ofstream(dir_ + "/Traces/\xB9\xE2.sor") << "x";  // not UTF-8: bytes kept

  struct Case {
    std::string asked;
    bool found;
    std::string expected;
  };
  // Each component is looked up on its own. An exact entry is taken first, else the one entry
  // equal to it ignoring case; two such entries make the lookup fail.
  const Case cases[] = {
      {"/Traces/Sub/A.Sor", true, "/Traces/Sub/A.Sor"},  // exact
      {"/traces/sub/a.sor", true, "/Traces/Sub/A.Sor"},
      {"/TRACES/SUB/A.SOR", true, "/Traces/Sub/A.Sor"},
      {"/traces/twin.sor", true, "/Traces/twin.sor"},      // exact entry wins
      {"/traces/Twin.sor", false, ""},                    // two entries match
      {"/traces/\xB9\xE2.SOR", true, "/Traces/\xB9\xE2.sor"},
      {"/traces/missing.sor", false, ""},
      {"/nowhere/a.sor", false, ""},
  };
  for (const auto& c : cases) {
    // On failure got must keep its earlier value, so it starts as a marker.
    std::string got = "unchanged";
    EXPECT_EQ(plat::ResolvePathNoCase(dir_ + c.asked, got), c.found) << c.asked;
    if (c.found) EXPECT_EQ(got, dir_ + c.expected) << c.asked;
    else EXPECT_EQ(got, "unchanged") << c.asked;
  }
}

TEST_F(FileIoTest, TheWriteFailureHookFailsChosenPathsAndLeavesThemAlone) {
  const std::string kept = dir_ + "/kept.bin";
  const std::string written = dir_ + "/written.bin";
  ASSERT_TRUE(plat::WriteWholeFile(kept, "old", 3));
  // The hook fails any write whose path it accepts, here only kept. SetWriteFailureHook returns
  // the previous hook, which is put back afterwards.
  auto previous = plat::SetWriteFailureHook([&](const std::string& p) { return p == kept; });
  EXPECT_FALSE(plat::WriteWholeFile(kept, "new", 3));
  EXPECT_TRUE(plat::WriteWholeFile(written, "new", 3));
  plat::SetWriteFailureHook(previous);
  EXPECT_EQ(Text(kept), "old");
  EXPECT_EQ(Text(written), "new");
  // The failed write left kept's old contents and no temporary file.
  EXPECT_EQ(Names(), (std::set<std::string>{"kept.bin", "written.bin"}));
}

}  // namespace
