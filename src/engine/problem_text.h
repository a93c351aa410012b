// Problems as text for people and as JSON for scripts: one line or one object each.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/problem.h"

namespace corvanel {

// "LOG:LINE:COLUMN" in a text log, "LOG: offset N (0xHEX)" in a binary log.
std::string PlaceText(const std::string& log, const Place& place);
// "offset", and "line" and "column" in a text log.
void AddPlace(nlohmann::ordered_json& object, const Place& place);

// What a problem is about, in words, with its evidence: the frame's bytes, the received
// and computed CRC, the indicated and real field length, the element code, the byte
// after a bad escape, the number of bytes outside frames.
std::string ProblemMessage(const Problem& problem);

// "LOG:LINE:COLUMN: kind: message" in a text log (so that editors can jump there),
// "LOG: offset N (0xHEX): kind: message" in a binary log. `log` is the path as shown.
std::string ProblemLine(const std::string& log, const Problem& problem);

// {"kind", "offset", ("line", "column" in a text log), and the problem's own keys}.
nlohmann::ordered_json ProblemJson(const Problem& problem);

// The frame as held, as upper-case hex pairs, with " FF" when a stop byte closed it.
std::string FrameText(const Problem& problem);

}  // namespace corvanel
