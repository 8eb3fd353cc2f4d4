#pragma once
// The script stack over one LuaJIT state. The system relies on: handler ids
// from the function-reference registry (an id below 1 means no function),
// execution of a function by id with the arguments pushed before, push
// operations for plain values and engine objects, and clean() leaving the
// stack empty.
#include <functional>
#include <set>
#include <string>

#include "engine/base/Ref.h"

struct lua_State;

namespace engine {

// A script error as the stack reports it.
struct ScriptError {
  unsigned state = 0;   // the generation of the state it happened in
  std::string source;   // the script file run at its top level; "" for a function call
  std::string message;  // the message, then the traceback when there is one
};

class LuaStack : public Ref {
 public:
  static LuaStack* create();
  ~LuaStack() override;

  lua_State* getLuaState() const { return m_state; }
  // The stack that owns a state, for native functions called from it.
  static LuaStack* fromState(lua_State* L);

  // Appends "folder/?.lua" to the end of the module search path.
  void addSearchPath(const std::string& folder);

  // Each state gets the next number, from 1, so a state never shares one
  // with an earlier state.
  unsigned getGeneration() const { return m_generation; }
  // A state replaced by a reload lives on until the code running in it has
  // returned, but the functions it handed out are called no more.
  void retire() { m_retired = true; }
  bool isRetired() const { return m_retired; }

  // Hears every script error reported to the engine's debug log, in any state
  // (process-wide; an empty function removes it). The same error text is
  // reported once per state, so a callback failing every frame is heard once.
  static void setErrorListener(std::function<void(const ScriptError&)> listener);
  // Called with every new state once the engine's functions are in it
  // (process-wide; an empty function removes it): the test host adds its
  // helpers through it.
  static void setStateOpener(std::function<void(lua_State*)> opener);
  // Reports an error of a script call made past this stack (calls by name)
  // the same way: the debug log and the listener, once per text.
  void reportScriptError(const std::string& message) { reportError("", message); }

  // Runs a script file found through the file utilities' search paths.
  // Returns 0 on success, a non-zero status otherwise (reported to the
  // engine's debug log with a traceback).
  int executeScriptFile(const std::string& filename);
  int executeString(const std::string& code, const std::string& chunkName = "=string");

  // Takes a reference to the function at `index` (0 or a non-function: none)
  // and returns its handler id, or 0.
  int refFunction(int index);
  // The same for the stack of `thread`, a coroutine of this state or the
  // state itself: native functions take references from their caller.
  int refFunction(lua_State* thread, int index);
  void removeScriptHandler(int handler);
  // Pushes the function of a handler id; false (and nothing pushed) when the
  // id names no function.
  bool pushFunctionByHandler(int handler);
  // Calls the function of `handler` with the `numArgs` values on top of the
  // stack (which it pops) and returns the function's first result as an
  // integer, or 0 when it has none, fails or the handler is void. While the
  // director is paused it calls nothing (and pops the arguments).
  int executeFunctionByHandler(int handler, int numArgs);

  void pushInt(int value);
  void pushString(const char* value);
  void pushString(const char* value, size_t length);

  void clean();

 private:
  LuaStack();
  bool init();
  // source: the file run at top level, or "" (see ScriptError).
  int callWithTraceback(int numArgs, int numResults, const std::string& source = std::string());
  void reportError(const std::string& source, const std::string& message);

  lua_State* m_state = nullptr;
  unsigned m_generation = 0;
  bool m_retired = false;
  std::set<std::string> m_reportedErrors;
};

}  // namespace engine
