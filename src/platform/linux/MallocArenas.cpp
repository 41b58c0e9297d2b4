#include "MallocArenas.h"

#include <malloc.h>

namespace vigilor {

void shareOneMallocArena() {
#ifdef M_ARENA_MAX  // the GNU C library's own setting
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace vigilor
