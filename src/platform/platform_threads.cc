// Threads from the C++ library, on every system that has them (POSIX
// threads on Linux, and on Windows through the mingw-w64 runtime).
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/platform.h"

namespace platform {

struct Thread {
  std::thread thread;
};

// The Thread lives in storage of the C library's, as the report's buffers
// do, whatever a program does with operator new.
Thread* StartThread(void (*run)(void* context), void* context) {
  void* storage = std::malloc(sizeof(Thread));
  if (storage == nullptr) return nullptr;
  Thread* started = new (storage) Thread;
  try {
    started->thread = std::thread(run, context);
  } catch (...) {  // the system refused a thread, or memory for it was short
    started->~Thread();
    std::free(storage);
    return nullptr;
  }
  return started;
}

bool BuildHasThreads() { return true; }

void JoinThread(Thread* thread) {
  thread->thread.join();
  thread->~Thread();
  std::free(thread);
}

}  // namespace platform
