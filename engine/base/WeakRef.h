#pragma once
// A link to an engine object that holds no reference: get() gives nullptr
// once the object has died, even when a new object took its address.
#include <cstdint>

#include "engine/base/ObjectRegistry.h"

namespace engine {

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(T* object) { reset(object); }

  // A dead or null object makes an empty link.
  void reset(T* object = nullptr) {
    m_address = object ? static_cast<const Ref*>(object) : nullptr;
    m_serial = ObjectRegistry::serialOf(m_address);
    m_object = m_serial ? object : nullptr;
  }

  T* get() const {
    if (!m_serial || ObjectRegistry::serialOf(m_address) != m_serial) return nullptr;
    return m_object;
  }

 private:
  T* m_object = nullptr;
  // The Ref address, taken while the object lived (a dead object's address
  // cannot be converted).
  const void* m_address = nullptr;
  uint64_t m_serial = 0;
};

}  // namespace engine
