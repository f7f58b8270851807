// How the program writes a number: its decimal digits, whole, with nothing
// around them. The report's numbers, the tables of ready-made pieces that the
// grid and the trace store in one go (made at compile time), and the number
// in a failure's message all come from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fsm {

// The two-digit forms of 0..99.
inline constexpr std::array<unsigned char, 200> DigitPairs = [] {
  std::array<unsigned char, 200> pairs{};
  for (std::size_t v = 0; v < 100; ++v) {
    pairs[2 * v] = static_cast<unsigned char>('0' + v / 10);
    pairs[2 * v + 1] = static_cast<unsigned char>('0' + v % 10);
  }
  return pairs;
}();

// The number of decimal digits of v; 1 for 0.
constexpr std::size_t DecimalLength(std::uint32_t v) {
  std::size_t length = 1;
  for (std::uint64_t bound = 10; v >= bound; bound *= 10) ++length;
  return length;
}

// Writes the decimal digits of v at out and returns their end.
constexpr unsigned char* PutDecimal(unsigned char* out, std::uint32_t v) {
  unsigned char* const end = out + DecimalLength(v);
  unsigned char* at = end;
  while (v >= 100) {
    const std::size_t pair = 2 * static_cast<std::size_t>(v % 100);
    v /= 100;
    at -= 2;
    at[0] = DigitPairs[pair];
    at[1] = DigitPairs[pair + 1];
  }
  if (v >= 10) {
    at[-2] = DigitPairs[2 * v];
    at[-1] = DigitPairs[2 * v + 1];
  } else {
    at[-1] = static_cast<unsigned char>('0' + v);
  }
  return end;
}

// Writes v in decimal at out, with a leading "-" when negative, and returns
// the end: at most 11 bytes.
constexpr unsigned char* PutSignedDecimal(unsigned char* out, std::int32_t v) {
  if (v < 0) *out++ = '-';
  return PutDecimal(out, v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v));
}

}  // namespace fsm
