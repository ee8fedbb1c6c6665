// ZUVA's screens through the headless front end: each run's PNG dumps are compared with small
// reference images, and probed for what each screen must show whatever the drawing code does:
// the attribute colours, the font table's glyphs and the palette squares, with the colours
// worked out here from the program palette.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc_machine.h"
#include "tests/host_tools.h"
#include "platform/pc_render.h"

namespace fs = std::filesystem;

namespace {

// The program palette: entry n = 64i + 16j + 4k + l has the 6-bit components 18j + 9(i div 2),
// 18k + 9(i mod 2) and 18l; the attribute colours are the entries of the map.
uint32_t Pal(uint32_t n) {
  const uint32_t i = n >> 6, j = n >> 4 & 3, k = n >> 2 & 3, l = n & 3;
  const uint32_t r = 18 * j + 9 * (i / 2), g = 18 * k + 9 * (i % 2), b = 18 * l;
  return (4 * r) << 16 | (4 * g) << 8 | 4 * b;
}
constexpr uint8_t kMap[16] = {0, 2, 8, 10, 32, 34, 40, 42, 21, 23, 29, 31, 53, 55, 61, 63};
uint32_t Attr(uint32_t a) { return Pal(kMap[a & 15]); }

struct ZuvaRun {
  fs::path dir;
  int status = -1;
  fs::path Shot(int n, const char* ext) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.%s", n, ext);
    return dir / ".shots" / name;
  }
  ~ZuvaRun() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};

// Runs zuva with the arguments and key script on the headless front end.
void Zuva(ZuvaRun& run, const std::vector<std::string>& args, const std::string& keys,
          bool dumps = true) {
  char tmpl[] = "/tmp/zuvascreen.XXXXXX";
  run.dir = mkdtemp(tmpl);
  std::ofstream(run.dir / ".keys") << keys;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(run.dir.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    setenv("QEL_SCREEN", "headless", 1);
    setenv("QEL_KEYS", ".keys", 1);
    if (dumps) setenv("QEL_SHOTS", ".shots", 1);
    else unsetenv("QEL_SHOTS");
    std::vector<std::string> words = {ZUVA_BIN};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (!WaitChild(pid, &status, std::chrono::seconds(60))) FAIL() << "timed out";
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  run.status = WEXITSTATUS(status);
}

PcFrame Png(const fs::path& p) {
  PcFrame f;
  EXPECT_TRUE(PcReadPng(p.c_str(), f)) << p;
  return f;
}

uint32_t At(const PcFrame& f, int x, int y) {
  return x < f.width && y < f.height ? f.px[size_t(y) * size_t(f.width) + size_t(x)] : 0xFF000000u;
}

// The number of pixels that differ, and the first of them.
void ExpectSameImage(const PcFrame& got, const PcFrame& want, const std::string& what) {
  ASSERT_EQ(got.width, want.width) << what;
  ASSERT_EQ(got.height, want.height) << what;
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.px.size(); ++i)
    if (got.px[i] != want.px[i] && !differ++) first = i;
  EXPECT_EQ(differ, 0u) << what << ": first at (" << first % size_t(got.width) << ", "
                        << first / size_t(got.width) << ")";
}

// A square of one colour: its corners and centre (the edges of neighbours must not bleed in).
void ExpectSquare(const PcFrame& f, int x, int y, int size, uint32_t colour, const std::string& what) {
  const int last = size - 1;
  for (auto [dx, dy] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}, {size / 2, size / 2}})
    EXPECT_EQ(At(f, x + dx, y + dy), colour) << what << " at (" << x + dx << ", " << y + dy << ")";
}

struct Mode {
  const char* name;  // the three arguments, for the reference images' names
  std::vector<std::string> args;
  int width, height;  // of the dumps
  bool pixels;        // false in text mode: the squares stay empty
  bool direct;        // the palette squares show their own colours (not reduced to 16)
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

const Mode kModes[] = {
    {"0_0_0", {"0", "0", "0"}, 640, 480, true, false},
    {"0_0_1", {"0", "0", "1"}, 640, 400, false, false},
    {"1_4_0", {"1", "4", "0"}, 800, 600, true, true},
};

class Screens : public ::testing::TestWithParam<Mode> {};

// The first three screens, then a key other than the space bar ends the run (and one more
// answers the exit prompt).
TEST_P(Screens, FirstThreeScreens) {
  const Mode& m = GetParam();
  ZuvaRun run;
  ASSERT_NO_FATAL_FAILURE(Zuva(run, m.args, "  qq"));
  EXPECT_EQ(run.status, 0);
  PcFrame s[4];
  for (int n = 1; n <= 3; ++n) {
    s[n] = Png(run.Shot(n, "png"));
    ASSERT_EQ(s[n].width, m.width);
    ASSERT_EQ(s[n].height, m.height);
    const fs::path ref = fs::path(ZUVA_REF_DIR) / (std::string(m.name) + "_" + std::to_string(n) + ".png");
    if (std::getenv("ZUVA_WRITE_REF")) fs::copy_file(run.Shot(n, "png"), ref, fs::copy_options::overwrite_existing);
    ExpectSameImage(s[n], Png(ref), ref.filename().string());
  }

  // Screen 1: the 16 attribute colours as 50 x 50 squares from y = 100 (none in text mode).
  for (int n = 0; n < 16; ++n) {
    const int x = 50 * (n % 8), y = 100 + 50 * (n / 8);
    if (m.pixels)
      ExpectSquare(s[1], x, y, 50, Attr(n), "attribute colour " + std::to_string(n));
    else
      ExpectSquare(s[1], x, y + 28, 20, Attr(1), "text mode, no square " + std::to_string(n));
  }

  // Screen 2: characters 0 to 239 in 15 columns, light cyan on blue, from the built-in font.
  for (int c = 0; c < 240; ++c) {
    const int x0 = 8 * (c % 15), y0 = 16 * (c / 15);
    int wrong = 0;
    for (int r = 0; r < 16; ++r)
      for (int b = 0; b < 8; ++b) {
        const bool on = kPcFont8x16[16 * c + r] >> (7 - b) & 1;
        wrong += At(s[2], x0 + b, y0 + r) != (on ? Attr(11) : Attr(1));
      }
    EXPECT_EQ(wrong, 0) << "character " << c;
  }

  // Screen 3: the 256 palette colours as 25 x 25 squares; with 16 colours the entries of the
  // attribute map still show their own colour. The prompt and the cursor on text row 24 cover
  // the bottom of the squares below them.
  for (int p = 0; p < 256; ++p) {
    const int x = 25 * (p % 16), y = 25 * (p / 16);
    if (y + 24 >= 16 * 24 && x < 8 * 27) continue;
    if (!m.pixels) {
      if (y + 24 < 16 * 24) ExpectSquare(s[3], x, y, 25, Attr(1), "text mode, no square " + std::to_string(p));
      continue;
    }
    if (m.direct) {
      ExpectSquare(s[3], x, y, 25, Pal(p), "palette entry " + std::to_string(p));
    } else {
      for (int a = 0; a < 16; ++a)
        if (kMap[a] == p) ExpectSquare(s[3], x, y, 25, Attr(a), "palette entry " + std::to_string(p));
    }
  }
}

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) { return std::string("zuva_") + info.param.name; }

INSTANTIATE_TEST_SUITE_P(Modes, Screens, ::testing::ValuesIn(kModes), ModeName);

// The ramps of 1 4 0: red steps by 8 from square to square, green runs across and blue down.
TEST(Ramps, EverySquareOfTheDirectColourMode) {
  ZuvaRun run;
  ASSERT_NO_FATAL_FAILURE(Zuva(run, {"1", "4", "0"}, std::string(3 + 32, ' ') + "q"));
  EXPECT_EQ(run.status, 0);
  for (int square = 0; square < 32; ++square) {
    const PcFrame f = Png(run.Shot(4 + square, "png"));
    const uint32_t red = 8u * uint32_t(square);
    int wrong = 0;
    for (int y = 0; y < 256; y += 15)
      for (int x = 0; x < 256; x += 15) wrong += At(f, x, y) != (red << 16 | uint32_t(x) << 8 | uint32_t(y));
    EXPECT_EQ(wrong, 0) << "square " << square;
    EXPECT_EQ(At(f, 255, 255), red << 16 | 0xFFFF) << "square " << square;
  }
  EXPECT_TRUE(fs::exists(run.Shot(36, "png"))) << "the exit prompt";
  EXPECT_TRUE(fs::exists(run.Shot(37, "png"))) << "the last dump before the mode goes back";
  EXPECT_FALSE(fs::exists(run.Shot(38, "png")));
}

}  // namespace

namespace {

// Within the rounding of the narrowest colour field (5 bits): each component at most 7 off.
bool Near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
    if (g - w > 7 || w - g > 7) return false;
  }
  return true;
}

const int kWidth[4] = {640, 800, 1024, 1280}, kHeight[4] = {480, 600, 768, 1024};

// Every mode of the table with every handling flag runs all its screens and ramps to the end.
TEST(EveryMode, RunsEveryScreenWithEachFlag) {
  for (int res = 0; res < 4; ++res)
    for (int col = 0; col < 5; ++col)
      for (int flags : {0, 2, 4, 6}) {
        SCOPED_TRACE(std::to_string(res) + " " + std::to_string(col) + " " + std::to_string(flags));
        ZuvaRun run;
        ASSERT_NO_FATAL_FAILURE(Zuva(run, {std::to_string(res), std::to_string(col), std::to_string(flags)},
                                     std::string(35, ' ') + "q", false));
        EXPECT_EQ(run.status, 0);
      }
}

// And shows the 16 attribute colours in each, as exactly as its pixels can hold them.
TEST(EveryMode, AttributeSquaresInEachMode) {
  for (int res = 0; res < 4; ++res)
    for (int col = 0; col < 5; ++col) {
      const std::string mode = std::to_string(res) + " " + std::to_string(col) + " 0";
      SCOPED_TRACE(mode);
      ZuvaRun run;
      ASSERT_NO_FATAL_FAILURE(Zuva(run, {std::to_string(res), std::to_string(col), "0"}, "qq"));
      EXPECT_EQ(run.status, 0);
      const PcFrame f = Png(run.Shot(1, "png"));
      ASSERT_EQ(f.width, kWidth[res]);
      ASSERT_EQ(f.height, kHeight[res]);
      for (int n = 0; n < 16; ++n) {
        const uint32_t got = At(f, 50 * (n % 8) + 25, 100 + 50 * (n / 8) + 25);
        EXPECT_TRUE(Near(got, Attr(n))) << "attribute colour " << n << ": " << std::hex << got
                                        << " for " << Attr(n);
      }
    }
}

}  // namespace
