#pragma once

// Included by every file that calls on what only Linux with the GNU C library offers
// (the other system calls are POSIX). The program targets that system, and says so here
// rather than failing somewhere in the middle of a build: safe writes rename with
// RENAME_NOREPLACE and reserve room with fallocate, a changed input is noticed by
// st_mtim, the synthesizer helper is found from /proc/self/exe, and the heap is tuned
// with mallopt and madvise.
#include <climits>  // any C library header defines __GLIBC__

#if !defined(__linux__) || !defined(__GLIBC__)
#error "VORLAX targets Linux with the GNU C library (glibc)"
#endif
