// The keys of the timeline: address word, code, and the DSN and PSN that the element has
// and its detail shows. (What the command prints is checked by the fixtures.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "export/timeline.h"
#include "run/problem_listing.h"
#include "test_support.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;

// Each change as "ADDRESS CODE DSN PSN", "-" for a DSN or PSN the key has not.
class KeyRecorder final : public TimelineChanges {
 public:
  void TakeChange(const TimelineChange& change) override {
    auto part = [](std::optional<std::uint8_t> value) {
      return value ? std::to_string(*value) : std::string("-");
    };
    char head[16];
    std::snprintf(head, sizeof head, "%04X %02X ", change.key.address, change.key.code);
    keys.push_back(head + part(change.key.dsn) + " " + part(change.key.psn));
  }
  std::vector<std::string> keys;
};

std::vector<std::uint8_t> Ps(std::uint16_t address, const char* name, int dsn = 0, int psn = 0) {
  std::vector<std::uint8_t> message(11);
  message[0] = 0x02;
  message[1] = static_cast<std::uint8_t>(dsn);
  message[2] = static_cast<std::uint8_t>(psn);
  std::copy_n(name, 8, message.begin() + 3);
  return EncodeFrame(address, message);
}

TEST(Timeline, KeysTellEncodersAndDataSetsApart) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> frame;
    const char* key;
  } cases[] = {
      {"another address", Ps(0x0042, "NEWS FM "), "0042 02 0 0"},
      {"another DSN", Ps(0x0041, "NEWS FM ", 1), "0041 02 1 0"},
      {"another PSN", Ps(0x0041, "NEWS FM ", 0, 7), "0041 02 0 7"},
      {"no DSN or PSN in the catalogue", EncodeFrame(0x0041, Hex("0D 1A 0C 0B 05 06 07 08 FF")),
       "0041 0D - -"},
      {"a DSN and no PSN", EncodeFrame(0x0041, Hex("1A 05 12 34")), "0041 1A 5 -"},
      {"a code outside the catalogue", EncodeFrame(0x0041, Hex("7F 01 02")), "0041 7F - -"},
      // The field ends after the DSN: the PSN is not shown, so it is not in the key.
      {"a PSN past the message field", EncodeFrame(0x0041, Hex("02 03")), "0041 02 3 -"},
  };
  const std::vector<std::uint8_t> base = Ps(0x0041, "RADIO 1 ");
  for (const auto& c : cases) {
    // Each key keeps its own last detail: taking turns, neither changes again.
    std::vector<std::uint8_t> log;
    for (const auto* frame : {&base, &c.frame, &base, &c.frame}) {
      log.insert(log.end(), frame->begin(), frame->end());
    }
    testing::TempDir dir;
    testing::RecordingHost host;
    KeyRecorder recorder;
    Timeline timeline(recorder);
    ListProblems(dir.Write("log", log), LogTypeSelection::Binary, host, timeline);
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"0041 02 0 0", c.key})) << c.what;
    EXPECT_EQ(timeline.KeyCount(), 2u) << c.what;
  }
}

}  // namespace
}  // namespace corvanel
