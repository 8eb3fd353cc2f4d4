#pragma once
// The engine's persistent key-value store ("GameCfg" under the writable
// folder): values survive restarts; keys and values are arbitrary byte texts.
#include <string>

namespace engine {

// Opens or creates the store's database file; a store already open is closed
// first. A damaged store (not a database, corrupt pages, a folder in its
// place) is renamed to "<path>.damaged-<date>-<time>", kept for inspection,
// and a fresh one created; damage met later by a read or write is repaired
// the same way (a write is then tried once more). On any other failure the
// store stays closed and every call below does nothing.
void localStorageInit(const std::string& fullPath);
void localStorageFree();

void localStorageSetItem(const std::string& key, const std::string& value);
// False when the key is absent or the store is not open.
bool localStorageGetItem(const std::string& key, std::string* outValue);
void localStorageRemoveItem(const std::string& key);
void localStorageClear();

}  // namespace engine
