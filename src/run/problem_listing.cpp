/*
 * Lists the problems of one log: after the entry checks it reads the log once, with the sink as
 * the plan's problem listing and no output, then sets the gauge to its end. Any failure, out of
 * memory included, is shown through the host, and the figures counted up to that point are still
 * returned.
 */
#include "run/problem_listing.h"

#include <new>
#include <optional>

#include "run/log_reading.h"
#include "run/messages.h"
#include "run/progress_rule.h"

namespace corvanel {

std::unique_ptr<RunStats> ListProblems(const std::string& log_path, LogTypeSelection type,
                                       RunHost& host, ProblemSink& sink, FileSystem& files) {
  const std::optional<OpenedLog> log = StartRun(log_path, host, files);
  if (!log) return nullptr;
  auto stats = std::make_unique<RunStats>();
  stats->LogFileDate = log->modified;
  AssemblyPlan plan;
  plan.Problems = &sink;
  std::optional<std::string> failure;
  try {
    if (!log->reader) throw FileError(log->failure);
    stats->LogFileSize = log->size;
    // With no workers the log is read in one pass, which the listing needs in order to follow the
    // log.
    ReadLog(*log->reader, type, plan, nullptr, *stats, host, 0, SegmentSizes{});
    host.SetGauge(ProgressRule::kEnd);
  } catch (const std::bad_alloc&) {
    failure = messages::kOutOfMemory;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) ShowRunFailure(host, log_path, *failure);
  return stats;
}

}  // namespace corvanel
