// What the POSIX platform files share beyond platform.h: the one file whose
// preallocated room an ending signal gives back. Owned by platform_posix.cc;
// the system's own file (platform_linux.cc) names the file once it has made
// room for it.
#pragma once

#include "platform/platform.h"

namespace platform {

// From now on, SIGINT, SIGTERM and SIGHUP give back the room past this
// file's end before they end the process; TrimPreallocation ends that.
void HoldsPreallocation(FileHandle file);

}  // namespace platform
