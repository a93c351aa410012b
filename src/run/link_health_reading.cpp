/*
 * Reads a log's link health. ListProblems drives a LinkHealth, whose sequence problems go to a
 * ProblemKeeper that keeps a bounded number of them per address and in all, and counts the rest.
 * The rows and totals are copied out only on success.
 */
#include "run/link_health_reading.h"

#include "run/problem_listing.h"

namespace corvanel {

namespace {

class ProblemKeeper final : public SequenceProblemSink {
 public:
  ProblemKeeper(LinkHealthReading& reading, SequenceProblemLimits limits)
      : reading_(reading), limits_(limits) {}

  void TakeSequenceProblem(const SequenceProblem& problem) override {
    KeptSequenceProblems& row = reading_.problems[problem.address];
    // A problem is kept only while both its row and the whole reading are under their limits. With
    // per_row 2 and in_all 5, an address's third problem only raises `more`.
    if (static_cast<std::int64_t>(row.kept.size()) < limits_.per_row && kept_ < limits_.in_all) {
      row.kept.push_back(problem);
      ++kept_;
    } else {
      ++row.more;
    }
  }

 private:
  LinkHealthReading& reading_;
  SequenceProblemLimits limits_;
  std::int64_t kept_ = 0;
};

}  // namespace

std::optional<LinkHealthReading> ReadLinkHealth(const std::string& log_path, LogTypeSelection type,
                                                bool by_link, RunHost& host,
                                                SequenceProblemLimits limits, FileSystem& files) {
  LinkHealthReading reading;
  reading.by_link = by_link;
  ProblemKeeper keeper(reading, limits);
  LinkHealth health(by_link, &keeper);
  // When the listing fails, the rows gathered so far are dropped and no reading is returned.
  if (!ListProblems(log_path, type, host, health, files)) return std::nullopt;
  reading.rows = health.Rows();
  reading.totals = health.Totals();
  return reading;
}

}  // namespace corvanel
