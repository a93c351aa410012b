// The notes on a result that is probably not what was meant, from whole runs over logs in
// memory: none on an ordinary analysis, and each of its kinds where it belongs.
#include "run/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "util/number_text.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using Notes = std::vector<std::string>;

// Run settings for NotesOf; the defaults give an autodetected analysis with default export
// settings.
struct Settings {
  LogTypeSelection type = LogTypeSelection::Autodetect;
  ExportMode mode = kAnalysis;
  ExportSettings exported;
};

// Runs a whole ProcessUECP run over log, stored as capture.log in an in-memory file system, with
// classic regional settings. Modes other than analysis write to the export path. It then returns
// the notes that RunNotes draws from the inputs, the figures and the first block read. Any error
// the run reports fails the test.
Notes NotesOf(std::string_view log, const Settings& settings = {}) {
  testing::MemoryFileSystem files;
  files.files["capture.log"] = log;
  RunInputs inputs;
  inputs.LogPath = "capture.log";
  inputs.LogType = settings.type;
  inputs.Mode = settings.mode;
  inputs.ExportPath = "export.txt";
  inputs.Export = settings.exported;
  testing::RecordingHost host;
  const RunOutcome outcome = ProcessUECP(inputs, host, files, RegionalSettings::Classic());
  EXPECT_TRUE(host.errors.empty());
  return RunNotes(inputs, *outcome.stats, outcome.first_block);
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Frames with the address words given, as raw bytes and as text lines.
std::string BinaryFrames(std::initializer_list<std::uint16_t> addresses) {
  // Every frame carries the same five-byte message beginning with 01, so only the address word
  // differs.
  std::string log;
  for (std::uint16_t address : addresses) log += Bytes(EncodeFrame(address, Hex("01 00 00 12 34")));
  return log;
}

// Each frame becomes one line of pairs joined by separator and ended by CR LF. With a tab, each
// 13-byte frame gives 26 digits, 12 tabs and CR LF, which is 40 bytes.
std::string TextFrames(std::initializer_list<std::uint16_t> addresses, char separator = ' ') {
  std::string text;
  for (std::uint16_t address : addresses) {
    const auto frame = EncodeFrame(address, Hex("01 00 00 12 34"));
    for (std::size_t i = 0; i < frame.size(); ++i) {
      if (i > 0) text += separator;
      AppendHex2(text, frame[i]);
    }
    text += "\r\n";
  }
  return text;
}

std::string LowerCase(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

TEST(Notes, OrdinaryLogsGiveNone) {
  EXPECT_EQ(NotesOf(BinaryFrames({0x41, 0x42})), Notes{});
  EXPECT_EQ(NotesOf(TextFrames({0x41, 0x42})), Notes{});
  // An empty log gives no note, not even that no frame was found.
  EXPECT_EQ(NotesOf(""), Notes{});
  // Words of the letters a to f above upper-case frames are no lower-case log.
  EXPECT_EQ(NotesOf("Feed: studio cafe, decade 3\r\n" + TextFrames({0x41, 0x42, 0x43, 0x44})),
            Notes{});
}

TEST(Notes, NoFrameFoundSaysHowTheLogWasReadAndWhy) {
  // The banner is over 2100 bytes of plain text, so the first 2048 bytes, the ones the notes
  // count, hold no raw byte.
  const std::string banner = [] {
    std::string text;
    while (text.size() < 2100) text += "Captured on the encoder of studio 2, channel A.\r\n";
    return text;
  }();
  const struct {
    const char* name;
    std::string log;
    LogTypeSelection type;
    std::string note;
  } cases[] = {
      {"raw frames behind a text banner", banner + BinaryFrames({0x41, 0x42}),
       LogTypeSelection::Autodetect,
       "No frame was found in the log. It was read as text: only 0 of its first 2048 bytes are "
       "not text, fewer than 2 %. If it holds raw bytes, read it as binary."},
      {"text pairs between tabs", TextFrames({0x41, 0x42}, '\t'), LogTypeSelection::Autodetect,
       "No frame was found in the log. It was read as binary: 24 of its 80 bytes are not text, 24 "
       "of them tabs, and 2 % or more make a log binary. If it is a log of hexadecimal text, read "
       "it as text."},
      {"control bytes and a tab", std::string(99, '\x01') + "\t", LogTypeSelection::Autodetect,
       "No frame was found in the log. It was read as binary: 100 of its 100 bytes are not text, "
       "and 2 % or more make a log binary. If it is a log of hexadecimal text, read it as text."},
      {"one tab too many", std::string(1, '\t') + std::string(40, '\x01') + std::string(2007, 'x'),
       LogTypeSelection::Autodetect,
       "No frame was found in the log. It was read as binary: 41 of its first 2048 bytes are not "
       "text, 1 of them a tab, and 2 % or more make a log binary. If it is a log of hexadecimal "
       "text, read it as text."},
      {"raw frames selected as text", std::string(1, '\x01') + BinaryFrames({0x41}),
       LogTypeSelection::Text,
       "No frame was found in the log. It was read as text, the type selected. If it holds raw "
       "bytes, read it as binary."},
      {"text selected as binary", TextFrames({0x41}), LogTypeSelection::Binary,
       "No frame was found in the log. It was read as binary, the type selected. If it is a log of "
       "hexadecimal text, read it as text."},
  };
  // Two tab-separated frames make 80 bytes, 24 of them tabs, which is 30 % not text. The one-tab
  // case has 1 + 40 of its first 2048 bytes not text, exactly 2 %; the 40 control bytes alone
  // would stay under. With a type selected, the note gives no counts.
  for (const auto& c : cases) {
    EXPECT_EQ(NotesOf(c.log, {c.type, kAnalysis, {}}), Notes{c.note}) << c.name;
  }
}

TEST(Notes, LowerCasePairsAreNamed) {
  // Two frames in lower case: the note counts 9 lower-case pairs in 80 bytes, and no frame is
  // found because only upper-case pairs are read.
  const std::string lower = LowerCase(TextFrames({0xAB, 0xCD}));
  const std::string lower_note =
      "The log holds hexadecimal pairs in lower case (9 in its 80 bytes), which are not read: "
      "only pairs in upper case are, such as \"FE\" where the log has \"fe\".";
  EXPECT_EQ(NotesOf(lower),
            (Notes{"No frame was found in the log. It was read as text: only 0 of its 80 bytes "
                   "are not text, fewer than 2 %. If it holds raw bytes, read it as binary.",
                   lower_note}));
  // Also run together, after "0x", and among upper-case frames that are read.
  const Notes mixed = NotesOf("0xfe,0x00,0xab,0x00,0x00,0x7b,0x3f,0xff\r\nfe00ab00007b3fff\r\n" +
                              TextFrames({0x41}));
  // The upper-case frame is found, so the lower-case note is the only one. Its 10 pairs are fe,
  // ab, 7b, 3f and ff in each of the two lower-case lines.
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].rfind("The log holds hexadecimal pairs in lower case (10 in its ", 0), 0u);
  // Read as binary the note would not help.
  EXPECT_EQ(NotesOf(lower, {LogTypeSelection::Binary, kAnalysis, {}}).size(), 1u);
}

TEST(Notes, FiltersThatSelectNothingAndWhatAnExportWrote) {
  // Three good frames, two at address 0041, followed by the bytes 0x20 and 0x21 outside any frame.
  // with builds settings that export frames with stuffing removed and set both filters.
  const std::string log = BinaryFrames({0x41, 0x41, 0x42}) + "\x20\x21";
  auto with = [](bool address, std::string address_text, bool mecs, std::string mec_text) {
    Settings settings{LogTypeSelection::Autodetect, kFramesRemoveStuffing, {}};
    settings.exported.FilterAddress = address;
    settings.exported.AddressText = std::move(address_text);
    settings.exported.FilterMecs = mecs;
    settings.exported.MecText = std::move(mec_text);
    return settings;
  };
  // Every case whose filter selects nothing ends with this note, all three good frames left out.
  const std::string all_out =
      "The export wrote 0 frames. The filters left out 3 of the 3 good "
      "frames.";
  // A valid address filter narrows the count: 0041 keeps two frames, and 0042 with element 01
  // keeps one, since every message holds 01. A filter in the wrong form selects nothing, and its
  // note shows the upper-case form: the filter's own digits when they fit, such as 00C2 and 0A,0D,
  // and otherwise an example. In the outside-data mode the filters give no note.
  const struct {
    Settings settings;
    Notes notes;
  } cases[] = {
      {with(false, "", false, ""), {"The export wrote 3 frames."}},
      {with(true, "0041", false, ""),
       {"The export wrote 2 frames. The filters left out 1 of the 3 good frames."}},
      {with(true, "0042", true, "01"),
       {"The export wrote 1 frame. The filters left out 2 of the 3 good frames."}},
      {with(true, "41", false, ""),
       {"The address filter \"41\" selects no frame: address words are written as four "
        "upper-case hexadecimal digits, such as \"0041\".",
        all_out}},
      {with(true, "00c2", false, ""),
       {"The address filter \"00c2\" selects no frame: address words are written as four "
        "upper-case hexadecimal digits, such as \"00C2\".",
        all_out}},
      {with(true, "x", false, ""),
       {"The address filter \"x\" selects no frame: address words are written as four "
        "upper-case hexadecimal digits, such as \"0041\".",
        all_out}},
      {with(false, "", true, "0a,0d"),
       {"The element filter \"0a,0d\" selects no frame: element codes are written as two "
        "upper-case hexadecimal digits, such as \"0A,0D\".",
        all_out}},
      {with(false, "", true, "1"),
       {"The element filter \"1\" selects no frame: element codes are written as two upper-case "
        "hexadecimal digits, such as \"02,0A\".",
        all_out}},
      {{LogTypeSelection::Autodetect, kOutsideData, with(true, "41", true, "").exported},
       {"The export wrote 2 bytes outside frames."}},
  };
  for (const auto& c : cases) {
    // The filter texts are streamed to name the failing case.
    EXPECT_EQ(NotesOf(log, c.settings), c.notes)
        << c.settings.exported.AddressText << " " << c.settings.exported.MecText;
  }
}

}  // namespace
}  // namespace corvanel
