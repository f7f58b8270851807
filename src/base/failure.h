// How a run fails. A check that fails raises a RunFailure, which abandons the
// rest of the run and carries three things to the failure report: the class
// name, the message, and the code offset of the check that detected it (its
// return address, counted from the start of the program's image).
//
// The raise helpers are never inlined, so that their return address lies in
// the routine that made the check; the check helpers below are always
// inlined into their caller for the same reason. Raising allocates nothing
// of its own: the failure is formatted into its fixed storage, and the C++
// runtime keeps an emergency store for a small thrown object when the heap
// has no room.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/platform.h"

namespace fsm {

struct RunFailure {
  const char* class_name;  // "EInOutError", "EOutOfMemory", "ERangeError", "EIntOverflow"
  char message[48];        // fixed storage, so that a failure can be raised when memory is short
  std::uint32_t offset;    // code offset of the failed check from the image start
};

// The file errors whose codes have a message of their own, and the codes
// that stand for each: the four of Windows, and the POSIX codes of the same
// conditions (a missing file; a bad name; too many open files; access
// denied, which covers a file that is busy and output.txt that is input.txt).
// Every other code is reported by its number, as "I/O error n".
struct NamedFileError {
  const char* message;
  int windows_code;
  int posix_codes[6];  // 0 after the last
};
extern const NamedFileError NamedFileErrors[4];

// The message of a file error code in the platform's numbers: the named one
// of its row of NamedFileErrors, or "I/O error n".
void FileErrorMessage(int error, platform::ErrorCodes codes, char (&message)[sizeof RunFailure::message]);

// A file operation or write failed with the platform's error code.
[[noreturn, gnu::noinline]] void RaiseInOutError(int error);
// The failure RaiseInOutError raises, as if the check had been made by the
// call that returns to return_address.
RunFailure InOutFailureAt(int error, const void* return_address);
// Memory for the input could not be obtained.
[[noreturn, gnu::noinline]] void RaiseOutOfMemory();
// An index lay outside its bounds.
[[noreturn, gnu::noinline]] void RaiseRangeError();
// A signed 32-bit result did not fit.
[[noreturn, gnu::noinline]] void RaiseIntOverflow();

// Raises the range failure unless low <= i <= high.
[[gnu::always_inline]] inline void CheckRange(std::int64_t i, std::int64_t low, std::int64_t high) {
  if (i < low || i > high) [[unlikely]]
    RaiseRangeError();
}

// a + b, or the overflow failure.
[[gnu::always_inline]] inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) [[unlikely]]
    RaiseIntOverflow();
  return sum;
}

// a - b, or the overflow failure.
[[gnu::always_inline]] inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) [[unlikely]]
    RaiseIntOverflow();
  return difference;
}

}  // namespace fsm
