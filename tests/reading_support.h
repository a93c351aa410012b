// Reading a log as a run does, for tests of its parts: a log held in memory that may
// change while it is read and keeps what its reads returned, an output stream into
// memory, and what two readings gave, with their differences in readable form.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_decoding.h"
#include "engine/run_stats.h"
#include "io/file_system.h"
#include "io/output_buffer.h"
#include "run/assembly.h"
#include "run/segments.h"

namespace corvanel::testing {

class MemoryLog final : public LogReader {
 public:
  explicit MemoryLog(std::string content) : content(std::move(content)) {}

  // The size that a run takes when it opens the log.
  std::int64_t Size();
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) override;

  std::string content;
  std::optional<std::int64_t> reported_size;  // what Size() says instead of the truth
  std::size_t read_piece = 0;                 // reads return at most this many bytes (0: any)
  std::int64_t fail_read_at = -1;             // reads that cover this offset fail
  int failures = -1;                          // ... this many times (-1: every time)
  std::string error = "Input/output error";
  // Runs before every read with the read's number (from 0) and offset; it may grow, cut
  // or rewrite the content, as another program writing the file would.
  std::function<void(int read, std::int64_t offset, std::string& content)> before_read;

  // What the reads returned, in the order they were made, and whether each read began
  // right where the ones before it ended: then the tape is the log as one pass read it.
  std::string tape;
  bool read_in_order = true;
  int reads = 0;
};

// An export file in memory that notes how records reach it.
class MemoryFile final : public OutputBuffer {
 public:
  // Room for `expected` bytes taken at once.
  explicit MemoryFile(std::size_t expected = 0) : OutputBuffer(4096) {
    contents_.reserve(expected);
  }
  void Append(std::string_view records) override;
  // Everything written so far.
  const std::string& Contents();

  std::size_t largest_append = 0;
  std::atomic<std::size_t> appended{0};  // may be looked at while another thread appends
  // Writes that would take the contents past this size fail, as on a full disk.
  std::size_t room = std::string::npos;

 private:
  void MakeRoom(std::size_t count) override;
  std::string contents_;
};

// What reading a log gave.
struct ReadOutcome {
  std::unique_ptr<RunStats> stats = std::make_unique<RunStats>();
  std::vector<int> gauge;
  std::string exported;  // the export file
  std::string failure;   // the text of the read or write failure that ended it
};

// Reads the log as a run does, with its size taken first, into an export file in memory
// (modes that write one); `workers` 0 reads it in one pass.
ReadOutcome ReadWith(MemoryLog& log, LogTypeSelection type, const AssemblyPlan& plan,
                     unsigned workers, const SegmentSizes& sizes);

// How `actual` differs from `expected`, readably: the failure, the first report line
// that differs, the figures, the first line of the export file that differs, the gauge.
// Empty when they are the same.
std::string Difference(const ReadOutcome& expected, const ReadOutcome& actual);

// The report of the figures as the results pane shows it (C locale, a fixed path).
std::string ReportText(const RunStats& stats);

}  // namespace corvanel::testing
