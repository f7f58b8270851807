// A second program for the tests under wine: opens a file for writing, as an
// editor would, and keeps it open until told to let go.
//
//   hold_open.exe FILE READY RELEASE
//
// Opens FILE (which must exist) for writing with others allowed to read it,
// then creates the file READY and waits until the file RELEASE appears, at
// most two minutes, before it closes FILE and exits with 0. Exits with 2 when
// FILE cannot be opened.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hold_open FILE READY RELEASE\n");
    return 2;
  }
  HANDLE held =
      CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open %s: error %lu\n", argv[1], GetLastError());
    return 2;
  }
  HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (int waited = 0; waited < 1200 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; ++waited) Sleep(100);
  CloseHandle(held);
  return 0;
}
