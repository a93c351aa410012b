// Writes a report to a file: its lines as Save Report does (each followed by CR LF), or a
// text as it is.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_system.h"

namespace corvanel {

// A file that could not be created: what() is the message the window shows, "Cannot
// create file <path>"; `cause` is the system's reason, which the command line adds.
class CreationError : public FileError {
 public:
  CreationError(const std::string& message, std::string cause)
      : FileError(message), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// Creates the file or replaces it, only once every line is written: a failure leaves
// the file of that name as it was. Throws CreationError when it cannot be created, or
// FileError "Cannot write file <path>: " and the system's text when writing or
// committing fails.
void WriteReportFile(const std::vector<std::string>& lines, const std::string& path,
                     FileSystem& files = PosixFileSystem());

// The same for a text written byte for byte.
void WriteTextFile(std::string_view text, const std::string& path,
                   FileSystem& files = PosixFileSystem());

}  // namespace corvanel
