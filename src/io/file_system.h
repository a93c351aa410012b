// The file operations a run needs, behind one seam so that tests can inject faults.
// Failures are thrown as FileError carrying the system's own description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvanel {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure to create or write an output file, as told apart from a failure to read the
// log.
class OutputError : public FileError {
 public:
  using FileError::FileError;
};

// A log opened for reading; others may go on reading and writing the file meanwhile.
class LogReader {
 public:
  virtual ~LogReader() = default;
  // Reads up to `capacity` bytes at `offset`; 0 at the end of the file.
  virtual std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) = 0;
};

// What was found at a log's path: a regular file opened, with the size and last
// modification time of the file that was opened; a regular file that could not be opened,
// with the time that its path gave and the reason; or no regular file (`found` false):
// nothing, a folder, a FIFO, a device, with the reason in the system's words.
struct OpenedLog {
  bool found = true;
  std::unique_ptr<LogReader> reader;  // null when it could not be opened
  std::int64_t size = 0;
  std::time_t modified = 0;
  std::string failure;  // why it could not be opened, or why it is no log
};

// A file being written. Nothing counts as written until Commit has succeeded: an output
// dropped without it leaves the chosen name as it was (see CreateOutput).
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(const std::uint8_t* data, std::size_t count) = 0;
  // Ends the writing: the bytes written reach the disk and the chosen name. Throws
  // FileError when that fails, the name then left as it was.
  virtual void Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Whether both paths name the same existing file (also through links).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // Opens the log at `path` for reading, or finds why it cannot be. Whether a regular file
  // is there is judged on the file opened (a file put in the place of another meanwhile is
  // judged as itself).
  virtual OpenedLog OpenLog(const std::string& path) = 0;
  // Output to the file at `path`, which replaces a file of that name only when Commit
  // succeeds (see replacing_output.h).
  virtual std::unique_ptr<OutputStream> CreateOutput(const std::string& path) = 0;
};

// The real file system, through POSIX calls.
FileSystem& PosixFileSystem();

}  // namespace corvanel
