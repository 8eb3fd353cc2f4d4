#pragma once
// The engine's persistent key-value store ("GameCfg" under the writable
// folder): values survive restarts; keys and values are arbitrary byte texts.
#include <string>

namespace engine {

// Opens or creates the store's database file; a store already open is closed
// first. On failure the store stays closed and every call below does nothing.
void localStorageInit(const std::string& fullPath);
void localStorageFree();

void localStorageSetItem(const std::string& key, const std::string& value);
// False when the key is absent or the store is not open.
bool localStorageGetItem(const std::string& key, std::string* outValue);
void localStorageRemoveItem(const std::string& key);
void localStorageClear();

}  // namespace engine
