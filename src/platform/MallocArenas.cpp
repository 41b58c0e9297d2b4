/*
 * Caps glibc's malloc at one shared arena; no effect without glibc.
 */
#include "MallocArenas.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vigilor {

void shareOneMallocArena() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace vigilor
