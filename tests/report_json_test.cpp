// analyze --json: the report's figures under their keys, as numbers in C notation, with
// the failure of a run that could not finish and a path that need not be UTF-8.
#include <gtest/gtest.h>
#include <utime.h>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "cli_support.h"
#include "test_support.h"

namespace corvanel {
namespace {

using nlohmann::json;
using testing::Cli;
using testing::CliResult;
using testing::EncodeFrame;
using testing::Hex;

class ReportJson : public testing::CliWithLog {
 protected:
  void TearDown() override {
    setenv("LC_ALL", "C", 1);
    setenv("TZ", "UTC", 1);
  }

  // A log with a count of its own for most figures: good frames at two addresses, a PS,
  // a PI followed by a code outside the catalogue, an RT and TA/TP, an element that runs
  // past its message field, a wrong message field length, faults of five kinds, and
  // counters in sequence, repeated and with a gap.
  std::string WriteKnownLog(const std::string& name) {
    std::vector<std::uint8_t> log;
    std::vector<std::uint8_t> crc_failure = EncodeFrame(0x0041, Hex("03 00 00 01"));
    crc_failure[crc_failure.size() - 2] ^= 1;
    for (const auto& part : {
             EncodeFrame(0x0041, Hex("02 00 00 52 41 44 49 4F 20 31 20"), -1, 0x05),
             EncodeFrame(0x0041, Hex("01 00 00 12 34 7F 01"), -1, 0x06),
             EncodeFrame(0x00C2, Hex("0A 00 00 03 02 41 42 03 00 00 01"), -1, 0x10),
             EncodeFrame(0x00C2, Hex("0A 00 00 09 02 41"), -1, 0x10), crc_failure, crc_failure,
             Hex("FE 01 FF"),                    // too short
             Hex("FE 00 00 FE 00 00 FE 00 00"),  // three cut by the next start byte
             EncodeFrame(0x0041, Hex("03 00 00 01"), 9, 0x09),
             Hex("FF FF FF FF FD 05 FD 05"),  // stop bytes outside frames, bad stuffing
         }) {
      log.insert(log.end(), part.begin(), part.end());
    }
    const std::string path = dir_.Write(name, log);
    const utimbuf times{1798761599, 1798761599};  // 2026-12-31 23:59:59 UTC
    EXPECT_EQ(::utime(path.c_str(), &times), 0);
    return path;
  }
};

TEST_F(ReportJson, HoldsEveryFigureOfTheReport) {
  const std::string log = WriteKnownLog("known.bin");
  const CliResult r = Cli({"analyze", "--json", log});
  EXPECT_EQ(r.status, kExitSuccess);
  EXPECT_EQ(r.err, "");
  const json expected = {
      {"log", log},
      {"type", "binary"},
      {"size", 123},
      {"modified", "2026-12-31T23:59:58+00:00"},
      {"failure", nullptr},
      {"frames", {{"total", 15}, {"good", 5}, {"corrupted", 10}, {"corrupted_share", 66.667}}},
      {"errors",
       {{"too_short", 1},
        {"too_long", 0},
        {"crc", 2},
        {"unclosed", 3},
        {"unopened", 4},
        {"stuffing", 2}}},
      {"elements",
       {{{"code", "01"}, {"name", "PI"}, {"count", 1}},
        {{"code", "02"}, {"name", "PS"}, {"count", 1}},
        {{"code", "03"}, {"name", "TA/TP"}, {"count", 2}},
        {{"code", "0A"}, {"name", "RT"}, {"count", 2}},
        {{"code", "7F"}, {"name", ""}, {"count", 1}}}},
      {"longest_frame", 19},
      {"max_elements_per_frame", 2},
      {"average_elements_per_frame", 1.4},
      {"invalid_field_length", 1},
      {"invalid_element_length", 1},
      {"outside_bytes", 8},
      {"addresses",
       {{{"word", "0041"},
         {"site", 1},
         {"encoder", 1},
         {"frames", 3},
         {"sequence",
          {{"uncounted", 0},
           {"in_sequence", 2},
           {"repeats", 0},
           {"gaps", 1},
           {"missing", 2},
           {"back", 0},
           {"restarts", 0}}},
         {"crc_failures_as_read", 2}},
        {{"word", "00C2"},
         {"site", 3},
         {"encoder", 2},
         {"frames", 2},
         {"sequence",
          {{"uncounted", 0},
           {"in_sequence", 1},
           {"repeats", 1},
           {"gaps", 0},
           {"missing", 0},
           {"back", 0},
           {"restarts", 0}}},
         {"crc_failures_as_read", 0}}}},
  };
  const json actual = json::parse(r.out);
  EXPECT_EQ(actual, expected) << r.out;
  // In the report's order, so that a person reads them alike.
  std::vector<std::string> keys;
  const auto in_order = nlohmann::ordered_json::parse(r.out);
  for (const auto& item : in_order.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "log", "type", "size", "modified", "failure", "frames", "errors", "elements",
                "longest_frame", "max_elements_per_frame", "average_elements_per_frame",
                "invalid_field_length", "invalid_element_length", "outside_bytes", "addresses"}));

  // The same object in a file with -o, nothing on standard output.
  const std::string file = dir_.Path("figures.json").string();
  const CliResult saved = Cli({"analyze", "--json", "-o", file, log});
  EXPECT_EQ(saved.status, kExitSuccess);
  EXPECT_EQ(saved.out + saved.err, "");
  EXPECT_EQ(testing::ReadFile(file), r.out);
}

// Numbers in C notation whatever the locale, rounded as the report rounds them; the time in
// the time zone of the report, with its offset.
TEST_F(ReportJson, NumbersAndTimeDoNotFollowTheLocale) {
  const std::string log = WriteKnownLog("known.bin");
  setenv("TZ", "CET-1", 1);
  const std::string in_c = Cli({"analyze", "--json", log}).out;
  EXPECT_NE(in_c.find("\"corrupted_share\": 66.667\n"), std::string::npos) << in_c;
  EXPECT_NE(in_c.find("\"average_elements_per_frame\": 1.4,"), std::string::npos) << in_c;
  EXPECT_NE(in_c.find("\"modified\": \"2027-01-01T00:59:58+01:00\","), std::string::npos) << in_c;
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  if (Cli({"analyze", log}).out.find("(66,667 %)") == std::string::npos) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  EXPECT_EQ(Cli({"analyze", "--json", log}).out, in_c);
}

TEST_F(ReportJson, EmptyLogHasZerosAndEmptyLists) {
  const json r = json::parse(Cli({"analyze", "--json", "--type", "text", dir_.Write("e", "")}).out);
  EXPECT_EQ(r["type"], "binary");
  EXPECT_EQ(r["frames"],
            json({{"total", 0}, {"good", 0}, {"corrupted", 0}, {"corrupted_share", 0}}));
  EXPECT_EQ(r["average_elements_per_frame"], 0);
  EXPECT_EQ(r["elements"], json::array());
  EXPECT_EQ(r["addresses"], json::array());
}

// A run that cannot finish tells why on standard error and still gives the figures, with
// the failure's text; a run that cannot start gives none.
TEST_F(ReportJson, FailedRunsExitWithOne) {
  // Reading a process's memory at address 0 fails with an I/O error.
  const CliResult failed = Cli({"analyze", "--json", "/proc/self/mem"});
  EXPECT_EQ(failed.status, kExitFailure);
  EXPECT_EQ(failed.err,
            "corvanel-cli: /proc/self/mem: Unable to finish the file processing\nInput/output "
            "error\n");
  EXPECT_EQ(json::parse(failed.out)["failure"], "Input/output error");
  EXPECT_EQ(json::parse(Cli({"analyze", "--json", log_}).out)["failure"], nullptr);

  const CliResult missing = Cli({"analyze", "--json", dir_.Path("missing").string()});
  EXPECT_EQ(missing.status, kExitFailure);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "corvanel-cli: " + dir_.Path("missing").string() + ": Log file not exists.\n");
}

// Bytes of a path that are not UTF-8 become U+FFFD; the rest stays as it is.
TEST_F(ReportJson, PathIsValidUtf8) {
  const std::string log =
      dir_.Write("bad\xff\xfe name \xc3\xa4.log", EncodeFrame(0x0041, Hex("01 00 00 12 34")));
  const CliResult r = Cli({"analyze", "--json", log});
  EXPECT_EQ(r.status, kExitSuccess);
  const json parsed = json::parse(r.out);  // throws on text that is not UTF-8
  EXPECT_EQ(parsed["log"], dir_.Path("bad\xef\xbf\xbd\xef\xbf\xbd name \xc3\xa4.log").string());
}

}  // namespace
}  // namespace corvanel
