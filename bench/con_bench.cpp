// Console output on the simulated screen: text through ConPutStr to the headless front end, in
// the text mode and in an 8-bit graphics mode (text scroll, then graphics scroll), with the
// window scrolling all the way. Prints the median of several rounds in MiB/s. Run with
// bench/con_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/disp.h"
#include "console/con.h"
#include "runtime/libmain.h"
#include "runtime/mem.h"

namespace {

constexpr int kRounds = 7;

// Lines of 20 to 79 printable characters, different from each other, as a listing would be.
std::string Text(size_t bytes) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    const size_t len = 20 + (x >> 16) % 60;
    for (size_t i = 0; i < len; ++i) s += static_cast<char>(33 + (x >> (i % 24)) % 90);
    s += '\n';
  }
  return s;
}

template <class F>
double MedianMiBs(size_t bytes, F f) {
  std::vector<double> r;
  for (int i = 0; i < kRounds; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    r.push_back(bytes / 1048576.0 / std::chrono::duration<double>(b - a).count());
  }
  std::sort(r.begin(), r.end());
  return r[kRounds / 2];
}

void Report(const char* what, const std::string& text) {
  const double whole = MedianMiBs(text.size(), [&] { ConPutStr(text.c_str()); });
  // The same text a line a call, as a program that writes line by line hands it over.
  std::vector<std::string> lines;
  for (size_t a = 0; a < text.size();) {
    const size_t b = text.find('\n', a) + 1;
    lines.push_back(text.substr(a, b - a));
    a = b;
  }
  const size_t lineBytes = std::min<size_t>(text.size(), 1 << 20);
  const double perLine = MedianMiBs(lineBytes, [&] {
    size_t done = 0;
    for (const std::string& l : lines) {
      if (done >= lineBytes) break;
      ConPutStr(l.c_str());
      done += l.size();
    }
  });
  std::printf("%-40s %9.1f MiB/s in one call  %9.1f MiB/s a line a call\n", what, whole, perLine);
}

}  // namespace

int main() {
  setenv("QEL_SCREEN", "headless", 1);
  unsetenv("QEL_KEYS");
  unsetenv("QEL_SHOTS");
  MemInit();
  ConOpen();
  const std::string text = Text(16 << 20);
  Report("text mode 80 x 25", text);
  if (DispModSet(0, 0, 0, 1) == 0) Report("640 x 480 x 8, text scroll", text);
  if (DispModSet(0, 4, 0, 1) == 0) Report("640 x 480 x 8, graphics scroll", text);
  if (DispModSet(0, 0, 2, 1) == 0) Report("1024 x 768 x 8, text scroll", text);
  ConClose();
  return 0;
}
