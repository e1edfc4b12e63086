// Runs every benchmark and then prints, for each pair named NAME_orv and
// NAME_<peer>, the ratio of our time to the peer's (below 1 is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Prints the usual console report while keeping the real time of every run by name, then pairs
// names to print ratios. Benchmarks run first and fill the map through ReportRuns, and main calls
// PrintRatios once they are done. A repeated name overwrites the earlier time, so the last one
// counts.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.iterations > 0) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }

  void PrintRatios() const {
    std::printf("\nratios (ours / peer, real time):\n");
    for (const auto& [name, ours] : times_) {
      const size_t at = name.find("_orv");
      if (at == std::string::npos) continue;
      const std::string base = name.substr(0, at);
      // What follows "_orv" must also end the peer's name, so arguments stay paired:
      // BM_RoiToken_orv/2 has base BM_RoiToken and rest "/2", and matches BM_RoiToken_peer/2 but
      // not /3.
      const std::string rest = name.substr(at + 4);
      for (const auto& [other, theirs] : times_) {
        if (other == name || other.rfind(base + "_", 0) != 0 || other.find("_orv") != std::string::npos) continue;
        if (other.size() < rest.size() || other.compare(other.size() - rest.size(), rest.size(), rest) != 0) continue;
        std::printf("  %-40s / %-40s = %.3f\n", name.c_str(), other.c_str(), theirs > 0 ? ours / theirs : 0.0);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
