/*
 * Runs a program as a child process in a temporary directory and checks what it leaves behind.
 * RunOn writes input.txt and goes through RunIn to Launch, which wires up descriptors and signals,
 * spawns, waits, and gathers the exit status and files into a RunResult. ExpectFailure then
 * compares such a result with a report built around the offset that FailureOffset parses out of
 * the actual text. Setup problems throw std::runtime_error, while a failing child is an ordinary
 * result.
 */
#include "support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace fsm::testing {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and it
  // holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "fsm-explain-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Undo permission changes a test may have made, so that removal works.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  // The error_code overloads report failure without throwing a filesystem_error, which would end
  // the process if it left a destructor.
  std::filesystem::remove_all(path, ignored);
}

std::string ProgramPath() { return FSM_EXPLAIN_PATH; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

RunResult Launch(const TempDir& dir, const Descriptors& descriptors, std::vector<std::string> words,
                 const std::string& program) {
  // With prefix {"prlimit", "--core=0"} the program becomes the third word and prlimit is argv[0];
  // without a prefix the program is argv[0] itself. The pointers in argv point into words, which
  // must not change until the spawn.
  words.push_back(program);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // These names lie beside the directory, not in it, so the program finds no extra files where it
  // runs. TempDir's destructor does not reach them, hence the removal at the end.
  const std::string out_path = dir.path + ".stdout";
  const std::string err_path = dir.path + ".stderr";
  const int null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = -1;
  if (descriptors.error == ErrorStream::Captured) {
    err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } else if (descriptors.error == ErrorStream::PipeWithoutReader) {
    int ends[2];
    // Once the read end is closed, a write by the child raises SIGPIPE, or fails with EPIPE if the
    // child ignores that signal.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    ::close(ends[0]);
    err = ends[1];
  }
  // A negative err is legitimate only for ErrorStream::Closed; the choice of the action for
  // descriptor 2 relies on this.
  if (null_input < 0 || out < 0 || (descriptors.error != ErrorStream::Closed && err < 0))
    throw std::runtime_error("cannot set up the standard descriptors");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (descriptors.input_closed) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, null_input, 0);
  }
  if (descriptors.output_closed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  }
  if (err < 0) {
    posix_spawn_file_actions_addclose(&actions, 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err, 2);
  }
  // File actions run in the order they were added, so this must follow the dup2 actions, whose
  // sources usually lie above 2.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this the child would inherit such a
  // setting from the test process.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  // The mask of blocked signals is inherited too; an empty one lets the signals reach the child.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  // The p variant searches PATH, so a prefix can name its command without a directory. Failure
  // comes back as the return value, not through errno.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(null_input);
  ::close(out);
  if (err >= 0) ::close(err);
  if (spawned != 0) throw std::runtime_error("cannot start " + words.front());

  int status = 0;
  // A signal handled in this process can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  // A child killed by SIGPIPE, signal 13 on Linux, gives 128 + 13 = 141.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::error_code error;
  result.output_exists = std::filesystem::exists(dir.File("output.txt"), error);
  // Only a plain file is read back: output.txt may be a directory, a FIFO,
  // or a link to a device.
  if (std::filesystem::is_regular_file(dir.File("output.txt"), error)) result.output = ReadFile(dir.File("output.txt"));
  result.standard_output = ReadFile(out_path);
  // Unless standard error was captured, err_path was not created here; ReadFile then yields an
  // empty string, since a stream that failed to open has no bytes.
  result.standard_error = ReadFile(err_path);
  std::filesystem::remove(out_path, error);
  std::filesystem::remove(err_path, error);
  return result;
}

RunResult RunIn(const TempDir& dir, const std::vector<std::string>& prefix) { return Launch(dir, {}, prefix); }

RunResult RunOn(std::string_view input) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), input);
  // The result holds copies of the bytes, so it stays valid after dir is removed on return.
  return RunIn(dir);
}

// Consumes report from the front, piece by piece: "Exception ERangeError in module fsm-explain at
// 0040A1B2." and CR LF gives "0040A1B2". Text after that first line is not examined.
std::string FailureOffset(std::string_view report) {
  // Takes the expected text at the front of report.
  const auto take = [&report](std::string_view text) {
    if (!report.starts_with(text)) return false;
    report.remove_prefix(text.size());
    return true;
  };
  // Takes the longest run of bytes that pass the test, and returns it.
  const auto take_run = [&report](auto passes) {
    std::size_t n = 0;
    while (n < report.size() && passes(report[n])) ++n;
    std::string_view run = report.substr(0, n);
    report.remove_prefix(n);
    return run;
  };
  const auto letter = [](char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
  const auto no_space = [](char b) { return b != ' ' && b != '\r' && b != '\n'; };
  const auto hex_digit = [](char b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F'); };
  if (!take("Exception ") || take_run(letter).empty() || !take(" in module ") || take_run(no_space).empty() ||
      !take(" at "))
    return {};
  // The run stops at a lower-case digit, so "0040a1b2" yields only "0040" and is rejected by the
  // length test.
  const std::string_view offset = take_run(hex_digit);
  if (offset.size() != 8 || !take(".\r\n")) return {};
  return std::string(offset);
}

std::string ExpectedFailureReport(std::string_view class_name, std::string_view message, std::string_view actual) {
  const std::string offset = FailureOffset(actual);
  if (offset.empty()) return {};
  std::string report = "Exception " + std::string(class_name) + " in module fsm-explain at " + offset + ".\r\n";
  report += message;
  // A full stop is added only where it is lacking: "Range check error" gains one, and an empty
  // message stays an empty line.
  if (!message.empty() && message.back() != '.') report += '.';
  report += "\r\n\r\n";
  return report;
}

void ExpectFailure(const RunResult& run, std::string_view class_name, std::string_view message) {
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "");
  // Needed beside the comparison below: for an empty standard error the expected report is empty
  // as well, and the two would compare equal.
  EXPECT_FALSE(run.standard_error.empty());
  EXPECT_EQ(run.standard_error, ExpectedFailureReport(class_name, message, run.standard_error))
      << "standard error: " << run.standard_error;
}

}  // namespace fsm::testing
