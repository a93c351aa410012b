// Entries kept per sequence of a log: one per address word, or one for the whole log taken
// as one link. An entry is made when the first frame of its sequence comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvanel {

// `Entry` is made from its sequence's address word (none when by link).
template <class Entry>
class SequenceTable {
 public:
  explicit SequenceTable(bool by_link) : by_link_(by_link) {}

  bool ByLink() const { return by_link_; }

  // The entry of the sequence of a frame of address word `word`.
  Entry& Of(std::uint16_t word) {
    const std::int32_t slot = index_[Key(word)];
    return slot != 0 ? entries_[static_cast<std::size_t>(slot - 1)] : Make(word);
  }
  // The same, null when no frame of it has come.
  const Entry* Find(std::uint16_t word) const {
    const std::int32_t slot = index_[Key(word)];
    return slot == 0 ? nullptr : &entries_[static_cast<std::size_t>(slot - 1)];
  }
  // In the order their first frames came.
  std::vector<Entry>& Entries() { return entries_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  // Empty again, keeping its memory.
  void Clear() {
    for (std::uint16_t key : keys_) index_[key] = 0;
    keys_.clear();
    entries_.clear();
  }

 private:
  std::uint16_t Key(std::uint16_t word) const { return by_link_ ? 0 : word; }
  [[gnu::noinline]] Entry& Make(std::uint16_t word) {
    entries_.emplace_back(by_link_ ? std::nullopt : std::optional<std::uint16_t>(word));
    keys_.push_back(Key(word));
    index_[Key(word)] = static_cast<std::int32_t>(entries_.size());
    return entries_.back();
  }

  bool by_link_;
  std::vector<Entry> entries_;
  std::vector<std::uint16_t> keys_;  // of the entries, in their order
  std::vector<std::int32_t> index_ = std::vector<std::int32_t>(65536);  // 1 + its entry, or 0
};

}  // namespace corvanel
