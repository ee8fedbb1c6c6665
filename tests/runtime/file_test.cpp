// Files by counted names: directories made on the way, pieces, short reads, errors.
#include <gtest/gtest.h>

#include "framed_exit.h"
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/file.h"

namespace fs = std::filesystem;

namespace {

class File : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qelfile.XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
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
  EXPECT_EQ(FileDelete(1, n.data(), 7), 0);
  EXPECT_EQ(FileDelete(1, d.data(), 6), 0);
  Create("d/f");
  const std::string df = "d/f", dd = "d/";
  EXPECT_EQ(FileDelete(1, df.data(), 3), 0);
  EXPECT_EQ(FileDelete(1, dd.data(), 2), 0);
  EXPECT_FALSE(fs::exists("d"));
}

TEST_F(File, OpenForWritingDoesNotCreate) {
  EXPECT_EQ(Open("missing", 2), -1);
  EXPECT_FALSE(fs::exists("missing"));
  EXPECT_EQ(Open("missing", 7), -1);
  EXPECT_FRAMED_EXIT(Open("missing", 1, 1), 250,
              "FileOpen : Open file for Reading");
  EXPECT_FRAMED_EXIT(Open("missing", 9, 1), 250, "FileOpen : Invalid open mode");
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
  EXPECT_FRAMED_EXIT(FileRead(1, h, back.data(), 200000), 250,
              "FileRead : Read file");
  FileClose(h);
  EXPECT_EQ(FileClose(-1), 0);
}

TEST_F(File, LengthBeyond32BitsSaturates) {
  Create("huge");
  const int32_t h = Open("huge", 3, 1);
  ASSERT_EQ(ftruncate(h, (off_t{5} << 30)), 0);  // sparse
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
  EXPECT_FRAMED_EXIT(FileRename(1, a.data(), 1, b.data(), 1), 250,
              "FileRename : Rename file");
}

TEST_F(File, NamesOf256BytesOrMoreAlwaysEndTheProgram) {
  const std::string ok(255, 'n');
  EXPECT_EQ(Create(ok), 0);
  const std::string longName(256, 'n');
  EXPECT_FRAMED_EXIT(Create(longName), 250, "FileNameConv : Too long file path");
}

}  // namespace
