// Runs qel on a file system that fills up, a 512 KiB tmpfs in a mount namespace of the test's
// own (so only as root; skipped otherwise): an output that does not fit leaves the old file as
// it was and nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_tools.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch directory with a small tmpfs mounted at disk inside it, and runs the
// program there as a child process. Inputs and captured standard error stay in the scratch
// directory outside the tmpfs, so only what goes under disk/ meets the size limit.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a tmpfs needs root";
    // A new namespace can still share mount propagation with its parent; making the whole tree
    // private keeps the tmpfs from appearing outside.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace of our own";
    char tmpl[] = "/tmp/qelfull.XXXXXX";
    dir_ = mkdtemp(tmpl);
    fs::create_directory(dir_ / "disk");
    if (mount("tmpfs", (dir_ / "disk").c_str(), "tmpfs", 0, "size=512k") != 0)
      GTEST_SKIP() << "no tmpfs";
    mounted_ = true;
  }
  void TearDown() override {
    // Unmounting comes first because a directory that is still a mount point cannot be removed.
    // After an early skip dir_ is empty and both steps are passed over.
    if (mounted_) umount((dir_ / "disk").c_str());
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The exit status; standard error kept in err_.
  int Run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      // Opened after the chdir, so it lands in dir_, where Run reads it back once the child has
      // ended.
      const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0), dup2(null, 1), dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(QEL_BIN)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(QEL_BIN, argv.data());
      _exit(127);
    }
    int status = 0;
    if (!WaitChild(pid, &status, std::chrono::seconds(60))) ADD_FAILURE() << "timed out";
    err_ = Slurp(dir_ / "stderr");
    // A child ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> OnDisk() {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir_ / "disk")) v.push_back(e.path().filename().string());
    return v;
  }

  fs::path dir_;
  bool mounted_ = false;
  std::string err_;
};

TEST_F(FullDisk, OutputsThatDoNotFitLeaveTheOldFile) {
  // The text alone is 614400 bytes against the 524288 of the tmpfs; the 256000 bytes of data would
  // fit, so that run relies on its listing being longer than its input.
  std::string text(600 << 10, 'x'), data(250 << 10, 'A');
  std::ofstream(dir_ / "big.txt", std::ios::binary) << text;
  std::ofstream(dir_ / "big.bin", std::ios::binary) << data;
  const std::vector<std::vector<std::string>> runs = {{"-b", "-m2000000", "big.txt", "disk/keep"},
                                                      {"-b", "-str", "big.bin", "disk/keep"},
                                                      {"-b", "-bin:x1", "listing", "disk/keep"}};
  {
    // The inner scope closes the stream, flushing the listing before any run reads it.
    std::ofstream listing(dir_ / "listing", std::ios::binary);
    for (int i = 0; i < 600 << 10; ++i) listing << "41 ";
  }
  for (const auto& args : runs) {
    SCOPED_TRACE(args[2]);
    std::ofstream(dir_ / "disk" / "keep", std::ios::binary) << "precious";
    EXPECT_EQ(Run(args), 250);
    EXPECT_NE(err_.find("qel: cannot write 'disk/keep': No space left on device\n"), std::string::npos)
        << err_;
    // Compared inside EXPECT_TRUE so that a failure reports a size, not the whole content.
    EXPECT_TRUE(Slurp(dir_ / "disk" / "keep") == "precious")
        << "keep now holds " << fs::file_size(dir_ / "disk" / "keep") << " bytes";
    EXPECT_EQ(OnDisk(), std::vector<std::string>{"keep"});
  }
}

}  // namespace
