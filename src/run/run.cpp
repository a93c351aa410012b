/*
 * Runs one pass over a log. StartRun checks the path and opens the log. ProcessUECP then refuses
 * an export onto the log itself, allocates the figures and link table, creates the export file,
 * and calls ReadLog with either the link-record counter or the export file as output. Every
 * failure after that is caught in one place, shown against the log or the export file, and the
 * partial output is closed. An analysis that wants a report still gets one after a failure.
 */
#include "run/run.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "engine/link_records.h"
#include "engine/report.h"
#include "engine/run_stats.h"
#include "io/output_buffer.h"
#include "run/log_reading.h"
#include "run/messages.h"
#include "run/progress_rule.h"

namespace corvanel {

RunOutcome ProcessUECP(const RunInputs& inputs, RunHost& host) {
  return ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::FromEnvironment());
}

std::optional<OpenedLog> StartRun(const std::string& log_path, RunHost& host, FileSystem& files) {
  // The gauge is reset and the window repainted before the path checks, so a run refused here
  // still starts from zero.
  host.SetGauge(0);
  host.RepaintWindow();
  if (log_path.empty()) {
    host.ShowError(messages::kNoLogFileOpened);
    return std::nullopt;
  }
  OpenedLog log = files.OpenLog(log_path);
  if (!log.found) {
    host.ShowFileError(log_path, messages::kLogFileNotExists, log.failure);
    return std::nullopt;
  }
  return log;
}

void ShowRunFailure(RunHost& host, const std::string& file, const std::string& failure) {
  host.ShowFileError(file, std::string(messages::kUnableToFinish) + "\n" + failure, "");
}

RunOutcome ProcessUECP(const RunInputs& inputs, RunHost& host, FileSystem& files,
                       const RegionalSettings& regional) {
  RunOutcome outcome;
  std::optional<OpenedLog> log = StartRun(inputs.LogPath, host, files);
  if (!log) return outcome;
  // Every mode other than kAnalysis writes an export file.
  const bool exporting = inputs.Mode != kAnalysis;
  // The export would take the place of the log.
  if (exporting && files.SameFile(inputs.LogPath, inputs.ExportPath)) {
    host.ShowFileError(inputs.ExportPath, messages::kExportIsLogFile, "");
    return outcome;
  }

  // Link counting applies only to analysis runs; an export ignores inputs.Links.
  const bool counting_links = !exporting && inputs.Links != LinkCounting::None;
  try {
    outcome.stats = std::make_unique<RunStats>();
    if (counting_links) {
      outcome.links = std::make_unique<LinkHealth>(inputs.Links == LinkCounting::PerLink);
    }
  } catch (const std::bad_alloc&) {  // not even room for the figures: nothing to report
    // With null stats, the outcome looks like a run stopped at its entry checks.
    outcome.stats.reset();
    ShowRunFailure(host, inputs.LogPath, messages::kOutOfMemory);
    return outcome;
  }
  RunStats& stats = *outcome.stats;
  stats.LogFileDate = log->modified;
  std::unique_ptr<FileOutput> export_file;
  std::optional<LinkRecordCounter> link_records;
  std::optional<std::string> failure;
  // Stays the log unless an OutputError moves the failure to the export file.
  std::string failed_file = inputs.LogPath;  // the file that the failure concerns
  try {
    // The export file before the log: a log that cannot be read fails after it.
    if (exporting)
      export_file = std::make_unique<FileOutput>(files.CreateOutput(inputs.ExportPath));
    if (counting_links) link_records.emplace(*outcome.links);
    // A log that exists but could not be opened fails here, after the export file is created,
    // through the shared failure path.
    if (!log->reader) throw FileError(log->failure);
    stats.LogFileSize = log->size;
    const AssemblyPlan plan{.Mode = inputs.Mode,
                            .Export = inputs.Export,
                            .Links = counting_links ? inputs.Links : LinkCounting::None,
                            .Figures = inputs.Report || !counting_links};
    OutputBuffer* output = export_file.get();
    // The link-record counter takes precedence as the output; in analysis without link counting,
    // output stays null.
    if (link_records) output = &*link_records;
    ReadLog(*log->reader, inputs.LogType, plan, output, stats, host, SegmentWorkerCount(),
            SegmentSizes::For(plan), &outcome.first_block);
    if (link_records) link_records->Finish();
    log->reader.reset();
    host.SetGauge(ProgressRule::kEnd);
    // Taken out first, so that a failure to close does not close it again below.
    if (export_file) std::exchange(export_file, nullptr)->Close();
  } catch (const std::bad_alloc&) {
    failure = messages::kOutOfMemory;
  } catch (const OutputError& error) {
    failure = error.what();
    failed_file = inputs.ExportPath;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    // After a failed Close, export_file is already null, so it is not closed twice.
    if (export_file) export_file->CloseAfterFailure();
    if (link_records) link_records->FinishAfterFailure();
    ShowRunFailure(host, failed_file, *failure);
    outcome.failed = true;
  }
  // This runs after a failure too, so the figures counted before it are reported and the failure
  // text reaches TakeFigures.
  if (!exporting && inputs.Report) {
    host.TakeFigures(stats, failure);
    AppendReport(stats, inputs.LogPath, regional, host);
  }
  return outcome;
}

}  // namespace corvanel
