#pragma once
// A retained engine object: holds one reference for as long as it points at
// the object, so the object outlives every other owner letting go of it.
#include <utility>

#include "engine/base/Ref.h"

namespace engine {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  // Takes a reference of its own.
  RefPtr(T* object) : m_object(object) {  // NOLINT: implicit like a pointer
    if (m_object) m_object->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
  RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ~RefPtr() { reset(); }

  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }

  // Takes over the reference that a `new` gave, instead of adding one.
  static RefPtr adopt(T* object) {
    RefPtr p;
    p.m_object = object;
    return p;
  }

  // The object is released after the pointer is cleared, so that its
  // destructor never sees itself still held.
  void reset() {
    if (T* old = std::exchange(m_object, nullptr)) old->release();
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace engine
