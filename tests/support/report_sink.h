// The one stream fixture: a stand-in for the report file that keeps what it
// is given in memory. Each write call may take all its bytes, part of them,
// or refuse; each call for room may make it, find the disk full or find no
// room to be had; every call is logged, and the room past the written end
// is followed at every moment. ReportCapture points a stream at it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "driver/driver.h"
#include "report/report.h"
#include "support/run_failure.h"

namespace fsm::testing {

// What a write call does with n bytes: the count it takes (at most n), or
// -1 with *error set. Calls count from 1.
using WriteAnswer = std::function<std::int64_t(int call, std::size_t n, int* error)>;

inline std::int64_t TakeAll(int, std::size_t n, int*) { return static_cast<std::int64_t>(n); }

// Every call from the k-th on refused with the error.
inline WriteAnswer RefuseFrom(int k, int error) {
  return [k, error](int call, std::size_t n, int* code) -> std::int64_t {
    if (call < k) return static_cast<std::int64_t>(n);
    *code = error;
    return -1;
  };
}

struct FakeFile {
  WriteAnswer answer = TakeAll;
  // What each call for room answers, in turn; Made once they are used up.
  std::vector<platform::Preallocation> rooms;

  std::string bytes;                // everything the writes took, in order
  std::vector<std::size_t> taken;   // the size of bytes after each write call that took some
  std::vector<std::size_t> sizes;   // the n of each write call
  int calls = 0;                    // write calls so far
  int room_calls = 0;               // calls for room so far
  std::vector<std::string> events;  // "room 32+992", "trim at 40", "no space", "unsupported"
  std::int64_t room_end = 0;        // room is made up to here
  std::int64_t most_past_end = 0;   // the most room past the written end at any moment
  std::set<std::thread::id> writers;  // the threads that made the writes
  std::vector<std::thread::id> writer_of;  // the thread of each write call, in order
  // The file system's block: a write refused for room is tried again down to
  // it. A block larger than any write makes every refusal stand at once.
  std::int64_t block = std::int64_t{1} << 40;

  void NotePastEnd() {
    const std::int64_t past = room_end - static_cast<std::int64_t>(bytes.size());
    if (past > most_past_end) most_past_end = past;
  }
};

inline FakeFile Fake;

inline std::int64_t FakeWrite(platform::FileHandle, const void* bytes, std::size_t n, int* error) {
  ++Fake.calls;
  Fake.sizes.push_back(n);
  Fake.writers.insert(std::this_thread::get_id());
  Fake.writer_of.push_back(std::this_thread::get_id());
  std::int64_t put = Fake.answer(Fake.calls, n, error);
  if (put < 0) return -1;
  if (static_cast<std::size_t>(put) > n) put = static_cast<std::int64_t>(n);
  Fake.bytes.append(static_cast<const char*>(bytes), static_cast<std::size_t>(put));
  if (put > 0) Fake.taken.push_back(Fake.bytes.size());
  Fake.NotePastEnd();
  return put;
}

inline platform::Preallocation FakePreallocate(platform::FileHandle, std::int64_t offset, std::int64_t length) {
  const std::size_t call = static_cast<std::size_t>(Fake.room_calls++);
  const platform::Preallocation answer = call < Fake.rooms.size() ? Fake.rooms[call] : platform::Preallocation::Made;
  switch (answer) {
    case platform::Preallocation::Made:
      Fake.events.push_back("room " + std::to_string(offset) + "+" + std::to_string(length));
      if (offset + length > Fake.room_end) Fake.room_end = offset + length;
      Fake.NotePastEnd();
      break;
    case platform::Preallocation::NoSpace:
      Fake.events.push_back("no space " + std::to_string(offset) + "+" + std::to_string(length));
      break;
    case platform::Preallocation::Unsupported:
      Fake.events.push_back("unsupported");
      break;
  }
  return answer;
}

inline void FakeTrim(platform::FileHandle) {
  Fake.events.push_back("trim at " + std::to_string(Fake.bytes.size()));
  Fake.room_end = static_cast<std::int64_t>(Fake.bytes.size());
}

inline std::int64_t FakeBlock(platform::FileHandle) { return Fake.block; }

inline constexpr FileCalls FakeCalls = {FakeWrite, FakePreallocate, FakeTrim, FakeBlock};

// A disk with room for `room` bytes in all, which refuses a write whole
// with ENOSPC when it does not all fit, as ext4 and xfs do.
inline WriteAnswer RoomFor(std::size_t room) {
  return [room](int, std::size_t n, int* error) -> std::int64_t {
    if (Fake.bytes.size() + n <= room) return static_cast<std::int64_t>(n);
    *error = ENOSPC;
    return -1;
  };
}

// While it lives, the stream (Report unless told) writes into a fresh Fake
// through a buffer of the given capacity: a small one makes the stream hand
// bytes over often. A long trace takes turns of that many threads where the
// build has threads; with CallingThreadAlone, the calling thread alone
// writes. When it goes, the stream is reset, and for Report the run's data
// too.
struct ReportCapture {
  explicit ReportCapture(std::size_t capacity = ReportCapacity, std::size_t threads = MostTurnThreads,
                         ReportStream& stream = Report, std::int64_t (*clock)() = nullptr)
      : s(stream) {
    Fake = FakeFile{};
    OpenReport(s, ReportFile{.handle = 1000, .calls = &FakeCalls, .threads = threads, .clock = clock}, capacity);
  }
  ~ReportCapture() {
    if (&s == &Report) {
      ResetRun();
    } else {
      ResetReport(s);
    }
  }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // Everything written so far, after a flush.
  const std::string& Written() {
    FlushReport(s);
    return Fake.bytes;
  }

  ReportStream& s;
};

// Runs a stage through a buffer of 1 byte and no threads, so that
// every write is made, and every refusal learnt, where the bytes are handed
// over. First with every write taken: what it writes, and what is left in
// the buffer, must be full. Then once for each write call the stage made,
// the k-th and every later one refused with ENOSPC: the stage itself, with
// no flush after it, must end with EInOutError and that code's message, at
// its check that follows the refused bytes: within their line, or within
// lines_late lines after it where the stage hands a line over when the next
// one starts. No call may follow the refused one, and the file must hold
// exactly what the first k - 1 calls took. prepare resets and fills what the
// stage reads, before each run. Returns the number of write calls tried.
template <typename Prepare, typename Stage>
int ExpectEachRefusalEndsTheStageAtItsCheck(const std::string& full, int lines_late, Prepare prepare, Stage stage) {
  std::vector<std::size_t> taken;
  {
    SCOPED_TRACE("no call refused");
    prepare();
    ReportCapture capture(1, CallingThreadAlone);
    stage();
    EXPECT_TRUE(capture.Written() == full) << "the stage wrote " << Fake.bytes.size() << " bytes, not " << full.size();
    taken = Fake.taken;
  }
  const int calls = static_cast<int>(taken.size());
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("refused call " + std::to_string(k) + " of " + std::to_string(calls));
    prepare();
    ReportCapture capture(1, CallingThreadAlone);
    Fake.answer = RefuseFrom(k, ENOSPC);
    const std::size_t refused_at = k == 1 ? 0 : taken[static_cast<std::size_t>(k - 2)];
    std::size_t check_by = refused_at;
    for (int line = 0; line <= lines_late && check_by < full.size(); ++line) {
      const std::size_t end = full.find("\r\n", check_by);
      check_by = end == std::string::npos ? full.size() : end + 2;
    }
    ExpectRunFailure(stage, "EInOutError", "I/O error 28");
    EXPECT_LE(ReportLength(Report), static_cast<std::int64_t>(check_by))
        << "the stage went on past its check for the bytes at " << refused_at;
    EXPECT_EQ(Fake.bytes, full.substr(0, refused_at));
    EXPECT_EQ(Fake.calls, k);
  }
  return calls;
}

}  // namespace fsm::testing
