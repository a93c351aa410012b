/*
 * Test doubles and helpers for reading logs. MemoryLog serves reads from an in-memory string and
 * records each one on a tape. MemoryFile gathers the export through OutputBuffer's buffering into
 * one string. ReadWith drives ReadLog with both and puts the stats, the export, the gauge moves
 * and any FileError text into a ReadOutcome. Difference compares two outcomes field by field, and
 * ReportText renders the stats as the report does so that differing figures can be shown as a
 * report line.
 */
#include "reading_support.h"

#include <algorithm>
#include <cstring>

#include "engine/report.h"
#include "run/log_reading.h"
#include "test_support.h"
#include "util/regional.h"

namespace corvanel::testing {

std::int64_t MemoryLog::Size() {
  return reported_size.value_or(static_cast<std::int64_t>(content.size()));
}

std::size_t MemoryLog::ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) {
  // The hook runs before the count is bumped, so it sees this read's zero-based number, and any
  // change it makes to content is what this read returns.
  if (before_read) before_read(reads, offset, content);
  ++reads;
  // The tape's size before this read is appended is where the earlier reads ended, and a single
  // out-of-place offset keeps the flag false for the rest of the run.
  read_in_order = read_in_order && offset == static_cast<std::int64_t>(tape.size());
  if (read_piece > 0) capacity = std::min(capacity, read_piece);
  // The read fails when fail_read_at lies in [offset, offset + capacity), after capacity is
  // trimmed by read_piece. A failures value of 0 turns the failure off, a positive count drops by
  // one per throw, and -1 never runs out.
  if (fail_read_at >= offset && fail_read_at - offset < static_cast<std::int64_t>(capacity) &&
      failures != 0) {
    if (failures > 0) --failures;
    throw FileError(error);
  }
  const auto size = static_cast<std::int64_t>(content.size());
  // For example, with 5 bytes of content, offset 3 and capacity 10, n is 2, while offset 7 gives
  // 0, and min(offset, size) keeps the source position within the string.
  const auto n = static_cast<std::size_t>(
      std::clamp<std::int64_t>(size - offset, 0, static_cast<std::int64_t>(capacity)));
  std::memcpy(buffer, content.data() + std::min(offset, size), n);
  tape.append(content, static_cast<std::size_t>(std::min(offset, size)), n);
  return n;
}

void MemoryFile::Append(std::string_view records) {
  largest_append = std::max(largest_append, records.size());
  appended += records.size();
  Write(records);
}

const std::string& MemoryFile::Contents() {
  // Pending buffered bytes are flushed only when they fit in room; otherwise the contents
  // committed so far are returned without throwing.
  if (contents_.size() + used_ <= room) MakeRoom(0);
  return contents_;
}

void MemoryFile::MakeRoom(std::size_t count) {
  if (contents_.size() + used_ > room) {
    used_ = 0;
    throw OutputError("No space left on device");
  }
  contents_.append(Begin(), used_);
  used_ = 0;
  if (count > storage_.size()) storage_.resize(count);
}

std::string ReportText(const RunStats& stats) {
  class Lines final : public ReportLines {
   public:
    void AppendReportLine(const std::string& line) override { text += line + "\n"; }
    std::string text;
  } lines;
  AppendReport(stats, "log", RegionalSettings::Classic(), lines);
  return lines.text;
}

ReadOutcome ReadWith(MemoryLog& log, LogTypeSelection type, const AssemblyPlan& plan,
                     unsigned workers, const SegmentSizes& sizes) {
  ReadOutcome outcome;
  outcome.stats->LogFileSize = log.Size();
  RecordingHost host;
  MemoryFile file;
  try {
    // Analysis mode passes no export file, so exported stays empty, and only FileError is caught,
    // keeping whatever stats were gathered before it.
    ReadLog(log, type, plan, plan.Mode == ExportMode::kAnalysis ? nullptr : &file, *outcome.stats,
            host, workers, sizes);
  } catch (const FileError& error) {
    outcome.failure = error.what();
  }
  outcome.exported = file.Contents();
  outcome.gauge = host.gauge;
  return outcome;
}

std::string Difference(const ReadOutcome& expected, const ReadOutcome& actual) {
  std::string difference;
  if (actual.failure != expected.failure) {
    difference += "failure '" + actual.failure + "' instead of '" + expected.failure + "'\n";
  }
  if (!(*actual.stats == *expected.stats)) {
    const std::string report =
        FirstDifference(ReportText(*actual.stats), ReportText(*expected.stats));
    difference += report.empty() ? "figures differ\n" : "report: " + report + "\n";
  }
  const std::string exported = FirstDifference(actual.exported, expected.exported);
  if (!exported.empty()) difference += "export file: " + exported + "\n";
  if (actual.gauge != expected.gauge) {
    auto moves = [](const std::vector<int>& gauge) {
      return std::to_string(gauge.size()) + " moves" +
             (gauge.empty() ? "" : ", the last to " + std::to_string(gauge.back()));
    };
    difference += "gauge: " + moves(actual.gauge) + " instead of " + moves(expected.gauge) + "\n";
  }
  return difference;
}

}  // namespace corvanel::testing
