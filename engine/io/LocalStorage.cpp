#include "engine/io/LocalStorage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "engine/base/Log.h"

namespace engine {

namespace {

struct Store {
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* clear = nullptr;
  bool warnedClosed = false;
};

std::mutex g_mutex;
Store g_store;

// A store that could not be opened (another process holding it for longer
// than the busy time-out, a folder not there yet) is tried again by a later
// call, at growing intervals so that a store that stays shut costs a frame
// a busy wait only now and then.
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{30000};
constexpr int kBusyTimeoutMs = 1000;
struct OpenRetry {
  bool pending = false;
  Clock::time_point at;
  std::chrono::milliseconds delay = kFirstRetry;
};
OpenRetry g_retry;
// The reason of the last failed write that was logged; cleared by a write
// that succeeds, so a full disk logs once and not once per write.
std::string g_loggedWriteFailure;

void closeStore() {
  sqlite3_finalize(g_store.set);
  sqlite3_finalize(g_store.get);
  sqlite3_finalize(g_store.remove);
  sqlite3_finalize(g_store.clear);
  sqlite3_close(g_store.db);
  g_store = Store();
}

bool isDamage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

void openOrRepair(const std::string& fullPath);

// True when the store is open, after trying a failed open again when its
// time has come; otherwise says so in the log, once until the next init, so
// a script calling in a loop does not flood it.
bool isOpen() {
  if (g_store.db) return true;
  if (g_retry.pending && Clock::now() >= g_retry.at) {
    const std::string path = g_store.path;  // the open starts from a fresh record
    openOrRepair(path);
    if (g_store.db) {
      log("localStorage: the store %s is open now", g_store.path.c_str());
      return true;
    }
  }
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
int runStatement(sqlite3_stmt* stmt, const char* what) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) log("localStorage: %s failed: %s", what, sqlite3_errmsg(g_store.db));
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc;
}

bool prepare(const char* sql, sqlite3_stmt** stmt) {
  return sqlite3_prepare_v2(g_store.db, sql, -1, stmt, nullptr) == SQLITE_OK;
}

}  // namespace

namespace {

enum class OpenResult { Open, Damaged, Failed };

OpenResult openStore(const std::string& fullPath) {
  closeStore();
  g_store.path = fullPath;
  struct stat st;
  // A folder or other non-file there is no store and never becomes one.
  if (::stat(fullPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return OpenResult::Damaged;
  int rc = sqlite3_open_v2(fullPath.c_str(), &g_store.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // Before the first statement: a second process writing to the store at
  // this moment must make the open wait, not fail.
  if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(g_store.db, kBusyTimeoutMs);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(g_store.db, "CREATE TABLE IF NOT EXISTS data (key TEXT PRIMARY KEY, value TEXT)", nullptr,
                      nullptr, nullptr);
  if (rc == SQLITE_OK) {
    // Damage in a page that start-up does not read would otherwise show
    // only when a script reaches that key.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(g_store.db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
      int step = sqlite3_step(check);
      const unsigned char* verdict = step == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
      if (step != SQLITE_ROW || !verdict || std::strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0)
        rc = isDamage(step) || step == SQLITE_ROW ? SQLITE_CORRUPT : step;
    }
    sqlite3_finalize(check);
  }
  if (rc == SQLITE_OK &&
      !(prepare("INSERT OR REPLACE INTO data (key, value) VALUES (?1, ?2)", &g_store.set) &&
        prepare("SELECT value FROM data WHERE key = ?1", &g_store.get) &&
        prepare("DELETE FROM data WHERE key = ?1", &g_store.remove) && prepare("DELETE FROM data", &g_store.clear)))
    rc = sqlite3_extended_errcode(g_store.db) & 0xff;
  if (rc == SQLITE_OK) return OpenResult::Open;
  log("localStorage: cannot open %s: %s", fullPath.c_str(),
      g_store.db ? sqlite3_errmsg(g_store.db) : "out of memory");
  closeStore();
  g_store.path = fullPath;
  return isDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
}

// Keeps the damaged store (and its journal) for inspection under a new name,
// so that a fresh one can take its place and later writes are kept.
bool moveAside(const std::string& fullPath) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string aside = fullPath + ".damaged-" + stamp;
  struct stat st;
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) aside = fullPath + ".damaged-" + stamp + "-" + std::to_string(n);
  if (std::rename(fullPath.c_str(), aside.c_str()) != 0) {
    log("localStorage: cannot move the damaged store %s aside: %s", fullPath.c_str(), std::strerror(errno));
    return false;
  }
  for (const char* companion : {"-journal", "-wal", "-shm"})
    std::rename((fullPath + companion).c_str(), (aside + companion).c_str());
  log("localStorage: the store %s was damaged; kept as %s, a fresh store replaces it", fullPath.c_str(),
      aside.c_str());
  return true;
}

// Opens the store; a damaged one is moved aside and a fresh one created. A
// store that stays closed is tried again later.
void openOrRepair(const std::string& fullPath) {
  if (openStore(fullPath) == OpenResult::Damaged && moveAside(fullPath)) openStore(fullPath);
  if (g_store.db) {
    g_retry = OpenRetry();
    return;
  }
  const std::chrono::milliseconds delay = g_retry.pending ? g_retry.delay : kFirstRetry;
  g_retry.pending = true;
  g_retry.at = Clock::now() + delay;
  g_retry.delay = std::min(delay * 2, kLongestRetry);
  log("localStorage: the store stays closed; it is tried again in %lld ms", static_cast<long long>(delay.count()));
}

// After a statement met damage: repair, and say whether the store is open again.
bool repairAfter(int rc) {
  if (!isDamage(rc) || g_store.path.empty()) return false;
  std::string path = g_store.path;
  closeStore();
  if (!moveAside(path)) {
    g_store.path = path;
    return false;
  }
  return openStore(path) == OpenResult::Open;
}

}  // namespace

void localStorageInit(const std::string& fullPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_retry = OpenRetry();
  openOrRepair(fullPath);
}

void localStorageFree() {
  std::lock_guard<std::mutex> lock(g_mutex);
  closeStore();
  g_retry = OpenRetry();
}

namespace {

bool failWrite(const std::string& reason, std::string* error) {
  if (reason != g_loggedWriteFailure) {
    log("localStorage: set failed: %s", reason.c_str());
    g_loggedWriteFailure = reason;
  }
  if (error) *error = reason;
  return false;
}

}  // namespace

bool localStorageSetItem(const std::string& key, const std::string& value, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A store that became damaged while open is repaired and the write tried
  // once more, so the value is not lost.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!isOpen()) return failWrite("the store is not open", error);
    if (bindBytes(g_store.set, 1, key) != SQLITE_OK || bindBytes(g_store.set, 2, value) != SQLITE_OK) {
      std::string reason = std::string("cannot bind item: ") + sqlite3_errmsg(g_store.db);
      sqlite3_clear_bindings(g_store.set);
      return failWrite(reason, error);
    }
    int rc = sqlite3_step(g_store.set);
    std::string reason = rc == SQLITE_DONE ? "" : sqlite3_errmsg(g_store.db);
    sqlite3_reset(g_store.set);
    sqlite3_clear_bindings(g_store.set);
    if (rc == SQLITE_DONE) {
      if (!g_loggedWriteFailure.empty()) log("localStorage: writes succeed again");
      g_loggedWriteFailure.clear();
      return true;
    }
    if (!repairAfter(rc)) return failWrite(reason, error);
  }
  return failWrite("the store was damaged again after its repair", error);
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
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      repairAfter(rc);
      return false;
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
