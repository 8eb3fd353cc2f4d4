#pragma once
// The seam between the scheduler and the script bridge: scheduled script
// entries run through the active script engine by handler id.

namespace engine {

class ScriptEngineProtocol {
 public:
  virtual ~ScriptEngineProtocol();
  // Calls the script function of handler with dt; returns its status.
  virtual int executeSchedule(int handler, float dt) = 0;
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
