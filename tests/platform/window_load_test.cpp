// Choosing the window loads its module at run time; where the module, SDL2 or a display is not
// there, or the program was built without the window, the run says why on standard error and
// goes on headless (its screen dumps are written), as when no window can be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_tools.h"

namespace fs = std::filesystem;

namespace {

struct LoadCase {
  const char* name;
  bool copy;           // the program runs from a folder of its own, without the build's module
  const char* module;  // then the bytes of a qel-window.so put beside it, or null for none
  const char* reason;  // what standard error says inside "no window (...)"
};

// SDL is given a video driver that does not exist, so that the one case that loads the module
// and SDL2 ends in SDL's own refusal instead of a window.
const LoadCase kCases[] = {
    {"module_beside_the_program_loads_sdl", false, nullptr, "(qel-none not available)"},
    {"no_module_beside_or_in_the_prefix", true, nullptr, "(no qel-window.so beside the program or in /"},
    {"module_that_is_no_library", true, "not a library\n", "/qel-window.so: "},
};

class WindowLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(WindowLoad, SaysWhyAndRunsHeadless) {
  const LoadCase& c = GetParam();
  const fs::path dir = fs::temp_directory_path() / ("qel_winload_" + std::to_string(getpid()) + "_" + c.name);
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  std::string program = QEL_BIN;
  if (c.copy) {
    fs::copy_file(QEL_BIN, dir / "qel");
    program = (dir / "qel").string();
    if (c.module) std::ofstream(dir / "qel-window.so") << c.module;
  }
  std::ofstream(dir / "keys") << " ";
  Shell("cd " + dir.string() + " && QEL_SCREEN=window SDL_VIDEODRIVER=qel-none QEL_KEYS=keys QEL_SHOTS=shots timeout 30 " +
        program + " -h </dev/null >/dev/null 2>err");
  const std::string err = Slurp(dir / "err");
  const std::string reason = QEL_WINDOW_BUILT ? c.reason : "(the window front end is not built)";
  EXPECT_NE(err.find("QEL : no window ("), std::string::npos) << err;
  EXPECT_NE(err.find(reason), std::string::npos) << err;
  EXPECT_NE(err.find("); running headless\n"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(dir / "shots" / "0001.txt")) << "the headless front end took over";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

}  // namespace
