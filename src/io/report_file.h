// Writes report lines to a file as Save Report does: each line followed by CR LF.
#pragma once

#include <string>
#include <vector>

#include "io/file_system.h"

namespace corvanel {

// Creates the file or replaces it, only once every line is written: a failure leaves
// the file of that name as it was. Throws FileError "Cannot create file <path>" when it
// cannot be created, or "Cannot write file <path>: " and the system's text when writing
// or committing fails.
void WriteReportFile(const std::vector<std::string>& lines, const std::string& path,
                     FileSystem& files = PosixFileSystem());

}  // namespace corvanel
