#pragma once
// The engine's persistent key-value store ("GameCfg" under the writable
// folder): values survive restarts; keys and values are arbitrary byte texts.
#include <string>

namespace engine {

// Opens or creates the store's database file; a store already open is closed
// first. A damaged store (not a database, corrupt pages, a folder in its
// place) is renamed to "<path>.damaged-<date>-<time>", kept for inspection,
// and a fresh one created; damage met later by a read or write is repaired
// the same way (a write is then tried once more). A store that cannot be
// opened otherwise (another process holding it past the busy time-out of
// 1 s, a missing folder) stays closed, every call below doing nothing, until
// a later call opens it: tried again after 1 s, then at doubling intervals
// up to 30 s.
void localStorageInit(const std::string& fullPath);
void localStorageFree();

// True when the value was stored; false with the reason ("database or disk
// is full", "database is locked", "the store is not open") in `error`. A run
// of failures with the same reason is logged once.
bool localStorageSetItem(const std::string& key, const std::string& value, std::string* error = nullptr);
// False when the key is absent or the store is not open.
bool localStorageGetItem(const std::string& key, std::string* outValue);
void localStorageRemoveItem(const std::string& key);
void localStorageClear();

}  // namespace engine
