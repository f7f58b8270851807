// Real faults on the real binary: a full disk, names that are directories or
// loops, files the user may not read or write, too few file descriptors and
// too little memory. Each run ends with exit code 1, the failure report on
// standard error, and output.txt as the failure leaves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "report/ordered_writer.h"
#include "report/report.h"
#include "report/trace_line.h"
#include "support/program.h"
#include "support/reference.h"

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

// A disk of its own for a test: a file system made in an image file (ext4
// unless told, with mkfs's options) and mounted on a fresh directory through
// a loop device, unmounted when it goes. Only root can mount one, and only
// where the system has loop devices; unavailable says why not, and is empty
// when it is there.
struct SmallDisk {
  explicit SmallDisk(std::size_t size, const std::string& mkfs = "mkfs.ext4 -q -F -m 0") {
    if (::geteuid() != 0) {
      unavailable = "the tests do not run as root";
      return;
    }
    const std::string image = image_dir.File("disk.img");
    if (::truncate(WriteEmpty(image).c_str(), static_cast<off_t>(size)) != 0) {
      unavailable = "no image file";
      return;
    }
    if (std::system((mkfs + " '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
      unavailable = mkfs + " failed or is not installed";
      return;
    }
    if (std::system(("mount -o loop '" + image + "' '" + place.path + "' >/dev/null 2>&1").c_str()) != 0) {
      unavailable = "mount -o loop failed (no loop devices?)";
      return;
    }
    mounted = true;
  }
  ~SmallDisk() {
    if (mounted && std::system(("umount '" + place.path + "' >/dev/null 2>&1").c_str()) != 0)
      std::system(("umount -l '" + place.path + "' >/dev/null 2>&1").c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  static std::string WriteEmpty(const std::string& path) {
    WriteFile(path, "");
    return path;
  }
  // Bytes still free for a file.
  std::uint64_t Free() const {
    struct statvfs info;
    return ::statvfs(place.path.c_str(), &info) == 0 ? std::uint64_t{info.f_bavail} * info.f_frsize : 0;
  }
  // The file system's block.
  std::uint64_t Block() const {
    struct statvfs info;
    return ::statvfs(place.path.c_str(), &info) == 0 ? std::uint64_t{info.f_frsize} : 0;
  }
  // Takes up all the free room but `room` bytes (rounded down to blocks)
  // with a file of its own, allocated but never written; false when it
  // cannot.
  bool LeaveRoom(std::uint64_t room) {
    const std::string filler = place.File("filler");
    std::filesystem::remove(filler);
    ::sync();
    const std::uint64_t free = Free();
    if (free <= room) return false;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool made = ::posix_fallocate(fd, 0, static_cast<off_t>((free - room) / Block() * Block())) == 0;
    ::close(fd);
    ::sync();
    return made;
  }

  TempDir image_dir;
  TempDir place;  // the file system's root once mounted
  bool mounted = false;
  std::string unavailable;
};

// Bytes the file system holds for a file beyond its size rounded up to
// whole blocks: room reserved past its end, and the blocks of its extent tree.
std::int64_t RoomPastTheEnd(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return -1;
  const std::int64_t blocks_of_size = (info.st_size + info.st_blksize - 1) / info.st_blksize * info.st_blksize;
  return std::int64_t{info.st_blocks} * 512 - blocks_of_size;
}

// On a disk the report's room is made ahead of its writes, many megabytes
// at a time; whatever way the run ends, output.txt holds exactly the
// report's bytes, or the prefix the disk took, and no room is left past its
// end. On a full disk the run fails with a full disk's error and the disk
// is full: no room made ahead kept the report from it.
TEST(RealFaults, DiskWithRoomMadeAhead) {
  // Room for two steps of the room made ahead, and less than the report of the long text.
  SmallDisk disk(std::size_t{64} << 20);
  if (!disk.unavailable.empty()) GTEST_SKIP() << "skipped: no disk of its own can be mounted: " << disk.unavailable;
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 5000);  // a report of some 3.5 MB
  std::string zero_text = text;
  zero_text[90000] = '\0';
  const std::string long_text = Repeat("abcabxabcabcababcabz", 100000);  // some 70 MB: more than the disk holds
  struct Case {
    const char* name;
    const std::string& T;
    bool fills_the_disk;
  };
  const Case cases[] = {
      {"complete run", text, false},
      {"byte 0 in T after several buffers", zero_text, false},
      {"the disk fills up", long_text, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(disk.place.File("input.txt"), c.T + "\r\n" + P + "\r\n");
    const RunResult run = RunIn(disk.place);
    const ReferenceRun expected = ReferenceOutput(c.T, P);
    if (c.fills_the_disk) {
      ExpectFailure(run, "EInOutError", "I/O error 28");
      EXPECT_GT(run.output.size(), std::size_t{32} << 20);
      EXPECT_TRUE(expected.output.starts_with(run.output)) << "output.txt is no prefix of the report";
      EXPECT_LT(disk.Free(), std::uint64_t{1} << 20) << "the disk is not full";
    } else if (expected.exit_code == 0) {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.standard_error, "");
      EXPECT_TRUE(run.output == expected.output);
    } else {
      ExpectFailure(run, expected.failure_class, expected.message);
      EXPECT_TRUE(run.output == expected.output);
    }
    EXPECT_LT(RoomPastTheEnd(disk.place.File("output.txt")), 64 << 10);
    std::filesystem::remove(disk.place.File("output.txt"));
    std::filesystem::remove(disk.place.File("input.txt"));
  }
}

// A disk whose room ends inside the first, the second or the tenth chunk
// of the trace, on ext4 with blocks of 4 KiB and of 1 KiB and on xfs: the
// run fails with a full disk's error, output.txt is a prefix of the report,
// and it holds all that fitted: the disk is left with less than a few
// blocks free, whichever thread's write met the full disk.
TEST(RealFaults, FullDiskKeepsWhatFitted) {
  const std::string P = "abcab";
  // A trace long enough for turns (a report of some 70 MB); the disk fills
  // within its first dozen chunks, whose report is made from those lines
  // alone, after the heading of the whole text.
  const std::string text = Repeat("abcabxabcabcababcabz", 100000);
  const auto m = static_cast<std::int32_t>(P.size());
  const std::int64_t lines =
      ChunkLines(ReportCapacity, LongestLineOf(static_cast<std::int64_t>(text.size()), m, MakeMatchTail(m).length));
  ASSERT_GE(static_cast<std::int64_t>(text.size()) / lines, FewestPayingChunks) << "too short a trace for turns";
  const std::string first = text.substr(0, static_cast<std::size_t>(12 * lines));
  const std::string report = Heading(P, text) + ReferenceOutput(first, P).output.substr(Heading(P, first).size());
  // Where each chunk of the trace starts in the report.
  const auto chunk_start = [&](std::int64_t k) {
    const std::size_t at = report.find("\r\nT[" + std::to_string(k * lines + 1) + "] = ");
    return at == std::string::npos ? report.size() : at + 2;
  };
  ASSERT_LT(chunk_start(11), report.size()) << "the report has fewer than twelve chunks";
  struct FileSystem {
    const char* name;
    std::size_t image;
    const char* mkfs;
  };
  const FileSystem file_systems[] = {
      {"ext4, blocks of 4 KiB", std::size_t{24} << 20, "mkfs.ext4 -q -F -m 0 -b 4096"},
      {"ext4, blocks of 1 KiB", std::size_t{24} << 20, "mkfs.ext4 -q -F -m 0 -b 1024"},
      // mkfs.xfs makes nothing smaller than 300 MiB; the image is sparse.
      {"xfs", std::size_t{320} << 20, "mkfs.xfs -q -f"},
  };
  for (const FileSystem& fs : file_systems) {
    SCOPED_TRACE(fs.name);
    SmallDisk disk(fs.image, fs.mkfs);
    if (!disk.unavailable.empty()) {
      std::printf("[ SKIPPED  ] %s: %s\n", fs.name, disk.unavailable.c_str());
      continue;
    }
    WriteFile(disk.place.File("input.txt"), text + "\r\n" + P + "\r\n");
    for (const std::int64_t k : {0, 1, 9}) {
      SCOPED_TRACE("the room ends inside chunk " + std::to_string(k + 1));
      const std::uint64_t room = (chunk_start(k) + chunk_start(k + 1)) / 2;
      ASSERT_TRUE(disk.LeaveRoom(room)) << "the disk cannot be filled";
      const std::uint64_t free = disk.Free();
      const RunResult run = RunIn(disk.place);
      ExpectFailure(run, "EInOutError", "I/O error 28");
      EXPECT_TRUE(report.starts_with(run.output)) << "output.txt is no prefix of the report";
      EXPECT_LT(disk.Free(), 8 * disk.Block()) << "room left on the disk: output.txt has " << run.output.size()
                                               << " bytes, and " << free << " were free";
      EXPECT_GT(run.output.size() + 64 * disk.Block(), free) << "output.txt kept less than fitted";
      std::filesystem::remove(disk.place.File("output.txt"));
    }
  }
}

// The room made ahead at a time: 128 buffers of 256 KiB.
constexpr std::int64_t RoomStep = std::int64_t{32} << 20;

// How a run of the real program in a directory ended, killed by a signal
// once its output.txt had grown to a given size.
struct KilledRun {
  bool ended_first = false;  // the run was over before it could be killed
  bool outlived = false;     // the run went on after the signal, until SIGKILL ended it
  int status = 0;            // as waitpid gives it
  std::int64_t size_at_kill = 0;
};

std::int64_t FileSizeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? std::int64_t{info.st_size} : -1;
}

// ignored: the program starts with the signal ignored, as under nohup.
KilledRun RunAndKill(const std::string& dir, std::int64_t kill_at, int signal, bool ignored) {
  const std::string program = ProgramPath();
  const pid_t child = ::fork();
  if (child == 0) {
    if (ignored) ::signal(signal, SIG_IGN);
    const int null_device = ::open("/dev/null", O_RDWR);
    if (null_device < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null_device, 0);
    ::dup2(null_device, 1);
    ::dup2(null_device, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  KilledRun run;
  if (child < 0) {
    run.ended_first = true;
    return run;
  }
  const std::string output = dir + "/output.txt";
  for (;;) {
    if (::waitpid(child, &run.status, WNOHANG) == child) {
      run.ended_first = true;
      return run;
    }
    run.size_at_kill = FileSizeOf(output);
    if (run.size_at_kill >= kill_at) break;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::kill(child, signal);
  if (ignored) {
    // Outlived: the run wrote on, past the next step and more, after the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(child, &run.status, WNOHANG) == child) return run;
      if (FileSizeOf(output) >= run.size_at_kill + (std::int64_t{40} << 20)) {
        run.outlived = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
  }
  ::waitpid(child, &run.status, 0);
  return run;
}

// A run ended by a signal in the middle, on a disk where its room is made
// ahead. SIGINT, SIGTERM and SIGHUP (Ctrl-C, kill, a closed terminal) give
// the room back and then end the run by that same signal, as the shell
// expects; kill -9 leaves the room as it finds it, at most one step past
// the end. Either way output.txt keeps the exact prefix written so far. The
// kill comes in the middle of a long heading (T written straight from where
// it lies, many steps in one write) or of the trace (buffer after buffer,
// each written by the thread that filled it, as on every disk).
TEST(RealFaults, KilledInTheMiddleOfARun) {
  SmallDisk disk(std::size_t{256} << 20);
  if (!disk.unavailable.empty()) GTEST_SKIP() << "skipped: no disk of its own can be mounted: " << disk.unavailable;
  const std::string P = "abcab";
  // 72 MiB: the heading's one write of T runs across two steps' ends, and
  // room made for all of it at once would be more than a step past the kill.
  const std::string long_text = Repeat("abcabxabcabcababcabz", std::size_t{72} << 16);
  const std::string trace_text = Repeat("abcabxabcabcababcabz", 100000);  // a report of some 70 MB, in turns
  const std::string heading = Heading(P, long_text);
  const std::string trace_report = ReferenceOutput(trace_text, P).output;
  ASSERT_GT(trace_report.size(), std::size_t{60} << 20);
  struct Case {
    const char* name;
    const std::string& T;
    const std::string& report;  // what output.txt is a prefix of
    std::int64_t kill_at;       // the size of output.txt that the kill waits for
    int signal;
    bool ignored = false;  // the run starts with the signal ignored: it goes on, and SIGKILL ends it
  };
  const Case cases[] = {
      {"SIGTERM in the heading", long_text, heading, std::int64_t{40} << 20, SIGTERM},
      {"SIGINT in the heading", long_text, heading, std::int64_t{40} << 20, SIGINT},
      {"SIGKILL in the heading", long_text, heading, std::int64_t{40} << 20, SIGKILL},
      {"SIGHUP ignored, as under nohup", long_text, heading, std::int64_t{40} << 20, SIGHUP, true},
      {"SIGHUP in the trace", trace_text, trace_report, std::int64_t{12} << 20, SIGHUP},
      {"SIGTERM in the trace", trace_text, trace_report, std::int64_t{12} << 20, SIGTERM},
      {"SIGKILL in the trace", trace_text, trace_report, std::int64_t{12} << 20, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(disk.place.File("input.txt"), c.T + "\r\n" + P + "\r\n");
    const KilledRun run = RunAndKill(disk.place.path, c.kill_at, c.signal, c.ignored);
    ASSERT_FALSE(run.ended_first) << "the run ended before the kill, status " << run.status;
    EXPECT_EQ(run.outlived, c.ignored);
    const int ended_by = c.ignored ? SIGKILL : c.signal;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == ended_by)
        << "the run did not end by its signal: status " << run.status;
    const std::string output = ReadFile(disk.place.File("output.txt"));
    EXPECT_GE(output.size(), static_cast<std::size_t>(run.size_at_kill));
    EXPECT_LT(output.size(), c.report.size());
    EXPECT_TRUE(c.report.compare(0, output.size(), output) == 0) << "output.txt is no prefix of the report";
    const std::int64_t past_end = RoomPastTheEnd(disk.place.File("output.txt"));
    if (ended_by == SIGKILL) {
      EXPECT_LE(past_end, RoomStep + (64 << 10)) << "more than a step of room past the end";
    } else {
      EXPECT_LT(past_end, 64 << 10) << "room left past the end";
    }
    std::filesystem::remove(disk.place.File("output.txt"));
    std::filesystem::remove(disk.place.File("input.txt"));
  }
}

// Whether the system keeps a file in memory decides which thread writes the
// report and whether room is made ahead of it: a file on a disk is not held
// in memory; one on tmpfs is, and no room is made for it there, which would
// take that memory at once.
TEST(RealFaults, FilesHeldInMemory) {
  SmallDisk disk(std::size_t{16} << 20);
  if (disk.unavailable.empty()) {
    const int fd = ::open(disk.place.File("plain").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(platform::HeldInMemory(fd)) << "a file on ext4";
    ::close(fd);
  }
  struct statfs shm;
  if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs on /dev/shm";
  std::string name = "/dev/shm/fsm-explain-test-XXXXXX";
  const int fd = ::mkstemp(name.data());
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(platform::HeldInMemory(fd)) << "a file on tmpfs";
  EXPECT_EQ(platform::Preallocate(fd, 0, std::int64_t{1} << 20), platform::Preallocation::Unsupported);
  EXPECT_EQ(RoomPastTheEnd(name), 0) << "room made on tmpfs";
  ::close(fd);
  ::unlink(name.c_str());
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

// A system that gives the run no second thread (one process at most for
// its user, so that no thread can start): the report is written all the
// same, whole, or up to the unfinished line of a byte 0 in the text.
TEST(RealFaults, NoThreadToBeHad) {
#ifdef FSM_SANITIZE
  GTEST_SKIP() << "skipped in a sanitizer build: its runtime needs threads of its own";
#endif
  if (std::string why = UnprivilegedRunsUnavailable(); !why.empty())
    GTEST_SKIP() << "skipped: root starts threads whatever its limit, and no run as another user is possible: " << why;
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 5000);  // a report of many buffers
  std::string zero_text = text;
  zero_text[90000] = '\0';
  struct Case {
    const char* name;
    const std::string& T;
  };
  const Case cases[] = {{"complete run", text}, {"byte 0 in T after many buffers", zero_text}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("input.txt"), c.T + "\r\n" + P + "\r\n");
    std::vector<std::string> prefix = {"prlimit", "--nproc=1"};
    for (std::string& word : Unprivileged(dir)) prefix.push_back(word);
    const RunResult run = RunIn(dir, prefix);
    const ReferenceRun expected = ReferenceOutput(c.T, P);
    if (expected.exit_code == 0) {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.standard_error, "");
    } else {
      ExpectFailure(run, expected.failure_class, expected.message);
    }
    EXPECT_TRUE(run.output == expected.output);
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
