// Output written through a buffer: into a file (FileOutput) or kept in memory
// (RecordBuffer). Records are only ever appended whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_system.h"
#include "util/byte_buffer.h"

namespace corvanel {

class OutputBuffer {
 public:
  virtual ~OutputBuffer() = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Appends data; a file throws FileError when a flush fails.
  void Write(const std::uint8_t* data, std::size_t count) {
    if (used_ + count > storage_.size()) MakeRoom(count);
    std::memcpy(Begin() + used_, data, count);
    used_ += count;
  }
  void Write(std::string_view text) {
    Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // Room for a record of at most `most` bytes, written in place and then committed with
  // its real length; a file throws FileError when a flush fails.
  char* Reserve(std::size_t most) {
    if (used_ + most > storage_.size()) MakeRoom(most);
    return Begin() + used_;
  }
  void Commit(char* end) { used_ = static_cast<std::size_t>(end - Begin()); }
  // Appends whole records gathered elsewhere.
  virtual void Append(std::string_view records) { Write(records); }

 protected:
  explicit OutputBuffer(std::size_t capacity) : storage_(capacity) {}
  // Makes room for `count` more bytes after the used ones.
  virtual void MakeRoom(std::size_t count) = 0;
  char* Begin() { return reinterpret_cast<char*>(storage_.data()); }

  ByteBuffer storage_;  // its first used_ bytes are written and not yet passed on
  std::size_t used_ = 0;
};

// Output kept in memory: the records of one segment of a log read in segments, appended
// to the file later in log order.
class RecordBuffer final : public OutputBuffer {
 public:
  RecordBuffer() : OutputBuffer(kInitialSize) {}
  std::string_view Contents() const {
    return {reinterpret_cast<const char*>(storage_.data()), used_};
  }
  // Empties it for the next segment, keeping its room.
  void Clear() { used_ = 0; }

 private:
  static constexpr std::size_t kInitialSize = 1 << 20;
  void MakeRoom(std::size_t count) override;
};

// Output to a file: an export file or a report file. What it holds counts as written
// only once Close has succeeded (see OutputStream).
class FileOutput final : public OutputBuffer {
 public:
  explicit FileOutput(std::unique_ptr<OutputStream> stream);
  ~FileOutput() override;

  // Large runs of records go to the file without a copy; throws FileError on failure.
  void Append(std::string_view records) override;
  // Flushes and commits; throws FileError on failure.
  void Close();
  // After the run failed elsewhere: an output written straight (a device, a FIFO) gets
  // the whole records gathered so far, a file written aside is dropped; reports nothing.
  void CloseAfterFailure() noexcept;

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  // What it starts with: a small output never needs the full buffer.
  static constexpr std::size_t kFirstBufferSize = 64 << 10;

  // Flushes what it holds, and grows for a single record larger than the buffer.
  void MakeRoom(std::size_t count) override;
  void Flush();
  void WriteThrough(const std::uint8_t* data, std::size_t count);

  std::unique_ptr<OutputStream> stream_;
  bool broken_ = false;  // a write failed; nothing more goes to the file
};

}  // namespace corvanel
