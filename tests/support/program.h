// Support for the tests: running the real fsm-explain in a temporary
// directory, reading and writing files as bytes, the failure report, and
// (through support/texts.h) the byte strings the tests expect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/byte_string.h"
#include "support/texts.h"

namespace fsm::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string File(std::string_view name) const { return path + "/" + std::string(name); }
};

// Everything a run leaves behind.
struct RunResult {
  int exit_code = -1;  // the process's exit code; 128 + n for a signal n
  bool output_exists = false;
  std::string output;  // output.txt afterwards
  std::string standard_output;
  std::string standard_error;
};

// The path of the fsm-explain under test.
std::string ProgramPath();

// What the program's standard descriptors are: by default standard input is
// the null device, and standard output and standard error are files whose
// bytes come back in the RunResult.
enum class ErrorStream { Captured, Closed, PipeWithoutReader };

struct Descriptors {
  bool input_closed = false;   // descriptor 0; else /dev/null
  bool output_closed = false;  // descriptor 1; else a file the test reads
  ErrorStream error = ErrorStream::Captured;
};

// Starts program (by default the fsm-explain under test) in dir, after the
// words of prefix (a command line it runs under, such as prlimit ...), with
// no arguments of its own, and waits for it. Descriptors above 2 are closed,
// and SIGPIPE and SIGXFSZ start at their defaults, whatever this process
// does with them: the program has to deal with both itself. output.txt is
// read back where it is a plain file afterwards.
RunResult Launch(const TempDir& dir, const Descriptors& descriptors, std::vector<std::string> prefix,
                 const std::string& program = ProgramPath());

// Runs fsm-explain in dir with its standard descriptors as Launch has them
// by default, under prefix when given.
RunResult RunIn(const TempDir& dir, const std::vector<std::string>& prefix = {});

// Writes input.txt in a fresh directory and runs the program there.
RunResult RunOn(std::string_view input);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

// The bytes of s as the program's byte string; s must outlive it.
inline ByteString Bytes(const std::string& s) {
  return ByteString{reinterpret_cast<const unsigned char*>(s.data()), static_cast<std::int32_t>(s.size())};
}

// The code offset, 8 upper-case hexadecimal digits, when report starts with
// the first line of a failure report ("Exception C in module M at OFFSET."
// and CR LF, C letters, M without spaces); empty when it does not.
std::string FailureOffset(std::string_view report);

// The failure report the program writes for this class and message, with
// the code offset taken from the actual report (it depends on the build);
// empty when actual does not start like a failure report at all.
std::string ExpectedFailureReport(std::string_view class_name, std::string_view message, std::string_view actual);

// Expects a failed run: exit code 1, nothing on standard output, and exactly
// the failure report of this class and message on standard error.
void ExpectFailure(const RunResult& run, std::string_view class_name, std::string_view message);

}  // namespace fsm::testing
