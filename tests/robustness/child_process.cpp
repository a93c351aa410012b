/*
 * Starts the CLI as a real child process through posix_spawn, its standard input, output and error
 * redirected by file actions, and reaps it with wait4 to get its exit status and peak memory.
 * RunCliProcess spawns, waits and reads the captured files before its temporary folder goes away.
 * LiveCliProcess keeps the child running beside the test: it holds the write end of a pipe as the
 * child's input and a folder of its own for the output files, which can be polled while the child
 * runs. Call Wait at most once; after it the destructor no longer kills or reaps.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "test_support.h"

// posix_spawn takes the environment explicitly; passing this one lets the child inherit the test's
// environment.
extern char** environ;

namespace corvanel::testing {

namespace {

// Starts the CLI with `args`, standard input from `stdin_fd` (or /dev/null when -1) and
// standard output and error into the files at the paths given; with `address_space_kib`
// the child has no more address space than that (as `ulimit -v`).
pid_t Spawn(const std::vector<std::string>& args, int stdin_fd, const std::string& out_path,
            const std::string& err_path, long address_space_kib = 0) {
  std::vector<std::string> argv_text{CORVANEL_CLI};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_text, so argv_text must outlive the posix_spawn call below.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  // argv for exec must end with a null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd < 0) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  }
  // O_TRUNC empties a file left from an earlier run, so the captured output holds only this
  // child's.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The child takes the limit over from this process, which holds it only meanwhile.
  struct rlimit address_space {};
  ::getrlimit(RLIMIT_AS, &address_space);
  // Zero or a negative value leaves the limit of this process as it is.
  if (address_space_kib > 0) {
    struct rlimit limited = address_space;
    // Example: 500000 KiB gives a soft limit of 512000000 bytes; the hard limit is kept.
    limited.rlim_cur = static_cast<rlim_t>(address_space_kib) * 1024;
    ::setrlimit(RLIMIT_AS, &limited);
  }
  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno, and it does not search PATH, so
  // argv[0] must be a usable path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::setrlimit(RLIMIT_AS, &address_space);
  posix_spawn_file_actions_destroy(&actions);
  // The rlimit and the file actions are already restored and destroyed before this throw, so a
  // failed start leaves this process as it was.
  if (spawned != 0) throw std::runtime_error("cannot start " + argv_text[0]);
  return pid;
}

ChildResult WaitFor(pid_t pid) {
  int wait_status = 0;
  struct rusage usage {};
  // A signal can interrupt wait4 with EINTR; retry until the child is reaped.
  while (::wait4(pid, &wait_status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for the CLI");
  }
  ChildResult result;
  // A child killed by a signal has no exit code, so -1 stands for that case.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  // On Linux ru_maxrss is reported in KiB.
  result.peak_rss_kib = usage.ru_maxrss;
  return result;
}

bool WaitForText(const std::string& path, std::string_view text) {
  // 2000 polls 10 ms apart give the 20 s upper bound.
  for (int i = 0; i < 2000; ++i) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    ::usleep(10000);
  }
  return false;
}

}  // namespace

ChildResult RunCliProcess(const std::vector<std::string>& args, const std::string& stdout_path,
                          long address_space_kib) {
  TempDir dir;
  // The TempDir is removed on return, which is why the files are read into the result before that.
  const std::string out_path = stdout_path.empty() ? dir.Path("out").string() : stdout_path;
  const std::string err_path = dir.Path("err").string();
  ChildResult result = WaitFor(Spawn(args, -1, out_path, err_path, address_space_kib));
  // A stdout_path given by the caller, such as /dev/full, is not read back.
  if (stdout_path.empty()) result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

LiveCliProcess::LiveCliProcess(const std::vector<std::string>& args) {
  // mkdtemp replaces the X characters in place, so pattern then holds the folder's real name.
  char pattern[] = "/tmp/corvanel-live-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder");
  dir_ = pattern;
  int pipe_ends[2];
  // O_CLOEXEC keeps the child from inheriting a stray copy of the write end through exec; only the
  // dup2'd fd 0 survives, so closing input_ gives the child end of file.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  input_ = pipe_ends[1];
  pid_ = Spawn(args, pipe_ends[0], dir_ + "/out", dir_ + "/err");
  ::close(pipe_ends[0]);
}

LiveCliProcess::~LiveCliProcess() {
  // Closing the input first lets a child that reads to end of file see it.
  CloseInput();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
  std::filesystem::remove_all(dir_);
}

void LiveCliProcess::Write(std::string_view bytes) {
  // write may take only part of the bytes, so loop until all are written.
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot write to the CLI");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void LiveCliProcess::CloseInput() {
  // Safe to call twice: the descriptor is set to -1 once closed.
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void LiveCliProcess::Signal(int signal) {
  ::kill(pid_, signal);
}

std::string LiveCliProcess::Out() const {
  return ReadFile(dir_ + "/out");
}

std::string LiveCliProcess::Err() const {
  return ReadFile(dir_ + "/err");
}

bool LiveCliProcess::WaitForOut(std::string_view text) const {
  return WaitForText(dir_ + "/out", text);
}

bool LiveCliProcess::WaitForErr(std::string_view text) const {
  return WaitForText(dir_ + "/err", text);
}

ChildResult LiveCliProcess::Wait() {
  ChildResult result = WaitFor(pid_);
  // Marks the child reaped so the destructor neither kills nor waits for it again.
  pid_ = -1;
  // Read after the exit, so the result holds all that the child wrote.
  result.out = Out();
  result.err = Err();
  return result;
}

}  // namespace corvanel::testing
