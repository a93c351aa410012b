// Output to a file that the user chose, written so that a failure loses nothing of what
// was there. A name that holds a regular file, or no file yet, is written aside, in a
// new file of the same folder, which is flushed to disk and moved over the name only at
// Commit: until then the name keeps what it had, and an output dropped before (a failed
// run, a failed write) leaves nothing behind. The new file has the permissions that a
// newly created file gets (the umask). A name that is a symbolic link replaces the file
// that the link leads to and keeps the link. Anything else, such as /dev/null, a FIFO or
// a terminal, is written straight, as it cannot be replaced.
#pragma once

#include <memory>
#include <string>

#include "io/file_system.h"

namespace corvanel {

// How a file written aside is kept until Commit.
enum class AsideFile {
  // Without a name where the file system can do that (Linux O_TMPFILE), so that not even
  // a killed process leaves it behind; otherwise as Hidden.
  Nameless,
  // Under a hidden name beside the chosen one, removed when the output is dropped.
  Hidden,
};

// Throws FileError with the system's text when the output cannot be created.
std::unique_ptr<OutputStream> CreateReplacingOutput(const std::string& path,
                                                    AsideFile aside = AsideFile::Nameless);

}  // namespace corvanel
