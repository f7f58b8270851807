// The report file's writes and the room made ahead of them; the policy and
// its invariant are report_file.h's.
#include "report/report_file.h"

namespace fsm {
namespace {

// A full disk: all room past the end goes back, and the one retry makes
// room for the piece from written to piece_end alone.
void AfterFullDisk(ReportFileState& f, std::int64_t piece_end) {
  f.file.calls->trim(f.file.handle);
  f.room_end = f.written;
  if (!f.retried) {
    f.retried = true;
    const std::int64_t length = piece_end - f.written;
    if (f.file.calls->preallocate(f.file.handle, f.written, length) == platform::Preallocation::Made) {
      f.room_end = piece_end;
      return;
    }
    f.file.calls->trim(f.file.handle);
  }
  f.preallocating = false;
}

// Makes room up to until, the step's multiple after written, for a piece
// that ends at piece_end. The room starts where the last one ended, so the
// first one covers the first buffers too, written but perhaps not yet given
// their blocks: on ext4 a first room that left them out made the run a
// quarter slower.
void MakeRoom(ReportFileState& f, std::int64_t until, std::int64_t piece_end) {
  const std::int64_t from = f.room_end;
  switch (f.file.calls->preallocate(f.file.handle, from, until - from)) {
    case platform::Preallocation::Made:
      f.room_end = until;
      return;
    case platform::Preallocation::Unsupported:
      f.preallocating = false;
      return;
    case platform::Preallocation::NoSpace:
      AfterFullDisk(f, piece_end);
      return;
  }
}

// How much of the n bytes to write next, with room made for them where the
// policy makes room.
std::size_t NextPiece(ReportFileState& f, std::size_t n, bool last) {
  if (!f.preallocating || last) return n;
  const std::int64_t end = f.written + static_cast<std::int64_t>(n);
  if (!PastFirstBuffers(f)) {
    const std::int64_t first = FirstBuffersUnallocated * f.buffer;
    return end <= first ? n : static_cast<std::size_t>(first - f.written);
  }
  const std::int64_t step = StepBuffers * f.buffer;
  const std::int64_t step_end = (f.written / step + 1) * step;
  const std::int64_t piece_end = end < step_end ? end : step_end;
  if (piece_end > f.room_end) MakeRoom(f, step_end, piece_end);
  return static_cast<std::size_t>(piece_end - f.written);
}

}  // namespace

ReportFileState OpenReportFile(ReportFile file, std::size_t buffer) {
  const std::int64_t block = file.calls->block(file.handle);
  return ReportFileState{.file = file,
                         .buffer = buffer > 0 ? static_cast<std::int64_t>(buffer) : 1,
                         .block = block > 0 ? block : 1};
}

namespace {

// Writes the piece whole, in as many calls as the system needs: 0, or the
// refusal's code. A call refused for room is given half as much again,
// down to the bytes up to the next block's end (or the rest of the piece,
// where that is less), whose refusal stands: that much needs one block at
// most, and a disk that has none left is full.
int WritePiece(ReportFileState& f, const unsigned char* bytes, std::size_t piece) {
  std::size_t most = piece;  // the most one call is given
  while (piece > 0) {
    const std::size_t ask = most < piece ? most : piece;
    int error = 0;
    const std::int64_t put = f.file.calls->write(f.file.handle, bytes, ask, &error);
    if (put < 0 && platform::IsInterrupted(error)) continue;
    if (put < 0 && platform::IsOutOfRoom(error)) {
      const auto to_block_end = static_cast<std::size_t>(f.block - f.written % f.block);
      if (ask > to_block_end) {
        most = ask / 2 > to_block_end ? ask / 2 : to_block_end;
        continue;
      }
    }
    if (put <= 0) return put < 0 && error != 0 ? error : platform::NoProgressError();
    bytes += put;
    piece -= static_cast<std::size_t>(put);
    f.written += put;
  }
  return 0;
}

}  // namespace

int WriteToFile(ReportFileState& f, const unsigned char* bytes, std::size_t n) {
  const bool last = static_cast<std::int64_t>(n) < f.buffer;
  while (n > 0) {
    const std::size_t piece = NextPiece(f, n, last);
    if (const int error = WritePiece(f, bytes, piece); error != 0) return error;
    bytes += piece;
    n -= piece;
  }
  return 0;
}

void TrimRoom(ReportFileState& f) {
  if (f.room_end > f.written) f.file.calls->trim(f.file.handle);
  f.room_end = f.written;
}

}  // namespace fsm
