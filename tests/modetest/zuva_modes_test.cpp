// ZUVA against adapters that cannot give the requested mode: each ends with the mode set's
// framed error on the screen and its exit status; the BIOS mode 12h needs no VBE at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/con.h"
#include "platform/pc_config.h"
#include "runtime/libmain.h"

namespace fs = std::filesystem;

namespace {

// One adapter set-up with the ZUVA arguments to run on it and the end expected. The change is kept
// as a function because it has to run later, inside the death test's child process.
struct Refusal {
  const char* name;
  std::function<void(PcConfig&)> adapter;
  std::vector<std::string> args;
  int status;
  const char* message;  // on the screen at the exit prompt; null for a normal end
};

// Found by gtest through the argument's namespace; a failure then shows the row's name instead of
// the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// A row that alters a mode must alter the one its arguments select: "1 4 0" asks for 0x115, so
// hiding another mode would let the run end normally. The last row repeats the "3 4" of the
// granularity row, but its third argument 1 asks for text.
const Refusal kRefusals[] = {
    {"no_vbe", [](PcConfig& c) { c.vbePresent = false; }, {"2", "4", "0"}, 252,
     "_DispModSet : VESA not detected"},
    {"no_signature", [](PcConfig& c) { c.signature[3] = 'B'; }, {"0", "1", "0"}, 252,
     "_DispModSet : VESA not detected"},
    {"mode_absent", [](PcConfig&) { PcConfigMode(0x115)->present = false; }, {"1", "4", "0"}, 252,
     "_DispModSet : VESA Mode not available"},
    {"memory_model", [](PcConfig&) { PcConfigMode(0x101)->MemoryModel = 6; }, {"0", "1", "0"}, 252,
     "_DispModSet : Not supported Memory mode"},
    {"window_size", [](PcConfig&) { PcConfigMode(0x117)->WinSize = 32; }, {"2", "3", "0"}, 252,
     "_DispModSet : Not supported Window size"},
    {"granularity", [](PcConfig&) { PcConfigMode(0x11B)->WinGranularity = 3; }, {"3", "4", "0"}, 252,
     "_DispModSet : Not supported Window granularity"},
    {"rgb_before_vbe_1_2", [](PcConfig& c) { c.vbeVersion = 0x0101; }, {"0", "2", "0"}, 252,
     "_DispModSet : Not supported Color mode (RGB)"},
    {"mode_12h_without_vbe", [](PcConfig& c) { c.vbePresent = false; }, {"0", "0", "0"}, 0, nullptr},
    {"text_mode_without_vbe", [](PcConfig& c) { c.vbePresent = false; }, {"3", "4", "1"}, 0, nullptr},
};

class ZuvaModes : public ::testing::TestWithParam<Refusal> {};

TEST_P(ZuvaModes, EndsWithTheModeSetsError) {
  const Refusal& r = GetParam();
  char tmpl[] = "/tmp/zuvamodes.XXXXXX";
  // Made before the death test forks, so that parent and child share the path and the dumps can be
  // read afterwards.
  const fs::path dir = mkdtemp(tmpl);
  std::ofstream(dir / "keys") << "xq";  // a key other than the blank, then the exit prompt
  // The environment and adapter changes stay in the child. The empty pattern accepts whatever goes
  // to standard error, as the message is looked for in the screen dump.
  EXPECT_EXIT(
      {
        setenv("QEL_SCREEN", "headless", 1);
        setenv("QEL_KEYS", (dir / "keys").c_str(), 1);
        setenv("QEL_SHOTS", (dir / "shots").c_str(), 1);
        PcConfigReset();
        r.adapter(PcConfigGet());
        std::vector<std::string> words = {"zuva"};
        words.insert(words.end(), r.args.begin(), r.args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        LibMain(static_cast<int>(words.size()), argv.data(), ConOpen);
      },
      ::testing::ExitedWithCode(r.status), "");
  // A dump that was never written leaves the text empty, and the searches below then fail.
  std::ifstream in(dir / "shots" / "0001.txt");
  std::stringstream screen;
  screen << in.rdbuf();
  if (r.message) {
    // The line feed makes the message end its line, so a longer one with the same beginning does
    // not match.
    EXPECT_NE(screen.str().find(std::string(r.message) + "\n"), std::string::npos) << screen.str();
    EXPECT_NE(screen.str().find("Press any key to exit..."), std::string::npos) << screen.str();
  } else {
    EXPECT_NE(screen.str().find("Press SPACE to continue..."), std::string::npos) << screen.str();
  }
  fs::remove_all(dir);
}

std::string Name(const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; }

// gtest needs these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Adapters, ZuvaModes, ::testing::ValuesIn(kRefusals), Name);

}  // namespace
