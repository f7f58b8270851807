// Threads from the C++ library, on every system that has them (POSIX
// threads on Linux, and on Windows through the mingw-w64 runtime).
#include <new>
#include <thread>

#include "platform/platform.h"

namespace platform {

struct Thread {
  std::thread thread;
};

Thread* StartThread(void (*run)(void* context), void* context) {
  Thread* started = new (std::nothrow) Thread;
  if (started == nullptr) return nullptr;
  try {
    started->thread = std::thread(run, context);
  } catch (...) {  // the system refused a thread, or memory for it was short
    delete started;
    return nullptr;
  }
  return started;
}

void JoinThread(Thread* thread) {
  thread->thread.join();
  delete thread;
}

}  // namespace platform
