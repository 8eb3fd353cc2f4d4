#pragma once
// The set of live engine objects. Scripts hand bare addresses back to native
// code; this tells a live object of a kind from garbage without touching it.
#include <cstddef>
#include <cstdint>

#include "engine/base/Ref.h"

namespace engine {

class ObjectRegistry {
 public:
  // True when address is the Ref* address of a live object.
  static bool isLive(const void* address);
  static size_t liveCount();
  // The object's serial number, given at its construction and never reused in
  // the process; 0 when address is no live object. Tells an object from a
  // later one at the same address (WeakRef).
  static uint64_t serialOf(const void* address);

  // The object as T* when address is exactly static_cast<Ref*>(obj) of a live
  // object whose dynamic type is a T; otherwise nullptr. Objects die on the
  // main thread, where this is called, so the object cannot vanish between
  // the look-up and the cast.
  template <class T>
  static T* find(const void* address) {
    Ref* ref = lookup(address);
    return ref ? dynamic_cast<T*>(ref) : nullptr;
  }

 private:
  friend class Ref;
  static Ref* lookup(const void* address);
  static void add(const Ref* ref);
  static void remove(const Ref* ref);
};

}  // namespace engine
