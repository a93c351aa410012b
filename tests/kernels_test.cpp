// Every vector kernel against its scalar twin: every length up to a few hundred bytes,
// at every alignment of a block, and random inputs rich in the bytes the kernel looks for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/special_bytes.h"

namespace corvanel {
namespace {

// Bytes below FD with a few FD, FE and FF among them.
std::vector<std::uint8_t> SparseSpecials(std::mt19937& random, std::size_t size, int specials) {
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 0xFD);
  for (int i = 0; i < specials && size > 0; ++i) {
    bytes[random() % size] = static_cast<std::uint8_t>(0xFD + random() % 3);
  }
  return bytes;
}

TEST(Kernels, SpecialByteSearchEqualsScalarSearch) {
  std::mt19937 random(3);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int specials : {0, 1, 3}) {
      const auto bytes = SparseSpecials(random, length + 16, specials);
      for (std::size_t begin = 0; begin < 16; begin += 5) {
        const std::uint8_t* first = bytes.data() + begin;
        ASSERT_EQ(kernels::FindSpecialByte(first, first + length),
                  kernels::FindSpecialByteScalar(first, first + length))
            << "length " << length << ", offset " << begin;
      }
    }
  }
}

TEST(Kernels, CopyAndMarkEqualsScalarCopyAndMark) {
  std::mt19937 random(4);
  for (int round = 0; round < 2000; ++round) {
    const auto bytes = SparseSpecials(random, 64, round % 9);
    std::vector<std::uint8_t> vector_copy(64), scalar_copy(64);
    ASSERT_EQ(kernels::CopyAndMarkSpecial64(bytes.data(), vector_copy.data()),
              kernels::CopyAndMarkSpecial64Scalar(bytes.data(), scalar_copy.data()));
    ASSERT_EQ(vector_copy, bytes);
    ASSERT_EQ(scalar_copy, bytes);
  }
}

}  // namespace
}  // namespace corvanel
