#pragma once
// How the benchmark programs print their figures: one table row per figure,
// `| figure | value | target | verdict |`, so bench/run-all can gather the
// rows of every program into one table.  Also the small statistics the
// programs share (medians and percentiles of samples taken in one run).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// `verdict` is "met", "MISSED" or "" (a reference figure with no target).
inline void Row(const std::string& figure, const std::string& value, const std::string& target = "",
                const std::string& verdict = "") {
  std::printf("| %s | %s | %s | %s |\n", figure.c_str(), value.c_str(), target.c_str(),
              verdict.c_str());
  std::fflush(stdout);
}

inline std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

// The p-th percentile (0..100) by the nearest-rank rule; 0 for no samples.
inline double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  std::size_t rank =
      static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size()) + 0.999999);
  if (rank < 1) rank = 1;
  if (rank > samples.size()) rank = samples.size();
  return samples[rank - 1];
}

inline double Median(const std::vector<double>& samples) { return Percentile(samples, 50); }

// Option `--name=value` from the command line, or `fallback`.
inline std::string Option(int argc, char** argv, const std::string& name,
                          const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.compare(0, prefix.size(), prefix) == 0) return arg.substr(prefix.size());
  }
  return fallback;
}

}  // namespace bench
