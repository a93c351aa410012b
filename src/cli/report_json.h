// The figures of an analysis as one JSON object, for scripts: the report's numbers under
// fixed keys, in C notation whatever the locale (docs/json.md describes it).
#pragma once

#include <optional>
#include <string>

#include "engine/link_health.h"
#include "engine/run_stats.h"

namespace corvanel {

// How the object is written: indented over many lines (analyze), or on one line, for a
// stream of JSON Lines (watch).
enum class JsonLayout { kIndented, kOneLine };

// The object with a line end. `links`, per address word, gives each address its sequence
// figures. `failure` is the text of the failure that ended the run early, if any. Bytes
// of the path that are not UTF-8 become U+FFFD.
std::string ReportJson(const RunStats& stats, const LinkHealth& links, const std::string& log_path,
                       const std::optional<std::string>& failure,
                       JsonLayout layout = JsonLayout::kIndented);

}  // namespace corvanel
