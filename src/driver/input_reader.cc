#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/driver.h"

namespace fsm {
namespace {

// The most one read asks of the system, and so the most by which a line's
// storage runs ahead of the bytes it holds.
constexpr std::size_t ReadChunk = std::size_t{1} << 20;
// A line of more bytes than positions can count cannot be held.
constexpr std::int64_t LongestValue = std::numeric_limits<std::int32_t>::max();

// Storage a line is read into: the value grows at the front while the bytes
// not yet looked at lie between scanned and filled.
struct LineStorage {
  unsigned char* bytes = nullptr;
  std::size_t capacity = 0;
  std::size_t value = 0;    // length of the value kept so far
  std::size_t scanned = 0;  // bytes looked at
  std::size_t filled = 0;   // bytes present
};

// The room the next read asks for: one block, or where the file's size is
// known and less is left, what is left and one byte more, in which the read
// after it finds the end of the file.
std::size_t NextRead(const InputReader& reader) {
  if (reader.size >= 0 && reader.size - reader.consumed >= 0 &&
      reader.size - reader.consumed < static_cast<std::int64_t>(ReadChunk))
    return static_cast<std::size_t>(reader.size - reader.consumed) + 1;
  return ReadChunk;
}

// Makes the storage hold at least wanted bytes. It grows by what the next
// read needs and never by a guess at what is to come, so that the lines
// after the second cost nothing and a line's storage exceeds it by at most
// one block, whether the file's size is known or not. A large block grows
// where it lies, its pages moved rather than its bytes copied (the C
// library's realloc of a mapped block).
void Grow(LineStorage& line, std::size_t wanted) {
  if (wanted <= line.capacity) return;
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

  // The bytes that followed the last line end in its block start this line.
  LineStorage line;
  if (reader.pending_length > 0) {
    Grow(line, reader.pending_length);
    std::memcpy(line.bytes, reader.pending, reader.pending_length);
  }
  line.filled = reader.pending_length;
  reader.pending = nullptr;
  reader.pending_length = 0;

  for (;;) {
    switch (line.scanned < line.filled ? Scan(line) : LineEnd::None) {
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
    const std::size_t room = NextRead(reader);
    Grow(line, line.filled + room);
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
