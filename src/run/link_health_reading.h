// The link health of a log for the window: the rows, their totals and each row's
// sequence problems with their places, read with the entry checks, gauge and failure
// messages of a run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/link_health.h"
#include "io/file_system.h"
#include "run/run.h"
#include "run/run_host.h"

namespace corvanel {

// The sequence problems of one row: the first ones as they came, and how many more the
// log held.
struct KeptSequenceProblems {
  std::vector<SequenceProblem> kept;
  std::int64_t more = 0;
};

struct LinkHealthReading {
  bool by_link = false;
  std::vector<LinkRow> rows;  // in word order
  LinkRow totals;
  // By the row's word (none for the whole log as one link); rows without sequence
  // problems have no entry.
  std::map<std::optional<std::uint16_t>, KeptSequenceProblems> problems;
};

// At most this many sequence problems are kept per row, and this many in all, so a long
// log of a broken link does not fill the memory.
inline constexpr std::int64_t kKeptSequenceProblemsPerRow = 100'000;
inline constexpr std::int64_t kKeptSequenceProblems = 1'000'000;

struct SequenceProblemLimits {
  std::int64_t per_row = kKeptSequenceProblemsPerRow;
  std::int64_t in_all = kKeptSequenceProblems;
};

// None when the entry checks stopped it. After a read failure (shown through the host)
// it holds what was read before it.
std::optional<LinkHealthReading> ReadLinkHealth(const std::string& log_path, LogTypeSelection type,
                                                bool by_link, RunHost& host,
                                                SequenceProblemLimits limits = {},
                                                FileSystem& files = PosixFileSystem());

}  // namespace corvanel
