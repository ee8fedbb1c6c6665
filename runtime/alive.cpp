// The timer of the live screen: a host thread that only raises a flag, with every signal
// blocked so that signals keep reaching the program's one thread (and its holds keep working).
#include "runtime/alive.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace alive_detail {
std::atomic<bool> due{false};
uint64_t span = UINT64_MAX;
}

namespace {
constexpr uint64_t kBusySpan = uint64_t{1} << 20;
}

namespace {

std::atomic<bool> running{false};
std::atomic<unsigned> generation{0};
void (*pumpFn)() = nullptr;
bool pumping = false;

void Tick(unsigned mine) {
  while (generation.load() == mine) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kAliveMs));
    if (generation.load() == mine) alive_detail::due.store(true, std::memory_order_relaxed);
  }
}

}  // namespace

void AliveStart(void (*pump)()) {
  pumpFn = pump;
  if (running.exchange(true)) return;
  alive_detail::span = kBusySpan;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  // Detached: the process may end at any moment (exit, a signal), and the thread holds nothing.
  std::thread(Tick, generation.load()).detach();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void AliveStop() {
  if (!running.exchange(false)) return;
  generation.fetch_add(1);
  alive_detail::span = UINT64_MAX;
  alive_detail::due.store(false, std::memory_order_relaxed);
}

bool AliveRunning() { return running.load(); }

// A pump that reaches another safe point (a delay inside a drawing) does not run itself again.
void AlivePump() {
  alive_detail::due.store(false, std::memory_order_relaxed);
  if (pumping || !pumpFn || !running.load()) return;
  pumping = true;
  pumpFn();
  pumping = false;
}
