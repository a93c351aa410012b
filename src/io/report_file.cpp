/*
 * Writes a report's lines or a text to a chosen file through a FileOutput. WriteFile tells
 * creation failures (CreationError, with the system's reason kept apart) from write or commit
 * failures (FileError naming the path). Output counts only once Close commits, so a throw leaves
 * the file of that name as it was.
 */
#include "io/report_file.h"

#include "io/output_buffer.h"
#include "util/printable_text.h"

namespace corvanel {

namespace {

// Creates the file and hands it to write(FileOutput&), then closes it.
template <class Write>
void WriteFile(const std::string& path, FileSystem& files, Write&& write) {
  std::unique_ptr<OutputStream> stream;
  try {
    stream = files.CreateOutput(path);
  } catch (const FileError& error) {
    throw CreationError("Cannot create file " + PrintableText(path), error.what());
  }
  FileOutput file(std::move(stream));
  try {
    write(file);
    // Only a successful Close commits; a throw before it drops the output uncommitted.
    file.Close();
  } catch (const FileError& error) {
    throw FileError("Cannot write file " + PrintableText(path) + ": " + error.what());
  }
}

}  // namespace

void WriteReportFile(const std::vector<std::string>& lines, const std::string& path,
                     FileSystem& files) {
  WriteFile(path, files, [&](FileOutput& file) {
    for (const std::string& line : lines) {
      file.Write(line);
      // Every line, the last included, ends in CR LF: lines {"a","b"} give "a\r\nb\r\n", and no
      // lines give an empty file.
      file.Write("\r\n");
    }
  });
}

void WriteTextFile(std::string_view text, const std::string& path, FileSystem& files) {
  WriteFile(path, files, [&](FileOutput& file) { file.Write(text); });
}

}  // namespace corvanel
