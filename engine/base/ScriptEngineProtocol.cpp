/*
 * Creates the script engine manager on first request and deletes it on demand; a request after
 * that starts without an engine.
 */
#include "engine/base/ScriptEngineProtocol.h"

namespace engine {

namespace {
ScriptEngineManager* g_manager = nullptr;
}

ScriptEngineProtocol::~ScriptEngineProtocol() = default;

ScriptEngineManager* ScriptEngineManager::getInstance() {
  if (!g_manager) g_manager = new ScriptEngineManager;
  return g_manager;
}

void ScriptEngineManager::destroyInstance() {
  delete g_manager;
  g_manager = nullptr;
}

}  // namespace engine
