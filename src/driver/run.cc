#include <cstdlib>
#include <cstring>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/report.h"

namespace fsm {

InputReader Input;
ByteString T;
ByteString P;

// Not inlined: each open keeps a code offset of its own in the failure report.
[[gnu::noinline]] void OpenInput(InputReader& reader, const char* name) {
  int error = 0;
  reader.file = platform::OpenForReading(name, &error);
  if (reader.file == platform::NoFile) RaiseInOutError(error);
  reader.size = platform::FileSize(reader.file);
}

[[gnu::noinline]] void OpenOutput(ReportStream& report, const char* name, const InputReader& input) {
  int error = 0;
  platform::FileHandle file = platform::CreateForWriting(name, input.file, &error);
  if (file == platform::NoFile) RaiseInOutError(error);
  OpenReport(report, file);
}

namespace {

// Closes the file where it is open and marks it closed; false with *error
// set when the system reports a failure.
bool CloseIfOpen(platform::FileHandle& file, int* error) {
  const platform::FileHandle open = file;
  file = platform::NoFile;
  return open == platform::NoFile || platform::Close(open, error);
}

}  // namespace

int CloseRunFiles() {
  int output_error = 0;
  int input_error = 0;
  const bool output_closed = CloseIfOpen(Report.file, &output_error);
  const bool input_closed = CloseIfOpen(Input.file, &input_error);
  if (!output_closed) return output_error;
  return input_closed ? 0 : input_error;
}

void EndRun() {
  // The last flush carries the end of the report: its failure is a failure.
  FlushReport(Report);
  CheckReport(Report);
  if (const int error = CloseRunFiles(); error != 0) RaiseInOutError(error);
}

void Run() {
  OpenInput(Input, "input.txt");
  OpenOutput(Report, "output.txt", Input);
  T = ReadInputLine(Input);
  P = ReadInputLine(Input);
  WriteHeading(Report, P, T);
  MarkAlphabet(P);
  BuildTransitionTable(P, Transitions);
  PrintTransitionTable(Transitions, P.length);
  ScanText(T, Transitions, P.length);
  EndRun();
}

void ResetRun() {
  std::memset(&PatternAlphabet, 0, sizeof PatternAlphabet);
  std::memset(&Transitions, 0, sizeof Transitions);
  ResetReport(Report);
  Input = InputReader{};
  // Each line's value has storage of its own, from the input reader.
  std::free(const_cast<unsigned char*>(T.bytes));
  std::free(const_cast<unsigned char*>(P.bytes));
  T = ByteString{};
  P = ByteString{};
}

}  // namespace fsm
