#pragma once
// Reference counting of engine objects (main thread only): the last release
// deletes, and every live object is known to the ObjectRegistry.

namespace engine {

class Ref {
 public:
  void retain();
  // Deletes the object when the count reaches 0.
  void release();
  // Hands one reference to the autorelease pool, released at the end of the frame.
  Ref* autorelease();
  unsigned getReferenceCount() const { return m_referenceCount; }

  virtual ~Ref();

  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

 protected:
  Ref();

 private:
  unsigned m_referenceCount = 1;
};

}  // namespace engine
