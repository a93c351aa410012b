// Reading in segments against one pass, in one process over the same logs: for every log
// and mode, the median wall time of each and their ratio (above 1: segments are slower).
// Also the processor time of all threads. Runs take turns, so that a machine whose speed drifts
// slows both alike. The export goes to /dev/null.
//   segments_bench RUNS LOG...
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/output_buffer.h"
#include "run/log_reading.h"

namespace {

using corvanel::AssemblyPlan;

class NullHost final : public corvanel::RunHost {
 public:
  void SetGauge(int) override {}
  void ShowError(const std::string&) override {}
  void AppendReportLine(const std::string&) override {}
};

// Processor time of all threads so far, in seconds.
double ProcessorSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Time {
  double wall = 0;
  double processor = 0;
};

Time Seconds(const std::string& log_path, const AssemblyPlan& plan, unsigned workers) {
  const auto start = std::chrono::steady_clock::now();
  const double processor_start = ProcessorSeconds();
  auto log = corvanel::PosixFileSystem().OpenLog(log_path);
  auto stats = std::make_unique<corvanel::RunStats>();
  stats->LogFileSize = log.size;
  NullHost host;
  std::unique_ptr<corvanel::FileOutput> file;
  if (plan.Mode != corvanel::kAnalysis) {
    file = std::make_unique<corvanel::FileOutput>(
        corvanel::PosixFileSystem().CreateOutput("/dev/null"));
  }
  corvanel::ReadLog(*log.reader, corvanel::LogTypeSelection::Autodetect, plan, file.get(), *stats,
                    host, workers, corvanel::SegmentSizes::For(plan));
  if (file) file->Close();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ProcessorSeconds() - processor_start};
}

double Median(std::vector<Time> times, double Time::*which) {
  std::sort(times.begin(), times.end(),
            [&](const Time& a, const Time& b) { return a.*which < b.*which; });
  return times[times.size() / 2].*which;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS LOG...\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  const unsigned workers = corvanel::SegmentWorkerCount();
  struct Mode {
    const char* name;
    AssemblyPlan plan;
  };
  std::vector<Mode> modes = {{"analyze", {corvanel::kAnalysis, {}}},
                             {"export remove", {corvanel::kFramesRemoveStuffing, {}}},
                             {"export remove --no-details", {corvanel::kFramesRemoveStuffing, {}}},
                             {"export outside", {corvanel::kOutsideData, {}}}};
  modes[2].plan.Export.IncludeDetails = false;
  std::printf("%u workers against one pass, median of %d runs\n", workers, runs);
  for (int i = 2; i < argc; ++i) {
    std::printf("%s\n", argv[i]);
    for (const Mode& mode : modes) {
      std::vector<Time> one_pass, segments;
      Seconds(argv[i], mode.plan, workers);  // warm-up
      for (int run = 0; run < runs; ++run) {
        one_pass.push_back(Seconds(argv[i], mode.plan, 0));
        segments.push_back(Seconds(argv[i], mode.plan, workers));
      }
      const double a = Median(one_pass, &Time::wall), b = Median(segments, &Time::wall);
      std::printf("  %-28s one pass %8.1f ms  segments %8.1f ms  segments/one pass %5.3f",
                  mode.name, a * 1000, b * 1000, b / a);
      std::printf("   processor time %8.1f ms against %8.1f ms\n",
                  Median(segments, &Time::processor) * 1000,
                  Median(one_pass, &Time::processor) * 1000);
      std::fflush(stdout);
    }
  }
  return 0;
}
