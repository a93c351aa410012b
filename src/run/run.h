// One run over a log file: analysis (ending with the report) or export.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/link_health.h"
#include "engine/log_decoding.h"
#include "engine/run_stats.h"
#include "export/export_settings.h"
#include "io/file_system.h"
#include "run/run_host.h"
#include "util/regional.h"

namespace corvanel {

// What a run takes from its front end, fixed for the run's duration.
struct RunInputs {
  std::string LogPath;  // empty: no log file opened
  LogTypeSelection LogType = LogTypeSelection::Autodetect;
  ExportMode Mode = kAnalysis;
  std::string ExportPath;                   // modes above 0
  ExportSettings Export;                    // modes 1 and 2
  LinkCounting Links = LinkCounting::None;  // mode 0
  // Mode 0: whether the report is wanted. Without it a run that counts the links spares
  // gathering the report's figures (the good frames are still counted).
  bool Report = true;
};

// What a run leaves besides what it showed, for notes on its result (see notes.h) and
// for front ends that show the health of the links.
struct RunOutcome {
  std::unique_ptr<RunStats> stats;        // null when the entry checks stopped the run
  std::vector<std::uint8_t> first_block;  // the block of the log that chose its type
  bool failed = false;                    // it ended by a failure after it began
  // With link counting, whenever there are figures: the rows of what was read.
  std::unique_ptr<LinkHealth> links;
};

// Reads the log once from start to end, moving the gauge from 0 to 100; in analysis mode
// appends the report, in the export modes fills the export file. Failures are shown
// through the host; a run that fails after it started reading still reports what it
// counted (analysis mode).
RunOutcome ProcessUECP(const RunInputs& inputs, RunHost& host);
RunOutcome ProcessUECP(const RunInputs& inputs, RunHost& host, FileSystem& files,
                       const RegionalSettings& regional);

// The start of every run: the gauge at 0, the window repainted, and the checks of the log
// path, each failing with its message. When they pass, returns the log opened, or the
// regular file that could not be opened (the run fails on it once it has begun).
std::optional<OpenedLog> StartRun(const std::string& log_path, RunHost& host, FileSystem& files);

// Shows the failure that ended a run which had begun: "Unable to finish the file
// processing" and the failure's text, about `file` (the log, or the output that failed).
void ShowRunFailure(RunHost& host, const std::string& file, const std::string& failure);

}  // namespace corvanel
