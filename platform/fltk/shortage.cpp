/*
 * Tests whether the process can still get a file descriptor, then a mapping of the given size, and
 * puts the first shortage into words.
 */
#include "platform/fltk/shortage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::fltk {

std::string ResourceShortage(std::size_t bytes) {
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    // Released at once, so the probe itself holds no descriptor.
    close(probe);
  } else if (errno == EMFILE) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return "too many open files (the limit is " + std::to_string(limit.rlim_cur) + ")";
  } else if (errno == ENFILE) {
    return "the system's table of open files is full";
  }
  // mmap refuses a zero length with EINVAL, which would be reported below as out of memory.
  if (bytes == 0) return {};
  // Address space, not pages: a limit such as ulimit -v refuses the mapping itself.
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return "out of memory";
  munmap(room, bytes);
  return {};
}

}  // namespace platform::fltk
