// A log read in segments when memory and threads are scarce: with less address space
// than eight workers need, the reading goes on with fewer workers or in one pass, and
// gives what one pass gives. Only when one pass cannot be had either does it fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "reading_support.h"
#include "run/log_reading.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::MemoryLog;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory takes all address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space this process has mapped, in bytes.
long MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

enum Exit { kSame = 0, kDifferent = 1, kNoRoom = 2, kFailed = 3 };

const AssemblyPlan kPlan{kFramesRemoveStuffing, {false, false, "", false, ""}};
const SegmentSizes kSizes{0, 64 << 10, 64 << 10, 1 << 20};

// Eight workers over the log in a child process with `extra` bytes of address space
// beyond what it has mapped, their outcome compared with `one_pass`. Everything the test
// itself needs is there before the limit. kNoRoom when memory ran out for good.
int ReadWithLittleRoom(const std::string& content, const testing::ReadOutcome& one_pass,
                       long extra) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    MemoryLog log(content);
    log.tape.reserve(content.size());
    testing::MemoryFile file(one_pass.exported.size());
    auto stats = std::make_unique<RunStats>();
    stats->LogFileSize = log.Size();
    testing::RecordingHost host;
    host.gauge.reserve(200);
    const auto limit = static_cast<rlim_t>(MappedBytes() + extra);
    const struct rlimit room { limit, limit };
    ::setrlimit(RLIMIT_AS, &room);
    try {
      ReadLog(log, LogTypeSelection::Autodetect, kPlan, &file, *stats, host, 8, kSizes);
    } catch (const std::bad_alloc&) {
      ::_exit(kNoRoom);
    } catch (...) {
      ::_exit(kFailed);
    }
    const bool same = *stats == *one_pass.stats && file.Contents() == one_pass.exported &&
                      host.gauge == one_pass.gauge;
    ::_exit(same ? kSame : kDifferent);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScarceMemory, EightWorkersWithRoomForFewerGiveWhatOnePassGives) {
  if (kSanitized) GTEST_SKIP() << "address space limits do not work with the sanitizers";
  std::mt19937 random(9);
  std::string content;
  while (content.size() < (std::size_t{2} << 20)) {
    const auto frame = testing::EncodeFrame(static_cast<std::uint16_t>(random() % 8),
                                            {0x02, 0x00, 0x00, 'R', 'A', 'D', 'I', 'O', 0x0D, 1});
    content.append(frame.begin(), frame.end());
    content.append(random() % 40, '\x2E');
  }
  MemoryLog whole(content);
  const auto one_pass = testing::ReadWith(whole, LogTypeSelection::Autodetect, kPlan, 0, kSizes);
  // Eight workers take more than 64 MiB for their stacks alone; with 16 MiB and more, one
  // pass has room.
  for (long extra_mib : {4, 8, 16, 24, 32, 48, 64, 96, 128, 256}) {
    const int exit = ReadWithLittleRoom(content, one_pass, extra_mib << 20);
    EXPECT_EQ(exit, extra_mib < 16 && exit == kNoRoom ? kNoRoom : kSame) << extra_mib << " MiB";
  }
}

}  // namespace
}  // namespace corvanel
