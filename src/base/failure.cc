#include "base/failure.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/decimal.h"
#include "platform/platform.h"

namespace fsm {

// The errno names are those of every POSIX system, each with its own numbers
// (Emscripten's differ from Linux's); the Windows codes are GetLastError's.
const NamedFileError NamedFileErrors[4] = {
    {"File not found", 2, {ENOENT}},
    {"Invalid filename", 3, {ENOTDIR, ENAMETOOLONG, ELOOP}},
    {"Too many open files", 4, {EMFILE, ENFILE}},
    {"File access denied", 5, {EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY}},
};

namespace {

// The class names and messages of the failures that are not file errors.
struct FailureText {
  const char* class_name;
  const char* message;
};
constexpr FailureText OutOfMemory{"EOutOfMemory", "Out of memory"};
constexpr FailureText RangeError{"ERangeError", "Range check error"};
constexpr FailureText IntOverflow{"EIntOverflow", "Integer overflow"};
constexpr const char* InOutError = "EInOutError";

// The offset of the caller's call instruction: one byte before the return
// address, so that a call that ends its routine still names that routine.
[[gnu::always_inline]] inline std::uint32_t OffsetOf(const void* return_address) {
  auto address = reinterpret_cast<std::uintptr_t>(return_address) - 1;
  return static_cast<std::uint32_t>(address - platform::ImageBase());
}

[[noreturn]] void Raise(const FailureText& text, std::uint32_t offset) {
  RunFailure failure{text.class_name, {}, offset};
  std::strncpy(failure.message, text.message, sizeof failure.message - 1);
  throw failure;
}

const char* NamedMessage(int error, platform::ErrorCodes codes) {
  for (const NamedFileError& named : NamedFileErrors) {
    if (codes == platform::ErrorCodes::Windows) {
      if (named.windows_code == error) return named.message;
      continue;
    }
    for (int code : named.posix_codes) {
      if (code == 0) break;
      if (code == error) return named.message;
    }
  }
  return nullptr;
}

}  // namespace

void FileErrorMessage(int error, platform::ErrorCodes codes, char (&message)[sizeof RunFailure::message]) {
  if (const char* named = NamedMessage(error, codes)) {
    std::strncpy(message, named, sizeof message - 1);
    message[sizeof message - 1] = '\0';
    return;
  }
  // "I/O error n"
  static constexpr char prefix[] = "I/O error ";
  unsigned char digits[16];
  const std::size_t n = static_cast<std::size_t>(PutSignedDecimal(digits, error) - digits);
  std::memcpy(message, prefix, sizeof prefix - 1);
  std::memcpy(message + sizeof prefix - 1, digits, n);
  message[sizeof prefix - 1 + n] = '\0';
}

RunFailure InOutFailureAt(int error, const void* return_address) {
  RunFailure failure{InOutError, {}, OffsetOf(return_address)};
  FileErrorMessage(error, platform::SystemErrorCodes(), failure.message);
  return failure;
}

void RaiseInOutError(int error) { throw InOutFailureAt(error, __builtin_return_address(0)); }

void RaiseOutOfMemory() { Raise(OutOfMemory, OffsetOf(__builtin_return_address(0))); }

void RaiseRangeError() { Raise(RangeError, OffsetOf(__builtin_return_address(0))); }

void RaiseIntOverflow() { Raise(IntOverflow, OffsetOf(__builtin_return_address(0))); }

}  // namespace fsm
