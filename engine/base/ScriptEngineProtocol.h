#pragma once
// The active script engine, for native code that must find the script state.

namespace engine {

class ScriptEngineProtocol {
 public:
  virtual ~ScriptEngineProtocol();
};

// Holds the active script engine; does not own it.
class ScriptEngineManager {
 public:
  static ScriptEngineManager* getInstance();
  static void destroyInstance();

  void setScriptEngine(ScriptEngineProtocol* engine) { m_engine = engine; }
  ScriptEngineProtocol* getScriptEngine() const { return m_engine; }
  void removeScriptEngine() { m_engine = nullptr; }

 private:
  ScriptEngineManager() = default;
  ScriptEngineProtocol* m_engine = nullptr;
};

}  // namespace engine
