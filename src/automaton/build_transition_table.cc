#include <cstring>

#include "automaton/automaton.h"

namespace fsm {
namespace {

// Whether P[1..k-1] equals P[q-k+2..q]: the k - 1 pairs of a candidate k,
// compared at once. Both ranges must lie within P.
[[gnu::always_inline]] inline bool PairsEqual(const ByteString& P, std::int32_t k, std::int32_t q) {
  const std::int32_t pairs = CheckedSub(k, 1);
  if (pairs == 0) return true;
  const std::int32_t from = CheckedAdd(CheckedSub(q, k), 2);
  CheckRange(pairs, 1, P.length);
  CheckRange(from, 1, P.length);
  CheckRange(q, 1, P.length);
  // Most candidates differ in their first pair: that one is looked at here.
  if (P.bytes[0] != P.bytes[from - 1]) return false;
  return std::memcmp(P.bytes, P.bytes + (from - 1), static_cast<std::size_t>(pairs)) == 0;
}

// The longest candidate the construction ever tries: row MaxState + 1 is
// the first it cannot store, and it tries up to one more than its row.
constexpr std::int32_t LongestCandidate = MaxState + 2;

}  // namespace

// The candidates of a cell (q, c) are the k from min(m, q + 1) down with
// P[k] = c; they are visited longest first through an index of where each
// byte stands in P, so that a candidate whose byte is not c costs nothing.
// The first whose pairs all agree is the cell's value; none gives 0.
void BuildTransitionTable(const ByteString& P, TransitionTable& f) {
  const std::int32_t m = P.length;
  // last_at[c]: the last position j <= limit with P[j] = c, or 0.
  // earlier[j]: the last position i < j with P[i] = P[j], or 0.
  std::int32_t last_at[256] = {};
  std::int32_t earlier[LongestCandidate + 1];
  std::int32_t limit = 0;
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    const std::int32_t first = CheckedAdd(q, 1) < m ? CheckedAdd(q, 1) : m;
    while (limit < first) {
      limit = CheckedAdd(limit, 1);
      CheckRange(limit, 1, LongestCandidate);
      const unsigned char b = At(P, limit);
      earlier[limit] = last_at[b];
      last_at[b] = limit;
    }
    for (std::int32_t c = 1; c <= 255; ++c) {
      if (!AlphabetFlag(c)) continue;
      std::int32_t k = last_at[c];
      while (k > 0 && !PairsEqual(P, k, q)) {
        CheckRange(k, 1, limit);
        k = earlier[k];
      }
      Cell(f, q, c) = k;
    }
  }
}

}  // namespace fsm
