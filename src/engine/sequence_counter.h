// The sequence counter (SQC, a frame's fourth byte): SQC 00 marks a frame without a
// counter; numbered frames run 01 to FF and after FF comes 01. For each numbered frame
// after the first of its sequence, with p the value of the last numbered frame that moved
// the sequence on and e the expected value (p + 1, or 01 after FF), in this order: SQC = e
// is in sequence; SQC = p is a repeat; SQC = 01 is a restart; d = (SQC - e) mod 255 below
// 128 is a gap with d missing frames; otherwise it is back. A repeat and a back frame
// leave p where it was.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace corvanel {

enum class SequenceEvent : std::uint8_t { Uncounted, InSequence, Repeat, Gap, Back, Restart };
inline constexpr std::size_t kSequenceEvents = 6;

namespace sequence_rule {

// What the rule makes of a frame's SQC.
struct Judgement {
  SequenceEvent event;
  std::uint8_t moves_on;  // FF where p becomes the SQC, else 00: a mask
  std::uint8_t missing;   // for a gap
};

// What a frame's key tells, besides d = (SQC - e) mod 255 in its low byte, by which SQC = e
// where d is 0 and SQC = p where d is 254.
inline constexpr unsigned kOne = 1 << 8;         // SQC 01
inline constexpr unsigned kFirst = 1 << 9;       // the first numbered frame
inline constexpr unsigned kUncounted = 1 << 10;  // SQC 00
inline constexpr unsigned kKeys = 1 << 11;

// The key of SQC `sqc` taken where e is `expected` (00 before the first numbered frame).
constexpr unsigned KeyOf(unsigned expected, std::uint8_t sqc) {
  // 01 to FF run on a circle of 255.
  const int ahead = static_cast<int>(sqc) - static_cast<int>(expected);
  const auto d = static_cast<unsigned>(ahead + (255 & (ahead >> 31)));
  return d | unsigned{sqc == 1} * kOne | unsigned{expected == 0} * kFirst |
         unsigned{sqc == 0} * kUncounted;
}

constexpr Judgement Judge(unsigned key) {
  using E = SequenceEvent;
  const unsigned d = key & 0xFF;
  constexpr std::uint8_t kMoves = 0xFF;
  constexpr std::uint8_t kStays = 0x00;
  if (key & kUncounted) return {E::Uncounted, kStays, 0};
  if (key & kFirst || d == 0) return {E::InSequence, kMoves, 0};
  if (d == 254) return {E::Repeat, kStays, 0};
  if (key & kOne) return {E::Restart, kMoves, 0};
  if (d < 128) return {E::Gap, kMoves, static_cast<std::uint8_t>(d)};
  return {E::Back, kStays, 0};
}

// Every key judged beforehand: traffic far from in sequence would make the branches of the
// rule mispredict at almost every frame.
inline constexpr std::array<Judgement, kKeys> kJudgements = [] {
  std::array<Judgement, kKeys> judgements{};
  for (unsigned key = 0; key < kKeys; ++key) judgements[key] = Judge(key);
  return judgements;
}();

// What comes after each numbered value: the next one, and 01 after FF.
inline constexpr std::array<std::uint8_t, 256> kAfter = [] {
  std::array<std::uint8_t, 256> after{};
  for (unsigned value = 0; value < 256; ++value) {
    after[value] = static_cast<std::uint8_t>(value == 0xFF ? 0x01 : value + 1);
  }
  return after;
}();

}  // namespace sequence_rule

// The counter of one sequence.
class SequenceCounter {
 public:
  // `expected`: e, or 00 before the first numbered frame.
  explicit SequenceCounter(std::uint8_t expected = 0) : expected_(expected) {}
  std::uint8_t Expected() const { return expected_; }

  struct Step {
    SequenceEvent event;
    std::uint8_t expected;  // for a numbered frame after the first
    int missing;            // for a gap
  };

  // Takes the next good frame's SQC and tells what it was; without a branch.
  Step Take(std::uint8_t sqc) {
    using namespace sequence_rule;
    const unsigned e = expected_;
    const Judgement judgement = kJudgements[KeyOf(e, sqc)];
    expected_ =
        static_cast<std::uint8_t>((kAfter[sqc] & judgement.moves_on) | (e & ~judgement.moves_on));
    return {judgement.event, static_cast<std::uint8_t>(e), judgement.missing};
  }

 private:
  // e: what comes after the last numbered value that moved it on; 00 before the first
  // numbered frame.
  std::uint8_t expected_ = 0;
};

// The states that the counter of a sequence may be in after some of its frames, when the
// state it was in before them is not known (a segment of a log read apart from the ones
// before it): any of the 256 at first. A numbered frame leaves the states it neither
// repeats nor goes back from at what comes after its SQC. Once a single state is left, the
// counter stands there whatever it stood at before.
class SequenceStates {
 public:
  // Takes a numbered frame's SQC (01 to FF).
  void Take(std::uint8_t sqc) {
    const Set& stays = Stays()[sqc];
    Word moved = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
      moved |= possible_[i] & ~stays[i];
      possible_[i] &= stays[i];
    }
    const std::uint8_t after = sequence_rule::kAfter[sqc];
    possible_[after / 64] |= Word{moved != 0} << (after % 64);
  }
  bool MayBe(std::uint8_t state) const { return (possible_[state / 64] >> (state % 64)) & 1; }
  // The state, once only one is possible.
  std::optional<std::uint8_t> Settled() const {
    int count = 0;
    for (Word word : possible_) count += std::popcount(word);
    if (count != 1) return std::nullopt;
    for (std::size_t i = 0; i < kWords; ++i) {
      if (possible_[i] != 0)
        return static_cast<std::uint8_t>(i * 64 + std::countr_zero(possible_[i]));
    }
    return std::nullopt;
  }

 private:
  using Word = std::uint64_t;
  static constexpr std::size_t kWords = 4;
  using Set = std::array<Word, kWords>;

  // For each SQC, the states that a frame with it leaves where they are (a repeat, a frame
  // that goes back, one without a counter). Made on first use, so that runs without link
  // counting do not pay for it; as a constant it takes more steps than compilers allow.
  static const std::array<Set, 256>& Stays() {
    static const std::array<Set, 256> stays = [] {
      std::array<Set, 256> table{};
      for (unsigned sqc = 0; sqc < 256; ++sqc) {
        for (unsigned e = 0; e < 256; ++e) {
          const auto key = sequence_rule::KeyOf(e, static_cast<std::uint8_t>(sqc));
          if (!sequence_rule::Judge(key).moves_on) table[sqc][e / 64] |= Word{1} << (e % 64);
        }
      }
      return table;
    }();
    return stays;
  }

  Set possible_ = {~Word{0}, ~Word{0}, ~Word{0}, ~Word{0}};
};

}  // namespace corvanel
