// Every problem of a log with its place, for the listings of the command line and the
// window: the log read once, in order, with the entry checks, gauge and failure messages
// of a run.
#pragma once

#include <memory>

#include "engine/problem.h"
#include "engine/run_stats.h"
#include "io/file_system.h"
#include "run/run.h"
#include "run/run_host.h"

namespace corvanel {

// Hands every problem to `sink` in the order the log reveals them; returns the run's
// figures (none when the entry checks stopped it). A read failure is shown through the
// host and ends the listing without the frame or stretch open at that moment.
std::unique_ptr<RunStats> ListProblems(const std::string& log_path, LogTypeSelection type,
                                       RunHost& host, ProblemSink& sink,
                                       FileSystem& files = PosixFileSystem());

}  // namespace corvanel
