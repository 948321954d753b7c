// Loaded with LD_PRELOAD into the real program: the kernel's random source fails for good, as
// on a system call filter that refuses getrandom.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t getrandom(void*, std::size_t, unsigned int) {
  errno = ENOSYS;
  return -1;
}
