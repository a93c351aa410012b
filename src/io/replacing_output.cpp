#include "io/replacing_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace corvanel {

namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in a path
// Of the chosen name in the hidden name of a file written aside, so that it stays within
// the longest name that file systems take.
constexpr std::size_t kMostNameInHidden = 200;
constexpr int kMostHiddenNameTries = 100;

[[noreturn]] void Throw(int error) {
  throw OutputError(std::strerror(error));
}

// The folder part of a path up to its last slash, which it keeps; empty for a name in the
// working folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderToOpen(const std::string& folder) {
  return folder.empty() ? std::string(".") : folder;
}

// The target of the symbolic link at `path`.
std::string ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) Throw(errno);
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(2 * target.size());
  }
}

// The name that `path` comes to when the symbolic links that it names are followed: a
// file that is not a link, or a name with no file yet.
std::string FollowLinks(std::string path) {
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return path;
    const std::string target = ReadLink(path);
    // A relative target names a file in the link's folder.
    path = target.front() == '/' ? std::string() : FolderOf(path);
    path += target;
  }
  Throw(ELOOP);
}

// A hidden name beside `path` that nothing has yet: `take` is tried with fresh names until
// it returns true, or throws the error that stopped it.
template <class Take>
std::string TakeHiddenName(const std::string& path, Take take) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string start =
      FolderOf(path) + '.' + path.substr(FolderOf(path).size(), kMostNameInHidden) + '.';
  for (int tries = 0; tries < kMostHiddenNameTries; ++tries) {
    std::string name = start;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    if (take(name)) return name;
    if (errno != EEXIST) Throw(errno);
  }
  Throw(EEXIST);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Throw(errno);
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
}

// Written straight to what the name holds: a device, a FIFO, a terminal.
class StraightOutput final : public OutputStream {
 public:
  explicit StraightOutput(int fd) : fd_(fd) {}
  ~StraightOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(const std::uint8_t* data, std::size_t count) override { WriteAll(fd_, data, count); }

  void Commit() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Throw(errno);
  }

 private:
  int fd_;
};

// Written aside, in the folder of the file that it replaces at Commit.
class AsideOutput final : public OutputStream {
 public:
  // `aside` is the hidden name of the file open as `fd`, empty when it has no name.
  AsideOutput(std::string target, int fd, std::string aside)
      : target_(std::move(target)), fd_(fd), aside_(std::move(aside)) {}
  ~AsideOutput() override {
    if (fd_ >= 0) ::close(fd_);
    if (!aside_.empty()) ::unlink(aside_.c_str());
  }

  void Write(const std::uint8_t* data, std::size_t count) override { WriteAll(fd_, data, count); }

  void Commit() override {
    if (::fsync(fd_) != 0) Throw(errno);
    if (aside_.empty()) GiveName();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Throw(errno);
    if (::rename(aside_.c_str(), target_.c_str()) != 0) Throw(errno);
    aside_.clear();
    SyncFolder();
  }

 private:
  // A file without a name gets one for the move.
  void GiveName() {
    const std::string open_file = "/proc/self/fd/" + std::to_string(fd_);
    aside_ = TakeHiddenName(target_, [&](const std::string& name) {
      return ::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
  }

  // The move itself reaches the disk too; a folder that cannot be flushed is left be.
  void SyncFolder() const {
    const int folder =
        ::open(FolderToOpen(FolderOf(target_)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
  }

  std::string target_;
  int fd_;
  std::string aside_;
};

std::unique_ptr<OutputStream> CreateAside(const std::string& target, AsideFile aside) {
  if (aside == AsideFile::Nameless) {
    const int fd =
        ::open(FolderToOpen(FolderOf(target)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<AsideOutput>(target, fd, std::string());
    // File systems without nameless files, and kernels that do not know them.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Throw(errno);
  }
  int fd = -1;
  std::string name = TakeHiddenName(target, [&](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  return std::make_unique<AsideOutput>(target, fd, std::move(name));
}

}  // namespace

std::unique_ptr<OutputStream> CreateReplacingOutput(const std::string& path, AsideFile aside) {
  if (path.empty()) Throw(ENOENT);
  const std::string target = FollowLinks(path);
  struct stat facts {};
  if (::stat(target.c_str(), &facts) == 0) {
    if (!S_ISREG(facts.st_mode)) {
      const int fd =
          ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) Throw(errno);
      return std::make_unique<StraightOutput>(fd);
    }
    // A file that may not be written is not replaced either.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Throw(errno);
  }
  if (target.back() == '/') Throw(EISDIR);
  return CreateAside(target, aside);
}

}  // namespace corvanel
