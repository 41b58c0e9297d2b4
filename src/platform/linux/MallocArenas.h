#pragma once

namespace vigilor {

// Has all threads allocate from one heap. By default the C library gives
// each new thread (camera streaming, transfers, sounds) a heap of its own,
// and freed memory scattered over those heaps stays resident: a program that
// watches for days grows although it holds no more than at the start. The
// threads here allocate little, so sharing costs nothing measurable. Call it
// first thing, before any thread starts.
void shareOneMallocArena();

}  // namespace vigilor
