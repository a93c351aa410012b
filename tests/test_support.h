// Shared helpers for the engine tests: a host that records what a run shows, a temporary
// folder, and hexadecimal byte literals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_stats.h"
#include "io/file_system.h"
#include "run/run.h"
#include "run/run_host.h"

namespace corvanel {

// Readable names in test messages.
std::ostream& operator<<(std::ostream& out, ExportMode mode);
std::ostream& operator<<(std::ostream& out, const FaultCounts& faults);

}  // namespace corvanel

namespace corvanel::testing {

// Records every gauge position, error and report line of a run.
class RecordingHost : public RunHost {
 public:
  void RepaintWindow() override { ++repaints; }
  void SetGauge(int position) override { gauge.push_back(position); }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  void AppendReportLine(const std::string& line) override { lines.push_back(line); }

  // The text after `prefix` on the first report line that starts with it, or "<none>".
  std::string Item(std::string_view prefix) const;
  // The report as the CLI prints it: each line followed by "\n".
  std::string Text() const;

  int repaints = 0;
  std::vector<int> gauge;
  std::vector<std::string> errors;
  std::vector<std::string> lines;
};

// Files kept in memory: a log is the text of its path, and an output replaces its file
// only when committed, as the real one does. Whole runs over it cost no system call.
class MemoryFileSystem : public FileSystem {
 public:
  bool SameFile(const std::string& a, const std::string& b) override;
  OpenedLog OpenLog(const std::string& path) override;
  std::unique_ptr<OutputStream> CreateOutput(const std::string& path) override;

  std::map<std::string, std::string> files;
  std::time_t modified = 0;     // of every file
  bool write_straight = false;  // outputs go straight into their files, as to a device
};

// A file system (the real one unless another is given) with faults injected on request,
// each failing with `error`.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real = PosixFileSystem()) : real_(real) {}

  bool SameFile(const std::string& a, const std::string& b) override;
  OpenedLog OpenLog(const std::string& path) override;
  std::unique_ptr<OutputStream> CreateOutput(const std::string& path) override;

  std::string error = "Input/output error";
  bool fail_open = false;              // opening the log fails
  bool fail_create = false;            // creating the export file fails
  std::int64_t fail_read_at = -1;      // reads that cover this log offset fail
  std::int64_t fail_write_after = -1;  // writes fail once this many bytes are written
  bool fail_commit = false;            // committing the export file fails

  // A log that changes while it is read: reads return at most read_piece bytes (0: as
  // many as asked), its size at opening is reported_size instead of the truth, and
  // before_read runs before every read with its offset, e.g. to grow or cut the file.
  std::size_t read_piece = 0;
  std::optional<std::int64_t> reported_size;
  std::function<void(std::int64_t offset)> before_read;
  // Runs before the log is opened, e.g. to put another file in its place.
  std::function<void()> before_open;

 private:
  FileSystem& real_;
};

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path Path(const std::string& name) const { return path_ / name; }
  // Writes `content` to a file in the folder and returns its path.
  std::string Write(const std::string& name, std::string_view content) const;
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& content) const;

 private:
  std::filesystem::path path_;
};

// While it lives, no file of this process grows past `bytes`: a write past it fails with
// "File too large", as under `ulimit -f`, instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t soft_before_;
  void (*handler_before_)(int);
};

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// Bytes of a text of hexadecimal pairs separated by blanks: "FE 00 FF".
std::vector<std::uint8_t> Hex(std::string_view pairs);

// A frame as sent on the wire: FE, address word, sequence counter, MFL (the message's
// length unless given), the message, the CRC, stuffed, then FF.
std::vector<std::uint8_t> EncodeFrame(std::uint16_t address,
                                      const std::vector<std::uint8_t>& message, int mfl = -1,
                                      std::uint8_t sqc = 0);

// The bytes as a string, as a log holds them.
std::string Bytes(const std::vector<std::uint8_t>& bytes);

// A log of at least `size` bytes with problems everywhere: frames good and damaged (a byte
// changed, a wrong field length) and single special bytes between them; as hexadecimal
// pairs when `text`, mostly blank-separated, some frames going on over lines.
std::string ProblemSoup(unsigned seed, std::size_t size, bool text);

// Reads a whole file as bytes.
std::string ReadFile(const std::string& path);

// Empty when the two texts are equal byte for byte; otherwise where they first differ (byte
// offset, line and column) and the line of each there, with control bytes escaped.
std::string FirstDifference(std::string_view actual, std::string_view expected);

// Feeds bytes to a fresh assembler in analysis mode and returns the figures.
RunStats Assemble(const std::vector<std::uint8_t>& bytes);

// Runs an analysis of `content` written to a temporary log with the given log type,
// in the C locale, and returns what the host saw.
RecordingHost AnalyzeContent(std::string_view content,
                             LogTypeSelection type = LogTypeSelection::Autodetect);

}  // namespace corvanel::testing
