#include "io/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/replacing_output.h"

namespace corvanel {

namespace {

class PosixLogReader final : public LogReader {
 public:
  explicit PosixLogReader(int fd) : fd_(fd) {}
  ~PosixLogReader() override { ::close(fd_); }

  std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer, capacity, offset);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw FileError(std::strerror(errno));
    }
  }

 private:
  int fd_;
};

OpenedLog NotALog(std::string reason) {
  OpenedLog log;
  log.found = false;
  log.failure = std::move(reason);
  return log;
}

// Why a file of this mode is no log, in the words of the system's own messages.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Is not a regular file";
}

class Posix final : public FileSystem {
 public:
  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  OpenedLog OpenLog(const std::string& path) override {
    // Non-blocking, so that a FIFO cannot hang the opening; a terminal does not become
    // the process's own.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat facts {};
    OpenedLog log;
    if (fd < 0) {
      const int error = errno;
      // A regular file that cannot be opened is still there: the run fails on it.
      if (::stat(path.c_str(), &facts) != 0) {
        // "Log file not exists." says it when nothing is there.
        return NotALog(errno == ENOENT ? "" : std::strerror(errno));
      }
      if (!S_ISREG(facts.st_mode)) return NotALog(KindOf(facts.st_mode));
      log.modified = facts.st_mtime;
      log.failure = std::strerror(error);
      return log;
    }
    log.reader = std::make_unique<PosixLogReader>(fd);
    if (::fstat(fd, &facts) != 0) return NotALog(std::strerror(errno));
    if (!S_ISREG(facts.st_mode)) return NotALog(KindOf(facts.st_mode));
    log.size = facts.st_size;
    log.modified = facts.st_mtime;
    return log;
  }

  std::unique_ptr<OutputStream> CreateOutput(const std::string& path) override {
    return CreateReplacingOutput(path);
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  static Posix files;
  return files;
}

}  // namespace corvanel
