// Files by counted names: directories made on the way, pieces, short reads, errors.
#include <gtest/gtest.h>

#include "msg_catch.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/file.h"

namespace fs = std::filesystem;

namespace {

// Runs the counted-name file calls against a real file system. Each test works in a new temporary
// directory that is made the current one, so relative names land there and disappear with it.
// Create and Open pass a string as pointer and length with the stop flag off, so most failures
// come back as results; with the flag on, the failures under EXPECT_FRAMED_EXIT end the program
// with code 250 and a message. Out builds on this for outputs: FileOutCreate must come first, then
// FileOutOpen, the writes and FileOutClose.
class File : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelfile.XXXXXX";
    // mkdtemp fills in the Xs in place and returns the same buffer, so tmpl has to be a writable
    // array; the path copies it before it goes out of scope.
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Moving back comes before the removal: otherwise the process would stand in a deleted
    // directory and the next SetUp could not read its current path.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static int32_t Create(const std::string& n, uint8_t stop = 0) {
    return FileCreate(stop, n.data(), static_cast<uint32_t>(n.size()));
  }
  static int32_t Open(const std::string& n, int32_t mode, uint8_t stop = 0) {
    return FileOpen(stop, n.data(), static_cast<uint32_t>(n.size()), mode);
  }
  fs::path dir_, old_;
};

TEST_F(File, CreateMakesMissingDirectoriesAndEmptiesFiles) {
  EXPECT_EQ(Create("a/b/c.txt"), 0);
  EXPECT_TRUE(fs::is_directory("a/b"));
  EXPECT_TRUE(fs::is_regular_file("a/b/c.txt"));
  EXPECT_EQ(Create("x\\y\\"), 0);  // both separators, and no file for a trailing one
  EXPECT_TRUE(fs::is_directory("x/y"));
  { std::ofstream("full") << "data"; }
  EXPECT_EQ(Create("full"), 0);
  EXPECT_EQ(fs::file_size("full"), 0u);
  EXPECT_EQ(Create("C:"), 0);
  EXPECT_FALSE(fs::exists("C:"));
}

TEST_F(File, DeleteOfMissingNamesSucceeds) {
  const std::string n = "nothing", d = "nodir/";
  // The counts are the name lengths, 7 and 6. The stop flag is on, so a missing name is shown to
  // be no failure at all.
  EXPECT_EQ(FileDelete(1, n.data(), 7), 0);
  EXPECT_EQ(FileDelete(1, d.data(), 6), 0);
  Create("d/f");
  const std::string df = "d/f", dd = "d/";
  // The file goes first, so that the second call finds d/ empty.
  EXPECT_EQ(FileDelete(1, df.data(), 3), 0);
  EXPECT_EQ(FileDelete(1, dd.data(), 2), 0);
  EXPECT_FALSE(fs::exists("d"));
}

TEST_F(File, OpenForWritingDoesNotCreate) {
  EXPECT_EQ(Open("missing", 2), -1);
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_EQ(Open("missing", 7), -1);
  EXPECT_STOPS(Open("missing", 1, 1), 250,
              "FileOpen : Open file for Reading");
  EXPECT_STOPS(Open("missing", 9, 1), 250, "FileOpen : Invalid open mode");
}

TEST_F(File, ReadsAndWritesInPiecesAndReportsShortReads) {
  std::vector<uint8_t> data(130001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  Create("big");
  int32_t h = Open("big", 2, 1);
  EXPECT_EQ(FileWrite(1, h, data.data(), static_cast<uint32_t>(data.size())), 130001);
  FileClose(h);
  h = Open("big", 1, 1);
  EXPECT_EQ(FileLength(h), 130001u);
  std::vector<uint8_t> back(200000);
  EXPECT_EQ(FileRead(0, h, back.data(), 200000), 130001);  // short count without the stop flag
  back.resize(130001);
  EXPECT_EQ(back, data);
  EXPECT_EQ(FileSeek(1, h, 0, 1), 130001);
  EXPECT_EQ(FileSeek(1, h, 5, 0), 5);
  EXPECT_EQ(FileLength(h), 130001u);
  EXPECT_EQ(FileSeek(1, h, 0, 2), 5);  // FileLength leaves the position alone
  EXPECT_EQ(FileSeek(1, h, 0, 3), -1);
  EXPECT_STOPS(FileRead(1, h, back.data(), 200000), 250,
              "FileRead : Read file");
  FileClose(h);
  EXPECT_EQ(FileClose(-1), 0);
}

TEST_F(File, LengthBeyond32BitsSaturates) {
  Create("huge");
  const int32_t h = Open("huge", 3, 1);
  // The off_t operand makes the shift 64 bits wide; 5 << 30 is 5368709120, which an int cannot
  // hold.
  ASSERT_EQ(ftruncate(h, (off_t{5} << 30)), 0);  // sparse
  // Cut to 32 bits, the length would read as 1073741824, a believable but wrong size.
  EXPECT_EQ(FileLength(h), 0xFFFFFFFFu);
  FileClose(h);
}

TEST_F(File, SizeAndRename) {
  Create("f");
  int32_t h = Open("f", 3, 1);
  EXPECT_EQ(FileSize(1, h, 1000), 0);
  EXPECT_EQ(FileLength(h), 1000u);
  FileClose(h);
  const std::string a = "f", b = "g";
  EXPECT_EQ(FileRename(0, a.data(), 1, b.data(), 1), 0);
  EXPECT_TRUE(fs::exists("g"));
  EXPECT_EQ(FileRename(0, a.data(), 1, b.data(), 1), 1);  // f is gone now
  EXPECT_STOPS(FileRename(1, a.data(), 1, b.data(), 1), 250,
              "FileRename : Rename file");
}

TEST_F(File, NamesOf256BytesOrMoreAlwaysEndTheProgram) {
  const std::string ok(255, 'n');
  EXPECT_EQ(Create(ok), 0);
  const std::string longName(256, 'n');
  EXPECT_STOPS(Create(longName), 250, "FileNameConv : Too long file path");
}

TEST_F(File, DirectoriesFailAsReadsDo) {
  fs::create_directory("adir");
  EXPECT_EQ(Open("adir", 1), -1);
  EXPECT_STOPS(Open("adir", 1, 1), 250, "FileRead : Read file");
  EXPECT_EQ(Open("adir", 3), -1);
}

// A missing file also gives an empty string, so an empty result alone does not prove that the file
// exists.
std::string Slurp(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts one level only, without "." and ".."; a working file left behind shows up as one entry
// too many.
size_t Entries(const char* dir = ".") {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// What FileOutCreate, FileOutOpen, FileWrite and FileOutClose leave, step by step.
class Out : public File {
 protected:
  // A nonzero result from FileOutCreate means failure, and FileOutOpen is then not tried.
  static int32_t Begin(const std::string& n, uint8_t stop = 0) {
    if (FileOutCreate(stop, n.data(), static_cast<uint32_t>(n.size()))) return -1;
    return FileOutOpen(stop, n.data(), static_cast<uint32_t>(n.size()));
  }
  // The stop flag is on because the result is dropped: a failed write ends the program instead of
  // passing unnoticed.
  static void Put(int32_t h, const std::string& text) {
    FileWrite(1, h, text.data(), static_cast<uint32_t>(text.size()));
  }
};

TEST_F(Out, AnOutputReplacesTheFileOnlyWhenClosed) {
  { std::ofstream("f") << "old text"; }
  // An unusual mode, so that the check at the end can tell whether the replacement took over the
  // permissions of the old file.
  chmod("f", 0640);
  const int32_t h = Begin("f");
  ASSERT_GE(h, 0);
  Put(h, "new");
  EXPECT_EQ(Slurp("f"), "old text");
  EXPECT_EQ(Entries(), 2u);  // the file and the one being written beside it
  EXPECT_EQ(FileOutClose(1, h), 0);
  EXPECT_EQ(Slurp("f"), "new");
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(fs::status("f").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Out, NewFilesAndFoldersAppearWhenClosed) {
  const int32_t h = Begin("a/b/new.txt");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(fs::is_directory("a/b"));  // folders are made at once, as FileCreate makes them
  EXPECT_FALSE(fs::exists("a/b/new.txt"));
  Put(h, "x");
  FileOutClose(1, h);
  EXPECT_EQ(Slurp("a/b/new.txt"), "x");
  EXPECT_EQ(Entries("a/b"), 1u);
}

// A link leads the output to its file; a file with a second name is written in place, so that
// both names keep seeing one file.
TEST_F(Out, LinksKeepPointingAtTheOutput) {
  { std::ofstream("target") << "old"; }
  fs::create_symlink("target", "sym");
  int32_t h = Begin("sym");
  Put(h, "via link");
  FileOutClose(1, h);
  // Had the new file been put in place of the link itself, sym would be a regular file and target
  // would still hold the old text.
  EXPECT_TRUE(fs::is_symlink("sym"));
  EXPECT_EQ(Slurp("target"), "via link");

  fs::create_hard_link("target", "second");
  h = Begin("second");
  Put(h, "both");
  FileOutClose(1, h);
  EXPECT_EQ(Slurp("target"), "both");
  // A replaced "second" would be a separate file, leaving target with its earlier text and a link
  // count of 1.
  EXPECT_EQ(fs::hard_link_count("target"), 2u);
}

TEST_F(Out, DevicesAreWrittenInPlace) {
  const int32_t h = Begin("/dev/null");
  ASSERT_GE(h, 0);
  Put(h, "gone");
  EXPECT_EQ(FileOutClose(1, h), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// At the end of the program an output that its writer has not closed is incomplete: the old
// file stays as it was, a new one does not appear, and the folders made for it go again.
TEST_F(Out, TheEndDropsOutputsNotClosed) {
  { std::ofstream("f") << "old"; }
  const int32_t h = Begin("f");
  Put(h, "half");
  const std::string g = "g", deep = "new/er/file";
  FileOutCreate(1, g.data(), 1);
  { std::ofstream("keep") << ""; }
  fs::create_directory("new");
  { std::ofstream("new/other") << "x"; }
  const int32_t d = Begin(deep);
  ASSERT_TRUE(fs::is_directory("new/er"));
  Put(d, "partial");
  FileOutEnd();
  EXPECT_EQ(Slurp("f"), "old");
  EXPECT_FALSE(fs::exists("g"));
  EXPECT_FALSE(fs::exists("new/er"));
  EXPECT_TRUE(fs::exists("new/other"));  // made before, by someone else
  EXPECT_EQ(Entries(), 3u);
  EXPECT_EQ(Entries("new"), 1u);
}

// A writer that gives up leaves the old file; the next output of that name works as ever.
TEST_F(Out, DropKeepsTheOldFile) {
  { std::ofstream("f") << "old"; }
  int32_t h = Begin("f");
  Put(h, "abandoned");
  FileOutDrop(h);
  EXPECT_EQ(Slurp("f"), "old");
  EXPECT_EQ(Entries(), 1u);
  h = Begin("f");
  Put(h, "new");
  EXPECT_EQ(FileOutClose(1, h), 0);
  EXPECT_EQ(Slurp("f"), "new");
  EXPECT_EQ(Entries(), 1u);
}

// A file with a second name gets its bytes replaced only at the close, so both names see the new
// bytes then, and the old ones after a failure.
TEST_F(Out, LinkedFilesKeepTheirBytesUntilTheClose) {
  { std::ofstream("target") << "old"; }
  fs::create_hard_link("target", "second");
  int32_t h = Begin("second");
  Put(h, "dropped");
  FileOutEnd();
  EXPECT_EQ(Slurp("target"), "old");
  h = Begin("second");
  Put(h, "kept");
  EXPECT_EQ(Slurp("target"), "old");
  FileOutClose(1, h);
  EXPECT_EQ(Slurp("target"), "kept");
  EXPECT_EQ(fs::hard_link_count("target"), 2u);
  EXPECT_EQ(Entries(), 2u);
}

// Temporaries of the same output whose writers have gone are removed by the next writer; one
// whose writer still lives (it holds the lock) stays, and so do other names.
TEST_F(Out, StaleTemporariesOfTheSameOutputAreSwept) {
  for (const char* n : {".f.qel-AbC123", ".f.qel-zz9999", ".f.qel-live00", ".f.qel-short",
                        ".g.qel-AbC123", "f.qel-AbC123"})
    std::ofstream(n) << "left";
  const int live = open(".f.qel-live00", O_RDONLY);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  { std::ofstream("f") << "old"; }
  const int32_t h = Begin("f");
  Put(h, "new");
  FileOutClose(1, h);
  EXPECT_EQ(Slurp("f"), "new");
  EXPECT_FALSE(fs::exists(".f.qel-AbC123"));
  EXPECT_FALSE(fs::exists(".f.qel-zz9999"));
  for (const char* n : {".f.qel-live00", ".f.qel-short", ".g.qel-AbC123", "f.qel-AbC123"})
    EXPECT_TRUE(fs::exists(n)) << n;
  close(live);
}

// Host paths (the screen dumps) go the same way, and say why they fail through errno.
TEST_F(Out, HostPathsAreWrittenWhole) {
  { std::ofstream("f") << "old"; }
  int32_t h = FileOutBegin("f");
  ASSERT_GE(h, 0);
  Put(h, "new");
  EXPECT_EQ(Slurp("f"), "old");
  FileOutDrop(h);
  EXPECT_EQ(Slurp("f"), "old");
  h = FileOutBegin("f");
  Put(h, "new");
  EXPECT_EQ(FileOutClose(0, h), 0);
  EXPECT_EQ(Slurp("f"), "new");
  errno = 0;
  EXPECT_EQ(FileOutBegin("nodir/f"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Out, FailuresReportAsFileCreateDoes) {
  fs::create_directory("adir");
  EXPECT_EQ(Begin("adir"), -1);
  EXPECT_STOPS(Begin("adir", 1), 250, "FileCreate : Create file");
  { std::ofstream("ro") << "keep"; }
  chmod("ro", 0444);
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_STOPS(Begin("ro", 1), 250, "FileCreate : Create file");
    EXPECT_EQ(Slurp("ro"), "keep");
  }
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(File, DistinctComparesFilesNotNames) {
  fs::create_directory("d");
  { std::ofstream("f") << "x"; }
  { std::ofstream("d/f") << "x"; }
  fs::create_hard_link("f", "h");
  auto distinct = [](const std::string& a, const std::string& b) {
    return FileDistinct(0, a.data(), static_cast<uint32_t>(a.size()), b.data(),
                        static_cast<uint32_t>(b.size()));
  };
  EXPECT_EQ(distinct("f", "f"), 1);
  EXPECT_EQ(distinct("f", "./d/../f"), 1);
  EXPECT_EQ(distinct("f", "h"), 1);
  EXPECT_EQ(distinct("d/f", "d\\f"), 1);
  EXPECT_EQ(distinct("f", "d/f"), 0);
  EXPECT_EQ(distinct("f", "missing"), 0);
  EXPECT_EQ(distinct("missing", "missing"), 0);
  EXPECT_EQ(distinct("f", std::string(300, 'f')), 0);  // left for the path check to refuse
  const std::string f = "f";
  EXPECT_STOPS(FileDistinct(1, f.data(), 1, f.data(), 1), 250,
                     "FileCreate : Output is the input file");
}

// Each report of the layer comes with a line on standard error that names the file (as the
// program spelt it) and gives the system's reason, right after the report (here the message
// core's own line; the console's frame is tested with the console).
TEST_F(File, ReportsNameTheFileAndTheReason) {
  { std::ofstream("plain") << "60 bytes? no, 9"; }
  fs::create_directory("adir");
  const std::string missing = "missing", under = "plain/sub/f", longName(300, 'n');
  char buf[64];
  EXPECT_STOPS(Open(missing, 1, 1), 250,
                     "FileOpen : Open file for Reading\nqel: cannot open 'missing' for "
                     "reading: No such file or directory\n");
  EXPECT_STOPS(Open("back\\slash", 3, 1), 250,
                     "qel: cannot open 'back/slash' for reading and writing: No such file");
  EXPECT_STOPS(Open("plain", 7, 1), 250, "qel: cannot open a file in mode 7");
  EXPECT_STOPS(Create(under, 1), 250,
                     "FileCreate : Cannot get directory status\nqel: cannot get the status of "
                     "'plain/sub': Not a directory\n");
  EXPECT_STOPS(Open("adir", 1, 1), 250, "qel: cannot read 'adir': Is a directory\n");
  EXPECT_STOPS(FileRead(1, Open("plain", 1), buf, 64), 250,
                     "FileRead : Read file\nqel: cannot read 'plain': the file ends after 15 "
                     "of 64 bytes\n");
  EXPECT_STOPS(FileWrite(1, Open("/dev/full", 2), buf, 64), 250,
                     "FileWrite : Write file\nqel: cannot write '/dev/full': No space left on "
                     "device\n");
  EXPECT_STOPS(FileSeek(1, 99, 0, 0), 250,
                     "qel: cannot set the position in handle 99: Bad file descriptor\n");
  EXPECT_STOPS(FileRename(1, missing.data(), 7, under.data(), 11), 250,
                     "qel: cannot rename 'missing' to 'plain/sub/f': Not a directory\n");
  EXPECT_STOPS(FileDistinct(1, "plain", 5, "./plain", 7), 250,
                     "qel: cannot write './plain': it is the input file 'plain'\n");
  EXPECT_STOPS(Create(longName, 1), 250,
                     "qel: a file name of 300 bytes is too long: a path holds at most 255\n");
}

}  // namespace
