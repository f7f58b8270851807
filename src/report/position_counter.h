// The start of a trace line, "T[" and the position i, kept as the bytes it
// is written as and counted up in place: the trace writes one for every
// byte of T, and making each anew from the number would cost more than the
// rest of the line. Private to the report; the trace uses it, and a test
// steps it across every change in the number of digits.
//
// The bytes (12 at most: i has up to ten digits) are two words in the order
// they are written, so a line start is two stores. The positions run in
// stretches that differ in the last digit only, and a step within a stretch
// is one addition to the words. Between two stretches the last digit goes
// from 9 to 0 and the digit before it up by one, again an addition; only
// where that digit is a 9 too (once in 100 lines) is the counter made anew
// from the number. Invariant: the words hold "T[" and the digits of the
// position the counter stands at, and zero bytes after them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/decimal.h"

namespace fsm {

// "T[", then the digits of i.
inline constexpr std::string_view LineStartText = "T[";

struct PositionCounter {
  std::uint64_t word[2];       // "T[" and the digits, zero bytes after them
  std::uint64_t length;        // bytes that count: "T[" and the digits
  std::uint64_t unit[2];       // adds one to the last digit
  std::uint64_t tens_unit[2];  // adds one to the digit before the last
  std::int32_t last;           // the value of the last digit
  std::int32_t tens;           // the value of the digit before it; 9 where there is none
};

// The most bytes a line start takes: "T[" and the ten digits of 2^31 - 1.
inline constexpr std::size_t LongestLineStart = LineStartText.size() + DecimalLength(INT32_MAX);
static_assert(LongestLineStart <= sizeof PositionCounter{}.word);

// How far byte k of a word (in memory order) lies from its lowest bit.
constexpr unsigned ByteShift(std::size_t k) {
  return std::endian::native == std::endian::little ? static_cast<unsigned>(8 * k) : static_cast<unsigned>(8 * (7 - k));
}

// The counter at position i, 1 <= i.
inline PositionCounter CounterAt(std::int32_t i) {
  unsigned char text[sizeof PositionCounter{}.word] = {};
  std::memcpy(text, LineStartText.data(), LineStartText.size());
  const std::size_t length =
      static_cast<std::size_t>(PutDecimal(text + LineStartText.size(), static_cast<std::uint32_t>(i)) - text);
  PositionCounter counter{};
  std::memcpy(counter.word, text, sizeof text);
  counter.length = length;
  const std::size_t k = length - 1;
  counter.unit[k / 8] = std::uint64_t{1} << ByteShift(k % 8);
  counter.tens_unit[(k - 1) / 8] = std::uint64_t{1} << ByteShift((k - 1) % 8);
  counter.last = text[k] - '0';
  counter.tens = length > LineStartText.size() + 1 ? text[k - 1] - '0' : 9;
  return counter;
}

// Moves the counter on by one within a stretch.
[[gnu::always_inline]] inline void CountUp(PositionCounter& counter) {
  counter.word[0] += counter.unit[0];
  counter.word[1] += counter.unit[1];
}

// The step after a stretch: the last digit went from 9 one past it, to
// next, the position that follows.
[[gnu::always_inline]] inline void CarryUp(PositionCounter& counter, std::int32_t next) {
  if (counter.tens != 9) [[likely]] {
    counter.word[0] += counter.tens_unit[0] - 10 * counter.unit[0];
    counter.word[1] += counter.tens_unit[1] - 10 * counter.unit[1];
    counter.last = 0;
    ++counter.tens;
  } else {
    counter = CounterAt(next);
  }
}

// Stores the line start at out, in two stores of a word that may reach
// past it, and returns its end.
[[gnu::always_inline]] inline unsigned char* PutLineStart(unsigned char* out, const PositionCounter& counter) {
  std::memcpy(out, counter.word, sizeof counter.word);
  return out + counter.length;
}

// Calls line(i, counter) for i = first..last in order, 1 <= first, with the
// counter standing at i: the positions in stretches, the carry between two.
template <typename Line>
[[gnu::always_inline]] inline void ForEachPosition(std::int32_t first, std::int32_t last, Line&& line) {
  if (first > last) return;
  PositionCounter counter = CounterAt(first);
  // Counted in 64 bits, so that the step past a last of 2^31 - 1 is no overflow.
  std::int64_t i = first;
  for (;;) {
    const std::int64_t steps_to_nine = 9 - counter.last;
    const std::int64_t stretch_end = last - i < steps_to_nine ? last : i + steps_to_nine;
    for (; i <= stretch_end; ++i) {
      line(static_cast<std::int32_t>(i), static_cast<const PositionCounter&>(counter));
      CountUp(counter);
    }
    if (i > last) break;
    CarryUp(counter, static_cast<std::int32_t>(i));
  }
}

}  // namespace fsm
