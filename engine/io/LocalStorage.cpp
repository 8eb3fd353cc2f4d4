#include "engine/io/LocalStorage.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {

namespace {

struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* clear = nullptr;
  bool warnedClosed = false;
};

std::mutex g_mutex;
Store g_store;

void closeStore() {
  sqlite3_finalize(g_store.set);
  sqlite3_finalize(g_store.get);
  sqlite3_finalize(g_store.remove);
  sqlite3_finalize(g_store.clear);
  sqlite3_close(g_store.db);
  g_store = Store();
}

// True when the store is open; otherwise says so in the log, once until the
// next init, so a script calling in a loop does not flood it.
bool isOpen() {
  if (g_store.db) return true;
  if (!g_store.warnedClosed) {
    log("localStorage: the store is not open; the call is ignored");
    g_store.warnedClosed = true;
  }
  return false;
}

// SQLite leaves text with an embedded NUL undefined, so such bytes go in as a
// blob. The choice depends only on the bytes, so the same key always binds
// the same way and finds its row; ordinary texts stay readable as text.
int bindBytes(sqlite3_stmt* stmt, int index, const std::string& bytes) {
  if (std::memchr(bytes.data(), '\0', bytes.size()))
    return sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT);
  return sqlite3_bind_text(stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                           SQLITE_TRANSIENT);
}

// Runs a statement that returns no rows and readies it for the next use.
void runStatement(sqlite3_stmt* stmt, const char* what) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) log("localStorage: %s failed: %s", what, sqlite3_errmsg(g_store.db));
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}

bool prepare(const char* sql, sqlite3_stmt** stmt) {
  return sqlite3_prepare_v2(g_store.db, sql, -1, stmt, nullptr) == SQLITE_OK;
}

}  // namespace

void localStorageInit(const std::string& fullPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  closeStore();
  int rc = sqlite3_open_v2(fullPath.c_str(), &g_store.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  bool ok = rc == SQLITE_OK &&
            sqlite3_exec(g_store.db,
                         "CREATE TABLE IF NOT EXISTS data (key TEXT PRIMARY KEY, value TEXT)",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            prepare("INSERT OR REPLACE INTO data (key, value) VALUES (?1, ?2)", &g_store.set) &&
            prepare("SELECT value FROM data WHERE key = ?1", &g_store.get) &&
            prepare("DELETE FROM data WHERE key = ?1", &g_store.remove) &&
            prepare("DELETE FROM data", &g_store.clear);
  if (!ok) {
    log("localStorage: cannot open %s: %s", fullPath.c_str(),
        g_store.db ? sqlite3_errmsg(g_store.db) : "out of memory");
    closeStore();
    return;
  }
  sqlite3_busy_timeout(g_store.db, 1000);
}

void localStorageFree() {
  std::lock_guard<std::mutex> lock(g_mutex);
  closeStore();
}

void localStorageSetItem(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!isOpen()) return;
  if (bindBytes(g_store.set, 1, key) != SQLITE_OK || bindBytes(g_store.set, 2, value) != SQLITE_OK) {
    log("localStorage: cannot bind item: %s", sqlite3_errmsg(g_store.db));
    sqlite3_clear_bindings(g_store.set);
    return;
  }
  runStatement(g_store.set, "set");
}

bool localStorageGetItem(const std::string& key, std::string* outValue) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!isOpen()) return false;
  sqlite3_stmt* stmt = g_store.get;
  bool found = false;
  if (bindBytes(stmt, 1, key) == SQLITE_OK) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      // Raw bytes for text and blob alike; no conversion, embedded NULs kept.
      const void* data = sqlite3_column_blob(stmt, 0);
      int size = sqlite3_column_bytes(stmt, 0);
      if (outValue) outValue->assign(static_cast<const char*>(data ? data : ""), size);
      found = true;
    } else if (rc != SQLITE_DONE) {
      log("localStorage: get failed: %s", sqlite3_errmsg(g_store.db));
    }
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return found;
}

void localStorageRemoveItem(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!isOpen()) return;
  if (bindBytes(g_store.remove, 1, key) != SQLITE_OK) {
    log("localStorage: cannot bind key: %s", sqlite3_errmsg(g_store.db));
    return;
  }
  runStatement(g_store.remove, "remove");
}

void localStorageClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!isOpen()) return;
  runStatement(g_store.clear, "clear");
}

}  // namespace engine
