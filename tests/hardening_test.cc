// The run's surroundings, on the real binary: output.txt that is input.txt
// under another name, standard descriptors closed at the start, pipes whose
// reader goes away, a file-size limit, and an address space that lines 1 and
// 2 fit in whatever follows them. Each row checks input.txt, output.txt (or
// what the reader of a FIFO got), standard error and the exit code byte for
// byte; standard error only where the program has one that can be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/reference.h"
#include "support/texts.h"

namespace fsm::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t MiB = std::int64_t{1} << 20;

// --- The other ends of FIFOs ---

// Reads the FIFO output.txt in a thread of its own: up to most bytes (all
// when most is 0), then it closes its end and so leaves the writer alone.
struct FifoReader {
  FifoReader(const std::string& path, std::size_t most) : path(path) {
    thread = std::thread([this, most] {
      int fd = ::open(this->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char block[1 << 16];
      while (most == 0 || got.size() < most) {
        const std::size_t want = most == 0 || most - got.size() > sizeof block ? sizeof block : most - got.size();
        ssize_t n = ::read(fd, block, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(block, static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  // Once the program has ended: a reader still waiting for a writer (the
  // program never opened output.txt) is let go, and what it got returned.
  std::string Finish() {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    thread.join();
    return got;
  }
  std::string path;
  std::string got;
  std::thread thread;
};

// Feeds the FIFO input.txt in a thread of its own: the bytes, then a line 3
// of up to limit bytes, until the reader goes away. SIGPIPE is ignored in
// the test, so that the write after that fails with EPIPE and ends the feed.
struct FifoWriter {
  FifoWriter(const std::string& path, std::string bytes, std::int64_t line_3) : path(path) {
    thread = std::thread([this, bytes = std::move(bytes), line_3] {
      int fd = ::open(this->path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      const std::string filler(1 << 16, 'z');
      std::string_view left = bytes;
      std::int64_t line_3_left = line_3;
      for (;;) {
        if (left.empty()) {
          if (line_3_left <= 0) break;
          left = std::string_view(filler).substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                                        line_3_left, static_cast<std::int64_t>(filler.size()))));
          line_3_left -= static_cast<std::int64_t>(left.size());
        }
        ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  // Once the program has ended: a writer still waiting for a reader is let go.
  void Finish() {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    thread.join();
  }
  std::string path;
  std::thread thread;
};

// --- The rows ---

// How input.txt and output.txt are laid out.
enum class Layout {
  InputOnly,              // input.txt, no output.txt
  EarlierLongerOutput,    // and an output.txt from an earlier run, longer than this report
  OutputLinkToInput,      // output.txt a symbolic link to input.txt
  OutputHardLinkToInput,  // the two names of one file
  InputLinkToOutput,      // input.txt a symbolic link to output.txt, which holds the input
  OutputNullDevice,       // output.txt a symbolic link to /dev/null
  BothNullDevice,         // both symbolic links to /dev/null
  OutputFifo,             // output.txt a FIFO that the test reads
  InputFifo,              // input.txt a FIFO that the test feeds, with an endless line 3 after P
  InputWithLine3,         // input.txt with a line 3 of 64 MiB after P (bytes 0, stored sparse)
};

// What output.txt holds afterwards (or what the FIFO's reader got).
enum class Output {
  Report,   // the report the reference model writes for T and P, cut where the reader leaves or the limit stops it
  Input,    // the bytes of input.txt: output.txt is input.txt
  Nothing,  // a null device holds nothing
};

// A limit the program runs under (prlimit).
struct Limit {
  enum Kind { None, FileSize, AddressSpace } kind = None;
  std::int64_t amount = 0;  // bytes of file; or MiB of address space above what a small run needs
};

// The failure report that standard error must hold; no class for a complete run.
struct Failure {
  const char* class_name = nullptr;
  const char* message = nullptr;
};

struct Row {
  const char* name;
  std::string (*input)();  // the bytes of input.txt, or those its FIFO is fed before line 3
  Layout layout;
  Descriptors descriptors;
  Limit limit;
  std::size_t reader_takes;  // output.txt a FIFO: the bytes its reader takes before it leaves; 0: all
  Failure failure;
  Output output;
};

std::string WorkedExample() { return "abab\r\nab\r\n"; }
std::string EmptyInput() { return ""; }
std::string ByteZeroInP() { return std::string("abab\r\na\0b\r\n", 11); }
// A report of 3.5 MB: many buffers, more than a pipe holds.
std::string LongTrace() { return Repeat("abcab", 20000) + "\r\nab\r\n"; }
// A T of 20 MiB and a P that fails the run after the heading: reading the
// two lines is the run's whole work. Storage that doubles as it grows would
// take 32 MiB for T.
std::string TextOf20MiB() { return std::string(20 * MiB, 't') + std::string("\r\na\0b\r\n", 7); }

constexpr Descriptors Plain{};
constexpr Descriptors Closed0And2{true, false, ErrorStream::Closed};
constexpr Descriptors Closed1And2{false, true, ErrorStream::Closed};
constexpr Descriptors AllClosed{true, true, ErrorStream::Closed};
constexpr Descriptors ErrorWithoutReader{false, false, ErrorStream::PipeWithoutReader};

constexpr Limit NoLimit{};
constexpr Limit FileSizeAtTheFinalFlush{Limit::FileSize, 500};
constexpr Limit FileSizePastTheFirstBuffer{Limit::FileSize, 300000};
// Room beyond the small run: T itself, the one block its storage may run
// ahead, one for P's share of the last block, and one to spare.
constexpr Limit RoomForT{Limit::AddressSpace, 20 + 3};

constexpr std::size_t ReadsAll = 0;
constexpr std::size_t LeavesAfter64KiB = 1 << 16;

constexpr Failure Completes{};
constexpr Failure AccessDenied{"EInOutError", "File access denied"};
constexpr Failure ByteZero{"ERangeError", "Range check error"};
constexpr Failure PipeWithoutReader{"EInOutError", "I/O error 32"};
constexpr Failure FileTooLarge{"EInOutError", "I/O error 27"};

const Row Rows[] = {
    // output.txt is input.txt: refused before anything is written.
    {"OutputSymbolicLinkToInput", WorkedExample, Layout::OutputLinkToInput, Plain, NoLimit, ReadsAll, AccessDenied,
     Output::Input},
    {"OutputHardLinkToInput", WorkedExample, Layout::OutputHardLinkToInput, Plain, NoLimit, ReadsAll, AccessDenied,
     Output::Input},
    {"InputSymbolicLinkToOutput", WorkedExample, Layout::InputLinkToOutput, Plain, NoLimit, ReadsAll, AccessDenied,
     Output::Input},
    // A different file is still emptied first; a FIFO and a device are written as they are.
    {"EarlierLongerOutputEmptied", WorkedExample, Layout::EarlierLongerOutput, Plain, NoLimit, ReadsAll, Completes,
     Output::Report},
    {"OutputNullDevice", WorkedExample, Layout::OutputNullDevice, Plain, NoLimit, ReadsAll, Completes, Output::Nothing},
    {"InputAndOutputNullDevice", EmptyInput, Layout::BothNullDevice, Plain, NoLimit, ReadsAll, Completes,
     Output::Nothing},
    {"OutputFifoReadToItsEnd", WorkedExample, Layout::OutputFifo, Plain, NoLimit, ReadsAll, Completes, Output::Report},
    // Closed standard descriptors: neither file takes the place of standard error.
    {"Descriptors0And2Closed", ByteZeroInP, Layout::InputOnly, Closed0And2, NoLimit, ReadsAll, ByteZero,
     Output::Report},
    {"Descriptors1And2Closed", ByteZeroInP, Layout::InputOnly, Closed1And2, NoLimit, ReadsAll, ByteZero,
     Output::Report},
    {"AllStandardDescriptorsClosed", WorkedExample, Layout::InputOnly, AllClosed, NoLimit, ReadsAll, Completes,
     Output::Report},
    // Pipes without reader and the file-size limit: the failed write's code, never a signal.
    {"OutputFifoWhoseReaderLeaves", LongTrace, Layout::OutputFifo, Plain, NoLimit, LeavesAfter64KiB, PipeWithoutReader,
     Output::Report},
    {"OutputFifoWhoseReaderLeavesAndStandardErrorWithoutReader", LongTrace, Layout::OutputFifo, ErrorWithoutReader,
     NoLimit, LeavesAfter64KiB, PipeWithoutReader, Output::Report},
    {"FailureWithStandardErrorWithoutReader", ByteZeroInP, Layout::InputOnly, ErrorWithoutReader, NoLimit, ReadsAll,
     ByteZero, Output::Report},
    {"FileSizeLimitAtTheFinalFlush", WorkedExample, Layout::InputOnly, Plain, FileSizeAtTheFinalFlush, ReadsAll,
     FileTooLarge, Output::Report},
    {"FileSizeLimitInTheTrace", LongTrace, Layout::InputOnly, Plain, FileSizePastTheFirstBuffer, ReadsAll, FileTooLarge,
     Output::Report},
    // The address space of T and P alone, whatever follows them.
    {"TextOf20MiBAlone", TextOf20MiB, Layout::InputOnly, Plain, RoomForT, ReadsAll, ByteZero, Output::Report},
    {"TextOf20MiBBeforeALine3Of64MiB", TextOf20MiB, Layout::InputWithLine3, Plain, RoomForT, ReadsAll, ByteZero,
     Output::Report},
    {"TextOf20MiBThroughAFifoBeforeAnEndlessLine3", TextOf20MiB, Layout::InputFifo, Plain, RoomForT, ReadsAll, ByteZero,
     Output::Report},
};

// A row shows as its name where a test fails.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void Arrange(const TempDir& dir, Layout layout, const std::string& input) {
  const std::string in = dir.File("input.txt");
  const std::string out = dir.File("output.txt");
  switch (layout) {
    case Layout::InputOnly:
      WriteFile(in, input);
      break;
    case Layout::EarlierLongerOutput:
      WriteFile(in, input);
      WriteFile(out, std::string(5000, 'e'));
      break;
    case Layout::OutputLinkToInput:
      WriteFile(in, input);
      fs::create_symlink("input.txt", out);
      break;
    case Layout::OutputHardLinkToInput:
      WriteFile(in, input);
      fs::create_hard_link(in, out);
      break;
    case Layout::InputLinkToOutput:
      WriteFile(out, input);
      fs::create_symlink("output.txt", in);
      break;
    case Layout::OutputNullDevice:
      WriteFile(in, input);
      fs::create_symlink("/dev/null", out);
      break;
    case Layout::BothNullDevice:
      fs::create_symlink("/dev/null", in);
      fs::create_symlink("/dev/null", out);
      break;
    case Layout::OutputFifo:
      WriteFile(in, input);
      if (::mkfifo(out.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
      break;
    case Layout::InputFifo:
      if (::mkfifo(in.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
      break;
    case Layout::InputWithLine3:
      WriteFile(in, input);
      fs::resize_file(in, input.size() + 64 * MiB);
      break;
  }
}

// The least address space, in MiB, in which a small run fails after the
// heading exactly as it should; 0 when none up to 1 GiB does.
std::int64_t SmallRunAddressSpace() {
  static const std::int64_t measured = [] {
    const std::string input = "x\r\n" + std::string("a\0b\r\n", 5);
    const ReferenceRun expected = ReferenceOutput("x", std::string("a\0b", 3));
    auto fits = [&](std::int64_t mib) {
      TempDir dir;
      WriteFile(dir.File("input.txt"), input);
      RunResult run = Launch(dir, Plain, {"prlimit", "--as=" + std::to_string(mib * MiB)});
      return run.exit_code == 1 && ReadFile(dir.File("output.txt")) == expected.output &&
             run.standard_error == ExpectedFailureReport(expected.failure_class, expected.message, run.standard_error);
    };
    std::int64_t low = 1, high = 1024;
    if (!fits(high)) return std::int64_t{0};
    while (low < high) {
      std::int64_t middle = (low + high) / 2;
      if (fits(middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return high;
  }();
  return measured;
}

class Surroundings : public ::testing::TestWithParam<Row> {};

TEST_P(Surroundings, InputKeptOutputAndReportExact) {
  const Row& row = GetParam();
  std::vector<std::string> prefix;
  if (row.limit.kind == Limit::FileSize) prefix = {"prlimit", "--fsize=" + std::to_string(row.limit.amount)};
  if (row.limit.kind == Limit::AddressSpace) {
#ifdef FSM_SANITIZE
    GTEST_SKIP() << "skipped in a sanitizer build: its shadow memory cannot live under an address-space limit";
#endif
    const std::int64_t small = SmallRunAddressSpace();
    if (small == 0) GTEST_SKIP() << "skipped: no address-space limit up to 1 GiB lets a small run work";
    prefix = {"prlimit", "--as=" + std::to_string((small + row.limit.amount) * MiB)};
  }
  // The test's own end of a FIFO must not die of the program leaving.
  ::signal(SIGPIPE, SIG_IGN);

  const std::string input = row.input();
  TempDir dir;
  Arrange(dir, row.layout, input);
  const bool input_is_file = fs::is_regular_file(dir.File("input.txt"));
  const std::string input_before = input_is_file ? ReadFile(dir.File("input.txt")) : "";

  std::optional<FifoReader> reader;
  std::optional<FifoWriter> writer;
  if (row.layout == Layout::OutputFifo) reader.emplace(dir.File("output.txt"), row.reader_takes);
  if (row.layout == Layout::InputFifo) writer.emplace(dir.File("input.txt"), input, 256 * MiB);
  const RunResult run = Launch(dir, row.descriptors, prefix);
  if (writer) writer->Finish();
  const std::string output = reader ? reader->Finish() : ReadFile(dir.File("output.txt"));

  // input.txt as it was.
  if (input_is_file) {
    EXPECT_TRUE(ReadFile(dir.File("input.txt")) == input_before) << "input.txt changed";
  }
  if (row.layout == Layout::InputFifo) {
    EXPECT_TRUE(fs::is_fifo(dir.File("input.txt")));
  }

  // output.txt as the run leaves it.
  const ReferenceInput lines = ReferenceLines(input);
  std::string expected_output;
  switch (row.output) {
    case Output::Report:
      expected_output = ReferenceOutput(lines.T, lines.P).output;
      // What the FIFO's reader took, or what the file-size limit let through.
      if (std::size_t cut =
              row.limit.kind == Limit::FileSize ? static_cast<std::size_t>(row.limit.amount) : row.reader_takes;
          cut != 0) {
        ASSERT_GT(expected_output.size(), cut) << "the report must be longer than what the row keeps of it";
        expected_output.resize(cut);
      }
      break;
    case Output::Input:
      expected_output = input;
      break;
    case Output::Nothing:
      break;
  }
  EXPECT_EQ(output.size(), expected_output.size());
  EXPECT_TRUE(output == expected_output) << "output.txt differs";
  if (row.layout == Layout::OutputFifo) {
    EXPECT_TRUE(fs::is_fifo(dir.File("output.txt")));
  }
  if (row.layout == Layout::OutputNullDevice || row.layout == Layout::BothNullDevice) {
    EXPECT_TRUE(fs::is_character_file(dir.File("output.txt")));
  }

  // Standard error and the exit code.
  EXPECT_EQ(run.exit_code, row.failure.class_name != nullptr ? 1 : 0);
  EXPECT_EQ(run.standard_output, "");
  if (row.descriptors.error == ErrorStream::Captured) {
    const std::string expected_error =
        row.failure.class_name != nullptr
            ? ExpectedFailureReport(row.failure.class_name, row.failure.message, run.standard_error)
            : "";
    EXPECT_EQ(run.standard_error, expected_error);
  }
}

INSTANTIATE_TEST_SUITE_P(Hardening, Surroundings, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// output.txt a symbolic link to the running program's own executable: the
// system refuses to open it for writing (ETXTBSY), which is access denied,
// and the executable keeps every byte. The program runs from a copy in the
// directory, so that nothing else can be harmed were it not refused.
TEST(Hardening, OutputLinkToTheRunningExecutableIsAccessDenied) {
  TempDir dir;
  const std::string copy = dir.File("fsm-explain");
  fs::copy_file(ProgramPath(), copy);
  const std::string executable = ReadFile(copy);
  WriteFile(dir.File("input.txt"), WorkedExample());
  fs::create_symlink("fsm-explain", dir.File("output.txt"));
  const RunResult run = Launch(dir, Plain, {}, copy);
  ExpectFailure(run, "EInOutError", "File access denied");
  EXPECT_TRUE(ReadFile(copy) == executable) << "the executable changed";
  EXPECT_TRUE(fs::is_symlink(dir.File("output.txt")));
  EXPECT_EQ(ReadFile(dir.File("input.txt")), WorkedExample());
}

// A shell command line that makes /dev/null read-only in a private mount
// namespace (so that it cannot be opened for writing), then runs then.
std::vector<std::string> WithoutNullDevice(const TempDir& dir, const std::string& then) {
  WriteFile(dir.File("placeholder"), "");
  return {"unshare", "--mount", "sh", "-c",
          "mount --bind '" + dir.File("placeholder") + "' /dev/null && mount -o remount,bind,ro /dev/null && " + then};
}

// Standard descriptors 1 and 2 closed, and no null device to take their
// place: input.txt and output.txt get their numbers, and the failure report
// is written to neither.
TEST(Hardening, StandardErrorClosedWithoutANullDevice) {
  {
    TempDir probe;
    std::optional<std::string> why;
    try {
      RunResult tried = Launch(probe, Plain, WithoutNullDevice(probe, "! (: >/dev/null) 2>/dev/null"));
      if (tried.exit_code != 0) why = "exit code " + std::to_string(tried.exit_code) + ": " + tried.standard_error;
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (why)
      GTEST_SKIP() << "skipped: needs root and a private mount namespace (unshare --mount), not to be had here: "
                   << *why;
  }
  TempDir dir;
  const std::string input = ByteZeroInP();
  WriteFile(dir.File("input.txt"), input);
  const RunResult run = Launch(dir, Plain, WithoutNullDevice(dir, "exec \"$0\" 1>&- 2>&-"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
  EXPECT_TRUE(ReadFile(dir.File("input.txt")) == input) << "input.txt changed";
  const ReferenceInput lines = ReferenceLines(input);
  EXPECT_EQ(ReadFile(dir.File("output.txt")), ReferenceOutput(lines.T, lines.P).output);
}

}  // namespace
}  // namespace fsm::testing
