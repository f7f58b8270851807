#include <cstdlib>
#include <cstring>

#include "report/report.h"

namespace fsm {

ReportStream Report;

namespace {

// Large enough that the system sees few, big writes.
constexpr std::size_t BufferSize = std::size_t{1} << 18;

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

void OpenReport(ReportStream& s, platform::FileHandle file) {
  // The file is the stream's from here on, so that a failure still closes it.
  s.file = file;
  if (s.buffer == nullptr) {
    s.buffer = static_cast<unsigned char*>(std::malloc(BufferSize));
    if (s.buffer == nullptr) RaiseOutOfMemory();
    s.capacity = BufferSize;
  }
  s.used = 0;
  s.error = 0;
}

bool FlushReport(ReportStream& s) {
  std::size_t n = s.used;
  s.used = 0;
  // After a failure nothing more reaches the file.
  if (s.error != 0) return false;
  return HandOver(s, s.buffer, n);
}

void WriteBytes(ReportStream& s, const void* bytes, std::size_t n) {
  // An empty string may come without storage (a null pointer), which memcpy must not see.
  if (n == 0) return;
  auto* from = static_cast<const unsigned char*>(bytes);
  if (n <= s.capacity - s.used) {
    std::memcpy(s.buffer + s.used, from, n);
    s.used += n;
    return;
  }
  // Too big for what is free: what is buffered goes first, then a string
  // longer than the buffer goes straight from where it is.
  if (!FlushReport(s)) return;
  if (n >= s.capacity) {
    HandOver(s, from, n);
    return;
  }
  std::memcpy(s.buffer, from, n);
  s.used = n;
}

void WriteByte(ReportStream& s, unsigned char byte) {
  if (s.used == s.capacity) FlushReport(s);
  s.buffer[s.used++] = byte;
}

namespace {

// The decimal digits of v, written backwards ending at end; returns their start.
unsigned char* FormatInt(std::int32_t v, unsigned char* end) {
  auto magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  do {
    *--end = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--end = '-';
  return end;
}

}  // namespace

void WriteInt(ReportStream& s, std::int32_t v) { WriteIntWidth(s, v, 0); }

void WriteIntWidth(ReportStream& s, std::int32_t v, std::int32_t w) {
  unsigned char text[16];
  unsigned char* end = text + sizeof text;
  unsigned char* start = FormatInt(v, end);
  for (std::int64_t pad = std::int64_t{w} - (end - start); pad > 0; --pad) WriteByte(s, ' ');
  WriteBytes(s, start, static_cast<std::size_t>(end - start));
}

void WriteLineEnd(ReportStream& s) { WriteBytes(s, "\r\n", 2); }

}  // namespace fsm
