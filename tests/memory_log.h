// A log held in memory that may change while it is read and keeps what its reads
// returned; an output stream into memory; and readable differences between two runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/run_stats.h"
#include "io/file_system.h"

namespace corvanel::testing {

class MemoryLog final : public LogReader {
 public:
  explicit MemoryLog(std::string content) : content(std::move(content)) {}

  std::int64_t Size() override;
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) override;

  std::string content;
  std::optional<std::int64_t> reported_size;  // what Size() says instead of the truth
  std::size_t read_piece = 0;                 // reads return at most this many bytes (0: any)
  std::int64_t fail_read_at = -1;             // reads that cover this offset fail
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

// The bytes written, kept in a string.
class MemoryStream final : public OutputStream {
 public:
  explicit MemoryStream(std::string& out) : out_(out) {}
  void Write(const std::uint8_t* data, std::size_t count) override {
    out_.append(reinterpret_cast<const char*>(data), count);
  }
  void Truncate(std::int64_t size) override { out_.resize(static_cast<std::size_t>(size)); }
  void Close() override {}

 private:
  std::string& out_;
};

// The first line in which two texts differ, both ways, with its number; empty when the
// texts are the same.
std::string FirstDifference(std::string_view expected, std::string_view actual);

// The report of the figures as the results pane shows it (C locale, a fixed path).
std::string ReportText(const RunStats& stats);

}  // namespace corvanel::testing
