// The explanation report: the text sink on output.txt and the two stages that
// write the report's sections after the heading, the description of the
// automaton with its transition table, and the trace of the automaton over T.
//
// Writes are buffered. A failed write to the system leaves a sticky error
// holding the system's code; from then on nothing more reaches the file, and
// the next I/O check (CheckReport) raises EInOutError with that code. So the
// file holds exactly the bytes the system accepted before the failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "automaton/automaton.h"
#include "base/byte_string.h"
#include "base/failure.h"
#include "platform/platform.h"

namespace fsm {

// One write to the system: the count it accepted, or -1 with *error set.
// The report's only way to the file, and so the seam that tests replace.
using WriteFunction = std::int64_t (*)(platform::FileHandle file, const void* bytes, std::size_t n, int* error);

struct ReportStream {
  platform::FileHandle file = platform::NoFile;
  WriteFunction write = platform::WriteSome;
  unsigned char* buffer = nullptr;  // capacity bytes, allocated when the stream is opened
  std::size_t used = 0;
  std::size_t capacity = 0;
  int error = 0;  // the code of the first failed write; 0 while all succeeded
};

// The report on output.txt, shared by the driver and both report stages.
extern ReportStream Report;

// The room a trace line is put together in: its longest form and the spill of its last fixed-size store.
inline constexpr std::size_t LongestTraceLine = 160;

// Attaches the stream to an open file with an empty buffer and no error.
void OpenReport(ReportStream& s, platform::FileHandle file);

// Hands every buffered byte to the system, looping on short and interrupted
// writes. False when a write failed, now or before; the buffer is empty after.
bool FlushReport(ReportStream& s);

// Writes the bytes unchanged.
void WriteBytes(ReportStream& s, const void* bytes, std::size_t n);
// Writes one byte.
void WriteByte(ReportStream& s, unsigned char byte);
// Writes v in decimal, with a leading "-" when negative.
void WriteInt(ReportStream& s, std::int32_t v);
// Writes v right-aligned in a field of w bytes; a longer number is written whole.
void WriteIntWidth(ReportStream& s, std::int32_t v, std::int32_t w);
// Ends the line with CR LF.
void WriteLineEnd(ReportStream& s);

// The I/O check: EInOutError with the failed write's code, if there was one.
[[gnu::always_inline]] inline void CheckReport(const ReportStream& s) {
  if (s.error != 0) [[unlikely]]
    RaiseInOutError(s.error);
}

// Writes byte n times to the Report, one checked write each; nothing for n <= 0.
void WriteRepeated(std::int32_t n, unsigned char byte);

// Writes the description of the automaton and its table as a grid, one
// separator row and one data row per byte of the Alphabet, in byte order.
void PrintTransitionTable(const TransitionTable& f, std::int32_t m);

// Writes the trace of the automaton over T: one line per byte with the state
// before it and the cell that leads on, and a match tail where the new state
// is m. A byte 0 in T fails its column check after half its line is written.
void ScanText(const ByteString& T, const TransitionTable& f, std::int32_t m);

}  // namespace fsm
