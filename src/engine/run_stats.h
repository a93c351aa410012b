// The figures of one run. Counters are 64-bit so that logs of many gigabytes report
// exact figures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "uecp/faults.h"

namespace corvanel {

// How many good frames carried each address word. It notes which blocks of 1,024 words
// hold counts: a block is zeroed when a word in it is first counted, and adding it to a
// total, assigning it, comparing it and listing its counts visit only those blocks. A
// fresh tally costs nothing, and a segment of a log, read among hundreds, holds a handful
// of addresses.
class AddressTally {
 public:
  static constexpr std::size_t kWords = 65536;

  AddressTally() {}  // the counts are left unwritten until their block is first used
  AddressTally(const AddressTally& other) { *this = other; }
  AddressTally& operator=(const AddressTally& other) {
    ForEachUsedBlock(other.used_blocks_, [&](std::size_t first) {
      std::copy_n(other.counts_.begin() + first, kBlock, counts_.begin() + first);
    });
    used_blocks_ = other.used_blocks_;
    return *this;
  }

  std::int64_t operator[](std::size_t word) const {
    return used_blocks_ & BitOf(word) ? counts_[word] : 0;
  }
  std::int64_t& operator[](std::size_t word) {
    if (!(used_blocks_ & BitOf(word))) [[unlikely]] {
      std::fill_n(counts_.begin() + word / kBlock * kBlock, kBlock, 0);
      used_blocks_ |= BitOf(word);
    }
    return counts_[word];
  }
  std::size_t size() const { return kWords; }
  bool operator==(const AddressTally& other) const {
    bool same = true;
    ForEachUsedBlock(used_blocks_ | other.used_blocks_, [&](std::size_t first) {
      for (std::size_t word = first; word < first + kBlock; ++word) {
        same = same && (*this)[word] == other[word];
      }
    });
    return same;
  }

  void AddTo(AddressTally& total) const {
    ForEachUsedBlock(used_blocks_, [&](std::size_t first) {
      std::int64_t* const sum = &total[first];  // zeroes the block if it was not used
      for (std::size_t i = 0; i < kBlock; ++i) sum[i] += counts_[first + i];
    });
  }

  // Calls on_count(word, count) for every word with a count, in ascending order.
  template <class OnCount>
  void ForEachCount(OnCount&& on_count) const {
    ForEachUsedBlock(used_blocks_, [&](std::size_t first) {
      for (std::size_t word = first; word < first + kBlock; ++word) {
        if (counts_[word] != 0) on_count(word, counts_[word]);
      }
    });
  }

 private:
  static constexpr std::size_t kBlock = kWords / 64;

  static std::uint64_t BitOf(std::size_t word) { return std::uint64_t{1} << (word / kBlock); }

  template <class OnBlock>
  static void ForEachUsedBlock(std::uint64_t blocks, OnBlock&& on_block) {
    for (; blocks != 0; blocks &= blocks - 1) {
      on_block(static_cast<std::size_t>(__builtin_ctzll(blocks)) * kBlock);
    }
  }

  std::array<std::int64_t, kWords> counts_;  // only those of the used blocks are written
  std::uint64_t used_blocks_ = 0;            // bit b: block b has been zeroed and may count
};

// How many irregularities of each kind a run met.
class FaultCounts {
 public:
  std::int64_t operator[](Fault fault) const { return counts_[Index(fault)]; }
  std::int64_t& operator[](Fault fault) { return counts_[Index(fault)]; }
  bool operator==(const FaultCounts& other) const = default;

  // The frames that the report counts as corrupted.
  std::int64_t CorruptedFrames() const {
    std::int64_t sum = 0;
    for (const FaultInfo& info : kFaultTable) {
      if (info.corrupts_frame) sum += counts_[Index(info.fault)];
    }
    return sum;
  }

  void AddTo(FaultCounts& total) const {
    for (std::size_t i = 0; i < kFaultKinds; ++i) total.counts_[i] += counts_[i];
  }

 private:
  static constexpr std::size_t Index(Fault fault) { return static_cast<std::size_t>(fault); }
  std::array<std::int64_t, kFaultKinds> counts_{};
};

struct RunStats {
  // Made without writing the address counts (see AddressTally), also by make_unique.
  RunStats() {}

  // Figures that add up over the parts of a log.
  FaultCounts Faults;
  std::int64_t GoodFrames = 0;
  std::int64_t TotalElements = 0;
  std::int64_t OutsideBytes = 0;
  std::int64_t ExportedFrames = 0;  // written to an export file of frames
  std::int64_t LongestFrame = 0;
  std::int64_t MaxElementsPerFrame = 0;
  std::array<std::int64_t, 256> MecCounts{};
  AddressTally AddressCounts;

  // Facts of the log.
  bool LogIsBinary = true;
  std::int64_t LogFileSize = 0;
  std::time_t LogFileDate = 0;  // last modification, seconds since the epoch

  bool operator==(const RunStats& other) const = default;
};

// Adds the figures of a part of a log to those of the parts before it.
inline void AddFigures(RunStats& total, const RunStats& part) {
  part.Faults.AddTo(total.Faults);
  total.GoodFrames += part.GoodFrames;
  total.TotalElements += part.TotalElements;
  total.OutsideBytes += part.OutsideBytes;
  total.ExportedFrames += part.ExportedFrames;
  total.LongestFrame = std::max(total.LongestFrame, part.LongestFrame);
  total.MaxElementsPerFrame = std::max(total.MaxElementsPerFrame, part.MaxElementsPerFrame);
  for (std::size_t i = 0; i < total.MecCounts.size(); ++i) total.MecCounts[i] += part.MecCounts[i];
  part.AddressCounts.AddTo(total.AddressCounts);
}

}  // namespace corvanel
