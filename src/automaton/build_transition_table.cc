#include <cstring>

#include "automaton/automaton.h"

namespace fsm {
namespace {

// The last position j <= k with P[j] = c, or 0 when P[1..k] has no c: the
// candidates from k down whose byte differs from c, passed over at once.
// P[1..k] must lie within P.
[[gnu::always_inline]] inline std::int32_t LastAtOrBefore(const ByteString& P, std::int32_t k, unsigned char c) {
  CheckRange(k, 1, P.length);
#if defined(__GLIBC__)
  const void* hit = ::memrchr(P.bytes, c, static_cast<std::size_t>(k));
  return hit == nullptr ? 0 : static_cast<std::int32_t>(static_cast<const unsigned char*>(hit) - P.bytes) + 1;
#else
  while (k > 0 && P.bytes[k - 1] != c) --k;
  return k;
#endif
}

// Whether P[1..k-1] equals P[q-k+2..q]: the k-1 pairs of step 4, compared at
// once. Both ranges must lie within P.
[[gnu::always_inline]] inline bool PairsEqual(const ByteString& P, std::int32_t k, std::int32_t q) {
  const std::int32_t pairs = CheckedSub(k, 1);
  if (pairs == 0) return true;
  const std::int32_t from = CheckedAdd(CheckedSub(q, k), 2);
  CheckRange(pairs, 1, P.length);
  CheckRange(from, 1, P.length);
  CheckRange(q, 1, P.length);
  return std::memcmp(P.bytes, P.bytes + (from - 1), static_cast<std::size_t>(pairs)) == 0;
}

}  // namespace

void BuildTransitionTable(const ByteString& P, TransitionTable& f) {
  const std::int32_t m = P.length;
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    const std::int32_t first = CheckedAdd(q, 2) < CheckedAdd(m, 1) ? CheckedAdd(q, 2) : CheckedAdd(m, 1);
    for (std::int32_t c = 1; c <= 255; ++c) {
      if (!AlphabetFlag(c)) continue;
      // The largest k <= min(m, q + 1) with P[k] = c and P[1..k-1] = P[q-k+2..q]:
      // the candidates from the longest down, each compared byte for byte.
      std::int32_t k = first;
      for (;;) {
        k = CheckedSub(k, 1);
        if (k == 0) break;
        k = LastAtOrBefore(P, k, static_cast<unsigned char>(c));
        if (k == 0) break;
        if (PairsEqual(P, k, q)) break;
      }
      Cell(f, q, c) = k;
    }
  }
}

}  // namespace fsm
