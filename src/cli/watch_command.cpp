// watch: the problems of a live stream as they arrive and its report at the end, on a
// signal to stop, and every so many seconds when asked.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "cli/cli_help.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/report_json.h"
#include "engine/link_health.h"
#include "engine/problem_text.h"
#include "engine/report.h"
#include "run/messages.h"
#include "run/stream_analysis.h"
#include "util/number_text.h"
#include "util/printable_text.h"
#include "util/regional.h"

namespace corvanel {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// How long a followed file that has reached its end rests before it is looked at again.
constexpr Milliseconds kFollowPause{200};
// The longest wait asked of --every: a bit more than a year.
constexpr double kMostSeconds = 4e7;
constexpr std::size_t kReadSize = 64 * 1024;

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void NoteStopSignal(int signal) {
  stop_signal = signal;
}

// SIGINT and SIGTERM set a flag instead of ending the program. They are blocked except
// while the watch waits for bytes, so that a signal is seen by the wait, never lost
// between a check of the flag and the wait.
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait returns with EINTR
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &wait_mask_);
    sigdelset(&wait_mask_, SIGINT);
    sigdelset(&wait_mask_, SIGTERM);
  }
  ~StopSignals() {
    sigprocmask(SIG_SETMASK, &wait_mask_, nullptr);
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool Stopped() const { return stop_signal != 0; }

  // Waits up to `timeout` for `fd` to be readable (none: just the time), or a signal;
  // whether `fd` is readable, has ended or has failed.
  bool Wait(int fd, Milliseconds timeout) const {
    pollfd poll_fd{.fd = fd, .events = POLLIN, .revents = 0};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec span{.tv_sec = seconds.count(),
                        .tv_nsec = std::chrono::nanoseconds(timeout - seconds).count()};
    return ppoll(fd < 0 ? nullptr : &poll_fd, fd < 0 ? 0 : 1, &span, &wait_mask_) > 0;
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  sigset_t wait_mask_{};
};

// "2026-12-12T15:20:29.123+01:00": the local time with milliseconds and its offset.
std::string IsoTime(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto millis = std::chrono::duration_cast<Milliseconds>(since).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  std::string iso(text, length);
  iso += '.';
  AppendZeroPadded(iso, static_cast<std::int32_t>(millis), 3);
  std::strftime(text, sizeof text, "%z", &local);  // +hhmm
  iso += std::string(text, 3) + ":" + std::string(text + 3, 2);
  return iso;
}

// Prints each problem as it comes, stamped with the arrival of the bytes that revealed it.
// With JSON it also follows the links, whose figures the JSON report carries.
class ArrivalPrinter final : public ProblemSink {
 public:
  ArrivalPrinter(std::ostream& out, const std::string& source, bool json)
      : out_(out), source_(source), json_(json) {}

  void Arrived() { rx_time_ = IsoTime(std::chrono::system_clock::now()); }
  const LinkHealth& Links() const { return links_; }

  bool WantsGoodFrames() const override { return json_; }
  void TakeGoodFrame(const Frame& frame, const FrameRecord& record, const Place& start) override {
    links_.TakeGoodFrame(frame, record, start);
  }

  void TakeProblem(const Problem& problem) override {
    if (!json_) {
      out_ << rx_time_ << ' ' << ProblemLine(source_, problem) << '\n';
      return;
    }
    links_.TakeProblem(problem);
    nlohmann::ordered_json line = {{"rx_time", rx_time_}};
    line.update(ProblemJson(problem));
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }

 private:
  std::ostream& out_;
  const std::string& source_;
  bool json_;
  std::string rx_time_;
  LinkHealth links_{false};
};

// The bytes to watch: standard input, a FIFO, a character device, or a regular file
// followed as it grows.
class Source {
 public:
  enum class Read { kBytes, kNone, kEnd, kFailed };

  explicit Source(const std::string& name) : name_(name) {}
  ~Source() {
    if (fd_ >= 0 && name_ != "-") close(fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Opens the source; the error's text when it cannot be watched. Opening does not wait:
  // a FIFO is open before a writer comes, and waiting for one is the watch's.
  std::optional<std::string> Open() {
    fd_ = name_ == "-" ? STDIN_FILENO
                       : open(name_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == ENOENT) {
        return std::string(kProgram) + ": " + PrintableText(name_) + ": " +
               messages::kLogFileNotExists;
      }
      return Failure("cannot open");
    }
    struct stat facts {};
    if (fstat(fd_, &facts) != 0) return Failure("cannot open");
    // Standard input from a file ends with the file, as a pipe does.
    follow_ = S_ISREG(facts.st_mode) && name_ != "-";
    if (!S_ISREG(facts.st_mode) && !S_ISFIFO(facts.st_mode) && !S_ISCHR(facts.st_mode) &&
        !S_ISSOCK(facts.st_mode)) {
      return std::string(kProgram) + ": " + PrintableText(name_) +
             ": not a stream, a character device or a regular file";
    }
    return std::nullopt;
  }

  // Whether the source is a regular file, followed as it grows.
  bool Followed() const { return follow_; }
  int Descriptor() const { return fd_; }

  // Reads what has come into `buffer`: kNone when nothing has come yet (a followed file
  // at its end, or a descriptor with nothing waiting).
  Read ReadSome(std::uint8_t* buffer, std::size_t capacity, std::size_t& count) {
    const ssize_t n = read(fd_, buffer, capacity);
    if (n > 0) {
      count = static_cast<std::size_t>(n);
      position_ += n;
      return Read::kBytes;
    }
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return Read::kNone;
      error_ = std::strerror(errno);
      return Read::kFailed;
    }
    return follow_ ? Read::kNone : Read::kEnd;
  }

  // A followed file that has become shorter than what was read of it: its new size, the
  // reading going on from there.
  std::optional<std::int64_t> Shrunk() {
    struct stat facts {};
    if (!follow_ || fstat(fd_, &facts) != 0 || facts.st_size >= position_) return std::nullopt;
    position_ = lseek(fd_, 0, SEEK_END);
    return position_;
  }
  std::int64_t Position() const { return position_; }

  const std::string& Error() const { return error_; }

 private:
  std::string Failure(const char* what) const {
    return std::string(kProgram) + ": " + what + " " + PrintableText(name_) + ": " +
           std::strerror(errno);
  }

  std::string name_;
  int fd_ = -1;
  bool follow_ = false;
  std::int64_t position_ = 0;
  std::string error_;
};

class WatchCommand final : public Command {
 public:
  void Define(CLI::App& app) override {
    AddLogTypeOption(app, type_);
    AddJsonOption(app, json_);
    every_option_ = AddValueOption(app, "--every", every_text_, "SECONDS",
                                   "also print the report every SECONDS seconds");
    AddOperand(app, "SOURCE", source_,
               "- (standard input), a FIFO, a serial port, or a file followed as it grows");
  }

  void Check() const override {
    if (every_option_->count() > 0 && !Every()) {
      throw UsageError("--every must be a number of seconds above 0, not '" + every_text_ + "'");
    }
  }

  int Run(std::ostream& out, std::ostream& err) override;

 private:
  // The time between reports given by --every, in C notation whatever the locale; none
  // when it is not a number in range.
  std::optional<Clock::duration> Every() const {
    double seconds = 0;
    const char* const end = every_text_.data() + every_text_.size();
    const auto [stop, error] = std::from_chars(every_text_.data(), end, seconds);
    if (error != std::errc() || stop != end || !(seconds > 0) || seconds > kMostSeconds) {
      return std::nullopt;
    }
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  // The report of the figures so far; `failure`: the text of a read failure that ended
  // the stream.
  void PrintReport(const StreamAnalysis& stream, const LinkHealth& links,
                   const std::optional<std::string>& failure, CliHost& host,
                   std::ostream& out) const;

  LogTypeSelection type_ = LogTypeSelection::Autodetect;
  bool json_ = false;
  std::string every_text_;
  CLI::Option* every_option_ = nullptr;
  std::string source_;
};

// With --json the report is analyze's object, on one line, so that the stream stays JSON
// Lines: problems carry "kind", the report "frames".
void WatchCommand::PrintReport(const StreamAnalysis& stream, const LinkHealth& links,
                               const std::optional<std::string>& failure, CliHost& host,
                               std::ostream& out) const {
  if (json_) {
    out << ReportJson(stream.Figures(), links, source_, failure, JsonLayout::kOneLine);
  } else {
    AppendReport(stream.Figures(), source_, RegionalSettings::FromEnvironment(), host);
  }
}

int WatchCommand::Run(std::ostream& out, std::ostream& err) {
  CliHost host(out, err, CliHost::Lines::kPrint);
  Source source(source_);
  if (const std::optional<std::string> failure = source.Open()) {
    err << *failure << "\n";
    return kExitFailure;
  }
  const StopSignals signals;
  ArrivalPrinter printer(out, source_, json_);
  StreamAnalysis stream(type_, printer, std::time(nullptr));
  const std::optional<Clock::duration> every = every_option_->count() > 0 ? Every() : std::nullopt;
  Clock::time_point next_report = every ? Clock::now() + *every : Clock::time_point::max();
  std::vector<std::uint8_t> buffer(kReadSize);
  std::optional<std::string> failure;
  bool more = true;  // bytes were read last time, so a followed file may have more at once
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (every && now >= next_report) {
      PrintReport(stream, printer.Links(), std::nullopt, host, out);
      next_report += *every * ((now - next_report) / *every + 1);
    }
    if (!FlushOutput(out, err, "the problems")) return kExitFailure;
    Milliseconds wait = std::chrono::ceil<Milliseconds>(next_report - Clock::now());
    if (source.Followed()) wait = std::min(wait, more ? Milliseconds(0) : kFollowPause);
    const bool ready = signals.Wait(source.Followed() ? -1 : source.Descriptor(), wait);
    if (signals.Stopped()) {
      stream.End();
      break;
    }
    // A followed file is read whenever its pause is over; a stream when it has bytes.
    if (!ready && !source.Followed()) continue;
    std::size_t count = 0;
    const Source::Read read = source.ReadSome(buffer.data(), buffer.size(), count);
    more = read == Source::Read::kBytes;
    if (read == Source::Read::kBytes) {
      printer.Arrived();
      stream.Feed(buffer.data(), count);
    } else if (read == Source::Read::kEnd) {
      printer.Arrived();
      stream.End();
      break;
    } else if (read == Source::Read::kFailed) {
      printer.Arrived();
      stream.Stop();
      failure = source.Error();
      host.ShowError(std::string(messages::kUnableToFinish) + "\n" + *failure);
      break;
    } else if (const std::int64_t was = source.Position(); const auto size = source.Shrunk()) {
      err << kProgram << ": " << source_ << " shrank from " << was << " to " << *size
          << " bytes; watching on from its new end\n";
    }
  }
  PrintReport(stream, printer.Links(), failure, host, out);
  const bool written = FlushOutput(out, err, "the report");
  return failure || !written ? kExitFailure : kExitSuccess;
}

}  // namespace

std::unique_ptr<Command> MakeWatchCommand() {
  return std::make_unique<WatchCommand>();
}

}  // namespace corvanel
