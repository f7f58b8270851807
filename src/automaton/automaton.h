// The string-matching automaton for a pattern P of m bytes. Its states are
// 0..m; state q means "the last q bytes read are P[1..q]", and state m accepts.
// f[q, c] is the length of the longest prefix of P that is a suffix of
// P[1..q] followed by the byte c. Only bytes that occur in P (the Alphabet)
// get computed cells; every other cell stays 0, which is exactly the right
// transition for a byte that P does not contain.
//
// Both tables are program-wide, zero from program start, and every access
// checks its indices: a byte 0 or a row above MaxState is the range failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_string.h"
#include "base/decimal.h"
#include "base/failure.h"

namespace fsm {

// The highest state the table has a row for, and so the longest pattern.
inline constexpr std::int32_t MaxState = 400;

// The most digits a state's number has: those of MaxState.
inline constexpr std::size_t MaxStateDigits = DecimalLength(MaxState);

// One flag per byte value 1..255; byte 0 has none.
struct Alphabet {
  bool flag[255];
};

// f[q, c] for q = 0..MaxState and c = 1..255; there is no column for byte 0.
struct TransitionTable {
  std::int32_t cell[MaxState + 1][255];
};

// The bytes of P, marked before construction.
extern Alphabet PatternAlphabet;
// The transition function of the automaton for P.
extern TransitionTable Transitions;

// The Alphabet flag of byte c, or the range failure unless 1 <= c <= 255.
[[gnu::always_inline]] inline bool& AlphabetFlag(std::int32_t c) {
  CheckRange(c, 1, 255);
  return PatternAlphabet.flag[c - 1];
}

// The cell f[q, c], or the range failure unless 0 <= q <= MaxState and 1 <= c <= 255.
[[gnu::always_inline]] inline std::int32_t& Cell(TransitionTable& f, std::int32_t q, std::int32_t c) {
  CheckRange(q, 0, MaxState);
  CheckRange(c, 1, 255);
  return f.cell[q][c - 1];
}

[[gnu::always_inline]] inline std::int32_t Cell(const TransitionTable& f, std::int32_t q, std::int32_t c) {
  CheckRange(q, 0, MaxState);
  CheckRange(c, 1, 255);
  return f.cell[q][c - 1];
}

// Fills f[q, c] for q = 0..m and every byte c of the Alphabet, by trying the
// candidate lengths from the longest down; other cells stay 0. A pattern of
// more than MaxState bytes fails on the first store into row MaxState + 1.
void BuildTransitionTable(const ByteString& P, TransitionTable& f);

}  // namespace fsm
