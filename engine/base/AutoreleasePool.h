#pragma once
// The frame's autorelease pool: the director clears it at the end of every
// frame, releasing each object as many times as it was added. Main thread only.
#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
 public:
  static AutoreleasePool* getInstance();

  void addObject(Ref* object);
  // Objects autoreleased while clearing go into the next clear.
  void clear();
  bool contains(const Ref* object) const;
  size_t size() const { return m_objects.size(); }

 private:
  AutoreleasePool() = default;
  std::vector<Ref*> m_objects;
};

}  // namespace engine
