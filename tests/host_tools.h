// Helpers of the tests that drive a program or a front end from outside, through host tools
// (tmux, Xvfb, xwd): whether a tool is there, a shell command's output, a file's bytes, a wait
// for a condition, a bounded wait for a child process, and the pixels of one colour in an XWD
// screenshot: how many, and the box around them.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// Waits for the child at most `limit`, and kills it past that; *status as waitpid gives it.
// False when the child had to be killed.
inline bool WaitChild(pid_t pid, int* status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(pid, status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until the predicate holds, for at most ten seconds.
template <class F>
bool Until(F ok) {
  for (int i = 0; i < 200; i++) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Calls at(x, y, rgb) for every pixel of an XWD screenshot of 24-bit depth (3 or 4 bytes a
// pixel); false for anything else.
template <class F>
bool EachXwd(const std::string& xwd, F at) {
  auto field = [&](int i) {
    const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  if (xwd.size() < 100) return false;
  const uint32_t header = field(0), width = field(4), height = field(5), order = field(7), bpp = field(11),
                 line = field(12), ncolors = field(19);
  const size_t start = header + size_t(ncolors) * 12;
  const uint32_t bytes = bpp / 8;
  if ((bytes != 3 && bytes != 4) || xwd.size() < start + size_t(line) * height) return false;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++) {
      const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + start + size_t(y) * line + bytes * x;
      const uint32_t v = order == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                    : uint32_t(p[bytes - 1]) | uint32_t(p[bytes - 2]) << 8 | uint32_t(p[bytes - 3]) << 16;
      at(int(x), int(y), v);
    }
  return true;
}

// Counts the pixels of one colour in an XWD screenshot; -1 for a screenshot it cannot read.
inline long CountXwd(const std::string& xwd, uint32_t rgb) {
  long n = 0;
  return EachXwd(xwd, [&](int, int, uint32_t v) { n += v == rgb; }) ? n : -1;
}

// The box around the pixels of one colour and how many there are: where a picture went and
// whether it is whole there (count == w * h).
struct XwdBox {
  int x = 0, y = 0, w = 0, h = 0;
  long count = 0;
  bool operator==(const XwdBox&) const = default;
};

inline XwdBox BoxXwd(const std::string& xwd, uint32_t rgb) {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  long n = 0;
  EachXwd(xwd, [&](int x, int y, uint32_t v) {
    if (v != rgb) return;
    ++n, x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  });
  if (!n) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1, n};
}
