// The platform layer's process services in the WebAssembly module built with
// Emscripten. The module is the program's image and is named fsm-explain.
// Code addresses are byte offsets into the module's binary: the build's
// offset converter gives them to __builtin_return_address from the engine's
// stack traces. Code lives in the code section alone, so the image's start is
// that section's first byte, and the offsets in the failure report are the
// addresses that llvm-objdump -d lists for the module.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

// Where the code section's contents start in the module's binary, as the
// loader handed it over (Module.wasmBinary); 0 when it handed over none.
// Every section is its id byte and its size in unsigned LEB128, then its
// contents; the code section has id 10 and the binary's header is 8 bytes.
EM_JS(std::uint32_t, CodeSectionStart, (), {
  if (!wasmBinary) return 0;
  var bytes = new Uint8Array(wasmBinary);
  var at = 8;
  while (at < bytes.length) {
    var id = bytes[at++];
    var size = 0;
    var scale = 1;
    var part;
    do {
      part = bytes[at++];
      size += (part & 127) * scale;
      scale *= 128;
    } while (part & 128);
    if (id == 10) return at;
    at += size;
  }
  return 0;
});

namespace platform {

std::size_t ExecutableName(char* name, std::size_t capacity) {
  static constexpr char module[] = "fsm-explain";
  std::size_t length = sizeof module - 1 < capacity ? sizeof module - 1 : capacity;
  std::memcpy(name, module, length);
  return length;
}

std::uintptr_t ImageBase() { return CodeSectionStart(); }

// The module's files live in memory.
Preallocation Preallocate(FileHandle, std::int64_t, std::int64_t) { return Preallocation::Unsupported; }

// Emscripten's file system is the module's memory, and the module has one thread.
bool HeldInMemory(FileHandle) { return true; }

int UsableProcessors() { return 1; }

int ProcessorQuota() { return 0; }

std::int64_t ThreadWaitingTime() { return -1; }

}  // namespace platform
