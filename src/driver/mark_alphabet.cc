/*
 * Flags each byte that occurs in the pattern.
 */
#include "automaton/automaton.h"
#include "driver/driver.h"

namespace fsm {

void MarkAlphabet(const ByteString& P) {
  // Positions count from 1; an empty pattern flags nothing.
  for (std::int32_t i = 1; i <= P.length; ++i) AlphabetFlag(At(P, i)) = true;
}

}  // namespace fsm
