// Writes a report to a file: its lines as Save Report does (each followed by CR LF), or a
// text as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvanel {

// Creates or replaces the file. Throws FileError "Cannot create file <path>" when it
// cannot be created, or "Cannot write file <path>: " and the system's text when writing
// or closing fails.
void WriteReportFile(const std::vector<std::string>& lines, const std::string& path);

// The same for a text written byte for byte.
void WriteTextFile(std::string_view text, const std::string& path);

}  // namespace corvanel
