#include "run/problem_listing.h"

#include <new>
#include <optional>

#include "run/log_reading.h"
#include "run/messages.h"
#include "run/progress_rule.h"

namespace corvanel {

std::unique_ptr<RunStats> ListProblems(const std::string& log_path, LogTypeSelection type,
                                       RunHost& host, ProblemSink& sink, FileSystem& files) {
  const std::optional<std::time_t> log_date = StartRun(log_path, host, files);
  if (!log_date) return nullptr;
  auto stats = std::make_unique<RunStats>();
  stats->LogFileDate = *log_date;
  AssemblyPlan plan;
  plan.Problems = &sink;
  std::optional<std::string> failure;
  try {
    std::unique_ptr<LogReader> log = files.OpenLog(log_path);
    stats->LogFileSize = log->Size();
    ReadLog(*log, type, plan, nullptr, *stats, host, 0, SegmentSizes{});
    host.SetGauge(ProgressRule::kEnd);
  } catch (const std::bad_alloc&) {
    failure = messages::kOutOfMemory;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) host.ShowError(std::string(messages::kUnableToFinish) + "\n" + *failure);
  return stats;
}

}  // namespace corvanel
