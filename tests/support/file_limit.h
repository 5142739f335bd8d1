// A limit on how large this process may make a file, for the tests that fill the disk: a write
// past it fails instead of ending the process. Taken in a child process, so that it binds that
// child alone.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace tavorn {

// Lets no file of this process grow past `most` bytes; false when the limit cannot be set.
inline bool limit_file_size(rlim_t most) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{most, most};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace tavorn
