// A byte string: T and P. Positions count from 1, as the report counts them,
// and run 1..length; At reads a byte by its position and checks that bound,
// which is how every read of T or P is checked.
#pragma once

#include <cstdint>

#include "base/failure.h"

namespace fsm {

// Storage belongs to whoever filled it (the input reader) and lives for the
// whole run; the longest string that positions can count is 2^31 - 1 bytes.
struct ByteString {
  const unsigned char* bytes = nullptr;
  std::int32_t length = 0;
};

// The byte at 1-based position i, or the range failure.
[[gnu::always_inline]] inline unsigned char At(const ByteString& s, std::int32_t i) {
  CheckRange(i, 1, s.length);
  return s.bytes[i - 1];
}

}  // namespace fsm
