#include "base/failure.h"

#include <cstdint>
#include <cstring>

#include "base/decimal.h"
#include "platform/platform.h"

namespace fsm {
namespace {

// The offset of the caller's call instruction: one byte before the return
// address, so that a call that ends its routine still names that routine.
[[gnu::always_inline]] inline std::uint32_t OffsetOf(const void* return_address) {
  auto address = reinterpret_cast<std::uintptr_t>(return_address) - 1;
  return static_cast<std::uint32_t>(address - platform::ImageBase());
}

[[noreturn]] void Raise(const char* class_name, const char* message, std::uint32_t offset) {
  RunFailure failure{class_name, {}, offset};
  std::strncpy(failure.message, message, sizeof failure.message - 1);
  throw failure;
}

// "I/O error n", the message of a file error code without one of its own.
void NumberedMessage(int error, char (&message)[sizeof RunFailure::message]) {
  static constexpr char prefix[] = "I/O error ";
  unsigned char digits[16];
  const std::size_t n = static_cast<std::size_t>(PutSignedDecimal(digits, error) - digits);
  std::memcpy(message, prefix, sizeof prefix - 1);
  std::memcpy(message + sizeof prefix - 1, digits, n);
  message[sizeof prefix - 1 + n] = '\0';
}

}  // namespace

RunFailure InOutFailureAt(int error, const void* return_address) {
  RunFailure failure{"EInOutError", {}, OffsetOf(return_address)};
  if (const char* named = platform::NamedErrorMessage(error)) {
    std::strncpy(failure.message, named, sizeof failure.message - 1);
  } else {
    NumberedMessage(error, failure.message);
  }
  return failure;
}

void RaiseInOutError(int error) { throw InOutFailureAt(error, __builtin_return_address(0)); }

void RaiseOutOfMemory() { Raise("EOutOfMemory", "Out of memory", OffsetOf(__builtin_return_address(0))); }

void RaiseRangeError() { Raise("ERangeError", "Range check error", OffsetOf(__builtin_return_address(0))); }

void RaiseIntOverflow() { Raise("EIntOverflow", "Integer overflow", OffsetOf(__builtin_return_address(0))); }

}  // namespace fsm
