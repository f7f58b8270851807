// The platform layer on Windows.
//
// Error codes are GetLastError values; four of them have messages of their
// own (2 a missing file, 3 a missing path, 4 too many open files, 5 denied
// access) and every other one shows its number, such as 32 for a file that
// another program holds open for writing, or 112 for a full disk. Both files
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

#include <string>
#include <vector>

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

FileHandle CreateForWriting(const char* name, int* error) {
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
// run past its end; the file's size stays as it is.
Reservation ReserveSpace(FileHandle file, std::int64_t offset, std::int64_t length) {
  FILE_ALLOCATION_INFO room;
  room.AllocationSize.QuadPart = offset + length;
  if (::GetFileType(ToHandle(file)) != FILE_TYPE_DISK) return Reservation::Unsupported;
  if (::SetFileInformationByHandle(ToHandle(file), FileAllocationInfo, &room, sizeof room)) return Reservation::Made;
  return ::GetLastError() == ERROR_DISK_FULL ? Reservation::NoSpace : Reservation::Unsupported;
}

void ReleaseSpace(FileHandle file) {
  FILE_ALLOCATION_INFO room;
  if (!::GetFileSizeEx(ToHandle(file), &room.AllocationSize)) return;
  ::SetFileInformationByHandle(ToHandle(file), FileAllocationInfo, &room, sizeof room);
}

// Windows has no interrupted calls.
bool IsInterrupted(int) { return false; }

bool Close(FileHandle file, int* error) {
  if (::CloseHandle(ToHandle(file))) return true;
  *error = LastError();
  return false;
}

std::string FileErrorMessage(int error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
      return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(error);
  }
}

// A write that succeeds without taking a byte: the device did not take the
// data, which Windows calls ERROR_WRITE_FAULT (29).
int NoProgressError() { return ERROR_WRITE_FAULT; }

std::string ExecutableName() {
  std::vector<char> path(MAX_PATH + 1);
  for (;;) {
    DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "fsm-explain.exe";
    if (n < path.size()) break;
    path.resize(path.size() * 2);  // the name was cut short
  }
  // Step by characters, not bytes: in a double-byte code page the second
  // byte of a character may look like a backslash.
  const char* name = path.data();
  for (const char* p = path.data(); *p != '\0'; p = ::CharNextA(p)) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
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

std::string ToConsoleCodePage(const std::string& text) {
  if (text.empty()) return text;
  std::string converted(text.size(), '\0');
  // Each ANSI character becomes exactly one OEM character.
  if (!::CharToOemBuffA(text.data(), converted.data(), static_cast<DWORD>(text.size()))) return text;
  return converted;
}

}  // namespace platform
