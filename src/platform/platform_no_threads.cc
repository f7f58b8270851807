// A build without threads (the WebAssembly module, or FSM_WRITER_THREAD off):
// no thread can ever be had, and whoever asks does the work itself.
#include "platform/platform.h"

namespace platform {

struct Thread {};

Thread* StartThread(void (*)(void*), void*) { return nullptr; }

bool BuildHasThreads() { return false; }

void JoinThread(Thread*) {}

}  // namespace platform
