#include "io/report_file.h"

#include "io/output_buffer.h"

namespace corvanel {

void WriteReportFile(const std::vector<std::string>& lines, const std::string& path,
                     FileSystem& files) {
  std::unique_ptr<OutputStream> stream;
  try {
    stream = files.CreateOutput(path);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + path);
  }
  FileOutput file(std::move(stream));
  try {
    for (const std::string& line : lines) {
      file.Write(line);
      file.Write("\r\n");
    }
    file.Close();
  } catch (const FileError& error) {
    throw FileError("Cannot write file " + path + ": " + error.what());
  }
}

}  // namespace corvanel
