#include "io/output_buffer.h"

#include <algorithm>

namespace corvanel {

void RecordBuffer::MakeRoom(std::size_t count) {
  storage_.resize(std::max(used_ + count, 2 * storage_.size()));
}

FileOutput::FileOutput(std::unique_ptr<OutputStream> stream)
    : OutputBuffer(kFirstBufferSize), stream_(std::move(stream)) {}

FileOutput::~FileOutput() = default;

void FileOutput::MakeRoom(std::size_t count) {
  // The buffer grows to its full size before the first flush, so the file is written in
  // the same pieces as with a full buffer from the start.
  if (storage_.size() < kBufferSize) {
    storage_.resize(std::min(kBufferSize, std::max(used_ + count, 2 * storage_.size())));
    if (used_ + count <= storage_.size()) return;
  }
  Flush();
  if (used_ + count > storage_.size()) storage_.resize(std::max(used_ + count, kBufferSize));
}

void FileOutput::Append(std::string_view data) {
  if (data.size() < kBufferSize) {
    Write(data);
  } else {
    Flush();
    WriteThrough(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  }
}

void FileOutput::Flush() {
  if (used_ == 0) return;
  WriteThrough(storage_.data(), used_);
  used_ = 0;
}

void FileOutput::WriteThrough(const std::uint8_t* data, std::size_t count) {
  if (broken_) return;
  try {
    stream_->Write(data, count);
  } catch (const FileError&) {
    broken_ = true;
    used_ = 0;
    throw;
  }
}

void FileOutput::Close() {
  Flush();
  stream_->Commit();
}

void FileOutput::CloseAfterFailure() noexcept {
  try {
    Flush();
  } catch (const FileError&) {
  }
  stream_.reset();
}

}  // namespace corvanel
