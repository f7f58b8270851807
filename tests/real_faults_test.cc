// Real faults on the real binary: a full disk, names that are directories or
// loops, files the user may not read or write, too few file descriptors and
// too little memory. Each run ends with exit code 1, the failure report on
// standard error, and output.txt as the failure leaves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program.h"

namespace fsm::testing {
namespace {

namespace fs = std::filesystem;

const std::string WorkedExample = "abab\r\nab\r\n";
const std::string Earlier = "an output.txt from an earlier run\r\n";

// output.txt on a device that is always full: the failure comes at the final
// flush for a small report and in the middle for a large one; a failure of
// its own (a byte 0 in T) stays the one reported when the flush in the
// failure path then fails too.
TEST(RealFaults, FullDisk) {
  struct Case {
    const char* name;
    std::string input;
    const char* class_name;
    const char* message;
  };
  const Case cases[] = {
      {"small report, fails at the final flush", WorkedExample, "EInOutError", "I/O error 28"},
      {"report of several megabytes", Repeat("abcab", 100000) + "\r\nab\r\n", "EInOutError", "I/O error 28"},
      {"byte 0 in T, then the flush fails", std::string("ab\0ab\r\nab\r\n", 10), "ERangeError", "Range check error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("input.txt"), c.input);
    fs::create_symlink("/dev/full", dir.File("output.txt"));
    RunResult run = RunIn(dir);
    ExpectFailure(run, c.class_name, c.message);
    EXPECT_TRUE(fs::is_symlink(dir.File("output.txt")));
  }
}

// Names that cannot be opened as the files they should be (a missing
// input.txt is among the end-to-end tests). A failure to open input.txt
// leaves an earlier output.txt as it was.
TEST(RealFaults, FilesThatCannotBeOpened) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> arrange;
    const char* message;
    bool earlier_output_kept;  // else output.txt is a directory, or empty
  };
  const Case cases[] = {
      {"input.txt a directory", [](const TempDir& dir) { fs::create_directory(dir.File("input.txt")); },
       "File access denied", true},
      {"input.txt a link to itself", [](const TempDir& dir) { fs::create_symlink("input.txt", dir.File("input.txt")); },
       "Invalid filename", true},
      {"input.txt below a plain file",
       [](const TempDir& dir) {
         WriteFile(dir.File("plain"), "x");
         fs::create_symlink("plain/input.txt", dir.File("input.txt"));
       },
       "Invalid filename", true},
      {"input.txt whose read fails",
       // Reading /proc/self/mem from its start reads an address that is not mapped.
       [](const TempDir& dir) { fs::create_symlink("/proc/self/mem", dir.File("input.txt")); }, "I/O error 5", false},
      {"output.txt a directory",
       [](const TempDir& dir) {
         WriteFile(dir.File("input.txt"), WorkedExample);
         fs::remove(dir.File("output.txt"));
         fs::create_directory(dir.File("output.txt"));
       },
       "File access denied", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("output.txt"), Earlier);
    c.arrange(dir);
    RunResult run = RunIn(dir);
    ExpectFailure(run, "EInOutError", c.message);
    if (c.earlier_output_kept) {
      EXPECT_EQ(run.output, Earlier);
    } else if (fs::is_directory(dir.File("output.txt"))) {
      EXPECT_TRUE(fs::is_empty(dir.File("output.txt")));
    } else {
      EXPECT_TRUE(run.output_exists);
      EXPECT_EQ(run.output, "") << "a failed read leaves output.txt empty";
    }
  }
}

// Permission bits, which only bind a user other than root: when the tests
// run as root the program runs as the unprivileged user 65534 instead, from
// a copy in the test's directory so that it can be executed wherever the
// build is. (The program ignores its arguments: the path that RunIn appends
// after the command is then just one more.)
std::vector<std::string> Unprivileged(const TempDir& dir) {
  if (::geteuid() != 0) return {};
  fs::copy_file(ProgramPath(), dir.File("fsm-explain"));
  fs::permissions(dir.File("fsm-explain"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path, fs::perms::all);
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", dir.File("fsm-explain")};
}

// Why runs as an unprivileged user cannot be made here; empty when they can.
std::string UnprivilegedRunsUnavailable() {
  TempDir dir;
  WriteFile(dir.File("input.txt"), WorkedExample);
  fs::permissions(dir.File("input.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult run;
  try {
    run = RunIn(dir, Unprivileged(dir));
  } catch (const std::exception& e) {
    return std::string("setpriv cannot be started: ") + e.what();
  }
  if (run.exit_code != 0 || run.output.empty())
    return "a run as user 65534 did not complete (exit code " + std::to_string(run.exit_code) +
           "): " + run.standard_error;
  return {};
}

TEST(RealFaults, PermissionsOfAnUnprivilegedUser) {
  if (std::string why = UnprivilegedRunsUnavailable(); !why.empty())
    GTEST_SKIP() << "skipped: no run as an unprivileged user is possible: " << why;

  {
    SCOPED_TRACE("input.txt unreadable");
    TempDir dir;
    WriteFile(dir.File("input.txt"), WorkedExample);
    fs::permissions(dir.File("input.txt"), fs::perms::owner_write);
    WriteFile(dir.File("output.txt"), Earlier);
    RunResult run = RunIn(dir, Unprivileged(dir));
    ExpectFailure(run, "EInOutError", "File access denied");
    EXPECT_EQ(run.output, Earlier);
  }
  {
    SCOPED_TRACE("output.txt read-only");
    TempDir dir;
    WriteFile(dir.File("input.txt"), WorkedExample);
    WriteFile(dir.File("output.txt"), Earlier);
    fs::permissions(dir.File("output.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunResult run = RunIn(dir, Unprivileged(dir));
    ExpectFailure(run, "EInOutError", "File access denied");
    EXPECT_EQ(run.output, Earlier);
  }
}

// Marks every descriptor above standard error close-on-exec, so that the
// program starts with the three standard streams alone, whatever the test
// runner left open.
void InheritNoDescriptors() {
  std::vector<int> open;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(entry.path().filename().string());
    if (fd > 2) open.push_back(fd);
  }
  for (int fd : open) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// Four descriptors: standard input, output and error, and input.txt. There
// is none left for output.txt, which then stays as it was.
TEST(RealFaults, TooManyOpenFiles) {
  InheritNoDescriptors();
  TempDir dir;
  WriteFile(dir.File("input.txt"), WorkedExample);
  WriteFile(dir.File("output.txt"), Earlier);
  RunResult run = RunIn(dir, {"prlimit", "--nofile=4"});
  ExpectFailure(run, "EInOutError", "Too many open files");
  EXPECT_EQ(run.output, Earlier);
}

// A text larger than the whole address space the run may have.
TEST(RealFaults, TextLargerThanTheMemory) {
#ifdef FSM_SANITIZE
  GTEST_SKIP() << "skipped in a sanitizer build: its shadow memory cannot live under an address-space limit";
#else
  TempDir dir;
  WriteFile(dir.File("input.txt"), std::string(std::size_t{64} << 20, 'a') + "\r\nab\r\n");
  RunResult run = RunIn(dir, {"prlimit", "--as=" + std::to_string(std::size_t{48} << 20)});
  ExpectFailure(run, "EOutOfMemory", "Out of memory");
  EXPECT_TRUE(run.output_exists);
  EXPECT_EQ(run.output, "");
#endif
}

}  // namespace
}  // namespace fsm::testing
