/*
 * Builds binary traffic for three address words whose frames carry sequence counters, and plants
 * drops, repeats, steps back, restarts, uncounted frames and damaged frames by seeded random
 * draws. It records per word what was planted, with each event and its frame's offset. Counters
 * run from 1 to 255 and wrap to 1, and 0 marks a frame without a counter.
 */
#include "planted_traffic.h"

#include <optional>
#include <random>

#include "test_support.h"
#include "util/number_text.h"

namespace corvanel::testing {

Planted PlantedTraffic(unsigned seed, int frames) {
  std::mt19937 random(seed);
  Planted planted;
  std::map<std::uint16_t, std::uint8_t> next;
  auto put = [&](std::uint16_t word, std::uint8_t sqc, std::optional<SequenceEvent> event) {
    if (event) planted.events.emplace_back(*event, static_cast<std::int64_t>(planted.log.size()));
    const auto frame = EncodeFrame(word, Hex("01 00 00 12 34"), -1, sqc);
    planted.log.append(frame.begin(), frame.end());
    ++planted.rows[word].frames;
  };
  // Steps a counter within 1 to 255: advance(255, 1) = (254 + 1) % 255 + 1 = 1, and stepping by
  // 254 goes back one, as advance(5, 254) = 4.
  auto advance = [](std::uint8_t v, int by) {
    return static_cast<std::uint8_t>((v - 1 + by) % 255 + 1);
  };
  const std::uint16_t words[] = {0x0041, 0x00C2, 0x0FFF};
  for (std::uint16_t word : words) {
    next[word] = static_cast<std::uint8_t>(1 + random() % 255);
    planted.rows[word].word = word;
  }
  for (int i = 0; i < frames; ++i) {
    const std::uint16_t word = words[random() % 3];
    LinkRow& row = planted.rows[word];
    std::uint8_t& n = next[word];
    const bool first = row.frames == 0;
    // A word's first frame is always in sequence, so later events have a counter to depart from.
    const unsigned what = first ? 99 : random() % 100;
    if (what == 0) {  // dropped frames
      int dropped = 1 + static_cast<int>(random() % 5);
      if (advance(n, dropped) == 1) ++dropped;  // 01 would be a restart
      n = advance(n, dropped);
      ++row.gaps;
      row.missing += dropped;
      put(word, n, SequenceEvent::Gap);
      ++row.crc_failures;  // and a damaged frame, counted by its address as read
      auto bad = EncodeFrame(word, Hex("01 00 00 12 34"), -1, n);
      bad[bad.size() - 2] ^= 0x5A;
      // The XOR damages the byte before the stop byte. A result of FD or above is replaced, so the
      // damage adds no escape, start or stop byte.
      if (bad[bad.size() - 2] >= 0xFD) bad[bad.size() - 2] = 0x11;
      planted.log.append(bad.begin(), bad.end());
      n = advance(n, 1);
    } else if (what == 1) {  // the last frame again
      put(word, advance(n, -1 + 255), SequenceEvent::Repeat);
      ++row.repeats;
    } else if (what == 2 && n > 4) {  // an old frame again, not 01
      // Stepping by 252 goes back three; with n above 4 the result stays 2 or more and is never
      // 01.
      put(word, advance(n, 255 - 3), SequenceEvent::Back);
      ++row.back;
    } else if (what == 3 && n > 2) {  // the sender starts again (01 is neither e nor p)
      n = 1;
      put(word, n, SequenceEvent::Restart);
      ++row.restarts;
      n = advance(n, 1);
    } else if (what == 4) {  // a frame without a counter
      put(word, 0, std::nullopt);
      ++row.uncounted;
    } else {
      put(word, n, std::nullopt);
      ++row.in_sequence;
      n = advance(n, 1);
    }
  }
  return planted;
}

std::string AsTextLog(const std::string& bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    AppendHex2(text, b);
    text += b == 0xFF ? "\r\n" : " ";
  }
  return text;
}

}  // namespace corvanel::testing
