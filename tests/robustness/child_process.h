// Runs corvanel-cli as a child process, as a user's shell would, to see its exit status,
// its standard output and error apart, and its peak memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvanel::testing {

struct ChildResult {
  int status = -1;        // exit status; -1 when the child did not exit normally
  std::string out;        // standard output, unless redirected
  std::string err;        // standard error
  long peak_rss_kib = 0;  // peak resident memory
};

// Runs the CLI with `args`, standard input from /dev/null. Standard output goes to
// `stdout_path` when given (e.g. "/dev/full"), otherwise it is captured. With
// `address_space_kib` the child has no more address space than that (as `ulimit -v`).
ChildResult RunCliProcess(const std::vector<std::string>& args, const std::string& stdout_path = "",
                          long address_space_kib = 0);

// The CLI running beside the test: its standard input a pipe the test writes, its output
// and error in files that can be read while it runs.
class LiveCliProcess {
 public:
  explicit LiveCliProcess(const std::vector<std::string>& args);
  ~LiveCliProcess();  // kills the child if it still runs
  LiveCliProcess(const LiveCliProcess&) = delete;
  LiveCliProcess& operator=(const LiveCliProcess&) = delete;

  void Write(std::string_view bytes);
  void CloseInput();
  void Signal(int signal);
  // What the child has written so far.
  std::string Out() const;
  std::string Err() const;
  // Waits up to 20 s for `text` to appear in the child's output (or error); whether it did.
  bool WaitForOut(std::string_view text) const;
  bool WaitForErr(std::string_view text) const;
  // Waits for the child to exit; the input stays open unless closed before.
  ChildResult Wait();

 private:
  std::string dir_;
  int input_ = -1;
  int pid_ = -1;
};

}  // namespace corvanel::testing
