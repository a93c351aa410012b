/*
 * Checks the MEC catalogue and the element length rule: each row's code is found at its own row
 * and listed once, unknown codes find nothing and decode to an empty label, and FindNextElement
 * ends an element by a fixed length or by a length byte read from the frame.
 */
#include <gtest/gtest.h>

#include <set>

#include "catalogue/mec_table.h"
#include "uecp/frame.h"

namespace corvanel {
namespace {

TEST(Catalogue, EveryCodeIsFoundAtItsRow) {
  std::set<int> codes;
  for (std::size_t row = 0; row < MECTable.size(); ++row) {
    EXPECT_EQ(FindMECIndex(MECTable[row].Code), static_cast<std::int32_t>(row));
    EXPECT_TRUE(codes.insert(MECTable[row].Code).second) << "code listed twice";
    // Exactly one of MELPos and FixedLength is positive in each row, so each code has a single way
    // to find its element's end.
    EXPECT_NE(MECTable[row].MELPos > 0, MECTable[row].FixedLength > 0) << "row " << row;
  }
  for (int code : {0x00, 0x99, 0xFE, 0xFF}) {
    EXPECT_EQ(FindMECIndex(static_cast<std::uint8_t>(code)), -1);
    EXPECT_EQ(DecodeMEC(static_cast<std::uint8_t>(code)), "");
  }
}

TEST(Catalogue, Labels) {
  EXPECT_EQ(DecodeMEC(0x0D), " - Real time clock");
  EXPECT_EQ(DecodeMEC(0x44), " - ODA \"Burst mode\" control");
  EXPECT_EQ(DecodeMEC(0x11), " - International paging with numeric message (15 digis)");
  EXPECT_EQ(DecodeMEC(0xDA), " - DVB-S: Data for Radio screen show (Rass)");
}

TEST(Catalogue, ElementLengthRule) {
  Frame frame;
  frame.FrameBuffer[8] = 5;                             // MEL byte of an RT element at index 5
  EXPECT_EQ(FindNextElement(frame, 5, 0x01).next, 10);  // PI, fixed length 5
  EXPECT_EQ(FindNextElement(frame, 5, 0x0A).next, 14);  // RT: 5 + 4 + 5
  EXPECT_FALSE(FindNextElement(frame, 5, 0x99).HasLengthRule());
  frame.FrameBuffer[8] = 0;
  EXPECT_EQ(FindNextElement(frame, 5, 0x0A).next, 9);  // MEL 0 ends right after the MEL byte
  frame.FrameBuffer[8] = 255;
  // A length byte of 255 gives 5 + 4 + 255 = 264, which is past the frame's 263-byte capacity; the
  // rule itself does not bound it.
  EXPECT_EQ(FindNextElement(frame, 5, 0x0A).next, 5 + 259);
  frame.FrameBuffer[6] = 3;  // MEL at position 2
  // For 0x2D the length byte is read at index 6, so the element ends after it and its 3 bytes: 6 +
  // 1 + 3 = 10.
  EXPECT_EQ(FindNextElement(frame, 5, 0x2D).next, 10);
}

}  // namespace
}  // namespace corvanel
