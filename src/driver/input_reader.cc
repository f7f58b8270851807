#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/driver.h"

namespace fsm {
namespace {

// The most one read asks of the system.
constexpr std::size_t ReadChunk = std::size_t{1} << 20;
// A line of more bytes than positions can count cannot be held.
constexpr std::int64_t LongestValue = std::numeric_limits<std::int32_t>::max();
// Storage for a line whose length nothing tells beforehand.
constexpr std::size_t FirstGuess = std::size_t{1} << 16;

// Storage a line is read into: the value grows at the front while the bytes
// not yet looked at lie between scanned and filled.
struct LineStorage {
  unsigned char* bytes = nullptr;
  std::size_t capacity = 0;
  std::size_t value = 0;    // length of the value kept so far
  std::size_t scanned = 0;  // bytes looked at
  std::size_t filled = 0;   // bytes present
};

// Sized from what is left of the file, so that a line is read straight into
// its final place: never reallocated, never copied. Where that much cannot be
// had at once, a small start grows as needed.
void Allocate(LineStorage& line, const InputReader& reader) {
  std::size_t wanted = FirstGuess;
  if (reader.size >= 0) {
    std::int64_t left = reader.size - reader.consumed + static_cast<std::int64_t>(reader.pending_length);
    if (left > LongestValue) left = LongestValue;
    wanted = static_cast<std::size_t>(left) + 1;
  }
  if (wanted < reader.pending_length + 1) wanted = reader.pending_length + 1;
  line.bytes = static_cast<unsigned char*>(std::malloc(wanted));
  if (line.bytes == nullptr && wanted > ReadChunk) {
    wanted = ReadChunk;
    if (wanted < reader.pending_length + 1) wanted = reader.pending_length + 1;
    line.bytes = static_cast<unsigned char*>(std::malloc(wanted));
  }
  if (line.bytes == nullptr) RaiseOutOfMemory();
  line.capacity = wanted;
}

void Grow(LineStorage& line) {
  std::size_t wanted = line.capacity * 2;
  auto* bytes = static_cast<unsigned char*>(std::realloc(line.bytes, wanted));
  if (bytes == nullptr) {
    // A failure frees the line's storage: nothing is left unreachable.
    std::free(line.bytes);
    RaiseOutOfMemory();
  }
  line.bytes = bytes;
  line.capacity = wanted;
}

enum class LineEnd { None, Newline, EndOfData };

// Looks at the bytes not yet scanned: keeps every byte but CR in the value,
// and stops at the first LF or byte 26. The bytes are searched with memchr
// and kept in runs, so a line costs a few passes at memory speed.
LineEnd Scan(LineStorage& line) {
  unsigned char* bytes = line.bytes;
  std::size_t value = line.value;
  std::size_t k = line.scanned;
  std::size_t stop = line.filled;
  LineEnd end = LineEnd::None;
  if (const void* lf = std::memchr(bytes + k, '\n', stop - k)) {
    stop = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes);
    end = LineEnd::Newline;
  }
  if (const void* sub = std::memchr(bytes + k, 0x1A, stop - k)) {
    stop = static_cast<std::size_t>(static_cast<const unsigned char*>(sub) - bytes);
    end = LineEnd::EndOfData;
  }
  while (k < stop) {
    const void* cr = std::memchr(bytes + k, '\r', stop - k);
    const std::size_t run_end =
        cr != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - bytes) : stop;
    // Until the first CR the value is where it was read; after it, it moves down.
    if (value != k) std::memmove(bytes + value, bytes + k, run_end - k);
    value += run_end - k;
    k = cr != nullptr ? run_end + 1 : stop;
  }
  line.value = value;
  line.scanned = stop;
  if (value > static_cast<std::size_t>(LongestValue)) {
    std::free(line.bytes);
    RaiseOutOfMemory();
  }
  return end;
}

ByteString Value(const LineStorage& line) { return ByteString{line.bytes, static_cast<std::int32_t>(line.value)}; }

}  // namespace

ByteString ReadInputLine(InputReader& reader) {
  if (reader.end_of_data) return ByteString{};

  LineStorage line;
  Allocate(line, reader);
  if (reader.pending_length > 0) std::memcpy(line.bytes, reader.pending, reader.pending_length);
  line.filled = reader.pending_length;
  reader.pending = nullptr;
  reader.pending_length = 0;

  for (;;) {
    switch (Scan(line)) {
      case LineEnd::Newline:
        // What follows the LF in this block starts the next line.
        reader.pending = line.bytes + line.scanned + 1;
        reader.pending_length = line.filled - line.scanned - 1;
        return Value(line);
      case LineEnd::EndOfData:
        reader.end_of_data = true;
        return Value(line);
      case LineEnd::None:
        break;
    }
    // Everything is scanned: the dropped bytes' room is free again.
    line.filled = line.scanned = line.value;
    if (line.filled == line.capacity) Grow(line);
    std::size_t room = line.capacity - line.filled;
    if (room > ReadChunk) room = ReadChunk;
    int error = 0;
    std::int64_t got = platform::ReadSome(reader.file, line.bytes + line.filled, room, &error);
    if (got < 0) {
      std::free(line.bytes);
      RaiseInOutError(error);
    }
    if (got == 0) {
      reader.end_of_data = true;
      return Value(line);
    }
    reader.consumed += got;
    line.filled += static_cast<std::size_t>(got);
  }
}

}  // namespace fsm
