#pragma once
// The engine's Lua script engine: owns the current script stack. The system
// relies on reload() giving a fresh state with the engine's bindings opened,
// every earlier value void.
#include <string>

#include "engine/base/ScriptEngineProtocol.h"
#include "engine/script/LuaStack.h"

namespace engine {

class LuaEngine : public ScriptEngineProtocol {
 public:
  static LuaEngine* getInstance();
  static void destroyInstance();
  ~LuaEngine() override;

  LuaStack* getLuaStack() const { return m_stack; }
  // Closes the current state and opens a fresh one.
  void reload();

  void addSearchPath(const std::string& folder) { m_stack->addSearchPath(folder); }
  int executeScriptFile(const std::string& filename) { return m_stack->executeScriptFile(filename); }
  int executeString(const std::string& code) { return m_stack->executeString(code); }

 private:
  LuaEngine();
  LuaStack* m_stack = nullptr;
};

}  // namespace engine
