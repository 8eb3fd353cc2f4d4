#pragma once
// How the C allocator is set for a game's process.

namespace engine {

// glibc keeps freed small blocks unmerged in its fast bins until some later
// large request merges them all at once: after an update freed its hundreds
// of thousands of small request blocks, that one request (whoever makes it)
// took 20-30 ms of a frame. With the fast bins off, each free merges its
// block as it goes.
// For the process that runs the game, once at its start; nothing elsewhere.
void mergeFreedBlocksAsTheyGo();

// glibc gives the free top of its heap back to the system once it passes
// 128 KiB, so a frame that frees and again takes a few hundred KiB (skeleton
// vertices, batches, text) shrinks and grows the heap many times a frame;
// kept up to this much, the top is reused (0.70-0.83x the main thread's time
// in skeleton scenes). Larger frees, the end of an update, still go back.
constexpr unsigned long kHeapTrimThreshold = 8ul << 20;
// Sets that threshold. For the process that runs the game, as above.
void trimHeapTopOnlyPastThreshold();
// Hands the pages of freed blocks back to the system, also those between
// blocks still in use, which the allocator keeps otherwise. For the end of
// work that allocated much and freed it again (an update of many files).
void returnFreedPages();

}  // namespace engine
