/*
 * Counts references from an initial 1 held by the creator. Registration lives in the base class,
 * so an object stays registered until its derived destructors have finished.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/ObjectRegistry.h"

namespace engine {

Ref::Ref() { ObjectRegistry::add(this); }

Ref::~Ref() { ObjectRegistry::remove(this); }

void Ref::retain() { ++m_referenceCount; }

void Ref::release() {
  // Also true while the destructor runs, so a release from there does not delete twice.
  if (m_referenceCount == 0) {
    log("Ref %p released with no reference left; ignored", static_cast<void*>(this));
    return;
  }
  if (--m_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::getInstance()->addObject(this);
  return this;
}

}  // namespace engine
