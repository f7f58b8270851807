#include <cstdlib>
#include <cstring>

#include "report/decimal.h"
#include "report/report.h"

namespace fsm {

ReportStream Report;

// Invariant, between any two calls: used <= capacity. The storage holds
// LargestReservation bytes more than the capacity, so that a room can be
// had whatever the capacity: a room that reaches past the capacity is
// handed to the system as soon as it is committed.
struct ReportBuffer {
  unsigned char* bytes;  // capacity + LargestReservation bytes
  std::size_t capacity;  // bytes gathered before they go to the system
  std::size_t used;      // bytes of report waiting in bytes
};

namespace {

// Where the bytes start in the one allocation that holds the buffer: past
// its fields, at the alignment of the allocation itself.
constexpr std::size_t BytesOffset = 64;
static_assert(sizeof(ReportBuffer) <= BytesOffset);

// Hands n bytes to the system, all of them unless a write fails.
bool HandOver(ReportStream& s, const unsigned char* bytes, std::size_t n) {
  while (n > 0) {
    int error = 0;
    std::int64_t put = s.write(s.file, bytes, n, &error);
    if (put < 0) {
      if (platform::IsInterrupted(error)) continue;
      s.error = error != 0 ? error : platform::NoProgressError();
      return false;
    }
    if (put == 0) {
      s.error = platform::NoProgressError();
      return false;
    }
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

void OpenReport(ReportStream& s, platform::FileHandle file, std::size_t capacity) {
  s.file = file;
  s.error = 0;
  if (capacity == 0) capacity = 1;
  if (s.buffer != nullptr && s.buffer->capacity != capacity) {
    std::free(s.buffer);
    s.buffer = nullptr;
  }
  if (s.buffer == nullptr) {
    void* storage = std::malloc(BytesOffset + capacity + LargestReservation);
    if (storage == nullptr) RaiseOutOfMemory();
    s.buffer = static_cast<ReportBuffer*>(storage);
    s.buffer->bytes = static_cast<unsigned char*>(storage) + BytesOffset;
    s.buffer->capacity = capacity;
  }
  s.buffer->used = 0;
}

void ResetReport(ReportStream& s) {
  std::free(s.buffer);
  s = ReportStream{};
}

bool FlushReport(ReportStream& s) {
  // A stream whose buffer could not be had holds nothing.
  if (s.buffer == nullptr) return s.error == 0;
  ReportBuffer& b = *s.buffer;
  std::size_t n = b.used;
  b.used = 0;
  // After a failure nothing more reaches the file.
  if (s.error != 0) return false;
  return HandOver(s, b.bytes, n);
}

ReportRoom ReserveReport(ReportStream& s, std::size_t n) {
  CheckRange(static_cast<std::int64_t>(n), 0, LargestReservation);
  ReportBuffer& b = *s.buffer;
  if (b.capacity - b.used < n) FlushReport(s);
  const std::size_t end = b.capacity > b.used + n ? b.capacity : b.used + n;
  return ReportRoom{b.bytes + b.used, b.bytes + end};
}

void CommitReport(ReportStream& s, const unsigned char* end) {
  ReportBuffer& b = *s.buffer;
  const std::int64_t used = end - b.bytes;
  CheckRange(used, static_cast<std::int64_t>(b.used), static_cast<std::int64_t>(b.capacity + LargestReservation));
  b.used = static_cast<std::size_t>(used);
  if (b.used > b.capacity) FlushReport(s);
}

void WriteBytes(ReportStream& s, const void* bytes, std::size_t n) {
  // An empty string may come without storage (a null pointer), which memcpy must not see.
  if (n == 0) return;
  ReportBuffer& b = *s.buffer;
  auto* from = static_cast<const unsigned char*>(bytes);
  if (n > b.capacity - b.used) {
    // Too big for what is free: what is buffered goes first, then a string
    // as long as the buffer goes straight from where it is.
    if (!FlushReport(s)) return;
    if (n >= b.capacity) {
      HandOver(s, from, n);
      return;
    }
  }
  std::memcpy(b.bytes + b.used, from, n);
  b.used += n;
}

void WriteByte(ReportStream& s, unsigned char byte) { WriteBytes(s, &byte, 1); }

void WriteInt(ReportStream& s, std::int32_t v) { WriteIntWidth(s, v, 0); }

void WriteIntWidth(ReportStream& s, std::int32_t v, std::int32_t w) {
  unsigned char text[16];
  unsigned char* digits = text;
  if (v < 0) *digits++ = '-';
  const auto magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  const std::size_t length = static_cast<std::size_t>(PutDecimal(digits, magnitude) - text);
  for (std::int64_t pad = std::int64_t{w} - static_cast<std::int64_t>(length); pad > 0; --pad) WriteByte(s, ' ');
  WriteBytes(s, text, length);
}

void WriteLineEnd(ReportStream& s) { WriteBytes(s, "\r\n", 2); }

void WriteTextLine(ReportStream& s, std::string_view text) {
  WriteBytes(s, text.data(), text.size());
  WriteLineEnd(s);
  CheckReport(s);
}

}  // namespace fsm
