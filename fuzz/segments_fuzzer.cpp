// Fuzzes the reading of a log in segments: tiny shares, chunks and record caps, one to
// eight workers, every mode and log type, and a log that another program changes while
// it is read (grown, cut, rewritten, failing once or for good, read in short pieces).
// Every byte must be read once and in order, and the figures, export file, gauge and
// failure must be those of one pass over the bytes read.
//
// Input: a settings byte (log type, mode, details, filters, as for the run target), a
// reading byte (workers, chunk size, record cap), a share byte, a change byte (kind and
// the read it happens at), the address and element filter texts (each a length byte and
// that many bytes), then the log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "fuzz_input.h"
#include "reading_support.h"

namespace {

using corvanel::fuzzing::Input;
using corvanel::fuzzing::Require;
using corvanel::testing::MemoryLog;

// What another program does to the log while it is read.
void Change(MemoryLog& log, std::uint8_t change) {
  const int at_read = change >> 3;
  const std::string original = log.content;
  switch (change & 7) {
    case 1:  // grows by the log once more
      log.before_read = [=](int read, std::int64_t, std::string& content) {
        if (read == at_read) content += original;
      };
      break;
    case 2:  // is cut short
      log.before_read = [=](int read, std::int64_t offset, std::string& content) {
        if (read == at_read) {
          content.resize(std::min<std::size_t>(content.size(), offset + at_read * 37 % 3000));
        }
      };
      break;
    case 3:  // is rewritten backwards
      log.before_read = [=](int read, std::int64_t, std::string& content) {
        if (read == at_read) content.assign(original.rbegin(), original.rend());
      };
      break;
    case 4:  // grows at every read, up to four times its size
      log.before_read = [=](int, std::int64_t, std::string& content) {
        if (content.size() < 4 * original.size()) content += original.substr(0, 100);
      };
      break;
    case 5:  // fails to read at one offset, once or every time
      log.fail_read_at = static_cast<std::int64_t>(original.size()) * at_read / 32;
      log.failures = at_read % 2 ? 1 : -1;
      break;
    case 6:  // is read in short pieces and cut
      log.read_piece = 1 + static_cast<std::size_t>(at_read) * 13;
      log.before_read = [=](int read, std::int64_t, std::string& content) {
        if (read == 2 * at_read) content.resize(content.size() / 2);
      };
      break;
    case 7:  // claims the largest size there is
      log.reported_size = std::numeric_limits<std::int64_t>::max();
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t settings = input.Byte();
  const std::uint8_t reading = input.Byte();
  const std::uint8_t share = input.Byte();
  const std::uint8_t change = input.Byte();
  const auto type = static_cast<corvanel::LogTypeSelection>(settings % 3);
  corvanel::AssemblyPlan plan{static_cast<corvanel::ExportMode>((settings >> 2) & 3), {}};
  plan.Export.IncludeDetails = settings & 0x10;
  plan.Export.FilterAddress = settings & 0x20;
  plan.Export.FilterMecs = settings & 0x40;
  plan.Export.AddressText = input.Text(6);
  plan.Export.MecText = input.Text(40);
  const unsigned workers = 1 + (reading & 7);
  corvanel::SegmentSizes sizes;
  sizes.split_threshold = 0;
  sizes.share = 1 + share * share;
  sizes.chunk = corvanel::kDetectionBlockSize << ((reading >> 3) & 1);
  sizes.record_cap = std::size_t{1} << (reading >> 4);

  MemoryLog log(input.Rest());
  Change(log, change);
  const int failures = log.failures;
  const std::int64_t size_at_opening = log.Size();
  const auto in_segments = corvanel::testing::ReadWith(log, type, plan, workers, sizes);
  Require(log.read_in_order);

  // One pass over what the reads returned, failing where they failed.
  MemoryLog as_read(log.tape);
  as_read.reported_size = size_at_opening;
  as_read.fail_read_at = log.fail_read_at;
  as_read.failures = failures;
  as_read.read_piece = log.read_piece;
  const auto one_pass = corvanel::testing::ReadWith(as_read, type, plan, 0, sizes);
  const std::string difference = corvanel::testing::Difference(one_pass, in_segments);
  if (!difference.empty()) {
    std::fprintf(stderr, "%u workers, share %lld:\n%s", workers,
                 static_cast<long long>(sizes.share), difference.c_str());
  }
  Require(difference.empty());
  return 0;
}
