// The explanation report: the text sink on output.txt and the two stages that
// write the report's sections after the heading, the description of the
// automaton with its transition table, and the trace of the automaton over T.
//
// Writes are buffered, and full buffers go to the system while the report
// goes on, each written by the thread that filled it, right after filling
// it (a long trace's in chunks, by a few threads in turns, one write after
// the other: ordered_writer.h).
// A failed write leaves a sticky error holding the system's code; from then
// on nothing more reaches the file, and the next I/O check (CheckReport)
// raises EInOutError with that code and the code offset of the call that
// handed the refused bytes over. So the file holds exactly the bytes the
// system accepted before the failure, and the refused write is the failure
// reported, whatever the run meets after it.
//
// The buffer belongs to the stream alone. A writer that puts its bytes
// together in place (a grid row, trace lines) asks for room with
// ReserveReport, stores into it and hands back the end of what it wrote
// with CommitReport; every other write goes through the Write functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "automaton/automaton.h"
#include "base/byte_string.h"
#include "base/failure.h"
#include "platform/platform.h"
#include "report/report_file.h"

namespace fsm {

// The stream's state: its buffer, how much of it holds report, and the
// writer that takes the buffers to the file. Known only to the stream.
struct ReportBuffer;

struct ReportStream {
  platform::FileHandle file = platform::NoFile;
  // How the file is reached: the system's calls, unless a test puts its
  // stand-in here before the stream is opened on a handle.
  const FileCalls* calls = &SystemFileCalls;
  // Which threads write (ReportFile::threads): as many as pay, unless a
  // test puts its choice here as it puts its calls, and its clock.
  std::size_t threads = ThreadsThatPay;
  std::int64_t (*clock)() = nullptr;
  // How long the calling thread has waited for a processor (the starved-
  // thread rule): the system's count, unless a test puts its own here.
  std::int64_t (*waiting)() = nullptr;
  // The sticky error, set once, by the stream alone: the code of the first
  // refused write it has learnt of (0 while none is), and the code offset of
  // the call that handed the refused bytes over.
  int error = 0;
  const void* error_site = nullptr;
  ReportBuffer* buffer = nullptr;  // allocated when the stream is opened
};

// The report on output.txt, shared by the driver and both report stages.
extern ReportStream Report;

// How many bytes the report gathers before it hands them to the system:
// enough that the system sees few, big writes.
inline constexpr std::size_t ReportCapacity = std::size_t{1} << 18;

// The most room one ReserveReport may ask for.
inline constexpr std::size_t LargestReservation = 2048;

// Attaches the stream to an open file, with an empty buffer that gathers
// capacity bytes (at least 1) and no error; EOutOfMemory when the buffer
// cannot be had. The file is the stream's from the start, so that a
// failure still closes it. An earlier use of the stream is dropped.
void OpenReport(ReportStream& s, platform::FileHandle file, std::size_t capacity = ReportCapacity);
// The same on a report file described whole: a test's stand-in for the system.
void OpenReport(ReportStream& s, ReportFile file, std::size_t capacity = ReportCapacity);

// The stream as it is before it is opened: no buffer, no file, no error, and
// the system's calls. The file is not closed.
void ResetReport(ReportStream& s);

// Hands every buffered byte to the system, looping on short and interrupted
// writes; gives back any room on the disk made past the file's end. False
// when a write failed, now or before; the buffer is empty after.
bool FlushReport(ReportStream& s);

// How many bytes the report has been given so far: those written, those
// buffered, and those dropped after a refused write.
std::int64_t ReportLength(const ReportStream& s);

// How many bytes the stream holds, not yet handed to the system: less than
// its buffer's capacity between any two calls.
std::size_t ReportUsed(const ReportStream& s);

// The failure the I/O check raises for the stream's error.
RunFailure ReportWriteFailure(const ReportStream& s);
[[noreturn, gnu::noinline]] void RaiseWriteFailure(const ReportStream& s);

// A stretch of the buffer that a writer fills in place: every byte from begin
// up to end may be stored to.
struct ReportRoom {
  unsigned char* begin;  // just after the bytes already in the report
  unsigned char* end;    // at least the room asked for past begin
};

// Room for n bytes, n <= LargestReservation, after the bytes already in the
// report. Nothing stored there is part of the report until it is committed.
ReportRoom ReserveReport(ReportStream& s, std::size_t n);

// Makes the bytes from the last room's begin up to end part of the report;
// end lies within that room, and the room is used up. A full buffer goes to
// the system here.
void CommitReport(ReportStream& s, const unsigned char* end);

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
    RaiseWriteFailure(s);
}

// A line of its own: the text and a line end, then the I/O check.
void WriteTextLine(ReportStream& s, std::string_view text);

// The report written in turns, as a long trace is (trace_turns.cc): after
// the bytes the stream holds, which go first, chunk k is put together by
// one of `threads` threads in a buffer of its own (TurnBuffer) and written
// by that thread when its turn comes, after chunk k - 1; the protocol is
// the ordered writer's (WriteTurns). Between BeginReportTurns and
// EndReportTurns nothing else uses the stream.

// How many threads pay for turns on a trace of `chunks` chunks; 1 for none.
std::size_t ReportTurnThreads(const ReportStream& s, std::int64_t chunks);
// The bytes a stream's buffer gathers: the unit the chunks are sized in.
std::size_t ReportBufferBytes(const ReportStream& s);
// Sets up turns for `threads` threads, each with a buffer of room bytes;
// false, the stream unchanged, when their buffers cannot be had or a write
// was refused before.
bool BeginReportTurns(ReportStream& s, std::size_t threads, std::size_t room);
unsigned char* TurnBuffer(const ReportStream& s, std::size_t thread);
// Writes, in the first turn, the bytes the stream holds; then as
// WriteReportInTurn.
bool WriteReportHeadInTurn(ReportStream& s, const void* site);
// Waits for turn k (0 for the first), writes its n bytes at a TurnBuffer
// (after those carried from the turn before, which go in front of them)
// unless a write in turn was refused before, and passes the turn on; false
// once one has been refused, this one or one before. A refusal carries
// `site` as its code offset.
bool WriteReportInTurn(ReportStream& s, std::uint64_t k, unsigned char* bytes, std::size_t n, const void* site);
// True once a write in turn has been refused: no more chunks need filling.
bool ReportTurnRefused(const ReportStream& s);
// Tells the turns how long the calling thread of theirs has waited for a
// processor since it began, of how long: a starved thread ends them.
void NoteReportTurnWaiting(ReportStream& s, std::int64_t waited, std::int64_t elapsed);
// True once the turns are crowded out by other work: no more chunks are
// to be claimed, and the thread that called BeginReportTurns goes on alone.
bool ReportTurnsCrowded(const ReportStream& s);
// After every thread has ended: the chunks that went through their turns
// are the report's, the stream holds what the last turn carried over, and
// a refusal among them is its error.
void EndReportTurns(ReportStream& s);

// Writes the description of the automaton and its table as a grid, one
// separator row and one data row per byte of the Alphabet, in byte order.
void PrintTransitionTable(const TransitionTable& f, std::int32_t m);

// Writes the trace of the automaton over T: one line per byte with the state
// before it and the cell that leads on, and a match tail where the new state
// is m. A byte 0 in T fails its column check after half its line is written.
void ScanText(const ByteString& T, const TransitionTable& f, std::int32_t m);

}  // namespace fsm
