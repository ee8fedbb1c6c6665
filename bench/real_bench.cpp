// Times the real-number writer and reader against the C library's printf and strtod on the same
// values, and prints medians and ratios. Build and run:
//   g++ -std=c++20 -O2 -I. bench/real_bench.cpp text/real.cpp -o /tmp/real_bench && /tmp/real_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/real.h"

namespace {

// Builds one fixed set of random values, then times four writing loops and two reading loops over
// it, all through MedianNs. The texts for the readers are made between the two groups, outside the
// timed code. Each loop leaves its sum in a volatile variable, so that the compiler cannot drop
// the work as unused.
constexpr int kValues = 200000;
constexpr int kRounds = 9;

// Divides each round by kValues, so f must handle exactly that many values for the result to be
// per value. Of the 9 sorted times it takes index 4, the middle one, which a few disturbed rounds
// do not shift.
template <class F>
double MedianNs(F f) {
  std::vector<double> t;
  for (int r = 0; r < kRounds; ++r) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::nano>(b - a).count() / kValues);
  }
  std::sort(t.begin(), t.end());
  return t[kRounds / 2];
}

volatile double sinkD;
volatile int sinkI;

}  // namespace

int main() {
  // The constant seed makes the values repeat from run to run with the same library.
  std::mt19937_64 rng(1);
  // The logarithm has a deviation of 20, so nearly all magnitudes lie between e^-60 and e^60,
  // roughly 1e-26 to 1e26.
  std::lognormal_distribution<double> dist(0, 20);
  std::vector<double> xs(kValues);
  for (double& x : xs) x = (rng() & 1 ? -1 : 1) * dist(rng);

  uint8_t buf[512];
  char cbuf[512];
  const double outExp = MedianNs([&] {
    int s = 0;
    for (double x : xs) s += RealOut(x, buf, 15, 0, kRealExp);
    sinkI = s;
  });
  const double outPrintf = MedianNs([&] {
    int s = 0;
    for (double x : xs) s += std::snprintf(cbuf, sizeof cbuf, "%.15E", x);
    sinkI = s;
  });
  const double outAuto = MedianNs([&] {
    int s = 0;
    for (double x : xs) s += RealOut(x, buf, 16, 32, kRealAuto | kRealExp | kRealNoPad);
    sinkI = s;
  });
  const double outG = MedianNs([&] {
    int s = 0;
    for (double x : xs) s += std::snprintf(cbuf, sizeof cbuf, "%.16G", x);
    sinkI = s;
  });

  // Each reader gets text from its own side's writer, as the two forms need not be spelled alike.
  // RealOut's result serves as the text length.
  std::vector<std::string> texts, ctexts;
  for (double x : xs) {
    const int32_t n = RealOut(x, buf, 15, 0, kRealExp);
    texts.emplace_back(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    std::snprintf(cbuf, sizeof cbuf, "%.15E", x);
    ctexts.emplace_back(cbuf);
  }
  const double in = MedianNs([&] {
    double s = 0;
    for (const std::string& t : texts)
      s += RealIn(reinterpret_cast<const uint8_t*>(t.data()), static_cast<uint32_t>(t.size()));
    sinkD = s;
  });
  const double inStrtod = MedianNs([&] {
    double s = 0;
    for (const std::string& t : ctexts) s += std::strtod(t.c_str(), nullptr);
    sinkD = s;
  });

  // Ratios are this project's time over the C library's, so a figure below 1 means that the
  // project's routine is faster.
  std::printf("median ns per value over %d values, %d rounds\n", kValues, kRounds);
  std::printf("RealOut exponent form n=15  %7.1f   printf %%.15E %7.1f   ratio %.2f\n", outExp,
              outPrintf, outExp / outPrintf);
  std::printf("RealOut automatic n=16 w=32 %7.1f   printf %%.16G %7.1f   ratio %.2f\n", outAuto,
              outG, outAuto / outG);
  std::printf("RealIn                      %7.1f   strtod       %7.1f   ratio %.2f\n", in,
              inStrtod, in / inStrtod);
}
