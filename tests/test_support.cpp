/*
 * Helpers for the engine tests, built from several parts. Stream operators name values in test
 * messages. RecordingHost queries read back a run's report. An in-memory file system and a
 * fault-injecting one wrap log readers and output streams. Scope guards handle a temporary folder
 * and a file-size limit. Builders make hexadecimal bytes, stuffed frames and random problem logs,
 * and shortcuts report text differences or run an assembler or a whole analysis. The faulty
 * readers and outputs keep a reference to their FaultyFileSystem, so fields changed after opening
 * apply to later reads and writes. The memory readers keep a reference to the map's string, so
 * changes made between reads are seen.
 */
#include "test_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "engine/frame_assembler.h"
#include "uecp/crc.h"
#include "uecp/frame.h"
#include "util/number_text.h"

namespace corvanel {

std::ostream& operator<<(std::ostream& out, ExportMode mode) {
  constexpr const char* kNames[] = {"analysis", "keep stuffing", "remove stuffing", "outside"};
  // The enum value indexes kNames, so the names must follow the order of ExportMode's enumerators.
  return out << kNames[static_cast<int>(mode)];
}

std::ostream& operator<<(std::ostream& out, const FaultCounts& faults) {
  // Prints one "kind count; " entry for each row of kFaultTable.
  for (const FaultInfo& info : kFaultTable) out << info.kind << ' ' << faults[info.fault] << "; ";
  return out;
}

}  // namespace corvanel

namespace corvanel::testing {

std::string RecordingHost::Item(std::string_view prefix) const {
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return "<none>";
}

std::string RecordingHost::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

namespace {

class FaultyLogReader final : public LogReader {
 public:
  FaultyLogReader(std::unique_ptr<LogReader> real, const FaultyFileSystem& faults)
      : real_(std::move(real)), faults_(faults) {}
  // The order matters. The hook runs first so it can change the file, then the request is clamped
  // to read_piece, and only the clamped range is tested. For example, at offset 100 with capacity
  // 50 and fail_read_at 120 the read throws, but with read_piece 10 it covers 100–109 and
  // succeeds. The default -1 matches no non-negative offset.
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) override {
    if (faults_.before_read) faults_.before_read(offset);
    if (faults_.read_piece > 0) capacity = std::min(capacity, faults_.read_piece);
    const std::int64_t at = faults_.fail_read_at;
    if (at >= offset && at - offset < static_cast<std::int64_t>(capacity)) {
      throw FileError(faults_.error);
    }
    return real_->ReadAt(offset, buffer, capacity);
  }

 private:
  std::unique_ptr<LogReader> real_;
  // A reference, not a copy: the file system must outlive this reader.
  const FaultyFileSystem& faults_;
};

class FaultyOutputStream final : public OutputStream {
 public:
  FaultyOutputStream(std::unique_ptr<OutputStream> real, const FaultyFileSystem& faults)
      : real_(std::move(real)), faults_(faults) {}
  void Write(const std::uint8_t* data, std::size_t count) override {
    const std::int64_t limit = faults_.fail_write_after;
    // With limit 100, 90 bytes written and a write of 20, the first 10 bytes go through and then
    // the error is thrown. A limit of -1 disables the check.
    if (limit >= 0 && written_ + static_cast<std::int64_t>(count) > limit) {
      const auto part = static_cast<std::size_t>(limit - written_);  // a short write first
      real_->Write(data, part);
      written_ += static_cast<std::int64_t>(part);
      throw OutputError(faults_.error);
    }
    real_->Write(data, count);
    written_ += static_cast<std::int64_t>(count);
  }
  // A failed commit leaves the real output uncommitted, as a failed flush to disk does.
  void Commit() override {
    if (faults_.fail_commit) throw OutputError(faults_.error);
    real_->Commit();
  }

 private:
  std::unique_ptr<OutputStream> real_;
  const FaultyFileSystem& faults_;
  std::int64_t written_ = 0;
};

// A log in memory: the text of its file as it stands at every read.
class MemoryLogReader final : public LogReader {
 public:
  explicit MemoryLogReader(const std::string& content) : content_(content) {}
  // Reads the string as it stands at each call, so growth or truncation between reads is seen. An
  // offset at or past the end returns 0.
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) override {
    const auto size = static_cast<std::int64_t>(content_.size());
    if (offset >= size) return 0;
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(capacity)));
    std::memcpy(buffer, content_.data() + offset, n);
    return n;
  }

 private:
  // Refers to the string stored in the map; references into a std::map stay valid until that entry
  // is erased.
  const std::string& content_;
};

// Gathers what is written, aside or straight in the file; a file written aside takes it
// at Commit.
class MemoryOutputStream final : public OutputStream {
 public:
  // written_ is bound either to the file itself or to aside_. That only works because aside_ is
  // declared, and so constructed, before written_. Clearing it at once means a straight output
  // empties its file immediately.
  MemoryOutputStream(std::string& file, bool straight)
      : file_(file), written_(straight ? file : aside_) {
    written_.clear();
  }
  void Write(const std::uint8_t* data, std::size_t count) override {
    written_.append(reinterpret_cast<const char*>(data), count);
  }
  void Commit() override {
    // Only an aside output swaps: its gathered text becomes the file. Without Commit the file
    // keeps its old content.
    if (&written_ == &aside_) file_.swap(aside_);
  }

 private:
  std::string& file_;
  std::string aside_;
  std::string& written_;
};

}  // namespace

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) {
  // Two paths are the same file only if they are equal and the file exists.
  return a == b && files.count(a) > 0;
}

OpenedLog MemoryFileSystem::OpenLog(const std::string& path) {
  OpenedLog log;
  const auto file = files.find(path);
  if (file == files.end()) {
    log.found = false;
    return log;
  }
  log.reader = std::make_unique<MemoryLogReader>(file->second);
  log.size = static_cast<std::int64_t>(file->second.size());
  log.modified = modified;
  return log;
}

std::unique_ptr<OutputStream> MemoryFileSystem::CreateOutput(const std::string& path) {
  // files[path] creates an empty entry if the path is missing, so the file exists, empty, even
  // before a commit.
  return std::make_unique<MemoryOutputStream>(files[path], write_straight);
}

bool FaultyFileSystem::SameFile(const std::string& a, const std::string& b) {
  return real_.SameFile(a, b);
}

OpenedLog FaultyFileSystem::OpenLog(const std::string& path) {
  // The hook runs before the real open so it can replace the file being opened.
  if (before_open) before_open();
  OpenedLog log = real_.OpenLog(path);
  // A missing or failed log is passed through unchanged.
  if (!log.reader) return log;
  if (fail_open) {
    log.reader.reset();
    log.size = 0;
    log.failure = error;
    return log;
  }
  // The reader is wrapped only when the open succeeded; reported_size then overrides the true
  // size.
  log.reader = std::make_unique<FaultyLogReader>(std::move(log.reader), *this);
  if (reported_size) log.size = *reported_size;
  return log;
}

std::unique_ptr<OutputStream> FaultyFileSystem::CreateOutput(const std::string& path) {
  // Fails before the real output is created, so no file is touched.
  if (fail_create) throw OutputError(error);
  return std::make_unique<FaultyOutputStream>(real_.CreateOutput(path), *this);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvanel-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside pattern's own buffer, and path_ copies the result.
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, std::string_view content) const {
  const std::string path = Path(name).string();
  // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
  // statement, so the file is complete before the path is returned.
  std::ofstream(path, std::ios::binary).write(content.data(), std::streamsize(content.size()));
  return path;
}

std::string TempDir::Write(const std::string& name,
                           const std::vector<std::uint8_t>& content) const {
  return Write(name,
               std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered, and the old value is kept for the destructor; the hard limit
  // stays as it was.
  soft_before_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process. The handler is set before the limit takes effect.
  handler_before_ = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Restores the soft limit first, then the previous signal handler.
  limit.rlim_cur = soft_before_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, handler_before_);
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> Hex(std::string_view pairs) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in{std::string(pairs)};
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

std::vector<std::uint8_t> EncodeFrame(std::uint16_t address,
                                      const std::vector<std::uint8_t>& message, int mfl,
                                      std::uint8_t sqc) {
  // A negative mfl means the message length is used; any other value is written as given, even if
  // it is wrong.
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address & 0xFF), sqc,
                                 static_cast<std::uint8_t>(mfl < 0 ? message.size() : mfl)};
  body.insert(body.end(), message.begin(), message.end());
  // The CRC covers the unstuffed body and is appended high byte first.
  const std::uint16_t crc = ComputeCRC(body.data(), body.size());
  body.push_back(static_cast<std::uint8_t>(crc >> 8));
  body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  std::vector<std::uint8_t> wire{0xFE};
  for (std::uint8_t b : body) {
    // Any byte of FD or above becomes FD followed by its offset from FD: FD gives FD 00, FE gives
    // FD 01, FF gives FD 02. So FE and FF appear only at the frame's two ends.
    if (b >= 0xFD) {
      wire.push_back(0xFD);
      wire.push_back(static_cast<std::uint8_t>(b - 0xFD));
    } else {
      wire.push_back(b);
    }
  }
  wire.push_back(0xFF);
  return wire;
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::string ProblemSoup(unsigned seed, std::size_t size, bool text) {
  std::mt19937 random(seed);
  std::string log;
  // Stops after the piece that reaches `size`, so the log can be longer than asked.
  while (log.size() < size) {
    std::vector<std::uint8_t> piece;
    // Half the pieces are frames. Their messages are 0–11 bytes, each byte below 0x20 two times in
    // three. One frame in five gets an MFL drawn from 0–19 instead of the real length.
    if (random() % 2) {
      std::vector<std::uint8_t> message(random() % 12);
      for (auto& b : message)
        b = static_cast<std::uint8_t>(random() % 3 ? random() % 0x20 : random());
      piece = EncodeFrame(static_cast<std::uint16_t>(random() % 3), message,
                          random() % 5 ? -1 : static_cast<int>(random() % 20));
      // One frame in six gets one byte, possibly FE, FF or a CRC byte, overwritten with a random
      // value.
      if (random() % 6 == 0) piece[random() % piece.size()] = static_cast<std::uint8_t>(random());
    } else {
      const std::uint8_t bytes[] = {0xFD, 0xFE, 0xFF, 0x00, 0x01, 0x41};
      piece.push_back(bytes[random() % std::size(bytes)]);
    }
    if (!text) {
      log += Bytes(piece);
      continue;
    }
    for (std::uint8_t b : piece) {
      AppendHex2(log, b);
      const unsigned separator = random() % 40;  // mostly blanks; some frames go on over lines
      // Per byte: one in 40 CRLF, one in 40 ",\n", one in 40 "(", otherwise a blank.
      log += separator == 0 ? "\r\n" : separator == 1 ? ",\n" : separator == 2 ? "(" : " ";
    }
  }
  return log;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// The line of `text` that holds `offset`, its line end included, at most 80 bytes on
// either side of the offset, with bytes that are not printable written as \xHH.
std::string LineAt(std::string_view text, std::size_t offset) {
  // An offset at or past the end, as in the shorter of two texts, shows as "<end>".
  if (offset >= text.size()) return "<end>";
  const std::size_t newline_before =
      offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t from =
      std::max(newline_before == std::string_view::npos ? 0 : newline_before + 1,
               offset < 80 ? 0 : offset - 80);
  // find returns npos when no newline follows, so the minimum falls to the last byte or offset +
  // 80. For "ab\ncd" at offset 4: from = 3, end = 4, giving "cd".
  const std::size_t end = std::min({text.find('\n', offset), text.size() - 1, offset + 80});
  std::string line;
  for (char ch : text.substr(from, end - from + 1)) {
    const auto b = static_cast<unsigned char>(ch);
    // A backslash is escaped too, so a literal "\x41" in the text cannot pass for an escaped byte.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      line += ch;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      line += escaped;
    }
  }
  return line;
}

}  // namespace

std::string FirstDifference(std::string_view actual, std::string_view expected) {
  // The four-iterator form stops at the shorter text. If one text is a prefix of the other, the
  // offset is the shorter one's size.
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (parted.first == actual.end() && parted.second == expected.end()) return "";
  const auto offset = static_cast<std::size_t>(parted.first - actual.begin());
  const std::string_view before = actual.substr(0, offset);
  const std::size_t line_start = before.rfind('\n');
  std::ostringstream out;
  out << "first difference at byte " << offset << " (line "
      << std::count(before.begin(), before.end(), '\n') + 1 << ", column "
      << offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1 << ") of "
      << actual.size() << " bytes against " << expected.size()
      << "\n  actual:   " << LineAt(actual, offset) << "\n  expected: " << LineAt(expected, offset);
  return out.str();
}

RunStats Assemble(const std::vector<std::uint8_t>& bytes) {
  RunStats stats;
  auto frame = std::make_unique<Frame>();
  // The two null arguments leave the assembler with neither of its optional collaborators, which
  // is the analysis mode the header names.
  FrameAssembler assembler(*frame, stats, nullptr, nullptr);
  assembler.AssembleBlock(bytes.data(), bytes.size());
  // Finish follows the single block, as at the end of a log, so counts taken at the end of input
  // are included.
  assembler.Finish();
  return stats;
}

RecordingHost AnalyzeContent(std::string_view content, LogTypeSelection type) {
  TempDir dir;
  RunInputs inputs;
  inputs.LogPath = dir.Write("log", content);
  inputs.LogType = type;
  RecordingHost host;
  // Uses the real file system and the Classic regional settings. The temporary log is removed when
  // the function returns, after the run has finished.
  ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  return host;
}

}  // namespace corvanel::testing
