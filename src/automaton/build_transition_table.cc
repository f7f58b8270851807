#include "automaton/automaton.h"

namespace fsm {

void BuildTransitionTable(const ByteString& P, TransitionTable& f) {
  const std::int32_t m = P.length;
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    const std::int32_t first = CheckedAdd(q, 2) < CheckedAdd(m, 1) ? CheckedAdd(q, 2) : CheckedAdd(m, 1);
    for (std::int32_t c = 1; c <= 255; ++c) {
      if (!AlphabetFlag(c)) continue;
      // The largest k <= min(m, q + 1) with P[k] = c and P[1..k-1] = P[q-k+2..q].
      std::int32_t k = first;
      for (;;) {
        k = CheckedSub(k, 1);
        if (k == 0) break;
        if (At(P, k) != c) continue;
        std::int32_t left = CheckedSub(k, 1);
        std::int32_t right = q;
        while (left > 0 && At(P, left) == At(P, right)) {
          left = CheckedSub(left, 1);
          right = CheckedSub(right, 1);
        }
        if (left == 0) break;
      }
      Cell(f, q, c) = k;
    }
  }
}

}  // namespace fsm
