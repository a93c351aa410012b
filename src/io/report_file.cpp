#include "io/report_file.h"

#include "io/file_system.h"
#include "io/output_buffer.h"
#include "util/printable_text.h"

namespace corvanel {

void WriteReportFile(const std::vector<std::string>& lines, const std::string& path) {
  std::unique_ptr<OutputStream> stream;
  try {
    stream = PosixFileSystem().CreateOutput(path);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + PrintableText(path));
  }
  FileOutput file(std::move(stream));
  try {
    for (const std::string& line : lines) {
      file.Write(line);
      file.Write("\r\n");
    }
    file.Close();
  } catch (const FileError& error) {
    throw FileError("Cannot write file " + PrintableText(path) + ": " + error.what());
  }
}

}  // namespace corvanel
