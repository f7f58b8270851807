// The report file: the one way the report's bytes reach the disk. It owns
// the writes, which it loops on through short and interrupted ones, and the
// room preallocated on the disk ahead of them, with its policy:
// - the first FirstBuffersUnallocated buffers of the file are written with
//   nothing preallocated: a report of a few buffers is done before room
//   would pay;
// - past them, a write that runs past the room made so far first makes room
//   up to the next multiple of the step, StepBuffers buffers; a long write
//   is cut at the step's multiples, each piece finding its room made;
// - a write of less than a buffer, the report's last, makes no room;
// - a full disk gives back all room past the end and tries once, in the
//   file's life, to make room for the piece alone; after that, or where the
//   file cannot have room made, nothing more is made. Making room never
//   fails a run;
// - TrimRoom gives back the room past the end: every flush calls it.
// A write refused for want of room (a full disk, a quota, the file-size
// limit) is made again in halves, down to a piece that ends at the next of
// the file system's blocks, before the refusal stands: ext4 and xfs refuse
// a buffered write whole when it does not all fit, so without this a big
// write would leave out what the disk still had room for. The file then
// keeps all that fitted, however the bytes were cut into writes.
// Invariant, at every moment: the room made past the bytes written is at
// most one step, so a process killed at any point leaves at most one step
// past the end of its file.
//
// The calls that reach the file are a FileCalls table: the system's, or a
// test's stand-in that can refuse, shorten, run out of room or have none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace fsm {

// How a report file is reached.
struct FileCalls {
  // One write: the count taken (perhaps fewer than n), or -1 with *error set.
  std::int64_t (*write)(platform::FileHandle file, const void* bytes, std::size_t n, int* error);
  // Room for the bytes from offset to offset + length, the size unchanged.
  platform::Preallocation (*preallocate)(platform::FileHandle file, std::int64_t offset, std::int64_t length);
  // Gives back the room past the file's end.
  void (*trim)(platform::FileHandle file);
  // The file system's block for the file, in bytes (at least 1).
  std::int64_t (*block)(platform::FileHandle file);
};

inline constexpr FileCalls SystemFileCalls = {platform::WriteSome, platform::Preallocate, platform::TrimPreallocation,
                                              platform::BlockSize};

// The most threads that write a report's chunks in turns.
inline constexpr std::size_t MostTurnThreads = 4;

// Which threads write a report file: 0 as many as pay (the ordered
// writer's TurnThreads), 1 the calling thread alone, else exactly so many
// wherever threads can be had (a test's).
inline constexpr std::size_t ThreadsThatPay = 0;
inline constexpr std::size_t CallingThreadAlone = 1;

// An open file for the report, and how it is written.
struct ReportFile {
  platform::FileHandle handle = platform::NoFile;
  const FileCalls* calls = &SystemFileCalls;
  std::size_t threads = ThreadsThatPay;
  // Nanoseconds on a steady clock, for the turns' late-turn rule; nullptr
  // for the system's (a test puts one of its own here).
  std::int64_t (*clock)() = nullptr;
};

// The buffers written before any room is made.
inline constexpr std::int64_t FirstBuffersUnallocated = 4;

// The room made at a time, in buffers: 32 MiB of the report's own.
inline constexpr std::int64_t StepBuffers = 128;

// The state of one report file, from its opening (OpenReportFile).
struct ReportFileState {
  ReportFile file;
  std::int64_t buffer = 1;    // the report's buffer, the unit the room is counted in
  std::int64_t block = 1;     // the file system's block, the smallest piece a refusal for room is tried again with
  std::int64_t written = 0;   // bytes the system took: the file's size
  std::int64_t room_end = 0;  // room is made up to here; at most written + one step
  bool preallocating = true;  // false once room can be made no more
  bool retried = false;       // the one retry after a full disk is used up
};

// A file just opened for a report whose buffer holds `buffer` bytes (at least 1).
ReportFileState OpenReportFile(ReportFile file, std::size_t buffer);

// True once the first buffers are written: room is made from here on.
inline bool PastFirstBuffers(const ReportFileState& f) { return f.written >= FirstBuffersUnallocated * f.buffer; }

// Writes the n bytes, all of them unless the system refuses: 0, or the
// refusal's code (a write that takes nothing without a code is refused
// with platform::NoProgressError). A refusal for room stands only for a
// piece that ends at a block's end, or is the whole rest of the bytes.
int WriteToFile(ReportFileState& f, const unsigned char* bytes, std::size_t n);

// Gives back the room made past the end, if any.
void TrimRoom(ReportFileState& f);

}  // namespace fsm
