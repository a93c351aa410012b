// Every vector kernel against its scalar twin: every length up to a few hundred bytes,
// at every alignment of a block, and random inputs rich in the bytes the kernel looks for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/frame_crc.h"
#include "kernels/hex_pairs.h"
#include "kernels/special_bytes.h"
#include "kernels/text_pairs.h"
#include "util/number_text.h"
#include "util/processor.h"

namespace corvanel {
namespace {

// Bytes below FD with a few FD, FE and FF among them.
std::vector<std::uint8_t> SparseSpecials(std::mt19937& random, std::size_t size, int specials) {
  // Every value is taken modulo FD, so before the next loop no byte is FD, FE or FF.
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 0xFD);
  for (int i = 0; i < specials && size > 0; ++i) {
    // Positions are random and may repeat, so a block can hold fewer specials than asked; the size
    // check avoids a modulo by zero.
    bytes[random() % size] = static_cast<std::uint8_t>(0xFD + random() % 3);
  }
  return bytes;
}

TEST(Kernels, SpecialByteSearchEqualsScalarSearch) {
  std::mt19937 random(3);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int specials : {0, 1, 3}) {
      // Sixteen spare bytes let the window start at 0, 5, 10 or 15 and still hold length bytes,
      // moving the range across alignments.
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
    // round % 9 gives blocks with 0 to 8 specials.
    const auto bytes = SparseSpecials(random, 64, round % 9);
    std::vector<std::uint8_t> vector_copy(64), scalar_copy(64);
    ASSERT_EQ(kernels::CopyAndMarkSpecial64(bytes.data(), vector_copy.data()),
              kernels::CopyAndMarkSpecial64Scalar(bytes.data(), scalar_copy.data()));
    // Both forms must also copy the 64 bytes unchanged, whatever their marks say.
    ASSERT_EQ(vector_copy, bytes);
    ASSERT_EQ(scalar_copy, bytes);
  }
}

TEST(Kernels, FrameCrcByCarrylessProductsEqualsTableForm) {
  if (!kHasCarrylessMultiply) GTEST_SKIP() << "no carry-less multiply on this processor";
  std::mt19937 random(5);
  std::vector<std::uint8_t> bytes(300);
  for (std::size_t count = 1; count <= 259; ++count) {  // every length a frame's CRC covers
    for (int round = 0; round < 20; ++round) {
      // Fresh bytes each round, so each length meets 20 different inputs.
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      ASSERT_EQ(kernels::ComputeFrameCRCCarryless(bytes.data(), count),
                kernels::ComputeFrameCRCTable(bytes.data(), count))
          << "count " << count;
    }
  }
}

TEST(Kernels, HexPairsByShufflesEqualPortableForm) {
  if (!kHasByteShuffle) GTEST_SKIP() << "no byte shuffles on this processor";
  std::mt19937 random(6);
  std::vector<std::uint8_t> bytes(320);
  for (std::size_t count = 1; count <= 272; ++count) {
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    std::string expected;
    for (std::size_t i = 0; i < count; ++i) {
      // The expected text is two hex digits per byte joined by single spaces, with nothing after
      // the last pair.
      if (i > 0) expected += ' ';
      AppendHex2(expected, bytes[i]);
    }
    std::vector<char> room(kernels::HexPairsRoom(count));
    // Both forms write into the same buffer, each judged only up to the end pointer it returns.
    for (auto form : {kernels::RenderHexPairsPortable, kernels::RenderHexPairsShuffled}) {
      char* end = form(bytes.data(), count, room.data());
      ASSERT_EQ(std::string(room.data(), end), expected) << "count " << count;
    }
  }
}

// Text rich in what the decoder tells apart: digits, blanks, delimiters, FE and line ends.
std::vector<std::uint8_t> TextSoup(std::mt19937& random, std::size_t size) {
  // Blanks and FE appear more than once, so they come up more often than single characters.
  static const std::string kAlphabet = "0123456789ABCDEF   FE FE\r\n,;)>]([<\"xa:.\t";
  std::vector<std::uint8_t> text(size);
  for (auto& ch : text) ch = static_cast<std::uint8_t>(kAlphabet[random() % kAlphabet.size()]);
  return text;
}

// Runs of pairs, some of them broken by one character.
std::vector<std::uint8_t> PairRun(std::mt19937& random, int pairs) {
  std::string text;
  for (int j = 0; j < pairs; ++j) {
    AppendHex2(text, static_cast<std::uint8_t>(random()));
    text += ' ';
  }
  // A run of 8 pairs takes 24 characters and one of 16 takes 48; the rest up to 64 is blanks.
  text.resize(64, ' ');
  // Half the time one character among the 3 × pairs of the run is replaced by a non-digit, a
  // lower-case letter, a line end or a plain 0.
  if (random() % 2) text[random() % (3 * pairs)] = "G-,a\n0"[random() % 6];
  return {text.begin(), text.end()};
}

template <int kPairs>
void ExpectPairRunFormsAgree() {
  std::mt19937 random(7 + kPairs);
  for (int round = 0; round < 5000; ++round) {
    const auto text = PairRun(random, kPairs);
    // Both outputs start as AA so that bytes one form writes and the other leaves alone differ.
    std::vector<std::uint8_t> shuffled(16, 0xAA), scalar(16, 0xAA);
    const bool taken = kernels::DecodePairRunShuffled<kPairs>(text.data(), shuffled.data());
    ASSERT_EQ(taken, kernels::DecodePairRunScalar<kPairs>(text.data(), scalar.data()))
        << std::string(text.begin(), text.end());
    ASSERT_EQ(shuffled, scalar) << std::string(text.begin(), text.end());
  }
}

TEST(Kernels, PairRunsByShufflesEqualScalarForm) {
  if (!kHasByteShuffle) GTEST_SKIP() << "no byte shuffles on this processor";
  ExpectPairRunFormsAgree<8>();
  ExpectPairRunFormsAgree<16>();
}

TEST(Kernels, PassingOverWhileSeekingEqualsScalarForm) {
  std::mt19937 random(8);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (int round = 0; round < 20; ++round) {
      const auto text = TextSoup(random, length);
      // Starts run from 0 to 2, fewer on shorter texts; a length of 0 calls neither form.
      for (std::size_t start = 0; start < std::min<std::size_t>(length, 3); ++start) {
        ASSERT_EQ(kernels::PassOverWhileSeeking(text.data(), start, length),
                  kernels::PassOverWhileSeekingScalar(text.data(), start, length))
            << std::string(text.begin(), text.end()) << " from " << start;
      }
    }
  }
}

}  // namespace
}  // namespace corvanel
