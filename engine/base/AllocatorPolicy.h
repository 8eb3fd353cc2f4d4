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

// Hands the pages of freed blocks back to the system, also those between
// blocks still in use, which the allocator keeps otherwise. For the end of
// work that allocated much and freed it again (an update of many files).
void returnFreedPages();

}  // namespace engine
