// The program driver: the run sequence over the two files, the reading of T
// and P by the line rules, the heading line, the marking of the pattern's
// alphabet, and the failure path that turns a RunFailure into the failure
// report on standard error and exit code 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/byte_string.h"
#include "base/failure.h"
#include "platform/platform.h"
#include "report/report.h"

namespace fsm {

// The read channel on input.txt. Bytes of one block that lie past the end of
// a line wait in pending for the next line. Once the end of data has been
// met (the end of the file, or a byte 26), every read yields it again.
struct InputReader {
  platform::FileHandle file = platform::NoFile;
  std::int64_t size = -1;     // the file's length where known
  std::int64_t consumed = 0;  // bytes read from the file so far
  const unsigned char* pending = nullptr;
  std::size_t pending_length = 0;
  bool end_of_data = false;
};

// The program-wide data of a run.
extern InputReader Input;
extern ByteString T;
extern ByteString P;

// Opens input.txt (step 1) and then creates output.txt (step 2), each with
// its I/O check; output.txt is touched only once input.txt is open, and is
// refused where it is the file that input is open on.
void OpenInput(InputReader& reader, const char* name);
void OpenOutput(ReportStream& report, const char* name, const InputReader& input);

// The next line's value: its bytes up to the LF, every CR dropped, ended
// early by a byte 26 or the end of the file; the line end is consumed.
// A read error is EInOutError; a value that cannot be held is EOutOfMemory.
ByteString ReadInputLine(InputReader& reader);

// The heading line that names P and T, written unchanged, then its I/O check.
void WriteHeading(ReportStream& report, const ByteString& P, const ByteString& T);

// Sets the Alphabet flag of every byte of P; a byte 0 is the range failure.
void MarkAlphabet(const ByteString& P);

// Closes output.txt, then input.txt, whichever is open, and marks them
// closed; the system's code of the first close that failed, or 0.
int CloseRunFiles();

// Flushes and closes output.txt, then closes input.txt, each checked.
void EndRun();

// Steps 1 to 10 of a run in order. Returns after a complete run; a failure
// anywhere raises a RunFailure and abandons the rest.
void Run();

// Puts all the program-wide data of a run back as it is at program start:
// the Alphabet and the TransitionTable zero, the Report without buffer or
// file, the reader without file, T and P empty and their storage freed. For
// whoever runs the program more than once in one process (tests, fuzzing);
// files still open are not closed.
void ResetRun();

// The two lines of the failure report in fixed storage, which the failure
// path needs since it allocates nothing.
struct FailureReportText {
  char bytes[1024];
  std::size_t length = 0;
};

// The two lines of the failure report, each ending with CR LF, before any
// code page conversion; module is the executable's file name. A module name
// too long for the storage is cut short.
FailureReportText FormatFailureReport(const RunFailure& failure, std::string_view module);

// The failure that a run which raised this one reports: a write to
// output.txt handed to the system before it, and refused, comes first, as
// the EInOutError its own I/O check raises. Every such write is made first.
RunFailure FailureToReport(const RunFailure& raised);

// After a failure: flushes what the report holds, where output.txt is open,
// so that every byte the run wrote reaches it. A failure in here is not
// reported; the first failure is the one that counts.
void FlushAfterFailure();

// After a failure: FlushAfterFailure, then CloseRunFiles, whose failure is
// not reported either.
void ReleaseAfterFailure();

// The failure path: writes the failure report of FailureToReport to
// standard error, releases the files and ends the process with exit code 1.
// It allocates nothing, so that the report comes also when memory is short.
[[noreturn]] void ReportFailure(const RunFailure& raised);

}  // namespace fsm
