// The platform layer on Windows.
//
// Error codes are GetLastError values, handed on as they are, such as 32 for
// a file that another program holds open for writing, or 112 for a full disk. Both files
// are opened with FILE_SHARE_READ only: others may read them while the run
// holds them, nobody may write them. Text for the console is converted from
// the ANSI code page to the OEM code page, in which the console shows it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

// The most one ReadFile or WriteFile call is asked to move: its count is a DWORD.
constexpr std::size_t LargestTransfer = std::size_t{1} << 30;

HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

FileHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? NoFile : reinterpret_cast<FileHandle>(handle);
}

DWORD TransferSize(std::size_t n) { return static_cast<DWORD>(n < LargestTransfer ? n : LargestTransfer); }

int LastError() { return static_cast<int>(::GetLastError()); }

}  // namespace

// A directory is refused here already: without FILE_FLAG_BACKUP_SEMANTICS
// CreateFileA fails on one with ERROR_ACCESS_DENIED.
FileHandle OpenForReading(const char* name, int* error) {
  HANDLE handle =
      ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = LastError();
  return FromHandle(handle);
}

// The share modes refuse the file that reading holds, under any of its names,
// as a sharing violation (32) before anything is truncated.
FileHandle CreateForWriting(const char* name, FileHandle, int* error) {
  HANDLE handle =
      ::CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) *error = LastError();
  return FromHandle(handle);
}

std::int64_t FileSize(FileHandle file) {
  HANDLE handle = ToHandle(file);
  LARGE_INTEGER size;
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) return -1;
  return size.QuadPart;
}

std::int64_t ReadSome(FileHandle file, void* buffer, std::size_t n, int* error) {
  DWORD got = 0;
  if (!::ReadFile(ToHandle(file), buffer, TransferSize(n), &got, nullptr)) {
    *error = LastError();
    return -1;
  }
  return got;
}

std::int64_t WriteSome(FileHandle file, const void* bytes, std::size_t n, int* error) {
  DWORD put = 0;
  if (!::WriteFile(ToHandle(file), bytes, TransferSize(n), &put, nullptr)) {
    *error = LastError();
    return -1;
  }
  return put;
}

// The allocation size of a file is the room on the disk it holds, which may
// run past its end; the file's size stays as it is. Windows has no signals
// to end a run by; the file system gives back the allocation past a file's
// end when its last handle is closed, however the process ends.
Preallocation Preallocate(FileHandle file, std::int64_t offset, std::int64_t length) {
  FILE_ALLOCATION_INFO room;
  room.AllocationSize.QuadPart = offset + length;
  if (::GetFileType(ToHandle(file)) != FILE_TYPE_DISK) return Preallocation::Unsupported;
  if (::SetFileInformationByHandle(ToHandle(file), FileAllocationInfo, &room, sizeof room)) return Preallocation::Made;
  return ::GetLastError() == ERROR_DISK_FULL ? Preallocation::NoSpace : Preallocation::Unsupported;
}

// Windows has no file system in memory of its own.
bool HeldInMemory(FileHandle) { return false; }

int UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  const int count = __builtin_popcountll(static_cast<unsigned long long>(process));
  return count > 0 ? count : 1;
}

// A job object's hard cap on processor time, where the process runs in one.
int ProcessorQuota() {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate = {};
  if (!::QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr)) return 0;
  const DWORD capped = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
  if ((rate.ControlFlags & capped) != capped) return 0;
  // The rate is in hundredths of a percent of all the system's processors.
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  const long long millis = static_cast<long long>(rate.CpuRate) * system.dwNumberOfProcessors / 10;
  return millis > 0 ? static_cast<int>(millis) : 1;
}

// Windows keeps no count of a thread's time waiting for a processor.
std::int64_t ThreadWaitingTime() { return -1; }

void TrimPreallocation(FileHandle file) {
  FILE_ALLOCATION_INFO room;
  if (!::GetFileSizeEx(ToHandle(file), &room.AllocationSize)) return;
  ::SetFileInformationByHandle(ToHandle(file), FileAllocationInfo, &room, sizeof room);
}

// Nothing to do: Windows has no signals for a pipe without reader or a size
// limit, and does not hand a new file the lowest free number, the rule by
// which a closed standard descriptor becomes a file's on POSIX.
void PrepareProcess() {}

// Windows has no interrupted calls.
bool IsInterrupted(int) { return false; }

bool IsOutOfRoom(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// NTFS's cluster unless the volume was formatted otherwise: a refusal for
// room is tried again down to this, and a smaller cluster only leaves a
// few bytes unwritten on a full disk.
std::int64_t BlockSize(FileHandle) { return 4096; }

bool Close(FileHandle file, int* error) {
  if (::CloseHandle(ToHandle(file))) return true;
  *error = LastError();
  return false;
}

ErrorCodes SystemErrorCodes() { return ErrorCodes::Windows; }

// A write that succeeds without taking a byte: the device did not take the
// data, which Windows calls ERROR_WRITE_FAULT (29).
int NoProgressError() { return ERROR_WRITE_FAULT; }

std::size_t ExecutableName(char* name, std::size_t capacity) {
  // Room for the longest path Windows has, 32767 characters of up to two
  // bytes; static, as the failure path allocates nothing.
  static char path[1 << 16];
  DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  const char* start = "fsm-explain.exe";
  if (n > 0 && n < sizeof path) {
    // Step by characters, not bytes: in a double-byte code page the second
    // byte of a character may look like a backslash.
    start = path;
    for (const char* p = path; *p != '\0'; p = ::CharNextA(p)) {
      if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    }
  }
  std::size_t length = std::strlen(start);
  if (length > capacity) length = capacity;
  std::memcpy(name, start, length);
  return length;
}

std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr)); }

void WriteStandardError(const char* bytes, std::size_t n) {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;  // no standard error at all
  while (n > 0) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes, TransferSize(n), &put, nullptr) || put == 0) return;
    bytes += put;
    n -= put;
  }
}

void ToConsoleCodePage(char* text, std::size_t n) {
  // Each ANSI character becomes exactly one OEM character, in place.
  if (n > 0) ::CharToOemBuffA(text, text, static_cast<DWORD>(n));
}

}  // namespace platform
