/*
 * Builds the sentences that RunNotes returns for a finished run from its inputs, its figures and
 * the log block that chose its type. Small text helpers (counting in the singular or plural,
 * quoting, raising a to f) serve the note builders. These cover a log with no frame, lower-case
 * hexadecimal pairs in a text log, each export filter that cannot match, and the export's counts.
 * RunNotes calls them in that fixed order, which sets the order of the notes.
 */
#include "run/notes.h"

#include <string_view>

#include "engine/log_decoding.h"
#include "export/export_settings.h"

namespace corvanel {

namespace {

// Lower-case hexadecimal pairs that make a note: a few, more than upper-case ones, the
// start byte among them, so that words made of the letters a to f do not.
constexpr int kFewLowerCasePairs = 4;

// Only a count of 1 takes the singular: Counted(0, "frame", "frames") gives "0 frames".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

bool IsUpperHexDigit(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

bool IsHexDigitOfEitherCase(std::uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'f');
}

bool IsLetterOrDigit(std::uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z');
}

std::string UpperCase(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

// Whether a filter text holds two neighbouring upper-case hexadecimal digits, as an
// element code must be written.
bool HoldsCode(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (IsUpperHexDigit(text[i - 1]) && IsUpperHexDigit(text[i])) return true;
  }
  return false;
}

// "its first 2048 bytes", or "its 100 bytes" for a log shorter than a block.
std::string FirstBytes(std::size_t size) {
  return (size < kDetectionBlockSize ? "its " : "its first ") + std::to_string(size) + " bytes";
}

// Both halves must hold a code, so all four characters must be upper-case hexadecimal digits:
// "0041" passes, while "41" and "00g1" do not.
bool IsAddressWord(std::string_view text) {
  return text.size() == 4 && HoldsCode(text.substr(0, 2)) && HoldsCode(text.substr(2));
}

std::string NoFrameNote(LogTypeSelection selection, bool binary,
                        std::span<const std::uint8_t> first_block) {
  std::string note = "No frame was found in the log. It was read as ";
  note += binary ? "binary" : "text";
  if (selection == LogTypeSelection::Autodetect) {
    const NonTextCount counted = CountNonText(first_block.data(), first_block.size());
    const std::string of_bytes = " of " + FirstBytes(first_block.size()) + " are not text";
    if (binary) {
      note += ": " + std::to_string(counted.non_text) + of_bytes;
      // When the bytes other than tabs alone would have left the block text, the tabs are what
      // made it binary, so the note names them.
      if (LooksLikeText(counted.non_text - counted.tabs, first_block.size())) {
        note += ", " + std::to_string(counted.tabs) +
                (counted.tabs == 1 ? " of them a tab" : " of them tabs");
      }
      note += ", and 2 % or more make a log binary";
    } else {
      note += ": only " + std::to_string(counted.non_text) + of_bytes + ", fewer than 2 %";
    }
  } else {
    note += ", the type selected";
  }
  note += binary ? ". If it is a log of hexadecimal text, read it as text."
                 : ". If it holds raw bytes, read it as binary.";
  return note;
}

// Pairs of hexadecimal digits with a letter among them, alone or run together between
// characters that are no letters or digits (or after "0x"): how many are in lower case
// and in upper case, and whether "fe" is among them.
struct LowerCasePairs {
  int count = 0;
  int upper_case = 0;
  bool start_byte = false;
};

LowerCasePairs FindLowerCasePairs(std::span<const std::uint8_t> text) {
  LowerCasePairs found;
  for (std::size_t i = 0; i < text.size();) {
    if (!IsHexDigitOfEitherCase(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsHexDigitOfEitherCase(text[end])) ++end;
    // A run counts only when it stands alone: it must start the log or follow a character that is
    // no letter or digit, or follow "0x". So "0xfe" counts, while "cafe" at the start of
    // "cafeteria" does not, because a letter follows it.
    const bool alone_before = i == 0 || !IsLetterOrDigit(text[i - 1]) ||
                              (i >= 2 && text[i - 1] == 'x' && text[i - 2] == '0');
    const bool alone_after = end == text.size() || !IsLetterOrDigit(text[end]);
    // A run of odd length gives no pairs at all: "abc" counts for nothing.
    if (alone_before && alone_after && (end - i) % 2 == 0) {
      for (std::size_t pair = i; pair < end; pair += 2) {
        const std::uint8_t high = text[pair];
        const std::uint8_t low = text[pair + 1];
        // A pair with any lower-case letter counts as lower case, so "aB" does too, and pairs of
        // digits only, such as "12", count in neither.
        if (high >= 'a' || low >= 'a') {
          ++found.count;
        } else if (high >= 'A' || low >= 'A') {
          ++found.upper_case;
        }
        // Both digits must be lower case: "fe" sets it, while "Fe" does not.
        found.start_byte = found.start_byte || (high == 'f' && low == 'e');
      }
    }
    i = end;
  }
  return found;
}

void AddFilterNotes(const ExportSettings& settings, std::vector<std::string>& notes) {
  if (settings.FilterAddress && !IsAddressWord(settings.AddressText)) {
    // The text in upper case with zeros in front, if that makes a word.
    std::string example = "0041";
    const std::string& text = settings.AddressText;
    // "41" pads to "0041" and "1a" to "001A", both words; "g" gives "000g", which is no word, so
    // the default example stays.
    if (!text.empty() && text.size() <= 4) {
      const std::string padded = std::string(4 - text.size(), '0') + UpperCase(text);
      if (IsAddressWord(padded)) example = padded;
    }
    notes.push_back("The address filter " + Quoted(settings.AddressText) +
                    " selects no frame: address words are written as four upper-case "
                    "hexadecimal digits, such as " +
                    Quoted(example) + ".");
  }
  if (settings.FilterMecs && !HoldsCode(settings.MecText)) {
    // The example is the filter raised to upper case when that makes a code, so "0a" suggests
    // "0A".
    const std::string upper = UpperCase(settings.MecText);
    notes.push_back("The element filter " + Quoted(settings.MecText) +
                    " selects no frame: element codes are written as two upper-case "
                    "hexadecimal digits, such as " +
                    Quoted(HoldsCode(upper) ? upper : "02,0A") + ".");
  }
}

std::string ExportNote(const RunInputs& inputs, const RunStats& stats) {
  if (!WritesFrames(inputs.Mode)) {
    return "The export wrote " + Counted(stats.OutsideBytes, "byte", "bytes") + " outside frames.";
  }
  std::string note = "The export wrote " + Counted(stats.ExportedFrames, "frame", "frames") + ".";
  if (inputs.Export.FilterAddress || inputs.Export.FilterMecs) {
    // The left-out count is good frames minus exported frames: 10 good and 7 exported reads "left
    // out 3 of the 10 good frames".
    note += " The filters left out " + std::to_string(stats.GoodFrames - stats.ExportedFrames) +
            " of the " + Counted(stats.GoodFrames, "good frame", "good frames") + ".";
  }
  return note;
}

}  // namespace

std::vector<std::string> RunNotes(const RunInputs& inputs, const RunStats& stats,
                                  std::span<const std::uint8_t> first_block) {
  std::vector<std::string> notes;
  // The first block is empty only when the log had no bytes.
  if (!first_block.empty() && stats.GoodFrames + stats.Faults.CorruptedFrames() == 0) {
    notes.push_back(NoFrameNote(inputs.LogType, stats.LogIsBinary, first_block));
  }
  if (!stats.LogIsBinary) {
    const LowerCasePairs lower = FindLowerCasePairs(first_block);
    // Four lower-case pairs, more of them than upper-case ones, and "fe" among them: "face bead"
    // gives four pairs but no "fe", so it makes no note.
    if (lower.count >= kFewLowerCasePairs && lower.count > lower.upper_case && lower.start_byte) {
      notes.push_back("The log holds hexadecimal pairs in lower case (" +
                      std::to_string(lower.count) + " in " + FirstBytes(first_block.size()) +
                      "), which are not read: only pairs in upper case are, such as \"FE\" "
                      "where the log has \"fe\".");
    }
  }
  if (WritesFrames(inputs.Mode)) AddFilterNotes(inputs.Export, notes);
  if (inputs.Mode != kAnalysis) notes.push_back(ExportNote(inputs, stats));
  return notes;
}

}  // namespace corvanel
