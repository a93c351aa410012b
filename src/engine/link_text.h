// The link health as a table for people and as JSON for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/link_health.h"

namespace corvanel {

// A header, one line per row and a line of totals.
std::vector<std::string> LinkTable(const std::vector<LinkRow>& rows, const LinkRow& totals);

// The sequence figures of a row (uncounted, in_sequence, repeats, gaps, missing, back,
// restarts), added to `object` under those keys.
void AddSequenceFigures(nlohmann::ordered_json& object, const LinkRow& row);
// One object per row: word ("0041" or null), site, encoder, frames, uncounted, in_sequence,
// repeats, gaps, missing, back, restarts, crc_failures, field_length, element_length.
nlohmann::ordered_json LinkJson(const LinkRow& row);

// The sequence problem as a listing's line and as a JSON object.
std::string SequenceProblemKind(SequenceEvent event);
std::string SequenceProblemLine(const std::string& log, const SequenceProblem& problem);
nlohmann::ordered_json SequenceProblemJson(const SequenceProblem& problem);

}  // namespace corvanel
