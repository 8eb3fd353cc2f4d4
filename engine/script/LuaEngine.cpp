/*
 * Holds the one script engine, made on first use, and swaps its counted script stack for a fresh
 * one on reload.
 */
#include "engine/script/LuaEngine.h"

namespace engine {

namespace {
LuaEngine* s_instance = nullptr;
}

LuaEngine* LuaEngine::getInstance() {
  if (!s_instance) s_instance = new LuaEngine();
  return s_instance;
}

void LuaEngine::destroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

LuaEngine::LuaEngine() {
  m_stack = LuaStack::create();
  // create() returns an autoreleased stack, so this reference is what keeps it alive until the
  // matching release.
  m_stack->retain();
}

LuaEngine::~LuaEngine() { m_stack->release(); }

void LuaEngine::reload() {
  LuaStack* fresh = LuaStack::create();
  fresh->retain();
  m_stack->retire();
  m_stack->release();
  m_stack = fresh;
}

}  // namespace engine
