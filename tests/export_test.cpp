/*
 * Tests the export path end to end: most tests write a byte log into a temporary folder, run
 * ProcessUECP on it with classic regional settings and compare the export file, or the errors the
 * recording host received, with the expected text. Frame lines are checked in stuffed and
 * destuffed form, and against a renderer built in the test for every frame length. Other tests
 * cover detail lines and warnings, the address and code filters, and the raw dump of bytes outside
 * frames. One test builds the assembler and exporter by hand to show that exporting, filtered or
 * not, gathers the same figures as a plain analysis. The last tests check that an export onto the
 * log is refused and that a failed write is reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/frame_assembler.h"
#include "export/frame_exporter.h"
#include "export/frame_line.h"
#include "io/output_buffer.h"
#include "kernels/hex_pairs.h"
#include "run/run.h"
#include "test_support.h"
#include "uecp/frame.h"
#include "util/number_text.h"
#include "util/processor.h"

namespace corvanel {
namespace {

using testing::EncodeFrame;
using testing::Hex;
using testing::RecordingHost;
using testing::TempDir;

// The export file's whole content, read back after the run, and the host that received the run's
// errors.
struct ExportResult {
  std::string file;
  RecordingHost host;
};

// Runs one export of `log` in `mode` and reads the file back before returning, while the temporary
// folder that holds both files still exists.
ExportResult Export(const std::vector<std::uint8_t>& log, ExportMode mode,
                    const ExportSettings& settings = {}, FileSystem& files = PosixFileSystem()) {
  TempDir dir;
  RunInputs inputs;
  inputs.LogPath = dir.Write("log.bin", log);
  inputs.ExportPath = dir.Path("out.txt").string();
  inputs.Mode = mode;
  inputs.Export = settings;
  ExportResult result;
  ProcessUECP(inputs, result.host, files, RegionalSettings::Classic());
  result.file = testing::ReadFile(inputs.ExportPath);
  return result;
}

// Concatenates byte vectors in the order given, e.g. several encoded frames into one log.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Settings with the per-frame detail lines off, so each selected frame yields only its frame line
// and a CRLF.
ExportSettings NoDetails() {
  ExportSettings settings;
  settings.IncludeDetails = false;
  return settings;
}

TEST(Export, FrameLinesKeepOrRemoveStuffing) {
  // The PI element 01 00 00 FE 12 with CRC 0C 60.
  const auto log = Hex("FE 00 00 00 05 01 00 00 FD 01 12 0C 60 FF");
  // In remove mode the escape FD 01 is written as the FE it stands for; in keep mode the pair is
  // written as it came.
  EXPECT_EQ(Export(log, kFramesRemoveStuffing, NoDetails()).file,
            "FE 00 00 00 05 01 00 00 FE 12 0C 60 FF\r\n");
  EXPECT_EQ(Export(log, kFramesKeepStuffing, NoDetails()).file,
            "FE 00 00 00 05 01 00 00 FD 01 12 0C 60 FF\r\n");
  // Stuffed CRC bytes are escaped in mode 1; the leading FE and trailing FF never are.
  EXPECT_EQ(Export(Hex("FE 00 04 00 00 A7 FD 02 FF"), kFramesKeepStuffing, NoDetails()).file,
            "FE 00 04 00 00 A7 FD 02 FF\r\n");
  // Here FD 01 stands for the high CRC byte FE: kept as the pair in keep mode, written as FE in
  // remove mode.
  EXPECT_EQ(Export(Hex("FE 00 07 00 00 FD 01 AF FF"), kFramesKeepStuffing, NoDetails()).file,
            "FE 00 07 00 00 FD 01 AF FF\r\n");
  EXPECT_EQ(Export(Hex("FE 00 07 00 00 FD 01 AF FF"), kFramesRemoveStuffing, NoDetails()).file,
            "FE 00 07 00 00 FE AF FF\r\n");
}

// The frame line of a wire frame in its destuffed form.
std::string DestuffedLine(const std::vector<std::uint8_t>& wire) {
  std::string line;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    std::uint8_t b = wire[i];
    // An FD and the byte after it form one escape worth 0xFD plus that byte, so FD 00, FD 01 and
    // FD 02 give FD, FE and FF; the loop steps past the second byte, so each FD in `wire` must
    // have its partner after it.
    if (b == 0xFD) b = static_cast<std::uint8_t>(0xFD + wire[++i]);
    if (!line.empty()) line += ' ';
    // Pairs are joined by single spaces, none before the first or after the last, the form of the
    // export's frame lines.
    AppendHex2(line, b);
  }
  return line;
}

TEST(Export, FrameLineFormsAgreeOnEveryLength) {
  // Random bytes, FD, FE and FF among them, for every length of a good frame; the pairs
  // are written in groups, so every length ends a group at another place.
  std::mt19937 random(31);
  // 7 is the length, without its stop byte, of a frame with an empty message field, and 262 that
  // of a frame with 255 message bytes.
  for (std::int32_t length = 7; length <= 262; ++length) {
    Frame frame;
    // The random fill puts FD, FE and FF at arbitrary places, the header and CRC bytes included.
    for (auto& b : frame.FrameBuffer) b = static_cast<std::uint8_t>(random());
    frame.FrameBuffer[0] = 0xFE;
    frame.FrameLength = length;
    // The stop byte sits at index `length`, so both expected lines cover length + 1 bytes.
    frame.FrameBuffer[static_cast<std::size_t>(length)] = 0xFF;
    std::string plain, stuffed;
    for (std::int32_t i = 0; i <= length; ++i) {
      const std::uint8_t b = frame.FrameBuffer[static_cast<std::size_t>(i)];
      const std::string separator = i == 0 ? "" : " ";
      plain += separator;
      AppendHex2(plain, b);
      stuffed += separator;
      // Only bytes strictly between the start and stop bytes are escaped: a byte from FD up
      // becomes FD and its difference from FD, e.g. FE gives "FD 01".
      if (b >= 0xFD && i > 0 && i < length) {
        stuffed += "FD ";
        AppendHex2(stuffed, static_cast<std::uint8_t>(b - 0xFD));
      } else {
        AppendHex2(stuffed, b);
      }
    }
    // Renders with one form into a buffer of the size FrameLineRoom gives for this frame, and
    // keeps as many characters as the form reports written.
    auto render = [&frame](auto form) {
      std::vector<char> room(FrameLineRoom(frame));
      return std::string(room.data(), form(room.data()));
    };
    // The kernels get the stop byte as the last of length + 1 bytes and should match the plain
    // line exactly.
    EXPECT_EQ(render([&](char* out) {
                return kernels::RenderHexPairsPortable(frame.FrameBuffer.data(), length + 1, out);
              }),
              plain)
        << length;
    // The shuffled kernel is only run where kHasByteShuffle says it is available.
    if (kHasByteShuffle) {
      EXPECT_EQ(render([&](char* out) {
                  return kernels::RenderHexPairsShuffled(frame.FrameBuffer.data(), length + 1, out);
                }),
                plain)
          << length;
    }
    // The stop byte is not held: whatever the buffer holds in its place, the line ends FF.
    frame.FrameBuffer[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(random());
    EXPECT_EQ(render([&](char* out) { return RenderFrameLine(frame, false, out); }), plain);
    // With escaping on, RenderFrameLine must match the stuffed line built above, with the first
    // and last bytes left unescaped.
    EXPECT_EQ(render([&](char* out) { return RenderFrameLine(frame, true, out); }), stuffed);
  }
}

TEST(Export, DetailsWithWarnings) {
  const auto rt = EncodeFrame(0x0041, Hex("0A 00 00 05 02 41 42 0D 44"));
  // The third argument makes the MFL byte say 9 while the message holds 7 bytes.
  const auto bad = EncodeFrame(0x0042, Hex("01 00 00 12 34 02 00"), 9);
  const auto log = Join({rt, bad});
  // With details, each frame gets its bracketed line, a field length warning before the address
  // line, one line per element, an element length warning after them and a blank line; the PS
  // element shows only its DSN because the field ends there.
  EXPECT_EQ(Export(log, kFramesRemoveStuffing).file,
            "[" + DestuffedLine(rt) + "]\r\n" +
                " Site address (1), Encoder address (1)\r\n"
                " MEC 0A - RT: DSN (0); PSN (0); MEL (5); '00000010' \"AB.D\"\r\n"
                "\r\n"
                "[" +
                DestuffedLine(bad) + "]\r\n" +
                " Warning: Invalid Message Field Length (indicated: 9, real: 7).\r\n"
                " Site address (1), Encoder address (2)\r\n"
                " MEC 01 - PI: DSN (0); PSN (0); 12 34 \r\n"
                " MEC 02 - PS: DSN (0); \r\n"
                " Warning: Invalid Message Element Length.\r\n"
                "\r\n");
  // Without details the warnings leave no trace.
  const std::string plain = Export(log, kFramesRemoveStuffing, NoDetails()).file;
  EXPECT_EQ(plain.find("Warning"), std::string::npos);
  // Two line ends: only the two frame lines remain.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 2);
}

TEST(Export, FiltersTakeTextsAsGiven) {
  // The frames a to e, by the letters of the selections below.
  const std::vector<std::vector<std::uint8_t>> frames = {
      EncodeFrame(0x0041, Hex("02 00 00 41 42 43 44 45 46 47 48")),        // a: PS
      EncodeFrame(0x0041, Hex("20 00 00 00 00 00 00 00 00 00 00 00 00")),  // b: code 20
      EncodeFrame(0x0041, {}),                                             // c: no element
      EncodeFrame(0x00AB, Hex("0A 00 00 00")),                             // d: RT
      EncodeFrame(0x0041, Hex("99 02 0A")),  // e: the walk ends at 99, never sees 02 or 0A
  };
  std::vector<std::uint8_t> log;
  for (const auto& frame : frames) log.insert(log.end(), frame.begin(), frame.end());
  const struct {
    bool by_address;
    const char* address;
    bool by_mecs;
    const char* mecs;
    const char* selected;
  } cases[] = {
      {false, "", false, "", "abcde"},
      {true, "0041", false, "", "abce"},
      {true, "00AB", false, "", "d"},
      {true, "00ab", false, "", ""},  // lower case selects nothing
      {true, "41", false, "", ""},    // nor do other lengths
      {true, "041", false, "", ""},
      {true, "00041", false, "", ""},
      {true, "0041 ", false, "", ""},
      {true, "", false, "", ""},
      {false, "", true, "02,0A", "ad"},
      {false, "", true, "0A", "d"},
      {false, "", true, "99", "e"},      // the code that ends the walk is seen
      {false, "", true, "020A", "abd"},  // 20 is in it too
      {false, "", true, "2", ""},
      {false, "", true, "", ""},
      {true, "0041", true, "02,0A", "a"},
  };
  // Each case exports the same five-frame log without details, so the expected file is the
  // selected frames' lines in log order; per the cases, an address text must be exactly four
  // upper-case hex digits, an empty code text with its filter on selects nothing, and with both
  // filters on a frame must pass both.
  for (const auto& c : cases) {
    ExportSettings settings = NoDetails();
    settings.FilterAddress = c.by_address;
    settings.AddressText = c.address;
    settings.FilterMecs = c.by_mecs;
    settings.MecText = c.mecs;
    std::string expected;
    // Each letter indexes `frames`, 'a' being 0.
    for (const char* letter = c.selected; *letter != '\0'; ++letter) {
      expected += DestuffedLine(frames[static_cast<std::size_t>(*letter - 'a')]) + "\r\n";
    }
    EXPECT_EQ(Export(log, kFramesRemoveStuffing, settings).file, expected)
        << "address " << (c.by_address ? c.address : "off") << ", codes "
        << (c.by_mecs ? c.mecs : "off");
  }
  // With details, a frame chosen by its address word has no address line.
  ExportSettings settings;
  // Only frame d carries address 00AB, so the file holds its detail block alone; its RT element
  // with MEL 0 shows no bytes.
  settings.FilterAddress = true;
  settings.AddressText = "00AB";
  EXPECT_EQ(
      Export(log, kFramesRemoveStuffing, settings).file,
      "[" + DestuffedLine(frames[3]) + "]\r\n MEC 0A - RT: DSN (0); PSN (0); MEL (0); \r\n\r\n");
}

TEST(Export, OutsideDataIsWrittenRaw) {
  // Only bytes outside frames are written, here 41, 42, the stray stop byte FF and 43; the good
  // frame leaves nothing.
  EXPECT_EQ(Export(Hex("41 FE 00 00 00 00 7B 3F FF 42 FF 43"), kOutsideData).file,
            std::string("\x41\x42\xFF\x43"));
  // Two good frames back to back leave no outside byte, so the file is empty.
  EXPECT_EQ(
      Export(Join({EncodeFrame(1, {}), EncodeFrame(2, Hex("01 00 00 12 34"))}), kOutsideData).file,
      "");
  // An escape outside a frame is written untranslated as its two bytes, and the too-short frame FE
  // 01 FF after it is not written.
  EXPECT_EQ(Export(Hex("FD 05 FE 01 FF"), kOutsideData).file, std::string("\xFD\x05"));
}

// The figures that an assembler gathers over `log` while it exports in `mode`.
std::unique_ptr<RunStats> FiguresWhileExporting(const std::vector<std::uint8_t>& log,
                                                ExportMode mode, const ExportSettings& settings) {
  TempDir dir;
  FileOutput file(PosixFileSystem().CreateOutput(dir.Path("out").string()));
  auto stats = std::make_unique<RunStats>();
  Frame frame;
  std::optional<FrameExporter> exporter;
  // The exporter exists only in the frame modes, counting into stats->ExportedFrames; in
  // outside-data mode the assembler is instead handed the file for the stray bytes.
  if (mode != kOutsideData) exporter.emplace(mode, settings, file, stats->ExportedFrames);
  FrameAssembler assembler(frame, *stats, exporter ? &*exporter : nullptr,
                           mode == kOutsideData ? &file : nullptr);
  assembler.AssembleBlock(log.data(), log.size());
  file.Close();
  return stats;
}

TEST(Export, GathersTheSameFiguresAsAnAnalysis) {
  // A frame whose extra 99 is walked as an element, stray bytes with an escape and a too-short
  // frame, a frame whose MFL says 3 for two bytes, a cut-short clock element and an empty frame.
  const auto log = Join({EncodeFrame(0x0041, Hex("0A 00 00 05 02 41 42 0D 44 99")),
                         Hex("FF FD 07 FE 00 FF"), EncodeFrame(7, Hex("02 00"), 3),
                         EncodeFrame(0x00AB, Hex("0D 0E 05 1F 0C 22")), EncodeFrame(8, {})});
  const RunStats analysis = testing::Assemble(log);
  ExportSettings filtered;  // filters that reject every frame change no figure either
  filtered.FilterAddress = true;
  filtered.AddressText = "FFFF";
  filtered.FilterMecs = true;
  // Each mode runs with default settings, without details and with the rejecting filters;
  // ExportedFrames is left out of the comparison.
  for (ExportMode mode : {kFramesKeepStuffing, kFramesRemoveStuffing, kOutsideData}) {
    for (const ExportSettings& settings : {ExportSettings{}, NoDetails(), filtered}) {
      const auto exported = FiguresWhileExporting(log, mode, settings);
      EXPECT_EQ(exported->Faults, analysis.Faults) << mode;
      EXPECT_EQ(exported->GoodFrames, analysis.GoodFrames) << mode;
      EXPECT_EQ(exported->TotalElements, analysis.TotalElements) << mode;
      EXPECT_EQ(exported->MaxElementsPerFrame, analysis.MaxElementsPerFrame) << mode;
      EXPECT_EQ(exported->LongestFrame, analysis.LongestFrame) << mode;
      EXPECT_EQ(exported->OutsideBytes, analysis.OutsideBytes) << mode;
      EXPECT_EQ(exported->MecCounts, analysis.MecCounts) << mode;
      EXPECT_EQ(exported->AddressCounts, analysis.AddressCounts) << mode;
    }
  }
  // These pin the analysis's own figures, so agreement cannot come from both sides counting
  // nothing.
  EXPECT_EQ(analysis.GoodFrames, 4);
  EXPECT_EQ(analysis.Faults[Fault::BadElementLengths], 2);
}

TEST(Export, RefusesToWriteOntoTheLog) {
  TempDir dir;
  const auto content = EncodeFrame(1, {});
  const std::string log = dir.Write("log.bin", content);
  std::filesystem::create_hard_link(log, dir.Path("hard"));
  std::filesystem::create_symlink(log, dir.Path("soft"));
  // The log's own path, a hard link, a symbolic link and a path through a "." component must each
  // be refused with the one error.
  for (const std::string& target : {log, dir.Path("hard").string(), dir.Path("soft").string(),
                                    dir.Path(".").string() + "/log.bin"}) {
    RunInputs inputs;
    inputs.LogPath = log;
    inputs.ExportPath = target;
    inputs.Mode = kOutsideData;
    RecordingHost host;
    ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
    EXPECT_EQ(host.errors, std::vector<std::string>{"The export file cannot be the log file."});
    // An unchanged size shows the log was neither written to nor truncated.
    EXPECT_EQ(testing::ReadFile(log).size(), content.size()) << target;
  }
}

TEST(Export, WriteFailureOnAFullDevice) {
  TempDir dir;
  RunInputs inputs;
  inputs.LogPath = dir.Write("log.bin", EncodeFrame(1, {}));
  // /dev/full opens but fails each write with no space left on device; the error joins the run's
  // message and the system's text with a newline.
  inputs.ExportPath = "/dev/full";
  inputs.Mode = kFramesRemoveStuffing;
  RecordingHost host;
  ProcessUECP(inputs, host, PosixFileSystem(), RegionalSettings::Classic());
  EXPECT_EQ(host.errors, std::vector<std::string>{
                             "Unable to finish the file processing\nNo space left on device"});
}

}  // namespace
}  // namespace corvanel
