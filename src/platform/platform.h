// The few services of the operating system that the program uses: two files
// opened by name in the working directory, raw reads and writes, room on the
// disk preallocated ahead of the writes, the error code of the last failed call,
// the program's own file name and load address, the standard error stream,
// and a second thread where the system has one. Everything above this header
// is the same on every platform; one implementation file per platform stands
// beside it, and one for threads or their absence.
//
// The services that the failure path uses (the error messages, the
// executable's name, the code page conversion and standard error) allocate
// nothing: they work in storage the caller gives or in static storage, so
// that a failure is reported also when memory is short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Readies the process before any file is opened: each closed standard stream
// gets a descriptor of its own on the null device, so that neither file can
// take its place and receive what is meant for standard error; and a write
// to a pipe without reader or past the file-size limit fails with its error
// code instead of ending the process by a signal.
void PrepareProcess();

using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFile = -1;

// Opens an existing file for reading; other programs may read it, none may
// write it. Returns NoFile and sets *error on failure. A directory fails.
FileHandle OpenForReading(const char* name, int* error);

// Creates the file, or empties an existing one, for writing; other programs
// may read it. Returns NoFile and sets *error on failure. The file that
// reading is open on, under this name or any other, is refused and left as
// it is: the run never writes its own input.
FileHandle CreateForWriting(const char* name, FileHandle reading, int* error);

// The size of an open regular file in bytes, or -1 when it is not known.
std::int64_t FileSize(FileHandle file);

// One read of at most n bytes: the count read, 0 at the end of the file, or
// -1 with *error set. Interrupted calls are retried here.
std::int64_t ReadSome(FileHandle file, void* buffer, std::size_t n, int* error);

// One write of at most n bytes: the count the system accepted (possibly fewer
// than n), or -1 with *error set. An interrupted call returns -1 with the
// interruption's code; the caller decides to retry.
std::int64_t WriteSome(FileHandle file, const void* bytes, std::size_t n, int* error);

// True when the system's code says the call was interrupted and may be retried.
bool IsInterrupted(int error);

// True when the system's code says a write was refused for want of room: a
// full disk, a quota, the file-size limit. A smaller write may still pass.
bool IsOutOfRoom(int error);

// The file system's block for the file, the unit its room is given in:
// bytes, at least 1.
std::int64_t BlockSize(FileHandle file);

// Closes the file; false with *error set when the system reports a failure.
bool Close(FileHandle file, int* error);

// Whose numbers the error codes of this platform are: GetLastError's on
// Windows, errno's everywhere else.
enum class ErrorCodes { Windows, Posix };
ErrorCodes SystemErrorCodes();

// The code for a failure to take a whole write when the system took nothing.
int NoProgressError();

// Room for a file name without its directory: 255 characters of up to two
// bytes each.
inline constexpr std::size_t FileNameRoom = 512;

// Puts the running executable's file name without its directory into name,
// cut short at capacity bytes, and returns its length.
std::size_t ExecutableName(char* name, std::size_t capacity);

// The address at which the program's own image starts in memory.
std::uintptr_t ImageBase();

// Writes the bytes to the standard error stream, unbuffered, whole.
void WriteStandardError(const char* bytes, std::size_t n);

// Converts n bytes of text in place from the system's ANSI code page to its
// OEM code page for the console; nothing where the two are one.
void ToConsoleCodePage(char* text, std::size_t n);

// Room on the disk preallocated for a file's bytes ahead of their writes, so
// that the file system finds the blocks of later writes already allocated.
enum class Preallocation {
  Made,         // the room is the file's now
  NoSpace,      // the disk is too full; part of the room may have been taken
  Unsupported,  // not here: the file is no plain file on a disk that preallocates
};

// Preallocates the room for the file's bytes from offset to offset + length
// without changing the file's size. Skipped (Unsupported) where the file
// system keeps its files in memory, where preallocating would only take that
// memory early. Once room is made, a run ended by SIGINT, SIGTERM or SIGHUP
// gives back the room past the file's end (as TrimPreallocation) and then
// ends by that same signal, as it would have without the room; a signal that
// the process ignores stays ignored.
Preallocation Preallocate(FileHandle file, std::int64_t offset, std::int64_t length);

// Gives back all room the file holds past its end; until the next room is
// made, no signal gives anything back.
void TrimPreallocation(FileHandle file);

// True where the file system keeps the file's bytes in memory (tmpfs,
// ramfs): there a write costs the system a copy and a page of memory for
// every page of the file, far more than its bytes cost to format.
bool HeldInMemory(FileHandle file);

// How many processors the process may run on; at least 1.
int UsableProcessors();

// How many processors' worth of time the process may have, in thousandths
// (1500 for one and a half), where a quota limits it (a container's cgroup);
// 0 where none does.
int ProcessorQuota();

// Nanoseconds the calling thread has spent ready to run but waiting for a
// processor, since it started; -1 where the system does not say.
std::int64_t ThreadWaitingTime();

// A thread of the program's own beside the one that runs main.
struct Thread;

// Starts run(context) on a new thread. nullptr where no thread can be had:
// the system refuses one, or the build has none (the program then does all
// its work in the calling thread).
Thread* StartThread(void (*run)(void* context), void* context);

// False in a build without threads, where StartThread never gives one.
bool BuildHasThreads();

// Waits until the thread's run has returned, then frees the thread.
void JoinThread(Thread* thread);

// A short pause for a thread that waits for another by looking at memory.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace platform
