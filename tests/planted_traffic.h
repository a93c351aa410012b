// Generated traffic with link events planted at chosen places, and a record of what was
// planted, for the tests of the link health.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/link_health.h"

namespace corvanel::testing {

// Numbered traffic for a few words, with drops, repeats, restarts, reordering, frames
// without a counter and CRC failures planted at chosen places; what was planted is kept.
struct Planted {
  std::string log;
  std::map<std::uint16_t, LinkRow> rows;
  std::vector<std::pair<SequenceEvent, std::int64_t>> events;  // with the frame's offset
};

Planted PlantedTraffic(unsigned seed, int frames = 20000);

// The same bytes as a text log, a frame per line.
std::string AsTextLog(const std::string& bytes);

}  // namespace corvanel::testing
