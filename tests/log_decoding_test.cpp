/*
 * Checks how logs are read: whole text logs through the labelled report items of a recording host,
 * the choice between text and binary from the first 2048 bytes, and the TextDecoder by itself. The
 * decoder is tested one character at a time against a small class table of its own. Block decoding
 * is tested against character decoding on long texts cut into odd-sized pieces. Report labels are
 * matched exactly, so they must change together with the report text.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log_decoding.h"
#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::AnalyzeContent;

// A text log and the expected report values, kept as the strings the report prints.
struct TextLogCase {
  const char* name;
  std::string lines;  // CR LF line ends
  const char* good_frames;
  const char* unclosed;
  const char* outside;
};

// Lets gtest print only the case name instead of its bytes.
void PrintTo(const TextLogCase& c, std::ostream* out) {
  *out << c.name;
}

class TextLog : public ::testing::TestWithParam<TextLogCase> {};

TEST_P(TextLog, DecodesPairsAndSeeksStartBytes) {
  const TextLogCase& c = GetParam();
  const auto host = AnalyzeContent(c.lines, LogTypeSelection::Text);
  EXPECT_EQ(host.Item("2.1  Total frames analysed: "), c.good_frames);
  EXPECT_EQ(host.Item("1.4  Un-closed frames (0xFF missing): "), c.unclosed);
  EXPECT_EQ(host.Item("2.8  Bytes outside UECP frames (incl. 1.5): "), c.outside);
  const std::string kind_and_size =
      "text file. File size: " + std::to_string(c.lines.size()) + " bytes.";
  // rfind at position 0 is a prefix test: the item must begin with the kind and the exact byte
  // count.
  EXPECT_EQ(host.Item("Opening as ").rfind(kind_and_size, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLog,
    ::testing::Values(
        TextLogCase{"plain", "FE 00 00 00 00 7B 3F FF\r\n", "1", "0", "0"},
        TextLogCase{"time stamp dropped while seeking", "12:00:01 FE 00 00 00 00 7B 3F FF\r\n", "1",
                    "0", "0"},
        TextLogCase{"lower case is not read", "fe 00 00 00 00 7b 3f ff\r\n", "0", "0", "0"},
        TextLogCase{"0x prefixes and commas", "0xFE,0x00,0x00,0x00,0x00,0x7B,0x3F,0xFF\r\n", "1",
                    "0", "0"},
        TextLogCase{"line end restarts seeking", "FE 00 00 00\r\n00 7B 3F FF\r\n", "0", "1", "0"},
        TextLogCase{"trailing comma continues the frame", "FE,00,00,00,\r\n00,7B,3F,FF\r\n", "1",
                    "0", "0"},
        TextLogCase{"pairs after a closing bracket count",
                    "[FE 00 00 00 00 7B 3F FF]\r\n12:00 [FE 00 00 00 00 7B 3F FF]\r\n", "2", "0",
                    "2"},
        TextLogCase{"seeking stays off until the line ends", "FE 00 00 00 00 7B 3F FF 41 42\r\n",
                    "1", "0", "2"},
        TextLogCase{"runs of digits are cut into pairs", "FEFE00000000 7B3F FF\r\n", "1", "1", "0"},
        TextLogCase{"CAFE starts a frame", "CAFE 00 00 00 00 7B 3F FF\r\n", "1", "0", "0"},
        TextLogCase{"1FE leaves the E alone", "1FE 00 00 00 00 7B 3F FF\r\n", "0", "0", "0"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so every other
      // character becomes an underscore.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

struct DetectCase {
  const char* name;
  std::size_t size;
  std::size_t non_text;
  LogTypeSelection selection;
  const char* kind;
};

std::string Filler(std::size_t size, std::size_t non_text) {
  std::string content(size, 'A');
  // The non-text bytes are tabs at the front; a tab is a control character and not a line end, so
  // it counts as non-text.
  for (std::size_t i = 0; i < non_text; ++i) content[i] = '\t';
  return content;
}

TEST(Autodetect, TwoPercentOfTheFirstBlockDecides) {
  // The log is binary from 2 % up: 2 of 100 is exactly 2 %. Of 2048 bytes, 40 is about 1.95 %
  // while 41 is just over 2 %.
  const DetectCase cases[] = {
      {"100 bytes, 1 non-text", 100, 1, LogTypeSelection::Autodetect, "text"},
      {"100 bytes, exactly 2 %", 100, 2, LogTypeSelection::Autodetect, "binary"},
      {"full block, 40 non-text", 2048, 40, LogTypeSelection::Autodetect, "text"},
      {"full block, 41 non-text", 2048, 41, LogTypeSelection::Autodetect, "binary"},
      {"forced text", 100, 50, LogTypeSelection::Text, "text"},
      {"forced binary", 100, 0, LogTypeSelection::Binary, "binary"},
      {"empty log stays binary even when forced to text", 0, 0, LogTypeSelection::Text, "binary"},
  };
  for (const DetectCase& c : cases) {
    const auto host = AnalyzeContent(Filler(c.size, c.non_text), c.selection);
    // The kind is the first word of the Opening as item.
    EXPECT_EQ(host.Item("Opening as ").substr(0, host.Item("Opening as ").find(' ')), c.kind)
        << c.name;
  }
}

// Every byte value at the threshold: 2 of 100 make the log binary exactly when the value
// is one of the non-text bytes, 1 of 100 never does.
TEST(Autodetect, EachNonTextByteCountsAtTheThreshold) {
  // Non-text bytes are control characters other than LF and CR, plus FE and FF.
  auto non_text = [](int b) { return (b <= 0x1F && b != 0x0A && b != 0x0D) || b >= 0xFE; };
  for (int value = 0; value < 256; ++value) {
    for (std::size_t count : {1u, 2u}) {
      std::string block(100, 'A');
      // count copies of the value go in at offset 40, inside the first block.
      block.replace(40, count, count, static_cast<char>(value));
      LogTypeDetector detector(LogTypeSelection::Autodetect);
      // Starts true so the detector must set it either way.
      bool binary = true;
      detector.DetectLogType(reinterpret_cast<const std::uint8_t*>(block.data()), block.size(),
                             binary);
      EXPECT_EQ(binary, count == 2 && non_text(value)) << "value " << value << " x" << count;
    }
  }
}

TEST(Autodetect, OnlyTheFirst2048BytesAreLookedAt) {
  // Plain text first, then raw frames: read as text to the end, so no frame is found.
  std::string content = Filler(2048, 0);
  // The length is given because the frame holds NUL bytes that a plain literal would cut off.
  for (int i = 0; i < 100; ++i) content += std::string("\xFE\x00\x00\x00\x00\x7B\x3F\xFF", 8);
  const auto host = AnalyzeContent(content);
  EXPECT_EQ(host.Item("2.1  Total frames analysed: "), "0");
  EXPECT_NE(host.Item("Opening as ").find("text file"), std::string::npos);
}

TEST(Autodetect, TabSeparatedTextIsTakenForBinary) {
  // Seven tabs in 25 bytes are far above 2 %, so the log is read as bytes and the hex text holds
  // no frame.
  const auto host = AnalyzeContent("FE\t00\t00\t00\t00\t7B\t3F\tFF\r\n");
  EXPECT_NE(host.Item("Opening as ").find("binary file"), std::string::npos);
  EXPECT_EQ(host.Item("2.1  Total frames analysed: "), "0");
}

// The decoder's classes of characters, as the table of the log format gives them.
enum class CharClass { kDigit, kOpener, kLineEnd, kCloser, kOther };

// Lower-case hex letters fall in kOther, matching the case where lower case is not read.
CharClass ClassOf(char ch) {
  if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) return CharClass::kDigit;
  if (ch != '\0' && std::string_view("\"(<[").find(ch) != std::string_view::npos) {
    return CharClass::kOpener;
  }
  if (ch == '\r' || ch == '\n') return CharClass::kLineEnd;
  if (ch != '\0' && std::string_view("),;>]").find(ch) != std::string_view::npos) {
    return CharClass::kCloser;
  }
  return CharClass::kOther;
}

// The bytes that a text gives, one character at a time or as one block.
std::vector<std::uint8_t> Decode(const std::string& text, bool as_block) {
  TextDecoder decoder;
  std::vector<std::uint8_t> bytes;
  if (as_block) {
    // Sized to the text's length, then cut to the count DecodeBlock returns.
    bytes.resize(text.size());
    bytes.resize(decoder.DecodeBlock(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size(), bytes.data()));
  } else {
    for (char ch : text) {
      // Only characters that complete a pair give a byte.
      if (auto b = decoder.DecodeHexChar(static_cast<std::uint8_t>(ch))) bytes.push_back(*b);
    }
  }
  return bytes;
}

// Each probe puts one character into a text and says what each class makes of it: only
// the right class gives the right bytes in every probe. The texts are long enough for the
// block decoder's sixteen-at-a-time passes to meet the character too.
TEST(TextDecoder, EveryCharacterActsByItsClass) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes fe_41{0xFE, 0x41}, fe_41_42{0xFE, 0x41, 0x42};
  Bytes fe_run{0xFE};  // FE and the pairs 01 to 0F
  for (std::uint8_t b = 1; b <= 0x0F; ++b) fe_run.push_back(b);
  std::string run_text;
  for (std::uint8_t b = 1; b <= 0x0F; ++b) {
    AppendHex2(run_text, b);
    run_text += ' ';
  }
  const std::string padding(48, ' ');
  struct Probe {
    const char* name;
    std::string before, after;
    // By class: digit, opener, line end, closer, other; a digit's own pair is added below.
    std::array<Bytes, 5> bytes;
  };
  // In each probe the character sits between before and after. After a pair, an opener or line end
  // drops the 42 that follows, while a closer, another character or a lone digit keeps it; while
  // seeking, only a closer lets 42 through.
  const Probe probes[] = {
      {"after a pair", "FE 41 ", " 42", {{fe_41_42, fe_41, fe_41, fe_41_42, fe_41_42}}},
      {"while seeking", "41 ", " 42", {{{}, {}, {}, {0x42}, {}}}},
      {"after a closer", "FE 41 ,", " 42", {{fe_41_42, fe_41, fe_41_42, fe_41_42, fe_41_42}}},
      {"before a line end", "FE 41 ", "\r\n42", {{fe_41, fe_41, fe_41, fe_41_42, fe_41}}},
      {"in a run of pairs", "FE 4", " " + run_text, {{fe_run, {0xFE}, {0xFE}, fe_run, fe_run}}},
  };
  for (int ch = 0; ch < 256; ++ch) {
    const CharClass cls = ClassOf(static_cast<char>(ch));
    for (const Probe& probe : probes) {
      Bytes expected = probe.bytes[static_cast<std::size_t>(cls)];
      // In FE 4 the digit completes the pair: B, for example, has value 11 and gives 4B, placed
      // right after FE.
      if (cls == CharClass::kDigit && probe.before == "FE 4") {
        const int value = ch <= '9' ? ch - '0' : ch - 'A' + 10;
        expected.insert(expected.begin() + 1, static_cast<std::uint8_t>(0x40 + value));
      }
      // Every probe is checked both character by character and as one block.
      const std::string text = probe.before + static_cast<char>(ch) + probe.after + padding;
      for (bool as_block : {false, true}) {
        EXPECT_EQ(Decode(text, as_block), expected)
            << probe.name << ", character 0x" << std::hex << ch << (as_block ? ", block" : "");
      }
    }
  }
}

// Random characters, and lines of time stamps and pairs with some characters changed, so
// that runs of pairs of every length end in every way.
std::vector<std::string> DecoderTexts() {
  std::mt19937 random(7);
  const std::string alphabet = "0123456789ABCDEFabcx \t:.,;()[]<>\"\r\nFEFEFE";
  // 100000 characters drawn from an alphabet that also holds lower case, x, blanks and delimiters.
  std::string noise(100000, ' ');
  for (char& ch : noise) ch = alphabet[random() % alphabet.size()];
  std::string lines;
  while (lines.size() < 200000) {
    // Each line has a time stamp, FE, 0 to 79 random pairs and FF; a third of the lines get one
    // character replaced.
    std::string line = "00:07:24.800  TX: FE";
    for (int pairs = random() % 80; pairs > 0; --pairs) {
      line += ' ';
      AppendHex2(line, static_cast<std::uint8_t>(random()));
    }
    line += " FF\r\n";
    if (random() % 3 == 0) line[random() % line.size()] = alphabet[random() % alphabet.size()];
    lines += line;
  }
  return {noise, lines};
}

TEST(TextDecoder, BlockDecodingEqualsCharacterDecoding) {
  for (const std::string& text : DecoderTexts()) {
    TextDecoder by_char, by_block;
    std::vector<std::uint8_t> expected, decoded(text.size());
    for (char ch : text) {
      if (auto b = by_char.DecodeHexChar(static_cast<std::uint8_t>(ch))) expected.push_back(*b);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t produced = 0;
    // 777 is 9 more than a multiple of 16, and 9 and 16 share no factor. The piece boundaries
    // therefore fall at every position within a sixteen-byte pass.
    for (std::size_t at = 0; at < text.size(); at += 777) {  // state carries across blocks
      const std::size_t count = std::min<std::size_t>(777, text.size() - at);
      produced += by_block.DecodeBlock(bytes + at, count, decoded.data() + produced);
    }
    decoded.resize(produced);
    // Guards against a pass where both sides decode nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(decoded, expected);
  }
}

}  // namespace
}  // namespace corvanel
