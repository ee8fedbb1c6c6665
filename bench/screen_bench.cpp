// Figures of the screen front ends: how long a key takes from the front end to the program's
// keyboard handler (headless, and a terminal through a pseudo-terminal), how often the terminal
// front end redraws a screen that changes all the time, and how much CPU it uses while the
// program waits for a key. Built and run by bench/screen_bench.sh.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kbd_regs.h"
#include "platform/pc.h"
#include "platform/pc_machine.h"
#include "platform/vga_regs.h"
#include "runtime/mem.h"

namespace {

uint64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The child's handler: the time of every make code goes to the parent.
int report = -1;
volatile bool esc = false, redraw = false;
void Isr() {
  const uint8_t c = PcIn8(kKbcData);
  PcOut8(kPicCommand, kPicEoi);
  if (c & 0x80) return;
  const uint64_t t = Now();
  (void)!write(report, &t, sizeof t);
  if (c == 0x01) esc = true;
  if (c == 0x13) redraw = true;  // r
}

[[noreturn]] void Child(int fd) {
  report = fd;
  setenv("QEL_SCREEN", "terminal", 1);
  MemInit();
  PcOpen();
  PcSetVector(kVecKeyboard, Isr);
  while (!redraw) PcKeyWait();
  // A screen that changes between every two presents, for two seconds.
  const uint64_t start = Now(), frames = pcFramesDrawn;
  uint64_t presents = 0;
  while (Now() - start < 2000000000u) {
    PcWrite8(0xB8000 + 2 * (presents % 2000), uint8_t('A' + presents / 2000 % 26));
    PcPresent();
    presents++;
  }
  const uint64_t drawn[2] = {pcFramesDrawn - frames, presents};
  (void)!write(report, drawn, sizeof drawn);
  // A program computing in a graphics mode looks at the keyboard all the time and changes
  // nothing on the screen: how many looks a second go through.
  PcRegs r;
  r.eax = VbeAx(kVbeSetMode), r.ebx = 0x117;  // 1024 x 768, 16 bits a pixel
  PcInt(kIntVideo, r);
  PcPresent();
  const uint64_t lookStart = Now();
  uint64_t looks = 0;
  while (Now() - lookStart < 1000000000u) PcKeyLook(), looks++;
  (void)!write(report, &looks, sizeof looks);
  while (!esc) PcKeyWait();
  PcClose();
  _exit(0);
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> f;
  size_t at = close + 2;
  while (at < s.size()) {
    const size_t sp = s.find(' ', at);
    f.push_back(s.substr(at, sp - at));
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  // utime and stime are fields 14 and 15, the 12th and 13th after the name.
  return f.size() > 12 ? (std::stod(f[11]) + std::stod(f[12])) / double(sysconf(_SC_CLK_TCK)) : 0;
}

bool ReadFull(int fd, void* p, size_t n, int ms) {
  auto* b = static_cast<uint8_t*>(p);
  while (n) {
    pollfd pf = {fd, POLLIN, 0};
    if (poll(&pf, 1, ms) <= 0) return false;
    const ssize_t got = read(fd, b, n);
    if (got <= 0) return false;
    b += got, n -= size_t(got);
  }
  return true;
}

}  // namespace

// The window front end (run under a virtual X server by the script): its redraw rate under a
// screen that changes all the time, then a wait for a key while the script reads its CPU time.
int Window() {
  setenv("QEL_SCREEN", "window", 1);
  MemInit();
  PcOpen();
  PcRegs r;
  r.eax = VbeAx(kVbeSetMode), r.ebx = 0x105;  // 1024 x 768, 8 bits a pixel
  PcInt(kIntVideo, r);
  const uint64_t start = Now(), frames = pcFramesDrawn;
  uint64_t presents = 0;
  while (Now() - start < 2000000000u) {
    PcWrite8(0xA0000 + presents % 65536, uint8_t(presents / 65536));  // every pass over the bank differs
    PcPresent();
    presents++;
  }
  std::printf("screen_window_redraws_per_second %.1f (of %.0f presents a second)\n",
              double(pcFramesDrawn - frames) / 2, double(presents) / 2);
  std::printf("waiting %d\n", int(getpid()));
  std::fflush(stdout);
  for (;;) PcKeyWait();
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "window") == 0) return Window();
  // Headless: a key-script item from the wait to the handler, in one process.
  {
    MemInit();
    PcConfigReset();
    static uint64_t at;
    PcSetVector(kVecKeyboard, [] {
      PcIn8(kKbcData);
      PcOut8(kPicCommand, kPicEoi);
      at = Now();
    });
    std::vector<double> ns;
    for (int i = 0; i < 2001; i++) {
      const uint64_t t = Now();
      PcKbdFeed(0x1E);
      ns.push_back(double(at - t));
      PcKbdFeed(0x9E);
    }
    std::printf("screen_key_latency_headless_us %.3f\n", Median(ns) / 1000);
  }

  int pipeFd[2];
  if (pipe(pipeFd) != 0) return 1;
  int master = -1;
  winsize ws{};
  ws.ws_col = 100, ws.ws_row = 30;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    close(pipeFd[0]);
    Child(pipeFd[1]);
  }
  close(pipeFd[1]);
  // The pseudo-terminal's screen output is read and dropped, as a terminal would take it.
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> shown{0};
  std::thread drain([&] {
    char buf[65536];
    while (!stop) {
      pollfd pf = {master, POLLIN, 0};
      if (poll(&pf, 1, 50) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        shown += uint64_t(n);
      }
    }
  });
  usleep(300000);

  // Terminal: a byte written to the terminal until the handler has its make code.
  std::vector<double> us;
  for (int i = 0; i < 301; i++) {
    const uint64_t t = Now();
    if (write(master, "a", 1) != 1) break;
    uint64_t got;
    if (!ReadFull(pipeFd[0], &got, sizeof got, 2000)) break;
    us.push_back(double(got - t) / 1000);
    usleep(2000);
  }
  std::printf("screen_key_latency_terminal_us %.1f (median of %zu, max %.1f)\n", Median(us), us.size(),
              us.empty() ? 0 : *std::max_element(us.begin(), us.end()));

  // Terminal, waiting for a key: CPU over three seconds.
  const double before = CpuSeconds(pid);
  sleep(3);
  const double idle = CpuSeconds(pid) - before;
  std::printf("screen_idle_cpu_percent %.2f\n", idle / 3 * 100);

  // Terminal under a screen that changes all the time: frames drawn in two seconds.
  (void)!write(master, "r", 1);
  uint64_t t;
  ReadFull(pipeFd[0], &t, sizeof t, 2000);
  uint64_t drawn[2] = {0, 0};
  ReadFull(pipeFd[0], drawn, sizeof drawn, 10000);
  std::printf("screen_redraws_per_second %.1f (of %.0f presents a second)\n", double(drawn[0]) / 2,
              double(drawn[1]) / 2);
  uint64_t looks = 0;
  ReadFull(pipeFd[0], &looks, sizeof looks, 5000);
  std::printf("screen_terminal_looks_per_second_1024x768x16 %.0f (%.0f ns a look)\n", double(looks),
              looks ? 1e9 / double(looks) : 0);
  (void)!write(master, "\x1b", 1);
  ReadFull(pipeFd[0], &t, sizeof t, 2000);
  int status = 0;
  waitpid(pid, &status, 0);
  stop = true;
  drain.join();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
