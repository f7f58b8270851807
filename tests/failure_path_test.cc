// The failure path on its own: the failure report's bytes from its pieces,
// and failures raised and reported while every allocation fails, which they
// must survive since they allocate nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "report/report.h"
#include "support/program.h"
#include "support/run_failure.h"

namespace {

// While set, every allocation through operator new fails, and is counted.
bool AllocationsFail = false;
// Shows an attempt even when the code under test swallows the std::bad_alloc.
int AllocationsRefused = 0;

}  // namespace

// Not inlined, so that no caller sees a pointer from operator new go to free.
[[gnu::noinline]] void* operator new(std::size_t n) {
  // The language does not take the storage of an exception object from operator new, so throwing a
  // RunFailure while the flag is set is neither refused nor counted.
  if (AllocationsFail) {
    ++AllocationsRefused;
    throw std::bad_alloc();
  }
  // malloc may answer a request for 0 bytes with null, which would look like exhausted memory,
  // while operator new has to return a pointer even then. So 0 asks for 1 byte.
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}

// Must stay paired with the operator new above: its memory comes from malloc and so has to go back
// through free. The sized form below ignores its size for the same reason.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fsm::testing {
namespace {

struct ReportRow {
  const char* name;
  RunFailure failure;
  std::string module;
  std::string expected;
};

// Together the rows fix the format: the offset as eight upper-case hex digits, filled with zeros
// on the left, and a full stop after the message unless it is empty or already ends in one. A full
// stop elsewhere in the message changes nothing.
std::vector<ReportRow> ReportRows() {
  // 251 bytes and the four of ".exe" make 255.
  const std::string long_name = std::string(251, 'n') + ".exe";
  return {
      {"the example of the README",
       {"EInOutError", "File not found", 0x169D},
       "fsm-explain",
       "Exception EInOutError in module fsm-explain at 0000169D.\r\nFile not found.\r\n"},
      {"empty message, offset 0",
       {"ERangeError", "", 0},
       "fsm-explain",
       "Exception ERangeError in module fsm-explain at 00000000.\r\n\r\n"},
      {"message that already ends in a full stop",
       {"EInOutError", "Disk is full.", 0x10},
       "fsm-explain",
       "Exception EInOutError in module fsm-explain at 00000010.\r\nDisk is full.\r\n"},
      {"full stop inside the message only",
       {"EInOutError", "Drive A. is gone", 0x10},
       "fsm-explain",
       "Exception EInOutError in module fsm-explain at 00000010.\r\nDrive A. is gone.\r\n"},
      {"offset with the hex letters",
       {"EIntOverflow", "Integer overflow", 0xABCDEF01},
       "fsm-explain",
       "Exception EIntOverflow in module fsm-explain at ABCDEF01.\r\nInteger overflow.\r\n"},
      {"module name with an extension, highest offset",
       {"EOutOfMemory", "Out of memory", 0xFFFFFFFF},
       "fsm-explain.exe",
       "Exception EOutOfMemory in module fsm-explain.exe at FFFFFFFF.\r\nOut of memory.\r\n"},
      {"module name of 255 bytes",
       {"EInOutError", "I/O error 28", 0x1234},
       long_name,
       "Exception EInOutError in module " + long_name + " at 00001234.\r\nI/O error 28.\r\n"},
  };
}

TEST(FailurePath, FormatFailureReport) {
  for (const ReportRow& row : ReportRows()) {
    SCOPED_TRACE(row.name);
    FailureReportText text = FormatFailureReport(row.failure, row.module);
    // The text is taken by its length, so the test relies on no terminating zero.
    EXPECT_EQ(std::string(text.bytes, text.length), row.expected);
  }
}

// A module name longer than the storage is cut short; the rest stays whole.
TEST(FailurePath, FormatFailureReportCutsAnOverlongModuleName) {
  const RunFailure failure{"EInOutError", "File access denied", 0x1234};
  FailureReportText text = FormatFailureReport(failure, std::string(5000, 'n'));
  const std::string report(text.bytes, text.length);
  // The name is cut only as far as needed, so the report fills the storage to its last byte. This
  // is an ASSERT because the positions below are counted from the end.
  ASSERT_EQ(report.size(), sizeof text.bytes);
  EXPECT_EQ(report.substr(0, 32), "Exception EInOutError in module ");
  const std::string tail = " at 00001234.\r\nFile access denied.\r\n";
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // From byte 32, just after "in module ", the first byte that is not 'n' must be the space that
  // begins the tail. The tail has 36 bytes, so the name keeps the storage's size less 32 + 36 = 68
  // bytes.
  EXPECT_EQ(report.find_first_not_of('n', 32), report.size() - tail.size());
}

// Every code either platform can give, with its message. The named
// messages are longer than a string's inline storage, so that building them
// would allocate.
struct FileErrorRow {
  // The numbering in codes is part of the case, since one number can mean different things: 3
  // gives "Invalid filename" on Windows and "I/O error 3" on POSIX.
  const char* name;
  platform::ErrorCodes codes;
  int error;
  std::string message;
};

constexpr platform::ErrorCodes Posix = platform::ErrorCodes::Posix;
constexpr platform::ErrorCodes Windows = platform::ErrorCodes::Windows;

// Takes the number from the errno constant, so the rows that use it hold whatever value the system
// gives that constant.
std::string Numbered(int error) { return "I/O error " + std::to_string(error); }

// Built at program start, while allocations still succeed, so the expected messages are ready
// before a test makes them fail.
const std::vector<FileErrorRow> FileErrorRows = {
    {"missing file", Posix, ENOENT, "File not found"},
    {"a directory on the path is none", Posix, ENOTDIR, "Invalid filename"},
    {"name too long", Posix, ENAMETOOLONG, "Invalid filename"},
    {"too many symbolic links", Posix, ELOOP, "Invalid filename"},
    {"too many open files in the process", Posix, EMFILE, "Too many open files"},
    {"too many open files in the system", Posix, ENFILE, "Too many open files"},
    {"permission denied", Posix, EACCES, "File access denied"},
    {"operation not permitted", Posix, EPERM, "File access denied"},
    {"read-only file system", Posix, EROFS, "File access denied"},
    {"a directory as input.txt", Posix, EISDIR, "File access denied"},
    {"a running executable as output.txt", Posix, ETXTBSY, "File access denied"},
    {"output.txt that is input.txt", Posix, EBUSY, "File access denied"},
    {"disk full", Posix, ENOSPC, Numbered(ENOSPC)},
    {"file-size limit", Posix, EFBIG, Numbered(EFBIG)},
    {"pipe without reader", Posix, EPIPE, Numbered(EPIPE)},
    {"device error", Posix, EIO, Numbered(EIO)},
    {"code of four digits", Posix, 1234, "I/O error 1234"},
    {"3, a named code's number on Windows, shows its number", Posix, 3, "I/O error 3"},
    {"Windows: missing file", Windows, 2, "File not found"},
    {"Windows: missing path", Windows, 3, "Invalid filename"},
    {"Windows: too many open files", Windows, 4, "Too many open files"},
    {"Windows: access denied", Windows, 5, "File access denied"},
    {"Windows: write fault", Windows, 29, "I/O error 29"},
    {"Windows: sharing violation", Windows, 32, "I/O error 32"},
    {"Windows: disk full", Windows, 112, "I/O error 112"},
    {"Windows: invalid name", Windows, 123, "I/O error 123"},
    {"Windows: 1, a named code's number on POSIX, shows its number", Windows, 1, "I/O error 1"},
    {"Windows: the largest code", Windows, 2147483647, "I/O error 2147483647"},
};

TEST(FailurePath, FileErrorMessageOfEveryCode) {
  for (const FileErrorRow& row : FileErrorRows) {
    SCOPED_TRACE(row.name);
    // As large as the message field of a RunFailure, so a message that fits here fits in the
    // failure too.
    char message[sizeof RunFailure::message] = {};
    FileErrorMessage(row.error, row.codes, message);
    EXPECT_EQ(std::string(message), row.message);
  }
}

// The program's own codes, raised as the failure with no allocation at all.
TEST(FailurePath, FileErrorIsRaisedWhileEveryAllocationFails) {
  for (const FileErrorRow& row : FileErrorRows) {
    // RaiseInOutError is given the code without its numbering, so only the rows in the running
    // system's own numbering apply.
    if (row.codes != platform::SystemErrorCodes()) continue;
    SCOPED_TRACE(row.name);
    // The outcome is kept in plain variables outside the try block, because the test framework's
    // assertions may allocate and so have to wait until allocations work again.
    RunFailure caught{};
    bool raised = false;
    AllocationsRefused = 0;
    AllocationsFail = true;
    try {
      RaiseInOutError(row.error);
    } catch (const RunFailure& failure) {
      // Copying the failure must not allocate either: its message is an array inside the object,
      // not a std::string.
      caught = failure;
      raised = true;
    } catch (const std::bad_alloc&) {
    }
    // Reached on both ways out, since the handler for std::bad_alloc swallows it. If the flag
    // stayed set, the assertions below could fail for lack of memory instead of reporting.
    AllocationsFail = false;
    ASSERT_TRUE(raised) << "no RunFailure came out";
    // Catches an allocation that was tried, refused and then worked around, which the exception
    // alone would not show.
    EXPECT_EQ(AllocationsRefused, 0);
    EXPECT_STREQ(caught.class_name, "EInOutError");
    EXPECT_EQ(std::string(caught.message), row.message);
  }
}

// The failures that are no file errors, each raised by its check.
TEST(FailurePath, EachCheckRaisesItsClass) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the rows may capture nothing. That is why the
    // two limits below are static.
    void (*check)();
    const char* class_name;
    const char* message;
  };
  // Volatile makes the program read the limits at run time, so the compiler cannot work out the
  // overflow in advance from the constants.
  static volatile std::int32_t largest = INT32_MAX;
  static volatile std::int32_t smallest = INT32_MIN;
  const Row rows[] = {
      {"memory", [] { RaiseOutOfMemory(); }, "EOutOfMemory", "Out of memory"},
      {"index below its bounds", [] { CheckRange(0, 1, 2); }, "ERangeError", "Range check error"},
      {"index above its bounds", [] { CheckRange(3, 1, 2); }, "ERangeError", "Range check error"},
      {"sum past 2^31 - 1", [] { CheckedAdd(largest, 1); }, "EIntOverflow", "Integer overflow"},
      {"difference below -2^31", [] { CheckedSub(smallest, 1); }, "EIntOverflow", "Integer overflow"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectRunFailure(row.check, row.class_name, row.message);
  }
  // The bounds themselves pass.
  EXPECT_EQ(CheckedAdd(largest - 1, 1), INT32_MAX);
  EXPECT_EQ(CheckedSub(smallest + 1, 1), INT32_MIN);
  // These calls need no assertion: an exception that escapes the test body fails the test.
  CheckRange(1, 1, 2);
  CheckRange(2, 1, 2);
}

// Closing the run's files, on either way the run ends: whichever is open is
// closed and marked closed, also after the other failed to close, and the
// code of the first failure comes back.
TEST(FailurePath, CloseRunFilesClosesWhicheverIsOpen) {
  struct Row {
    const char* name;
    bool output_open;
    bool input_open;
    bool output_refuses;  // its handle names no open file, so that closing it fails
    bool input_refuses;
    // What CloseRunFiles must return; 0 when nothing failed to close.
    int error;
  };
  const Row rows[] = {
      {"both open", true, true, false, false, 0},
      {"only input.txt open", false, true, false, false, 0},
      {"neither open", false, false, false, false, 0},
      {"output.txt fails to close, input.txt is still closed", true, true, true, false, EBADF},
      {"input.txt fails to close after output.txt closed", true, true, false, true, EBADF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    WriteFile(dir.File("input.txt"), "abab\r\nab\r\n");
    const auto open_or_refusing = [](bool open, bool refuses, const std::string& path, int flags) {
      if (!open) return platform::NoFile;
      // Differs from NoFile, so it counts as open, but no descriptor has this number and closing
      // it gives EBADF.
      if (refuses) return platform::FileHandle{1000000};
      return platform::FileHandle{::open(path.c_str(), flags | O_CLOEXEC, 0644)};
    };
    // Report and Input are globals shared by the tests, so each row starts from a fresh run before
    // setting its handles.
    ResetRun();
    Report.file = open_or_refusing(row.output_open, row.output_refuses, dir.File("output.txt"), O_WRONLY | O_CREAT);
    Input.file = open_or_refusing(row.input_open, row.input_refuses, dir.File("input.txt"), O_RDONLY);
    // Copies, because CloseRunFiles overwrites both fields with NoFile and the old numbers are
    // needed to ask the system about them.
    const platform::FileHandle output = Report.file;
    const platform::FileHandle input = Input.file;
    EXPECT_EQ(CloseRunFiles(), row.error);
    EXPECT_EQ(Report.file, platform::NoFile);
    EXPECT_EQ(Input.file, platform::NoFile);
    for (platform::FileHandle file : {output, input}) {
      if (file != platform::NoFile) {
        // F_GETFD fails on a descriptor that is not open, so -1 means closed. The refusing handle
        // gives -1 as well, as it was open at no time.
        EXPECT_EQ(::fcntl(static_cast<int>(file), F_GETFD), -1) << "still open";
      }
    }
  }
  // Leaves no handle or state of the last row behind for the tests that follow.
  ResetRun();
}

// The report while every allocation fails: what was written reaches
// output.txt, the failure report reaches standard error whole, the exit code
// is 1. The module is this test program.
[[noreturn]] void ReportWhileEveryAllocationFails(const std::string& output, const std::string& written) {
  int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Abort ends the child by a signal, which cannot be mistaken for the expected exit code 1.
  if (fd < 0) std::abort();
  OpenReport(Report, fd);
  WriteBytes(Report, written.data(), written.size());
  // Set only after the report is open and the bytes are handed over. From here on, bringing
  // buffered bytes to the file and printing the failure have to do without operator new.
  AllocationsFail = true;
  ReportFailure(RunFailure{"EInOutError", "File access denied", 0xABCDEF01});
}

TEST(FailurePathDeathTest, ReportedWhileEveryAllocationFails) {
  struct Row {
    const char* name;
    std::string written;
  };
  // The second row hands over 28 * 40000 = 1,120,000 bytes, so that the failure arrives while
  // earlier output may still be on its way to the file.
  const Row rows[] = {
      {"a line in the buffer", "written before the failure\r\n"},
      {"buffers still being written", Repeat("written before the failure\r\n", 40000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string output = dir.File("output.txt");
    // The pattern is anchored at both ends, so standard error must hold the report and nothing
    // else. The line end after the message comes twice, as the report is followed by an empty
    // line.
    EXPECT_EXIT(ReportWhileEveryAllocationFails(output, row.written), ::testing::ExitedWithCode(1),
                "^Exception EInOutError in module failure_path_test at ABCDEF01\\.\r\nFile access denied\\.\r\n\r\n$");
    // The parent reads the file after the child has ended. A plain truth check keeps a mismatch
    // from printing more than a megabyte.
    EXPECT_TRUE(ReadFile(output) == row.written);
  }
}

}  // namespace
}  // namespace fsm::testing
