// The figures of one run. Counters are 64-bit so that logs of many gigabytes report
// exact figures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

#include "uecp/faults.h"

namespace corvanel {

// How many good frames carried each address word, in blocks of 1,024 words that are
// made (zeroed) when a word in them is first counted. Adding it to a total, assigning it,
// comparing it and listing its counts visit only those blocks. A fresh tally costs next
// to nothing, and a segment of a log, read among hundreds, holds a handful of addresses.
// Assigning keeps the blocks made, zeroed where the other tally has none: a tally reset
// for segment after segment then makes no block again.
class AddressTally {
 public:
  static constexpr std::size_t kWords = 65536;

  AddressTally() = default;
  AddressTally(const AddressTally& other) { *this = other; }
  AddressTally(AddressTally&&) noexcept = default;
  AddressTally& operator=(AddressTally&&) noexcept = default;
  AddressTally& operator=(const AddressTally& other) {
    if (this == &other) return *this;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (!other.blocks_[b]) {
        if (blocks_[b]) std::fill_n(blocks_[b].get(), kBlock, 0);
      } else {
        std::copy_n(other.blocks_[b].get(), kBlock, Block(b));
      }
    }
    return *this;
  }

  std::int64_t operator[](std::size_t word) const {
    const std::int64_t* const block = blocks_[word / kBlock].get();
    return block ? block[word % kBlock] : 0;
  }
  std::int64_t& operator[](std::size_t word) { return Block(word / kBlock)[word % kBlock]; }
  std::size_t size() const { return kWords; }
  bool operator==(const AddressTally& other) const {
    for (std::size_t word = 0; word < kWords; word += kBlock) {
      if (!blocks_[word / kBlock] && !other.blocks_[word / kBlock]) continue;
      for (std::size_t i = word; i < word + kBlock; ++i) {
        if ((*this)[i] != other[i]) return false;
      }
    }
    return true;
  }

  void AddTo(AddressTally& total) const {
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (!blocks_[b]) continue;
      std::int64_t* const sum = total.Block(b);
      for (std::size_t i = 0; i < kBlock; ++i) sum[i] += blocks_[b][i];
    }
  }

  // Calls on_count(word, count) for every word with a count, in ascending order.
  template <class OnCount>
  void ForEachCount(OnCount&& on_count) const {
    for (std::size_t b = 0; b < kBlocks; ++b) {
      if (!blocks_[b]) continue;
      for (std::size_t i = 0; i < kBlock; ++i) {
        if (blocks_[b][i] != 0) on_count(b * kBlock + i, blocks_[b][i]);
      }
    }
  }

 private:
  static constexpr std::size_t kBlock = 1024;
  static constexpr std::size_t kBlocks = kWords / kBlock;

  // Block b, made when first asked for.
  std::int64_t* Block(std::size_t b) {
    if (!blocks_[b]) [[unlikely]] {
      blocks_[b] = std::make_unique<std::int64_t[]>(kBlock);
    }
    return blocks_[b].get();
  }

  std::array<std::unique_ptr<std::int64_t[]>, kBlocks> blocks_;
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
