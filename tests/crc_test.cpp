/*
 * Checks that every CRC form gives the same result. The forms are the table-driven one, the
 * shift-and-XOR reference, and the frame forms by table and by carryless multiply. They are
 * compared on fixed cases with known values and on random input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "uecp/crc.h"

namespace corvanel {
namespace {

struct CrcCase {
  std::vector<std::uint8_t> bytes;
  std::uint16_t crc;
};

std::vector<std::uint8_t> Ascii(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Crc, CheckValues) {
  const std::vector<CrcCase> cases = {
      {testing::Hex("00 00 00 00"), 0x7B3F}, {testing::Hex("00 04 00 00"), 0xA7FF},
      {testing::Hex("00 07 00 00"), 0xFEAF}, {Ascii("abc"), 0xAEB5},
      {Ascii("123456789"), 0xD64E},
  };
  for (const CrcCase& c : cases) {
    EXPECT_EQ(ComputeCRC(c.bytes.data(), c.bytes.size()), c.crc);
    EXPECT_EQ(ComputeCRCShiftXor(c.bytes.data(), c.bytes.size()), c.crc);
    // The frame forms may read kFrameCRCReadable bytes whatever the count, so the input is padded
    // to at least that length with 0xA5; the result must still depend only on the first count
    // bytes.
    std::vector<std::uint8_t> readable = c.bytes;
    readable.resize(std::max(c.bytes.size(), kFrameCRCReadable), 0xA5);
    EXPECT_EQ(kernels::ComputeFrameCRCTable(readable.data(), c.bytes.size()), c.crc);
    EXPECT_EQ(ComputeFrameCRC(readable.data(), c.bytes.size()), c.crc);
    // The carryless form is called only where the processor has carryless multiply.
    if (kHasCarrylessMultiply) {
      EXPECT_EQ(kernels::ComputeFrameCRCCarryless(readable.data(), c.bytes.size()), c.crc);
    }
  }
}

TEST(Crc, FastFormsEqualShiftXorFormOnRandomInput) {
  // A fixed seed makes every run draw the same inputs, so a failure can be repeated.
  std::mt19937 random(20261211);
  std::vector<std::uint8_t> bytes(300);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t count = 1 + random() % bytes.size();
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    ASSERT_EQ(ComputeCRC(bytes.data(), count), ComputeCRCShiftXor(bytes.data(), count));
    // Limits the count so that kFrameCRCReadable bytes always remain in the 300-byte vector past
    // the counted ones, keeping the frame forms' wider reads inside it.
    const std::size_t framed = std::min(count, bytes.size() - kFrameCRCReadable);
    const std::uint16_t expected = ComputeCRCShiftXor(bytes.data(), framed);
    ASSERT_EQ(kernels::ComputeFrameCRCTable(bytes.data(), framed), expected);
    if (kHasCarrylessMultiply) {
      ASSERT_EQ(kernels::ComputeFrameCRCCarryless(bytes.data(), framed), expected) << framed;
    }
  }
}

}  // namespace
}  // namespace corvanel
