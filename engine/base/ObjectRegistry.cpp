/*
 * Maps the address of each live Ref to a serial number, under one mutex. Ref's constructor and
 * destructor add and remove entries, and queries compare addresses without reading the memory
 * behind them. That makes it possible to ask about an address whose object is long gone.
 */
#include "engine/base/ObjectRegistry.h"

#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, uint64_t> live;  // address -> serial
  uint64_t lastSerial = 0;
};

// Never destroyed: objects may still die during static destruction.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
}  // namespace

void ObjectRegistry::add(const Ref* ref) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Counting up first makes 1 the first serial, leaving 0 free to mean no object. An address
  // reused by a new object gets a fresh number.
  r.live[ref] = ++r.lastSerial;
}

void ObjectRegistry::remove(const Ref* ref) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.live.erase(ref);
}

bool ObjectRegistry::isLive(const void* address) { return lookup(address) != nullptr; }

size_t ObjectRegistry::liveCount() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.live.size();
}

uint64_t ObjectRegistry::serialOf(const void* address) {
  if (!address) return 0;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.live.find(address);
  return it == r.live.end() ? 0 : it->second;
}

// The cast back from void* is valid because add stored the address as a Ref*; a pointer to another
// base subobject may differ and is then not found.
Ref* ObjectRegistry::lookup(const void* address) {
  if (!address) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.live.count(address) == 0) return nullptr;
  // Only now is the address known to be a Ref.
  return static_cast<Ref*>(const_cast<void*>(address));
}

}  // namespace engine
