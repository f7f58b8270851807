#include "base/failure.h"

#include <cstdint>
#include <cstring>
#include <string>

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

}  // namespace

RunFailure InOutFailureAt(int error, const void* return_address) {
  RunFailure failure{"EInOutError", {}, OffsetOf(return_address)};
  std::strncpy(failure.message, platform::FileErrorMessage(error).c_str(), sizeof failure.message - 1);
  return failure;
}

void RaiseInOutError(int error) { throw InOutFailureAt(error, __builtin_return_address(0)); }

void RaiseOutOfMemory() { Raise("EOutOfMemory", "Out of memory", OffsetOf(__builtin_return_address(0))); }

void RaiseRangeError() { Raise("ERangeError", "Range check error", OffsetOf(__builtin_return_address(0))); }

void RaiseIntOverflow() { Raise("EIntOverflow", "Integer overflow", OffsetOf(__builtin_return_address(0))); }

}  // namespace fsm
